// The figures that the monitoring page and the job report sheet repeat from other pages, as
// the panel runs against a controller holding a configured machine, in both start orders:
// each shows what its caption says, as the page that sets or counts it shows it - the
// order's production time and cycle count of the production page, the injection profile's
// first pressure (following its number of steps), and the units of the injection, clamp
// and ejector pages.
#include "mainwindowfixture.h"

#include "dialogmaintenance.h"
#include "formmonitoring.h"
#include "formprodcounter.h"
#include "injectorprofile.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

// The machine after 30 cycles with two waste pieces, 2 h 15 min into its order, with a
// four-step injection profile whose first step holds 110.0 and a first holding step of
// 1250 ms.
const std::pair<const char*, int> kMachine[] = {
    {"RvPrdMCyCnt", 30}, {"RvPrdPcs", 30}, {"RvPrdPcsG", 28}, {"RvPrdPcsW", 2}, {"RvPrdT", 135},
    {"RvPrdTCycT", 18100}, {"RvPrdCycT", 18240}, {"NPSpdInjFl", 3}, {"TrqInjFl6", 1100},
    {"TrqInjFl7", 1050}, {"TrqInjFl8", 1000}, {"TrqInjFl9", 1200}, {"HwCfgEj", 2}, {"TimTInjH0", 1250},
};

} // namespace

class TestReportedFigures : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;

    template <class T = QWidget>
    T* in(QWidget* parent, const char* name) const
    {
        return parent->findChild<T*>(QLatin1String(name));
    }
    // The pressure of the step the injection profile numbers "1", as the page shows it.
    QString profileFirstPressure(QWidget* profile) const
    {
        for (int column = 0; column < 5; ++column) {
            auto* heading = in<QLabel>(profile, qPrintable(QStringLiteral("labelInjection%1").arg(5 - column)));
            if (heading && heading->text() == QLatin1String("1"))
                return in<QLineEdit>(profile, qPrintable(QStringLiteral("Force%1").arg(column)))->text();
        }
        return QString();
    }

