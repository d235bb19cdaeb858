/*
 * Reports newly raised alarms as a JSON document and as a line in the production log. step() is
 * called with a tick counter and a snapshot, and compares the number of active alarms with the
 * last one it accepted; only a rise leads to output. writeDocument() picks a free time, which
 * serves as both file name and "Date", and appendLogLine() adds the log line. The two outputs are
 * switched separately, and each announces its result by a signal.
 */
#include "alarmstatusreport.h"

#include "filewriter.h"

#include "servicevalues.h"
#include "systempaths.h"

#include <datastore.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// "AlarmNum" stops at 10 but only 9 descriptions are written: 12 active alarms give AlarmNum 10
// and AlarmDescr01 to AlarmDescr09. The key is built with a fixed "0" before the digit, so a
// higher description limit would need another key format.
const int kMaxAlarmNum = 10;
const int kMaxDescriptions = 9;
// Two documents closer than this in time get distinct, increasing times.
const quint64 kSameBurstSeconds = 3600;

// A field of the ";"-separated log: no separator and no line break inside.
QString logField(QString text)
{
    // A separator or line break inside a text would shift the columns or split the row: "a;b" is
    // logged as "a,b".
    text.replace(QLatin1Char(';'), QLatin1Char(','));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

} // namespace

// The store must not be null, since the methods use it without a check. The work folder is the one
// that holds "production".
AlarmStatusReport::AlarmStatusReport(std::shared_ptr<Mivo::DataStore> store,
                                     const QString& workDir, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_workDir(workDir)
{
}

bool AlarmStatusReport::cloudReportsEnabled(const Mivo::DataStore& store)
{
    // Both are needed: a machine id of 0 keeps cloud reports off even when EnJsonApp is set.
    return store.getValueAsInt("IDJsonApp") >= 1 && store.getValueAsBool("EnJsonApp");
}

QString AlarmStatusReport::clockText(const QDateTime& when)
{
    // In Qt formats "MM" is the month and "mm" the minutes. logLine() relies on the closing ";" to
    // separate the time from its first field.
    return when.toString(QStringLiteral("ddMMyyyy;hh:mm:ss;"));
}

QString AlarmStatusReport::jsonString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

QString AlarmStatusReport::productionLogPath()
{
    return QDir(SystemPaths::get(SystemPaths::WebJsonFolder)).filePath(QStringLiteral("Produzione.csv"));
}

QString AlarmStatusReport::cString(const char* name) const
{
    QString text = QString::fromStdString(m_store->getCString(name));
    text.remove(QChar(0));
    return text;
}

void AlarmStatusReport::step(int tickCounter, const Snapshot& s)
{
    const int count = s.activeAlarms.size();
    // Done on every tick, before the one-in-five filter. If the single alarm clears at tick 7 and
    // is back at tick 10, the count rises from 0 to 1 and is reported again.
    if (count == 0)
        m_lastCount = 0;
    if (tickCounter % 5 != 0)
        return;
    // An equal count means no report, even if one alarm has replaced another. While the piece
    // counter shows "0" or the time is 0, the method returns before m_lastCount is stored, so the
    // rise stays pending and is reported once both are set.
    if (count == m_lastCount || count <= 0 || s.pieceCounterText == QLatin1String("0")
        || s.unixTime == 0)
        return;

    const bool csvEnabled = m_store->getValueAsBool("csvEnabled");
    const bool grew = count > m_lastCount;
    // Stored for a fall as well, so that a later rise is measured from the lower count: 3, then 1,
    // then 2 gives a report at 2.
    m_lastCount = count;
    if (!grew)
        return;

    const bool cloudOn = cloudReportsEnabled(*m_store);
    // jsonReportBlocked holds back the document only; the log line below depends on csvEnabled
    // alone.
    if (!PanelState::jsonReportBlocked && (cloudOn || m_store->getValueAsBool("EnJsonAll")))
        writeDocument(s);
    if (csvEnabled)
        appendLogLine(s);
}

QString AlarmStatusReport::documentText(const Snapshot& s, quint64 time) const
{
    const QString sep = QStringLiteral(",  ");
    // The value is inserted as it is, so it must already be valid JSON: texts go through
    // jsonString() first, numbers are passed bare.
    auto member = [](const char* key, const QString& value) {
        return jsonString(QLatin1String(key)) + QStringLiteral(": ") + value;
    };

    // The piece counter as shown; a text that is not a whole number (blank, decimals,
    // not yet bound) gives the counter's stored value, so the number is always valid.
    bool ok = false;
    const qlonglong shown = s.pieceCounterText.trimmed().toLongLong(&ok);
    const qlonglong pieces = ok ? shown : m_store->getValueAsInt("RvPrdPcs");

    const int count = s.activeAlarms.size();
    QStringList alarms;
    for (int i = 0; i < qMin(count, kMaxDescriptions); ++i)
        alarms << jsonString(QStringLiteral("AlarmDescr0%1").arg(i + 1)) + QStringLiteral(": ")
                      + jsonString(s.activeAlarms.at(i));

    QStringList members;
    // Only the low four bits of statusFlags reach "MachineStatus": flags of 37 give 5.
    members << member("Name", jsonString(QCoreApplication::translate(
                                  "formGeneral", "Alarms List + Machine Status")))
            << member("Version", jsonString(QStringLiteral("0.0.3")))
            << member("Customer", jsonString(QString::number(m_store->getValueAsInt("CustomerID"))))
            << member("Machine Model", jsonString(cString("MIMachModel")))
            << member("Machine ID", QString::number(m_store->getValueAsInt("IDJsonApp")))
            << member("Production ID", jsonString(cString("OrderIDCode") + s.jobStartText))
            << member("Date", jsonString(QString::number(time)))
            << member("WhareNum", QString::number(pieces))
            << member("MachineStatus", QString::number(s.statusFlags & 15))
            << member("AlarmNum", QString::number(qMin(count, kMaxAlarmNum)))
            << member("Alarms", QStringLiteral("{  ") + alarms.join(sep) + QStringLiteral(" }"));
    return QStringLiteral("{  ") + members.join(sep) + QStringLiteral("  } ");
}

void AlarmStatusReport::writeDocument(const Snapshot& s)
{
    const QDir production(QDir(m_workDir).filePath(QStringLiteral("production")));
    const QString machine = QString::number(m_store->getValueAsInt("IDJsonApp"));

    // Two reports in the same second (or a name still in use by the upload) get the next
    // free second: name and "Date" stay equal, so the upload's token still matches.
    quint64 time = s.unixTime;
    // With a last time of 5000, a report at 5000 or 4990 gets 5001. If the clock was set back by
    // an hour or more, the new time is used as it stands. The test time <= m_lastDocumentTime
    // comes first because the unsigned subtraction would wrap otherwise.
    if (m_lastDocumentTime != 0 && time <= m_lastDocumentTime
        && m_lastDocumentTime - time < kSameBurstSeconds)
        time = m_lastDocumentTime + 1;
    auto taken = [&](quint64 t) {
        const QString base = QStringLiteral("all") + machine + QString::number(t);
        // A time counts as taken if any of the four files exists for it, not just the .json.
        for (const char* suffix : {".json", ".jerr", ".sending", ".rep"})
            if (QFileInfo::exists(production.filePath(base + QLatin1String(suffix))))
                return true;
        return false;
    };
    while (taken(time))
        ++time;

    const QString path = production.filePath(QStringLiteral("all") + machine
                                             + QString::number(time) + QStringLiteral(".json"));
    if (!FileWriter::write(path, documentText(s, time).toUtf8())) {
        qDebug() << "ERROR ! NO file alarm.json";
        return;
    }
    // Set only after a successful write, so a failed one uses up no time and sends no signal.
    m_lastDocumentTime = time;
    emit documentWritten(path);
}

QString AlarmStatusReport::logLine(const Snapshot& s) const
{
    // With EnGavazzi set the energy comes from the store in tenths, so a raw 123 is logged as
    // 12.3; otherwise the snapshot's last-cycle value is used.
    const float energy = m_store->getValueAsBool("EnGavazzi")
                             ? m_store->getValueAsInt("KWhGaPrdCo") * 0.1f
                             : s.energyLastCycle;
    QStringList fields;
    // Only the first active alarm is logged, marked "A-". The order of these fields fixes the
    // columns of the file, so a new one in the middle would shift those after it. The last field
    // is scaled by 0.001: 15250 becomes 15.250.
    fields << logField(cString("OrderIDCode"))
           << QString::number(m_store->getValueAsInt("IDJsonApp"))
           << QStringLiteral("A-") + logField(s.activeAlarms.value(0))
           << QString::number(m_store->getValueAsInt("RvPrdPcs"))
           << QString::number(m_store->getValueAsInt("SCntGodPrd"))
           << QString::number(m_store->getValueAsInt("RvPrdPcsW"))
           << logField(s.energyPerGramText)
           << QString::number(energy, 'f', 1)
           << QString::number(m_store->getValueAsInt("RPvCTCycT") * 0.001, 'f', 3);
    // The clock text already holds date and time with their separators.
    return s.clockText + fields.join(QLatin1Char(';')) + QStringLiteral(";\n");
}

void AlarmStatusReport::appendLogLine(const Snapshot& s)
{
    QString why;
    // The log is written in Latin-1, unlike the JSON documents, which are UTF-8.
    const bool ok = FileWriter::append(productionLogPath(), logLine(s).toLatin1(), &why);
    qDebug() << "Produzione.csv A- line written:" << ok << why;
    emit logLineAppended(ok);
}
