// Alarm and status report: the AlarmStatusDocument in "production" and the "A-" line of
// the production log, on a real data store and real files.
#include "alarmstatusreport.h"
#include "servicevalues.h"
#include "shellfixture.h"
#include "systempaths.h"

#include <datastore.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The variables the report reads from the store. KWhGaPrdCo carries one decimal place, so a stored
// 123 appears in the log line as 12.3.
const char* const kDb = R"(
var Dummy int
var IDJsonApp int
var EnJsonApp bool
var EnJsonAll bool
var csvEnabled bool
var OrderIDCode cstring len=64
var CustomerID int
var MIMachModel cstring len=64
var RvPrdPcs int
var SCntGodPrd int
var RvPrdPcsW int
var RPvCTCycT int
var EnGavazzi bool
var KWhGaPrdCo int dec=1
)";

// Seconds since 1970: 2026-01-02 03:04:05 UTC, the same moment that clockText and jobStartText of
// the snapshot spell out.
const quint64 kTime = 1767323045;

} // namespace

// Each test builds a new AlarmStatusReport on the store and folder that init() has just renewed,
// feeds it snapshots through step(tick, snapshot), and reads back the files on disk. A new report
// has no earlier alarm count, so a first step with an active alarm counts as growth.
class TestAlarmStatusReport : public QObject {
    Q_OBJECT

    ShellTest::IsolatedSettings m_settings;
    // One folder for the whole run; init() empties its two subfolders, so files of one test or
    // data row never count in the next.
    QTemporaryDir m_dir;
    std::shared_ptr<Mivo::DataStore> m_store;

    QString productionDir() const { return m_dir.filePath("production"); }
    QString logPath() const { return m_dir.filePath("jsons/Produzione.csv"); }
    // Sorted by name, which is also time order here because the times have equally many digits.
    // Files with another ending, such as .jerr, are left out.
    QStringList documents() const
    {
        return QDir(productionDir()).entryList({"*.json"}, QDir::Files, QDir::Name);
    }
    // A file that is missing gives empty bytes, so the comparison that follows fails, or a line
    // count gives 0.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Alarm texts are numbered from 1 and their suffix runs 0, 1, 2 in turn: the ninth is "A09_2
    // Alarm 9".
    static AlarmStatusReport::Snapshot snapshot(int alarms, quint64 time = kTime)
    {
        AlarmStatusReport::Snapshot s;
        for (int i = 0; i < alarms; ++i)
            s.activeAlarms << QStringLiteral("A%1_%2 Alarm %3").arg(i + 1, 2, 10, QLatin1Char('0')).arg(i % 3).arg(i + 1);
        s.pieceCounterText = "55";
        s.unixTime = time;
        s.clockText = "02012026;03:04:05;";
        s.jobStartText = "[2026/01/02-03:04:05]";
        // The sum is 75, but the document is expected to show 11 (8 + 2 + 1): the bit 0x40 must
        // not reach "MachineStatus".
        s.statusFlags = 0x40 | 0x08 | 0x02 | 0x01;
        s.energyPerGramText = "1.25";
        // Shows in the log line, rounded to 4.6, only while EnGavazzi is false; otherwise
        // KWhGaPrdCo fills that field.
        s.energyLastCycle = 4.56f;
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QVERIFY(m_dir.isValid());
        // The log follows this process-wide path, while the documents follow the folder given to
        // the report's constructor. logPath() must name the same folder.
        SystemPaths::set(SystemPaths::WebJsonFolder, m_dir.filePath("jsons/"));
    }

    void init()
    {
        QDir(productionDir()).removeRecursively();
        QDir(m_dir.filePath("jsons")).removeRecursively();
        // Both folders must exist before a step: a log folder that is missing makes the append
        // fail, as unwritableLogIsReported() shows.
        QVERIFY(QDir(m_dir.path()).mkpath("production"));
        QVERIFY(QDir(m_dir.path()).mkpath("jsons"));
        // A new store for every data row, so values changed by one test do not leak into the next.
        m_store = Mivo::DataStore::fromText(kDb);
        m_store->setValue("IDJsonApp", 7);
        m_store->setValue("EnJsonApp", true);
        m_store->setValue("csvEnabled", true);
        m_store->setCString("OrderIDCode", "A12");
        m_store->setValue("CustomerID", 12);
        m_store->setCString("MIMachModel", "ZP 400");
        m_store->setValue("RvPrdPcs", 55);
        m_store->setValue("SCntGodPrd", 50);
        m_store->setValue("RvPrdPcsW", 5);
        m_store->setValue("RPvCTCycT", 12345);
        m_store->setValue("EnGavazzi", true);
        m_store->setValue("KWhGaPrdCo", 123);
        // This flag lives outside the store, so a new store does not reset it.
        PanelState::jsonReportBlocked = false;
    }

