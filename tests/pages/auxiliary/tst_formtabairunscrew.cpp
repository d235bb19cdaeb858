// Air-blow and unscrewing page on its variables and the controller stand-in: the
// tabs, one position field per air blow by its mode, the vacuum-valve confirmation, the
// unscrew by-pass without confirmation, the display-only core speeds, and pictures.
#include "formtabairunscrew.h"

#include "auxiliaryfixture.h"
#include "boxrecorder.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/led.h>

#include <QLabel>
#include <QtTest>

using PressconTest::BoxRecorder;
using PressconTest::PageHarness;

// Each test builds the page itself, because some of them need values in the store before the first
// show.
class TestFormTabAirUnscrew : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabs();
    void positionFieldByMode_data();
    void positionFieldByMode();
    void showAppliesCurrentIndexes();
    void vacuumConfirmation_data();
    void vacuumConfirmation();
    void twoYesRestore();
    void unscrewByPassWithoutConfirmation();
    void unscrewInMouldPositionDisabled();
    void coreSpeedsDisplayOnly();
    void pictures();

private:
    // Looks a widget up by object name below the current page. The result is null when the name or
    // the type does not match, and page must have been built first.
    template <class T = QWidget>
    T* w(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
    void setMode(int airBlow, int mode);

    std::unique_ptr<PageHarness> h;
    // Valid only as long as the harness that built the page; null between tests.
    formTabAirUnscrew* page = nullptr;
};

void TestFormTabAirUnscrew::init()
{
    h = AuxiliaryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

// The pointer is cleared together with the harness, so a later test cannot reach a page from an
// earlier one.
void TestFormTabAirUnscrew::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestFormTabAirUnscrew::setMode(int airBlow, int mode)
{
    const std::string name = "SMOAirB" + std::to_string(airBlow);
    // Waits until controller and store agree, so that a write still on its way from the page
    // cannot land after the new mode and undo it.
    QTRY_COMPARE(h->controllerInt(name), h->store()->getValueAsInt(name));
    QVERIFY(h->setControllerInt(name, mode));
    // Returns with the mode in the store, so a page built next starts with it.
    QVERIFY(h->waitForStoreInt(name, mode));
}

void TestFormTabAirUnscrew::tabs()
{
    page = h->build<formTabAirUnscrew>(nullptr);
    QCOMPARE(page->objectName(), QStringLiteral("formTabAirUnscrew"));
    QCOMPARE(page->count(), 4);
    QCOMPARE(page->currentIndex(), 0);
    // Collected first and compared as whole lists, which checks names and order in one step.
    QStringList texts, objects;
    for (int i = 0; i < page->count(); ++i) {
        texts << page->tabText(i);
        objects << page->widget(i)->objectName();
    }
    // The blanks around the titles are part of the text and are compared too.
    QCOMPARE(texts, (QStringList{"     Air Blows     ", "     Unscrew core1     ", "     Unscrew core2     ",
                                 "    Speed & Pressure Core    "}));
    QCOMPARE(objects, (QStringList{"airblast", "unscrew1", "unscrew2", "tab"}));
    // Every bound widget names a variable of the shipped database.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const QString var = child->property("variableName").toString();
        if (!var.isEmpty())
            QVERIFY2(h->store()->indexOf(var.toStdString()) >= 0, qPrintable(var));
    }
}

// Modes 0 and 2 show the mould field, 3 the injection field and 4 the ejector field. Modes 5 and 9
// lie outside the five choices, 0 to 4, that the fixture declares, and leave the air blow without
// a position field.
void TestFormTabAirUnscrew::positionFieldByMode_data()
{
    QTest::addColumn<int>("airBlow");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("visible"); // "mould", "injection", "ejector" or ""
    QTest::newRow("2 mode 0") << 2 << 0 << "mould";
    QTest::newRow("2 mode 2") << 2 << 2 << "mould";
    QTest::newRow("2 mode 3") << 2 << 3 << "injection";
    QTest::newRow("3 mode 4") << 3 << 4 << "ejector";
    QTest::newRow("4 mode 3") << 4 << 3 << "injection";
    QTest::newRow("1 mode 5") << 1 << 5 << "";
    QTest::newRow("1 mode 9") << 1 << 9 << "";
}

