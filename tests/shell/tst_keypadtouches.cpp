// Touches around the numeric keypad as the panel runs, through the main window's own window
// (a touch lands on whatever lies under it): a keypad that closed by itself lets no touch
// that follows for a moment, nor the rest of a touch begun then, reach the field under it;
// a keypad holding the operator's typed entry does not close by itself; after the operator
// closed it, the next touch is the operator's; the min/max strip beside the warning line
// tells the range of a field of the page shown only. Against a controller holding a
// configured machine, in both start orders.
#include "mainwindowfixture.h"

#include "tinputvalue.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

// The machine the controller holds: the mould page's values are not the database's.
const std::pair<const char*, int> kMachine[] = {
    {"TrqClCl8", 2000}, {"SpdClOp9", 4000}, {"SpdClOp8", 2500}, {"TrqClCl9", 3000}, {"ConvUnitSel", 2},
};

} // namespace

class TestKeypadTouches : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture* f = nullptr;
    formGeneral* w = nullptr;

    TInputValue* keypad() const { return w->keypad; }
    // A bound field of the mould screen, shown.
    Mivo::Widgets::EditInteger* shownField(const QString& variable) const
    {
        for (auto* edit : w->findChildren<Mivo::Widgets::EditInteger*>())
            if (edit->variableName() == variable && edit->isVisible())
                return edit;
        return nullptr;
    }
    // A finger on the main window's screen at the centre of `target`, and its lifting.
    QPoint onScreen(QWidget* target) const { return target->mapTo(w, target->rect().center()); }
    void press(QWidget* target) { QTest::mousePress(w->windowHandle(), Qt::LeftButton, {}, onScreen(target)); }
    void release(QWidget* target) { QTest::mouseRelease(w->windowHandle(), Qt::LeftButton, {}, onScreen(target)); }
    void touch(QWidget* target)
    {
        press(target);
        release(target);
        // The refresh ticks that follow a touch.
        w->showTime();
        w->showTime();
    }
    // A touch on a key of the keypad's own window (nothing when it is closed).
    void touchKey(const char* name)
    {
        auto* key = keypad()->findChild<QPushButton*>(QLatin1String(name));
        QVERIFY(key);
        const QPoint at = key->mapTo(keypad(), key->rect().center());
        QTest::mouseClick(keypad()->windowHandle(), Qt::LeftButton, {}, at);
        w->showTime();
    }
    int controller(const char* name) const { return f->harness->controllerInt(name); }