    void documentAndLogLineHaveTheirLayout()
    {
        AlarmStatusReport report(m_store, m_dir.path());
        report.step(0, snapshot(2));

        // The name is "all", the machine number from IDJsonApp and the snapshot's time.
        QCOMPARE(documents(), QStringList {QStringLiteral("all7%1.json").arg(kTime)});
        const QByteArray doc = read(productionDir() + QStringLiteral("/all7%1.json").arg(kTime));
        // Compared byte for byte, spacing included: "Customer" and "Date" are strings, while
        // "Machine ID" and "WhareNum" are plain numbers.
        QCOMPARE(doc, QByteArray("{  \"Name\": \"Alarms List + Machine Status\",  \"Version\": \"0.0.3\",  "
                                 "\"Customer\": \"12\",  \"Machine Model\": \"ZP 400\",  \"Machine ID\": 7,  "
                                 "\"Production ID\": \"A12[2026/01/02-03:04:05]\",  \"Date\": \"1767323045\",  "
                                 "\"WhareNum\": 55,  \"MachineStatus\": 11,  \"AlarmNum\": 2,  "
                                 "\"Alarms\": {  \"AlarmDescr01\": \"A01_0 Alarm 1\",  "
                                 "\"AlarmDescr02\": \"A02_1 Alarm 2\" }  } "));
        // Two alarms are active, yet one line is written and it names the first. The cycle time
        // 12345 is written in thousandths as 12.345.
        QCOMPARE(read(logPath()), QByteArray("02012026;03:04:05;A12;7;A-A01_0 Alarm 1;55;50;5;1.25;12.3;12.345;\n"));
    }

    void reportsOnlyWhenTheCountGrows_data()
    {
        // Each step: number of active alarms and tick counter.
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<QList<int>>("ticks");
        QTest::addColumn<int>("documents");
        QTest::newRow("2 then 3") << QList<int> {2, 3} << QList<int> {0, 5} << 2;
        QTest::newRow("3 then 2: nothing") << QList<int> {3, 2} << QList<int> {0, 5} << 1;
        QTest::newRow("3, 2, 3 again") << QList<int> {3, 2, 3} << QList<int> {0, 5, 10} << 2;
        QTest::newRow("same count twice") << QList<int> {2, 2} << QList<int> {0, 5} << 1;
        // The growth to 3 is seen on ticks 1 and 4 only, where nothing is written.
        QTest::newRow("not on ticks 1..4") << QList<int> {2, 3, 3} << QList<int> {0, 1, 4} << 1;
        // Growth on tick 3 must not be remembered as reported: on tick 5 the count 3 is still
        // compared with 2 and is written.
        QTest::newRow("late tick catches up") << QList<int> {2, 3, 3} << QList<int> {0, 3, 5} << 2;
        QTest::newRow("no alarm") << QList<int> {0, 0} << QList<int> {0, 5} << 0;
        // A drop counts on any tick. If the 0 on tick 3 were ignored, the 1 on tick 5 would be
        // compared with 2 and stay unreported.
        QTest::newRow("alarms gone and back") << QList<int> {2, 0, 1} << QList<int> {0, 3, 5} << 2;
    }
    void reportsOnlyWhenTheCountGrows()
    {
        QFETCH(QList<int>, counts);
        QFETCH(QList<int>, ticks);
        QFETCH(int, documents);
        AlarmStatusReport report(m_store, m_dir.path());
        // Ten seconds between steps keep the file names apart, so the count does not depend on how
        // equal names are resolved.
        for (int i = 0; i < counts.size(); ++i)
            report.step(ticks.at(i), snapshot(counts.at(i), kTime + 10 * i));
        // The fetched variable hides the method of the same name, hence this->.
        QCOMPARE(this->documents().size(), documents);
        const int lines = read(logPath()).count('\n');
        QCOMPARE(lines, documents);
    }

    void nothingWithoutPiecesOrClock_data()
    {
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<quint64>("time");
        // Only a counter that reads 0 stops the report; a blank or unreadable one does not, as
        // textsAreEscapedAndNumbersValid() shows.
        QTest::newRow("piece counter 0") << "0" << kTime;
        QTest::newRow("clock 0") << "55" << quint64(0);
    }
    void nothingWithoutPiecesOrClock()
    {
        QFETCH(QString, pieces);
        QFETCH(quint64, time);
        AlarmStatusReport report(m_store, m_dir.path());
        AlarmStatusReport::Snapshot s = snapshot(3, time);
        s.pieceCounterText = pieces;
        report.step(0, s);
        QVERIFY(documents().isEmpty());
        QVERIFY(!QFile::exists(logPath()));
    }

