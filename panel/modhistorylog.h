#pragma once
// The modification-history log: one line per parameter change, appended to the week's file
// "./history/" + calendar year + "-" + ISO week number (no leading zero) + ".txt".
//
// A line has six TAB-separated fields: time "dd.MM.yyyy hh:mm:ss", user, variable name,
// variable description, old value, new value; it ends with LF in the file. A TAB (or a line
// break) inside a field is replaced by a blank, so every line keeps six fields. The folder
// is created when it is missing; a line that cannot be written is logged as a warning. The
// lines of controller writes come from the write gate (writegate.h).
#include <QDateTime>
#include <QString>

class ModHistoryLog {
public:
    struct Entry {
        QDateTime time;
        QString user;
        QString variable;
        QString description;
        QString oldValue;
        QString newValue;
    };

    // "./history/"
    static QString defaultFolder();
    // The week file's name for a date, e.g. "2025-1.txt".
    static QString fileName(const QDate& date);
    // The six fields joined by TAB, without line end.
    static QString formatLine(const Entry& entry);

    // Appends the entry to the file of the entry's date in `folder`. Returns true when the
    // line is complete on disk; `line` then receives the formatted line (without LF).
    static bool append(const Entry& entry, QString* line = nullptr,
                       const QString& folder = defaultFolder());
};