private slots:
    void figuresUnderTheirCaptions_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void figuresUnderTheirCaptions()
    {
        QFETCH(bool, linkAfterPages);
        ShellTest::MainWindowFixture f;
        f.holdMachine(kMachine);
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        w = f.w;
        f.signIn(QStringLiteral("anna"), 3);
        QVERIFY(PageHarness::waitUntil([this] { return w->dataStore->getValueAsInt("RvPrdT") == 135; }));
        QVERIFY(PageHarness::waitUntil([this] { return w->dataStore->getValueAsInt("NPSpdInjFl") == 3; }));

        // The monitoring page: the order's cycles and production time, as the production
        // counter page counts them.
        w->menuChoosedPage(QStringLiteral("menuMonitoring0"));
        auto* monitoring = w->findChild<formMonitoring*>();
        QVERIFY(monitoring && monitoring->isVisible());
        QCOMPARE(in<QLabel>(monitoring, "label_5")->text(), QStringLiteral("Total Cycle Count"));
        QTRY_COMPARE(in<QLabel>(monitoring, "mivoLabel_3")->text(), QStringLiteral("30"));
        QCOMPARE(in<QLabel>(monitoring, "label_3")->text(), QStringLiteral("Production Time"));
        QLabel* time = in<QLabel>(monitoring, "productionTime");
        QVERIFY(time && time->isVisible());
        QCOMPARE(time->text(), QStringLiteral("2:15 h"));
        QTRY_COMPARE(in<QLabel>(monitoring, "mivoLabel")->text(), QStringLiteral("18.240"));
        auto* counter = w->findChild<formProdCounter*>();
        QVERIFY(counter);
        w->switchPage(17, -1, -1);
        QTRY_COMPARE(in<QLabel>(counter, "lbProdH")->text() + QLatin1Char(':') + in<QLabel>(counter, "lbProdM")->text(),
                     QStringLiteral("2:15"));
        QCOMPARE(in<QLabel>(counter, "mivoLbWaste_4")->text(), QStringLiteral("30"));
        w->menuChoosedPage(QStringLiteral("menuMonitoring0"));
        QTRY_COMPARE(time->text(), QStringLiteral("2:15 h"));
        QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("reportedfigures_monitoring")).isEmpty());
        QVERIFY(f.harness->setControllerInt("RvPrdT", 59));
        QTRY_COMPARE(time->text(), QStringLiteral("0:59 h"));

        // The injection profile numbers its steps from the highest in use down.
        w->menuChoosedPage(QStringLiteral("menuInjection0"));
        auto* profile = w->findChild<injectorProfile*>();
        QVERIFY(profile && profile->isVisible());
        QTRY_COMPARE(profileFirstPressure(profile), QStringLiteral("110.0"));
        const QString speedUnit = in<Mivo::Widgets::UnitLabel>(profile, "mivoUnitLabel_2")->text();
        QVERIFY(!speedUnit.isEmpty());
        // The holding times in the unit their caption names: the controller's milliseconds.
        QCOMPARE(QString::fromStdString(w->dataStore->getDescription("TimTInjH0").unit()), QStringLiteral("ms"));
        QCOMPARE(in<QLabel>(profile, "mivoUnitLabel_6")->text(), QStringLiteral("(ms)"));
        QTRY_COMPARE(in<QLineEdit>(profile, "TimeH0")->text(), QStringLiteral("1250"));

        // The job report sheet says the same.
        w->menuChoosedPage(QStringLiteral("menuMonitoring4"));
        dialogMaintenance* sheet = w->jobReportDialog;
        QVERIFY(sheet && sheet->isVisible());
        QTRY_COMPARE(in<QLineEdit>(sheet, "Force0")->text(), QStringLiteral("110.0"));
        QTRY_COMPARE(in<QLineEdit>(sheet, "TimeH0")->text(), QStringLiteral("1250"));
        QCOMPARE(in<QLabel>(sheet, "label_19")->text(), QStringLiteral("ms"));
        QCOMPARE(f.harness->controllerInt("TimTInjH0"), 1250);
        // Units as the pages show them: injection speeds, closing speeds, clamp torques in
        // percent, holding times in milliseconds, the ejector force in bar on a machine with
        // the pressure transducer (as the ejector page says it).
        const struct {
            const char* label;
            const char* variable;
            const char* format;
        } units[] = {
            {"label_28", "SpdInjFl5", "(%1)"}, {"label_60", "SpdClOp9", "(%1)"}, {"label_65", "SpdClCl7", "(%1)"},
            {"label_62", "TrqClOp9", "(%1)"},  {"label_66", "TrqClCl7", "(%1)"}, {"label_71", "TrqClCl8", "(%1)"},
            {"label_19", "TimTInjH0", "%1"},   {"label_25", "TimTInjH4", "%1"},  {"label_59", "SpdEjFw1", "%1"},
            {"label_26", "SpdDos5", "(%1)"},   {"label_29", "PosSDos5", "(%1)"},
        };
        for (const auto& u : units) {
            const QString unit = QString::fromStdString(w->dataStore->getDescription(u.variable).unit());
            QCOMPARE(in<QLabel>(sheet, u.label)->text(), QString::fromLatin1(u.format).arg(unit));
        }
        const auto bare = [](QString unit) { return unit.remove(QLatin1Char('(')).remove(QLatin1Char(')')).trimmed(); };
        QCOMPARE(bare(in<QLabel>(sheet, "label_28")->text()), bare(speedUnit));
        QCOMPARE(in<QLabel>(sheet, "label_35")->text(), QStringLiteral("bar"));
        QCOMPARE(in<QLabel>(sheet, "label_58")->text(), QStringLiteral("bar"));
        QVERIFY(!PageHarness::saveScreen(sheet, QStringLiteral("reportedfigures_jobreport")).isEmpty());

        // Fewer steps on the profile: the sheet follows to the new first step.
        QVERIFY(f.harness->setControllerInt("NPSpdInjFl", 1));
        QTRY_COMPARE(in<QLineEdit>(sheet, "Force0")->text(), QStringLiteral("100.0"));
        QVERIFY(f.harness->setControllerInt("HwCfgEj", 0));
        QTRY_COMPARE(in<QLabel>(sheet, "label_35")->text(), QStringLiteral("%"));
        sheet->close();
        w->menuChoosedPage(QStringLiteral("menuInjection0"));
        QTRY_COMPARE(profileFirstPressure(profile), QStringLiteral("100.0"));

        f.tearDown();
        w = nullptr;
    }
};

QTEST_MAIN(TestReportedFigures)
#include "tst_reportedfigures.moc"