private slots:
    // The min/max strip tells the range of a field of the page shown, or nothing: empty once
    // the panel runs, a check box's marks while its page shows them, nothing once another page
    // (the recipes, without such a field) is shown. A choice list has no range: nothing for it,
    // also after the check box's marks.
    void limitsStripFollowsThePage()
    {
        ShellTest::MainWindowFixture fixture;
        f = &fixture;
        fixture.holdMachine(kMachine);
        QVERIFY2(fixture.setUp(), qPrintable(fixture.error));
        w = fixture.w;
        fixture.signIn(QStringLiteral("anna"), 4);
        auto* strip = w->findChild<QLabel*>(QStringLiteral("labelMinMax"));
        QVERIFY(strip);
        w->activateWindow();
        w->myClearFocus();
        w->showTime();
        QCOMPARE(strip->text(), QString());

        QWidget* ejector = nullptr;
        for (QWidget* page : w->topPages)
            if (page && page->objectName() == QLatin1String("EjectorProfile"))
                ejector = page;
        QVERIFY(ejector);
        auto* steps = ejector->findChild<QComboBox*>(QStringLiteral("SpdEjBWPNum"));
        auto* oscillation = ejector->findChild<QCheckBox*>(QStringLiteral("mivoCheckBoxOscill"));
        QVERIFY(steps && oscillation);
        for (QWidget* field : {static_cast<QWidget*>(oscillation), static_cast<QWidget*>(steps)}) {
            w->menuChoosedPage(QStringLiteral("menuEjector0"));
            QVERIFY(field->isVisible());
            if (field == steps) {
                oscillation->setFocus(Qt::MouseFocusReason);
                w->showTime();
                QVERIFY(!strip->text().isEmpty());
            }
            field->setFocus(Qt::MouseFocusReason);
            w->showTime();
            const QString range = field == steps ? QString()
                                                 : QStringLiteral("min=") + QChar(0x2610) + QStringLiteral("  max=")
                                                       + QChar(0x2611);
            QCOMPARE(strip->text(), range);
            w->showTime();
            QCOMPARE(strip->text(), range);
            PageHarness::saveScreen(w, QStringLiteral("limitsStrip_ejector"));
            w->menuChoosedPage(QStringLiteral("menuRecipes0"));
            w->showTime();
            QCOMPARE(strip->text(), QString());
        }
        PageHarness::saveScreen(w, QStringLiteral("limitsStrip_recipes"));
        f = nullptr;
        w = nullptr;
    }

    void timedTouches_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void timedTouches()
    {
        QFETCH(bool, linkAfterPages);
        ShellTest::MainWindowFixture fixture;
        f = &fixture;
        fixture.holdMachine(kMachine);
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        w = fixture.w;
        fixture.signIn(QStringLiteral("anna"), 4);
        QVERIFY(PageHarness::waitUntil([this] { return w->dataStore->getValueAsInt("TrqClCl8") == 2000; }));

        w->menuChoosedPage(QStringLiteral("menuMold0"));
        Mivo::Widgets::EditInteger* speed = shownField(QStringLiteral("SpdClOp9"));
        Mivo::Widgets::EditInteger* torque = shownField(QStringLiteral("TrqClCl8"));
        QVERIFY(speed && torque);
        w->activateWindow();
        w->myClearFocus();
        w->showTime();

        // The keypad's first showing after the start waits for a key: open and close it once.
        touch(speed);
        QVERIFY(keypad()->isVisible());
        touchKey("pbClose");
        QVERIFY(keypad()->isHidden());

        keypad()->setCloseInterval(300);
        keypad()->setTouchGuardInterval(2000);
        const int historyBefore = PageHarness::historyLines().size();

        // The operator opens the keypad for the opening speed and waits: it closes by itself.
        touch(speed);
        QVERIFY(keypad()->isVisible());
        QCOMPARE(keypad()->mivoEditOldVal->variableName(), QStringLiteral("SpdClOp9"));
        QTRY_VERIFY(keypad()->isHidden());
        // The touches meant for its keys land on the mould-protection torque under it.
        touch(torque);
        QVERIFY(keypad()->isHidden());
        QVERIFY(!torque->hasFocus());
        touchKey("pb5");
        touchKey("pbEnter");
        QVERIFY(keypad()->isHidden());
        // A finger put down now and lifted only after the moment is over reaches nothing.
        press(torque);
        QTest::qWait(keypad()->touchGuardInterval() + 200);
        release(torque);
        w->showTime();
        w->showTime();
        QVERIFY(keypad()->isHidden());
        QVERIFY(!torque->hasFocus());
        QVERIFY(!keypad()->holdsTouches());
        QTest::qWait(200);
        QCOMPARE(w->dataStore->getValueAsInt("TrqClCl8"), 2000);
        QCOMPARE(controller("TrqClCl8"), 2000);
        QCOMPARE(PageHarness::historyLines().size(), historyBefore);

        // The next touch is the operator's again: it opens the keypad for that field.
        touch(torque);
        QVERIFY(keypad()->isVisible());
        QCOMPARE(keypad()->mivoEditOldVal->variableName(), QStringLiteral("TrqClCl8"));
        touchKey("pbClose");
        QVERIFY(keypad()->isHidden());

        // An entry the operator typed keeps the keypad open, however long it waits.
        touch(speed);
        QVERIFY(keypad()->isVisible());
        touchKey("pb3");
        touchKey("pb2");
        QTest::qWait(3 * keypad()->closeInterval());
        QVERIFY(keypad()->isVisible());
        QCOMPARE(keypad()->lineEditSet->text(), QStringLiteral("32"));
        touchKey("pbEnter");
        QVERIFY(keypad()->isHidden());
        QCOMPARE(w->dataStore->getValueAsInt("SpdClOp9"), 320);
        QTRY_COMPARE(controller("SpdClOp9"), 320);
        QTRY_COMPARE(PageHarness::historyLinesOf(QStringLiteral("SpdClOp9")).size(), 1);
        // Closed by the operator: the next touch is the operator's at once.
        touch(torque);
        QVERIFY(keypad()->isVisible());
        QCOMPARE(keypad()->mivoEditOldVal->variableName(), QStringLiteral("TrqClCl8"));
        touchKey("pbClose");
        QVERIFY(PageHarness::historyLinesOf(QStringLiteral("TrqClCl8")).isEmpty());
        QCOMPARE(controller("TrqClCl8"), 2000);

        fixture.tearDown();
        f = nullptr;
        w = nullptr;
    }
};

QTEST_MAIN(TestKeypadTouches)
#include "tst_keypadtouches.moc"