    void twelveAlarmsGiveTenAndNineDescriptions()
    {
        AlarmStatusReport report(m_store, m_dir.path());
        report.step(5, snapshot(12));
        const QJsonObject doc = QJsonDocument::fromJson(read(productionDir() + "/" + documents().value(0))).object();
        // The limits differ: the count stops at 10, the descriptions at AlarmDescr09.
        QCOMPARE(doc.value("AlarmNum").toInt(), 10);
        const QJsonObject alarms = doc.value("Alarms").toObject();
        QCOMPARE(alarms.size(), 9);
        QCOMPARE(alarms.value("AlarmDescr09").toString(), QString("A09_2 Alarm 9"));
    }

    // The rows together say: a document needs EnJsonAll, or EnJsonApp with a machine number other
    // than 0, and no block. The log line depends on csvEnabled alone.
    void whoWritesWhat_data()
    {
        QTest::addColumn<int>("machine");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("csv");
        QTest::addColumn<bool>("blocked");
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("line");
        QTest::newRow("cloud on") << 7 << true << false << true << false << "all7" << true;
        QTest::newRow("machine 0, alarms for all") << 0 << true << true << false << false << "all0" << false;
        QTest::newRow("machine 0, cloud only") << 0 << true << false << true << false << "" << true;
        QTest::newRow("cloud off, alarms for all") << 7 << false << true << true << false << "all7" << true;
        QTest::newRow("all off") << 7 << false << false << false << false << "" << false;
        QTest::newRow("blocked: line only") << 7 << true << true << true << true << "" << true;
    }
    void whoWritesWhat()
    {
        QFETCH(int, machine);
        QFETCH(bool, cloud);
        QFETCH(bool, all);
        QFETCH(bool, csv);
        QFETCH(bool, blocked);
        QFETCH(QString, document);
        QFETCH(bool, line);
        m_store->setValue("IDJsonApp", machine);
        m_store->setValue("EnJsonApp", cloud);
        m_store->setValue("EnJsonAll", all);
        m_store->setValue("csvEnabled", csv);
        PanelState::jsonReportBlocked = blocked;
        AlarmStatusReport report(m_store, m_dir.path());
        report.step(0, snapshot(1));
        // Lowered before the checks, because a failing check leaves the function at once.
        PanelState::jsonReportBlocked = false;
        if (document.isEmpty())
            QVERIFY(documents().isEmpty());
        else
            QCOMPARE(documents(), QStringList {document + QString::number(kTime) + ".json"});
        QCOMPARE(QFile::exists(logPath()), line);
    }

