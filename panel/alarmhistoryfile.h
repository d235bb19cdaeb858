#pragma once
// The alarm history file "./AlarmsHistory.txt": the alarms page's history lines joined
// with "\n" (no line break after the last), in UTF-8. It is rewritten whole and atomically, so a
// failed write never leaves a half-written history behind.
#include <QString>
#include <QStringList>

class AlarmHistoryFile {
public:
    static QString defaultPath() { return QStringLiteral("./AlarmsHistory.txt"); }

    // Writes the lines; 0 when the whole file was written, -1 otherwise (the file or its
    // folder not writable, a write error, or the final rename failing). A failure leaves
    // the previous file as it was.
    static int save(const QStringList& lines, const QString& path = defaultPath());

    // The lines of the file, split at "\n" with empty parts kept; an empty list when the
    // file is missing or empty.
    static QStringList load(const QString& path = defaultPath());
};
