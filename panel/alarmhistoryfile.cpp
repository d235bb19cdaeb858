#include "alarmhistoryfile.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

int AlarmHistoryFile::save(const QStringList& lines, const QString& path)
{
    // A write-protected history stays protected: replacing it through a new file would
    // get around the protection.
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable()) {
        qDebug() << "alarm history not writable:" << path;
        return -1;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qDebug() << "alarm history cannot be opened:" << path << file.errorString();
        return -1;
    }
    const QByteArray data = lines.join(QLatin1Char('\n')).toUtf8();
    if (file.write(data) != data.size()) {
        qDebug() << "alarm history write failed:" << path << file.errorString();
        file.cancelWriting();
        return -1;
    }
    if (!file.commit()) {
        qDebug() << "alarm history not saved:" << path << file.errorString();
        return -1;
    }
    return 0;
}

QStringList AlarmHistoryFile::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // UTF-8; a history written earlier in another locale encoding is read in that one.
    const QByteArray data = file.readAll();
    QTextCodec::ConverterState state;
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0)
        text = QString::fromLocal8Bit(data);
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}
