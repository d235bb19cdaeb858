// A variable database that lacks a variable the main window itself needs: the panel shows
// the box of a database it cannot load, naming the variable, and ends with status 1. The
// program ends for real, so each case runs this test program again as a child that builds
// the main window on the shipped database without that one variable.
#include "formgeneral.h"
#include "modalbox.h"
#include "pageharness.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <cstring>

namespace {

const char* const kChildArgument = "--build-main-window-without";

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

// The child: every box it would show is written to standard output, one line each.
int buildMainWindowWithout(int argc, char* argv[], const QString& variable)
{
    QApplication app(argc, argv);
    ShellTest::IsolatedSettings settings;
    const QString db = databaseWithout(variable);
    if (db == ShellTest::dbFixture()) {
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
    new formGeneral;
    return 2; // built: nothing stopped it
}

} // namespace

class TestMissingVariables : public QObject {
    Q_OBJECT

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
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {kChildArgument, variable});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 1, qPrintable(QString::number(child.exitCode()) + "\n" + err));
        const QStringList boxes = out.split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^box\\|"));
        QCOMPARE(boxes.size(), 1);
        const QStringList fields = boxes.first().split('|');
        QCOMPARE(fields.value(1), QString::number(int(QMessageBox::Critical)));
        QCOMPARE(fields.value(2), QString("The variable database cannot be loaded!"));
        QVERIFY2(fields.value(3).endsWith("db.cfg: the variable " + variable + " is not declared"),
                 qPrintable(fields.value(3)));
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