void TestFormTabAirUnscrew::positionFieldByMode()
{
    QFETCH(int, airBlow);
    QFETCH(int, mode);
    QFETCH(QString, visible);
    // The mould fields have no number that follows the air blow, so they are listed by position:
    // entry 0 belongs to air blow 1. The other two kinds carry the air blow's number in their
    // names.
    const char* mould[4] = {"mivoEd2", "mivoEd5", "mivoEd2_2", "mivoEd5_2"};
    page = h->build<formTabAirUnscrew>(nullptr);
    // Returns mould, injection and ejector field in this order; the indexes 0, 1 and 2 below
    // depend on it.
    auto fields = [this, &mould](int n) {
        return QList<QWidget*>{w(mould[n - 1]), w(qPrintable(QString("mivoEdPosInj%1").arg(n))),
                               w(qPrintable(QString("mivoEdPosEj%1").arg(n)))};
    };
    // The three fields of each air blow share the mould field's place.
    for (int n = 1; n <= 4; ++n) {
        const auto f = fields(n);
        // Because the fields lie on top of each other, two visible at once would cover one
        // another; the mode has to pick a single one.
        QCOMPARE(f[1]->geometry(), f[0]->geometry());
        QCOMPARE(f[2]->geometry(), f[0]->geometry());
    }
    // Twelve flags, three for each air blow in the order of fields(). The injection field of air
    // blow 3, for example, is entry 7.
    QList<bool> before;
    for (int n = 1; n <= 4; ++n)
        for (QWidget* f : fields(n))
            before << f->isVisible();

    setMode(airBlow, mode);
    const auto f = fields(airBlow);
    // Only the first comparison retries, to give the page time to follow the store; after that the
    // other two fields must already match.
    QTRY_COMPARE(f[0]->isVisible(), visible == "mould");
    QCOMPARE(f[1]->isVisible(), visible == "injection");
    QCOMPARE(f[2]->isVisible(), visible == "ejector");
    // Nothing is disabled, and the row's unit label stays.
    for (QWidget* field : f)
        QVERIFY(field->isEnabled());
    // The unit labels are numbered one higher than the air blows: air blow 2 has mivoUnitLabel_3.
    QVERIFY(w(qPrintable(QString("mivoUnitLabel_%1").arg(airBlow + 1)))->isVisible());
    // The other air blows are left as they were.
    int i = 0;
    for (int n = 1; n <= 4; ++n)
        for (QWidget* other : fields(n)) {
            if (n != airBlow)
                QCOMPARE(other->isVisible(), before[i]);
            // Counts on for the changed air blow too, otherwise the flags of the following ones
            // would be compared with the wrong entries.
            ++i;
        }
    // Changing tab does not change them.
    page->setCurrentIndex(1);
    page->setCurrentIndex(0);
    QCOMPARE(f[1]->isVisible(), visible == "injection");
}

void TestFormTabAirUnscrew::showAppliesCurrentIndexes()
{
    // The modes are stored before the page exists, so it cannot rely on seeing them change and has
    // to apply the current values when it is shown.
    setMode(1, 3);
    setMode(2, 4);
    page = h->build<formTabAirUnscrew>(nullptr);
    QVERIFY(w("mivoEdPosInj1")->isVisible());
    QVERIFY(!w("mivoEd2")->isVisible());
    QVERIFY(w("mivoEdPosEj2")->isVisible());
    // A change while hidden is applied at once; the next show applies the current indexes again.
    page->hide();
    setMode(1, 0);
    // isVisible() is false for everything on a hidden page. isVisibleTo(page) tells whether the
    // field would appear if the page were shown.
    QVERIFY(!w("mivoEdPosInj1")->isVisibleTo(page));
    QVERIFY(w("mivoEd2")->isVisibleTo(page));
    w("mivoEd2")->setVisible(false); // something else hid it; the show puts it right
    page->show();
    QVERIFY(w("mivoEd2")->isVisible());
    QVERIFY(!w("mivoEdPosInj1")->isVisible());
    QVERIFY(w("mivoEdPosEj2")->isVisible());
}

void TestFormTabAirUnscrew::vacuumConfirmation_data()
{
    // The answer is a QMessageBox button value, or kReturnKey for pressing Return on the open box.
    // Only Yes may change the setting.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("changes");
    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
    QTest::newRow("escape") << int(QMessageBox::Escape) << false;
    // Return on the box shown: its default answer, No.
    QTest::newRow("return") << PressconTest::kReturnKey << false;
}

