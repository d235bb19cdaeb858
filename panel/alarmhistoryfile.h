#pragma once
// The alarm history file "./AlarmsHistory.txt": the alarms page's history lines joined
// with "\n" (no line break after the last), in UTF-8. It is rewritten whole and atomically
// (FileWriter), so a failed write never leaves a half-written history behind.
//
// A history that is not plain UTF-8 text (bytes of another encoding, NUL bytes from a
// damaged disk) is never rewritten unseen: load() first sets the file aside whole, byte for
// byte, as "AlarmsHistory.txt.unreadable-<yyyyMMdd-hhmmss>" beside it, and gives the lines it
// can read (each line as UTF-8, or in the locale's encoding when it is not UTF-8, NUL bytes
// left out). Until that copy exists, save() refuses to replace the file.
#include <QString>
#include <QStringList>

class AlarmHistoryFile {
public:
    static QString defaultPath() { return QStringLiteral("./AlarmsHistory.txt"); }

    // Writes the lines; 0 when the whole file was written, -1 otherwise (the file or its
    // folder not writable, a write error, a full disk, the final rename failing, or a damaged
    // history not yet set aside). A failure leaves the previous file as it was.
    static int save(const QStringList& lines, const QString& path = defaultPath());

    // The lines of the file, split at "\n" with empty parts kept; an empty list when the
    // file is missing or empty. A damaged file is set aside first (see above).
    static QStringList load(const QString& path = defaultPath());

    // The copy load() made of a damaged history ("" when it made none).
    static QString setAsidePath(const QString& path = defaultPath());
};
