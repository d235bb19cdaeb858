// Files of the panel as it runs: the production page's job labels are stored at their
// change (a panel killed afterwards keeps them), and a file that cannot be written (a full
// disk) is said on the panel, not swallowed.
#include "mainwindowfixture.h"

#include "filewriter.h"
#include "formtabproducounter.h"
#include "settingsfile.h"
#include "toastwidget.h"

#include <QLabel>
#include <QSettings>
#include <QtTest>

class TestPanelFiles : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY2(f.setUp(), qPrintable(f.error)); }
    void cleanupTestCase() { f.tearDown(); }

    void jobLabelsAreStoredAtTheirChange()
    {
        formTabProducounter* page = f.w->tabProducounter;
        QVERIFY(page);
        const std::pair<const char*, const char*> labels[] = {
            {"material", "Material: PP,ABS"},
            {"lotIDCode", "JobDescription: Lot 7"},
            {"customerName", "CustomerName: ACME"},
            {"productionDatasetDescription", "productionDatasetDescription: blue caps"},
        };
        for (const auto& l : labels) {
            // As a job file or an MES sets it.
            QVERIFY(QMetaObject::invokeMethod(page, "setJobLabel", Q_ARG(QString, QString::fromLatin1(l.first)),
                                              Q_ARG(QString, QString::fromUtf8(l.second))));
            QCOMPARE(page->findChild<QLabel*>(QLatin1String(l.first))->text(), QString::fromUtf8(l.second));
            // On disk at once, without a clean exit.
            QSettings stored(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
            QCOMPARE(stored.value(QStringLiteral("tabProducounter/") + QLatin1String(l.first)).toString(),
                     QString::fromUtf8(l.second));
        }
    }

    void aFileThatCannotBeWrittenIsSaid()
    {
        formGeneral* w = f.w;
        QVERIFY(w->toast);
        FileWriter::FailurePoint full(FileWriter::Step::Flush, QStringLiteral("AlarmsHistory"));
        QVERIFY(f.harness->setControllerBool("AlrPr1_X07", true));
        QVERIFY(f.tickUntil([&] { return full.hits() > 0; }, 10000));
        QVERIFY2(w->lastWriteFailure.startsWith(QStringLiteral("AlarmsHistory.txt NOT saved!\n")),
                 qPrintable(w->lastWriteFailure));
        QVERIFY(w->toast->isVisible());
        QCOMPARE(w->toast->findChild<QLabel*>()->text(), w->lastWriteFailure);
        QVERIFY(PressconTest::PageHarness::saveScreen(w, QStringLiteral("panel_file_not_saved")).size() > 0);
    }
};

QTEST_MAIN(TestPanelFiles)
#include "tst_panelfiles.moc"