void TestFormTabAirUnscrew::vacuumConfirmation()
{
    QFETCH(int, answer);
    QFETCH(bool, changes);
    BoxRecorder boxes;
    // Set before the touch, because the recorder needs the answer when the box opens.
    boxes.answer = answer;
    page = h->build<formTabAirUnscrew>(nullptr);
    auto* vacuum = w<Mivo::Widgets::CheckBox>("mivoCheckBox_15");
    // A refused change must not even emit clicked(), so the signal is counted as well as the check
    // mark.
    QSignalSpy clicks(vacuum, &QAbstractButton::clicked);
    // The starting value is 0, so a Yes must lead to 1 and the other answers must leave 0.
    QCOMPARE(h->store()->getValueAsInt("MSEnVacuum"), 0);

    // A touch that slides off the box asks nothing and changes nothing.
    const QPoint off(vacuum->width() + 40, vacuum->height() / 2);
    // Press inside, slide to a point 40 pixels past the right edge, release there: Qt does not
    // count this as a click.
    QTest::mousePress(vacuum, Qt::LeftButton, Qt::NoModifier, vacuum->rect().center());
    QTest::mouseMove(vacuum, off);
    QTest::mouseRelease(vacuum, Qt::LeftButton, Qt::NoModifier, off);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!vacuum->isChecked());
    QCOMPARE(clicks.count(), 0);
    // The box opens when the touch ends on it, not at the press.
    QTest::mousePress(vacuum, Qt::LeftButton, Qt::NoModifier, vacuum->rect().center());
    // Checked between press and release, so a box that opened already at the press would be caught
    // here.
    QVERIFY(boxes.boxes.isEmpty());
    QTest::mouseRelease(vacuum, Qt::LeftButton, Qt::NoModifier, vacuum->rect().center());
    QCOMPARE(boxes.boxes.size(), 1);
    const auto& box = boxes.boxes.first();
    QCOMPARE(box.text, QStringLiteral("You are changing a safety configuration! Are you sure?"));
    QCOMPARE(box.informativeText, QStringLiteral("Press Yes to confirm.\n Press No to discard."));
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
    // The flags are tested one by one, since the window flags of a message box contain other bits
    // as well.
    QVERIFY(box.flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(box.flags.testFlag(Qt::X11BypassWindowManagerHint));

    QCOMPARE(vacuum->isChecked(), changes);
    QCOMPARE(clicks.count(), changes ? 1 : 0);
    // The store must hold the result as soon as the release returns; only the controller, reached
    // over the connection, is given time.
    QCOMPARE(h->store()->getValueAsInt("MSEnVacuum"), changes ? 1 : 0);
    if (changes)
        QTRY_COMPARE(h->controllerInt("MSEnVacuum"), 1);
}

void TestFormTabAirUnscrew::twoYesRestore()
{
    BoxRecorder boxes;
    boxes.answer = QMessageBox::Yes;
    page = h->build<formTabAirUnscrew>(nullptr);
    auto* vacuum = w<Mivo::Widgets::CheckBox>("mivoCheckBox_15");
    // Each Yes turns the setting over, 0 to 1 and back to 0, and each change asks again, which
    // makes two boxes.
    PageHarness::click(vacuum);
    QCOMPARE(h->store()->getValueAsInt("MSEnVacuum"), 1);
    PageHarness::click(vacuum);
    QCOMPARE(h->store()->getValueAsInt("MSEnVacuum"), 0);
    QCOMPARE(boxes.boxes.size(), 2);
    QTRY_COMPARE(h->controllerInt("MSEnVacuum"), 0);
}

void TestFormTabAirUnscrew::unscrewByPassWithoutConfirmation()
{
    // Records any box that opens during the test; the list must still be empty after both
    // by-passes.
    BoxRecorder boxes;
    page = h->build<formTabAirUnscrew>(nullptr);
    // The by-pass box of core 1 is on tab 1 and that of core 2 on tab 2, so the tab is brought to
    // the front before each click.
    page->setCurrentIndex(1);
    PageHarness::click(w("mivoCkb"));
    QTRY_COMPARE(h->controllerInt("HMI_ReqSbpUScr1"), 1);
    page->setCurrentIndex(2);
    PageHarness::click(w("mivoCkb_2"));
    QTRY_COMPARE(h->controllerInt("HMI_ReqSbpUScr2"), 1);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqSbpUScr1"), 1);
    QVERIFY(boxes.boxes.isEmpty());
    // When the main window clears the requests, the boxes show them off.
    h->store()->setValue("HMI_ReqSbpUScr1", false);
    h->store()->setValue("HMI_ReqSbpUScr2", false);
    QVERIFY(!w<QCheckBox>("mivoCkb")->isChecked());
    QVERIFY(!w<QCheckBox>("mivoCkb_2")->isChecked());
}

