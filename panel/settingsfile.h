#pragma once
// The panel's writes to its settings store (organisation "Solvane Soft", application
// presscon). QSettings reads the store; it never writes it, because its own write replaces the
// file with a short one when the disk is full and reports success (the store holds the
// service passwords). Here the changed keys are put into the store's text, in the form
// QSettings reads, and the file is replaced atomically through FileWriter: a failure leaves
// the old store and is reported.
//
// Values: texts, numbers and flags (what the panel stores). Keys "group/name" as QSettings
// names them; a key without a group lands in [General].
#include <QString>
#include <QVariant>
#include <QVariantMap>

class SettingsFile {
public:
    // The store's file (QSettings' own name for it).
    static QString path();
    // Sets every key of `values` and writes the store once (not at all when it holds them
    // already). False, with the reason in `error`, when the store could not be written: it
    // is then unchanged.
    static bool store(const QVariantMap& values, QString* error = nullptr);
    static bool store(const QString& key, const QVariant& value, QString* error = nullptr);

    // The text of a store with `values` set in `old` (the file's bytes); exposed for tests.
    static QByteArray edited(const QByteArray& old, const QVariantMap& values);

    // The key of a production job label: the text of the production page's label of that
    // object name, kept for the next start.
    static QString jobLabelKey(const QString& objectName);
};