    void textsAreEscapedAndNumbersValid_data()
    {
        QTest::addColumn<QString>("alarm");
        QTest::addColumn<QString>("pieces");
        QTest::addColumn<int>("whareNum");
        QTest::newRow("quote and backslash") << "A03_1 \"Oil\" C:\\temp" << "55" << 55;
        QTest::newRow("line break and tab") << "A04_2 first\nsecond\tthird" << "55" << 55;
        QTest::newRow("control character") << QString("A05_0 bell") + QChar(7) << "55" << 55;
        QTest::newRow("piece counter with decimals") << "A06_0 x" << "55.0" << 55;
        // Without a readable number the document takes 55 from RvPrdPcs, so the JSON stays valid.
        QTest::newRow("piece counter blank") << "A07_0 x" << "" << 55;
        QTest::newRow("piece counter text") << "A08_0 x" << "n/a" << 55;
        QTest::newRow("piece counter large") << "A09_0 x" << " 123456 " << 123456;
    }
    void textsAreEscapedAndNumbersValid()
    {
        QFETCH(QString, alarm);
        QFETCH(QString, pieces);
        QFETCH(int, whareNum);
        m_store->setCString("OrderIDCode", "O\"1\\2");
        AlarmStatusReport report(m_store, m_dir.path());
        // Starts with no alarms, so the row's text becomes AlarmDescr01.
        AlarmStatusReport::Snapshot s = snapshot(0);
        s.activeAlarms << alarm;
        s.pieceCounterText = pieces;
        report.step(0, s);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(read(productionDir() + "/" + documents().value(0)), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject o = doc.object();
        QCOMPARE(o.value("Alarms").toObject().value("AlarmDescr01").toString(), alarm);
        QCOMPARE(o.value("Production ID").toString(), QString("O\"1\\2[2026/01/02-03:04:05]"));
        QVERIFY(o.value("WhareNum").isDouble());
        QCOMPARE(o.value("WhareNum").toInt(), whareNum);
    }

    void paddedModelLosesItsNulCharacters()
    {
        m_store->setCString("MIMachModel", "ZP4000");
        // Makes sure the stored text really is filled up to 64 characters; otherwise the check for
        // NUL characters would prove nothing.
        QCOMPARE(m_store->getCString("MIMachModel").size(), size_t(64));
        AlarmStatusReport report(m_store, m_dir.path());
        report.step(0, snapshot(1));
        const QByteArray doc = read(productionDir() + "/" + documents().value(0));
        QVERIFY(!doc.contains('\0'));
        QCOMPARE(QJsonDocument::fromJson(doc).object().value("Machine Model").toString(), QString("ZP4000"));
    }

    void twoDocumentsInOneSecondBothStay()
    {
        AlarmStatusReport report(m_store, m_dir.path());
        QSignalSpy written(&report, &AlarmStatusReport::documentWritten);
        report.step(0, snapshot(1, kTime));
        // Same second, so the name is taken and the document moves on to kTime + 1.
        report.step(5, snapshot(2, kTime));
        // A file of the upload still holding the next name is not touched either.
        QFile parked(productionDir() + QStringLiteral("/all7%1.jerr").arg(kTime + 2));
        QVERIFY(parked.open(QIODevice::WriteOnly));
        parked.write("parked");
        parked.close();
        // kTime and kTime + 1 are documents and kTime + 2 is held by the .jerr file, so this one
        // lands on kTime + 3.
        report.step(10, snapshot(3, kTime));
        QCOMPARE(written.count(), 3);
        const QStringList names {QStringLiteral("all7%1.json").arg(kTime), QStringLiteral("all7%1.json").arg(kTime + 1),
                                 QStringLiteral("all7%1.json").arg(kTime + 3)};
        QCOMPARE(documents(), names);
        QCOMPARE(read(parked.fileName()), QByteArray("parked"));
        // Name and "Date" agree, so the upload's token matches the document.
        for (const QString& name : names) {
            // A moved document must carry the moved time inside as well.
            const QJsonObject o = QJsonDocument::fromJson(read(productionDir() + "/" + name)).object();
            QCOMPARE("all7" + o.value("Date").toString() + ".json", name);
        }
    }

    void logLineFieldsCannotBreakTheLine()
    {
        m_store->setCString("OrderIDCode", "ORD;7");
        m_store->setValue("EnGavazzi", false);
        m_store->setValue("RPvCTCycT", 9000);
        AlarmStatusReport report(m_store, m_dir.path());
        AlarmStatusReport::Snapshot s = snapshot(0);
        // Expected in the line: the semicolon as a comma, the line break as a space, the degree
        // sign as the single Latin-1 byte B0, and the last character, which Latin-1 lacks, as a
        // question mark.
        s.activeAlarms << QString::fromUtf8("A01_0 Temp; zone 3\nhigh \u00b0C \u4e2d");
        s.energyPerGramText = "0;5";
        report.step(0, s);
        const QByteArray line = read(logPath());
        // The literal is split after \xb0 because the C would otherwise be read as another hex
        // digit.
        QCOMPARE(line, QByteArray("02012026;03:04:05;ORD,7;7;A-A01_0 Temp, zone 3 high \xb0" "C ?;55;50;5;0,5;4.6;9.000;\n"));
        // Eleven fields, each closed by its own semicolon; one let through from a text would raise
        // the count.
        QCOMPARE(line.count(';'), 11);
        // Appended, never replaced.
        s.activeAlarms << "A02_0 second";
        report.step(5, s);
        QCOMPARE(read(logPath()).count('\n'), 2);
    }

    void unwritableLogIsReported()
    {
        SystemPaths::set(SystemPaths::WebJsonFolder, m_dir.filePath("no/such/folder/"));
        AlarmStatusReport report(m_store, m_dir.path());
        QSignalSpy appended(&report, &AlarmStatusReport::logLineAppended);
        report.step(0, snapshot(1));
        // Put back before the checks: init() does not set this path, so a failing check would
        // leave the later tests with the wrong folder.
        SystemPaths::set(SystemPaths::WebJsonFolder, m_dir.filePath("jsons/"));
        QCOMPARE(appended.count(), 1);
        // The signal comes on failure too, with false as its first argument, and the document is
        // written all the same.
        QCOMPARE(appended.at(0).at(0).toBool(), false);
        QCOMPARE(documents().size(), 1);
    }
};

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestAlarmStatusReport)
#include "tst_alarmstatusreport.moc"