void TestFormTabAirUnscrew::unscrewInMouldPositionDisabled()
{
    page = h->build<formTabAirUnscrew>(nullptr);
    page->setCurrentIndex(2);
    for (const char* in : {"mivoEd0_3", "mivoEd0_4"}) {
        QVERIFY(!w(in)->isEnabled());
        QCOMPARE(w(in)->focusPolicy() == Qt::NoFocus || !w(in)->isEnabled(), true);
    }
    QVERIFY(w("mivoEd1_4")->isEnabled());
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED2_6")->variableName(), QStringLiteral("ODUnsCor2Bw"));
    // Core 2's tab binds no variable of core 1.
    for (QWidget* child : w("unscrew2")->findChildren<QWidget*>()) {
        const QString var = child->property("variableName").toString();
        // Core 1 is spelled "UScr1" in some names and "UnsCor1" in others, so both are ruled out.
        // An unbound child has an empty name and passes.
        QVERIFY2(!var.contains("UScr1") && !var.contains("UnsCor1"), qPrintable(var));
    }
    QCOMPARE(w<QLabel>("label_58")->text(), QStringLiteral("sec"));
    QCOMPARE(w<QLabel>("label_26")->text(), QStringLiteral("sec."));
}

void TestFormTabAirUnscrew::coreSpeedsDisplayOnly()
{
    page = h->build<formTabAirUnscrew>(nullptr);
    page->setCurrentIndex(3);
    int fields = 0;
    for (auto* edit : w("tab")->findChildren<Mivo::Widgets::EditInteger*>()) {
        QVERIFY2(!edit->isEnabled(), qPrintable(edit->variableName()));
        ++fields;
    }
    // Makes sure the loop met the fields at all; a field added to this tab changes the number.
    QCOMPARE(fields, 32);
    // The values still follow the controller.
    QVERIFY(h->setControllerInt("SpdCor2Bw", 456));
    // One decimal place: 456 at the controller is shown as 45.6.
    QTRY_COMPARE(w<QLineEdit>("edSpdCor2Bw")->text(), QStringLiteral("45.6"));
    PageHarness::click(w("edSpdCor2Bw"));
    // A disabled field ignores the click and so cannot take the focus for an entry.
    QVERIFY(!w("edSpdCor2Bw")->hasFocus());
    // Each pneumatic-core box writes its own core pull only.
    auto* pneumatic = w("ckbMSCor2_Air");
    // Clicks 8 pixels from the left edge at half height, where the check indicator is, because the
    // middle of the widget need not belong to the box.
    QTest::mouseClick(pneumatic, Qt::LeftButton, Qt::NoModifier, QPoint(8, pneumatic->height() / 2)); // the box

    QTRY_COMPARE(h->controllerInt("MSCor2_Air"), 1);
    // Read after core 2's value has reached the controller, so a write to another core would
    // already show in the store.
    for (const char* other : {"MSCor1_Air", "MSCor3_Air", "MSCor4_Air"})
        QCOMPARE(h->store()->getValueAsInt(other), 0);
}

void TestFormTabAirUnscrew::pictures()
{
    // Set before the build, so the first picture shows an injection field for air blow 2 and an
    // ejector field for air blow 3.
    setMode(2, 3);
    setMode(3, 4);
    page = h->build<formTabAirUnscrew>(nullptr);
    const char* names[4] = {"formTabAirUnscrew", "formTabAirUnscrew_unscrew1", "formTabAirUnscrew_unscrew2",
                            "formTabAirUnscrew_speed"};
    // The names are in tab order, so one index serves both.
    for (int i = 0; i < 4; ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, names[i]).isEmpty());
    }
}

QTEST_MAIN(TestFormTabAirUnscrew)
#include "tst_formtabairunscrew.moc"
