// A variable database that lacks a variable the main window itself needs, or one cut short
// at a line boundary (it still reads, but its pages' fields name variables it no longer
// declares): the panel shows the box of a database it cannot load, naming what is missing,
// and ends with status 1. The program ends for real, so each case runs this test program
// again as a child that builds the main window (and its pages) on that database.
#include "formgeneral.h"
#include "datastore.h"
#include "modalbox.h"
#include "pageharness.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

const char* const kChildArgument = "--build-main-window-without";
// In place of a variable: the database cut short.
const char* const kCutShort = "cut-short";

// The shipped database with the declaration of `variable` taken out.
QString databaseWithout(const QString& variable)
{
    QString text = ShellTest::dbFixture();
    if (variable == QLatin1String("PVTeZ0"))
        return text.replace(QStringLiteral("var PVTeZ{0..13} "), QStringLiteral("var PVTeZ{1..13} "));
    const QRegularExpression line(QStringLiteral("^var ") + QRegularExpression::escape(variable)
                                      + QStringLiteral(" [^\n]*\n"),
                                  QRegularExpression::MultilineOption);
    return text.remove(line);
}

// The shipped database without its last third, cut at the end of a line that closes no
// statement or section half-way: what is left reads without an error.
QString databaseCutShort()
{
    const QStringList lines = ShellTest::dbFixture().split(QLatin1Char('\n'));
    int depth = 0;
    int cut = -1;
    for (int i = 0; i < lines.size() && i < lines.size() * 2 / 3; ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QLatin1String("begin")))
            ++depth;
        else if (line == QLatin1String("end"))
            --depth;
        if (depth == 0 && !line.endsWith(QLatin1Char('\\')))
            cut = i;
    }
    return cut < 0 ? QString() : lines.mid(0, cut + 1).join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// The child: every box it would show is written to standard output, one line each. It
// builds the main window and lets it make its pages.
int buildMainWindowWithout(int argc, char* argv[], const QString& variable)
{
    QApplication app(argc, argv);
    ShellTest::IsolatedSettings settings;
    const QString db = variable == QLatin1String(kCutShort) ? databaseCutShort() : databaseWithout(variable);
    if (db.isEmpty() || db == ShellTest::dbFixture()) {
        std::fprintf(stderr, "the database declares no %s\n", qPrintable(variable));
        return 3;
    }
    PressconTest::PageHarness harness(db, PressconTest::PageHarness::WithController);
    if (!harness.isReady()) {
        std::fprintf(stderr, "database: %s\n", qPrintable(harness.error()));
        return 3;
    }
    RecordingProcessLauncher launcher;
    PanelState::applicationDir = harness.dir();
    ModalBox::setHandler([](QMessageBox& box) {
        std::printf("box|%d|%s|%s\n", int(box.icon()), box.text().toUtf8().constData(),
                    box.informativeText().toUtf8().constData());
        std::fflush(stdout);
        return int(QMessageBox::Ok);
    });
    auto* w = new formGeneral;
    w->show();
    // Every page made: nothing stopped it.
    QTimer loaded;
    QObject::connect(&loaded, &QTimer::timeout, &app, [&] {
        if (w->pagesLoaded)
            app.exit(2);
    });
    loaded.start(50);
    return app.exec();
}

// The store a database text declares (the controller's address filled in).
std::shared_ptr<Mivo::DataStore> store(QString text)
{
    text.replace(QStringLiteral("@PLC_HOST@"), QStringLiteral("127.0.0.1")).replace(QStringLiteral("@PLC_PORT@"),
                                                                                   QStringLiteral("502"));
    return Mivo::DataStore::fromText(text.toStdString(), "db.cfg");
}

} // namespace

class TestMissingVariables : public QObject {
    Q_OBJECT

    // Runs the child on `database` (a variable's name or kCutShort): it must end with
    // status 1 after one box of a database that cannot be loaded; the box's detail.
    void databaseBox(const QString& database, QString& detail)
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {kChildArgument, database});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(QString::number(child.exitCode()) + "\n" + err.right(2000)));
        const QStringList boxes = out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^box\\|"));
        QCOMPARE(boxes.size(), 1);
        const QStringList fields = boxes.first().split('|');
        QCOMPARE(fields.value(1), QString::number(int(QMessageBox::Critical)));
        QCOMPARE(fields.value(2), QString("The variable database cannot be loaded!"));
        detail = fields.value(3);
    }

private slots:
    void missingVariable_data()
    {
        QTest::addColumn<QString>("variable");
        for (const char* name : {"RActSpdInj", "PVTeZ0", "HMI_Req34"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void missingVariable()
    {
        QFETCH(QString, variable);
        QString detail;
        databaseBox(variable, detail);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(detail.endsWith("db.cfg: the variable " + variable + " is not declared"), qPrintable(detail));
    }

    // A database cut at a line boundary reads, but it lacks what its pages name: the box
    // says how many fields name variables it does not declare and the first five of them.
    void databaseCutShort()
    {
        const QString cut = ::databaseCutShort();
        QVERIFY(!cut.isEmpty());
        QString detail;
        databaseBox(QString::fromLatin1(kCutShort), detail);
        if (QTest::currentTestFailed())
            return;
        const QRegularExpression said("db\\.cfg: (\\d+) fields name variables the file does not declare: "
                                      "(\\w+), (\\w+), (\\w+), (\\w+), (\\w+), \\.\\.\\.$");
        const QRegularExpressionMatch m = said.match(detail);
        QVERIFY2(m.hasMatch(), qPrintable(detail));
        // Hundreds of fields lose their variable; each name shown is one the whole database
        // declares and the cut one does not.
        QVERIFY2(m.captured(1).toInt() > 100, qPrintable(m.captured(1)));
        const auto whole = store(ShellTest::dbFixture());
        const auto shortened = store(cut);
        QVERIFY(whole && shortened);
        for (int i = 2; i <= 6; ++i) {
            const std::string name = m.captured(i).toStdString();
            QVERIFY2(whole->hasVariable(name) && !shortened->hasVariable(name), name.c_str());
        }
    }
};

int main(int argc, char* argv[])
{
    if (argc == 3 && std::strcmp(argv[1], kChildArgument) == 0)
        return buildMainWindowWithout(argc, argv, QString::fromLatin1(argv[2]));
    QApplication app(argc, argv);
    TestMissingVariables test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_missingvariables.moc"
