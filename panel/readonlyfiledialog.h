#pragma once
// The file dialog through which the panel lets an operator choose files to read: Qt's own
// dialog (never the desktop's), read-only (its list renames, deletes and makes no folder,
// not from its context menu, not from a key), opened in the folder the caller names. A
// folder that is missing (a stick not plugged in) opens its nearest existing parent, never
// the working folder by chance. A log-out closes it with nothing chosen.
#include <QFileDialog>

class ReadOnlyFileDialog : public QFileDialog {
    Q_OBJECT

public:
    ReadOnlyFileDialog(QWidget* parent, const QString& title, const QString& folder,
                       const QString& nameFilter = QString());

    // The folder the dialog opens in for `folder`: itself, else its nearest existing parent.
    static QString openingFolder(const QString& folder);
};
