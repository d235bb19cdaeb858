// "presscon dump_req": the built program, started in a folder of its own with a small
// database, prints the variable table and ends with status 0.
#include "shellfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Each row reaches kExpected by its own path, so the two texts change together. PosClOp has dec=2,
// so its default of 12.5 is printed as 1250, while the real RActSpdInj keeps 1.5. A row without
// remote= prints "local" as its remote address, and local addresses go up by 2 per row, even after
// the 32-character string.
const char* const kDatabase = R"(connection plc host=127.0.0.1 port=1 unit=1
block 3 refresh=0
var Dummy int descr="Reserved"
var ConvUnitSel int default=2 descr="Unit system" choices="Metric|Imperial|Metric Kg/cm2"
var PosClOp int dec=2 unit=mm min=0 max=600 default=12.5 remote=plc addr=100 recipe=MOULD,SETUP descr="Clamp open position"
var HMI_ReqHeat bool default=1 remote=plc regs=1 addr=250 block=3 descr="Request heating on/off"
var MIMachIDNum cstring len=32 remote=plc addr=300 descr="Machine serial number"
var RActSpdInj real default=1.5 descr="Actual injection speed"
)";

// Columns: NAME 30, LOC-ADDR 8, REM-ADDR 8, KIND 5, STR-KIND 8, DEFAULT 10, BLOCK 5, DESCR;
// two blanks between fields.
const char* const kExpected =
    "# variables: 6\n"
    "NAME                            LOC-ADDR  REM-ADDR  KIND   STR-KIND  DEFAULT     BLOCK  DESCR\n"
    "Dummy                           0         local     INT    0         0           0      Reserved\n"
    "ConvUnitSel                     2         local     INT    0         2           0      Unit system\n"
    "CHOICES:\n"
    "  0:0 = Metric\n"
    "  1:1 = Imperial\n"
    "  2:2 = Metric Kg/cm2\n"
    "PosClOp                         4         100       INT    0         1250        0      Clamp open position\n"
    "RECIPES:\n"
    "  MOULD\n"
    "  SETUP\n"
    "HMI_ReqHeat                     6         250       BOOL   0         1           3      Request heating on/off\n"
    "MIMachIDNum                     8         300       INT    2         0           0      Machine serial number\n"
    "RActSpdInj                      10        local     REAL   0         1.5         0      Actual injection speed\n";

// dir() cuts the last part off the path: /build/screens gives /build, and so /build/presscon. A
// trailing slash in the macro would keep the screens folder in the result.
QString programPath()
{
    // The program lies beside the screens folder, at the top of the build tree.
    return QFileInfo(QStringLiteral(PRESSCON_SCREENS_DIR)).dir().filePath(QStringLiteral("presscon"));
}

} // namespace

class TestDumpRequest : public QObject {
    Q_OBJECT

private slots:
    void dumpPrintsTheTable()
    {
        QVERIFY2(QFileInfo::exists(programPath()), qPrintable(programPath()));
        QTemporaryDir folder;
        const QString program = folder.filePath("presscon");
        // QFile::copy carries the permissions over, so the copy can be executed.
        QVERIFY(QFile::copy(programPath(), program));
        QFile db(folder.filePath("db.cfg"));
        QVERIFY(db.open(QIODevice::WriteOnly));
        db.write(kDatabase);
        // Closing flushes the buffered text; the child process could otherwise read an empty or
        // partial database.
        db.close();
        QVERIFY(QDir(folder.path()).mkpath("translations"));
        QVERIFY(ShellTest::writeEmptyTranslation(folder.filePath("translations/eng.qm")));

        // Declared after the folder and so destroyed before it: when a failed check returns early,
        // a child still running is killed before its folder is removed.
        QProcess run;
        run.setWorkingDirectory(folder.path());
        // setProcessEnvironment replaces the whole environment, so the two entries are added to a
        // copy of the current one.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        run.setProcessEnvironment(env);
        run.start(program, {"dump_req"});
        QVERIFY(run.waitForStarted(10000));
        QVERIFY(run.waitForFinished(30000));
        const QByteArray out = run.readAllStandardOutput();
        const QByteArray err = run.readAllStandardError();
        // Checked first, as the exit code means nothing after a crash.
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        // The whole of standard output must match, so even one extra line printed there fails the
        // test; the closing message is looked for on standard error.
        QCOMPARE(QString::fromUtf8(out), QString::fromUtf8(kExpected));
        QVERIFY2(err.contains("Closing Application by dump request!"), err.constData());
    }
};

QTEST_GUILESS_MAIN(TestDumpRequest)
#include "tst_dumpreq.moc"
