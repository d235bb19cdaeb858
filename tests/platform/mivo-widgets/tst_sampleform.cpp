// A designer form with every widget kind, compiled by uic, built on a real store with the
// controller stand-in behind it, and drawn to screens/.
#include "fixture.h"
#include "pageharness.h"
#include "ui_sampleform.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <QFile>
#include <QTest>

using namespace Mivo::Widgets;
using PressconTest::PageHarness;

namespace {

// Builds a form made by uic against a store with a controller behind it, and checks the widgets
// against values placed there beforehand. Pictures and values have to be ready before setupUi,
// because the checks right after it do not wait. Later steps reuse the same form: focus passes
// through its fields, a button and a changed value go to and from the controller, and a curve with
// rulers is added before the picture is saved. In writeFile a failed QVERIFY marks the test as
// failed but returns from the helper alone, so its caller runs on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestSampleForm : public QObject {
    Q_OBJECT

private slots:
    void formBuildsBindsAndIsDrawn();
};

void TestSampleForm::formBuildsBindsAndIsDrawn()
{
    PageHarness h(widgetFixture(), PageHarness::WithController);
    QVERIFY2(h.isReady(), qPrintable(h.error()));
    QVERIFY(h.waitOnline());
    auto store = h.store();
    // QFile does not create folders, so this one must exist before the pictures are written.
    QDir(h.dir()).mkpath("image");
    writeFile(h.filePath("image/led_off.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
              "<circle cx='10' cy='10' r='8' fill='#333' stroke='black'/></svg>");
    writeFile(h.filePath("image/led_on.svg"),
              "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
              "<circle cx='10' cy='10' r='8' fill='lime' stroke='black'/></svg>");
    // Units are chosen before the form is built, since its labels are read as soon as setupUi is
    // done.
    Mivo::DisplayUnitManager::setDefaultsForSystem(0);
    // Stored as a whole number and shown with two decimals: 12345 reads 123.45 on the form, and
    // 23456 later reads 234.56.
    store->setValue("RActPosCl", 12345);
    store->setValue("StsLamp", 1);
    store->setValue("SModInj_Cl", 1);
    QVERIFY(h.setControllerCString("MoldIDCode", "TX-170"));
    // The text travels from the controller to the store in its own time. Building the form earlier
    // could leave the mould field without it.
    QTRY_COMPARE(QString::fromUtf8(store->getCString("MoldIDCode").c_str()), QStringLiteral("TX-170"));

    auto* frame = new QFrame;
    Ui::SampleForm ui;
    ui.setupUi(frame);
    h.adopt(frame);

    // A design text before the binding gives way to the value; so does a translated one,
    // which retranslateUi sets after the binding.
    QCOMPARE(ui.actClamp->text(), QStringLiteral("123.45"));
    QCOMPARE(ui.unitClamp->text(), QStringLiteral("(mm)"));
    QCOMPARE(ui.edZone1->text(), QStringLiteral("220.5"));
    QCOMPARE(ui.edZone1->displayUnit(), QStringLiteral("\u00b0C"));
    QCOMPARE(ui.unitZone1->text(), QStringLiteral("(sec)"));
    QCOMPARE(ui.cbMode->currentText(), QStringLiteral("On"));
    QCOMPARE(ui.cbMode->toolTip(), QStringLiteral("Selec. Mode Operation"));
    QCOMPARE(ui.chkAirBlow->text(), QStringLiteral("Air blow Air blow enable"));
    QCOMPARE(ui.edName->text(), QStringLiteral("Press 7"));
    QCOMPARE(ui.edMould->text(), QStringLiteral("TX-170"));
    QCOMPARE(ui.spCav->value(), 4);
    QCOMPARE(ui.pbProgress->value(), 500);
    QCOMPARE(ui.ledLamp->choices().size(), 3);
    QCOMPARE(ui.ledLamp->currentPicture(), QStringLiteral("./image/led_on.svg"));
    QCOMPARE(ui.ComMoldOpen->emitInterval(), 100);
    QCOMPARE(ui.lbUnbound->text(), QStringLiteral("sec"));
    QCOMPARE(ui.mivoLabel->text(), QStringLiteral("Old value"));
    // An index of -1 goes with a label that has no variable, so nothing replaces its design text.
    QCOMPARE(ui.mivoLabel->variableIndex(), -1);
    QVERIFY(!ui.picHome->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(ui.mivoGraphPlotter->property("vMinorTics").toInt(), 3);
    QVERIFY(ui.actClamp->inherits("Mivo::Widgets::Label"));
    QVERIFY(!ui.actClamp->inherits("Mivo::Widgets::EditInteger"));
    // The field shows text, yet it must not be an EditString; the cast returns null for a
    // different class.
    QVERIFY(!qobject_cast<EditString*>(ui.edMould));

    // Passing through the text fields without typing writes nothing.
    ui.edMould->setFocus();
    QTRY_VERIFY(ui.edMould->hasFocus());
    ui.edName->setFocus();
    QTRY_VERIFY(ui.edName->hasFocus());
    // The last move takes the focus away from edName, so both text fields have been entered and
    // left, the moment at which an edit would be written.
    ui.edZone1->setFocus();
    QTRY_VERIFY(ui.edZone1->hasFocus());
    QCOMPARE(h.controllerCString("MoldIDCode"), std::string("TX-170"));
    QCOMPARE(store->getValueAsString("MachineName"), std::string("Press 7"));

    // The form drives the controller.
    PageHarness::pressAndHold(ui.ComMoldOpen, 150);
    QTRY_COMPARE(h.controllerInt("HMI_MCmdClOp"), 0);
    h.setControllerInt("RActPosCl", 23456);
    QTRY_COMPARE(ui.actClamp->text(), QStringLiteral("234.56"));

    // A curve with rulers.
    using namespace Mivo::Widgets::Plot;
    // The form owns the plotter, so the shared pointer gets a deleter that does nothing.
    const std::shared_ptr<GraphPlotter> plotter(ui.mivoGraphPlotter, [](GraphPlotter*) {});
    connect(ui.mivoGraphPlotter, &GraphPlotter::rangeChanged, ui.mivoHRuler, &Ruler::updateSceneRect);
    ui.mivoHRuler->attachPlotter(plotter);
    ui.mivoHRuler->setPlacement(Ruler::Bottom, true);
    ui.mivoHRuler->setMajorStep(50.0, true);
    ui.mivoHRuler->setMinorStep(10.0, true);
    ui.mivoRuler->attachPlotter(plotter);
    ui.mivoRuler->setPlacement(Ruler::Left, true);
    auto curve = ui.mivoGraphPlotter->createDataSet("dataset1", Qt::green, DataSet::Steps);
    curve->setEditable(true, true);
    curve->setPoints(std::vector<double>{0, 40, 90, 150, 200}, std::vector<double>{20, 80, 60, 30, 30}, true);
    curve->setMargin(10.0, true);
    // The fit uses the margin set just before: x 0..200 becomes -20..220, and y 20..80 becomes
    // 14..86.
    curve->setAutoScale(true, true);
    ui.mivoRuler->attachDataSet(curve, true);
    ui.mivoRuler->setMajorStep(20.0, true);
    ui.mivoRuler->setMinorStep(5.0, true);

    QVERIFY(!PageHarness::saveScreen(frame, QStringLiteral("SampleForm")).isEmpty());
    QVERIFY(QFile::exists(PageHarness::screensDir() + QStringLiteral("/SampleForm.png")));
}

QTEST_MAIN(TestSampleForm)
#include "tst_sampleform.moc"
