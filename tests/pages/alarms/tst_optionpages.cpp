// The alarm options, machine function options and process limits pages on the shipped
// fragment: every bound widget finds its variable; the start-cycle button and the residual
// check box stay hidden; the rotary-table rule of the functions page; the enabled states of
// the limits page and the cycle-time limit fields' change signal for values from the
// controller stand-in; pictures.
#include "formalarmsettings.h"
#include "formfunctionset.h"
#include "formprocesstimer.h"

#include "optionsfixture.h"
#include "pageharness.h"
#include "processvalues.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/pushbutton.h>
#include <mivo/widgets/unitlabel.h>

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Names of bound widgets that did not find their variable.
QStringList unbound(QWidget* page)
{
    QStringList names;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (auto* b = dynamic_cast<Mivo::Widgets::BoundWidget*>(w))
            if (!b->isBound())
                names << w->objectName() + "=" + b->variableName();
    return names;
}

int boundCount(QWidget* page)
{
    int n = 0;
    for (QWidget* w : page->findChildren<QWidget*>())
        n += dynamic_cast<Mivo::Widgets::BoundWidget*>(w) != nullptr;
    return n;
}

} // namespace

class TestOptionPages : public QObject {
    Q_OBJECT

private slots:
    void init() { PanelState::statusFlags = 0; }

    void alarmSettings()
    {
        PageHarness h(AlarmsTest::offline(AlarmsTest::optionsFixture()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formAlarmSettings>();
        QCOMPARE(page->objectName(), QString("formAlarmSettings"));
        QCOMPARE(unbound(page), QStringList());
        QCOMPARE(boundCount(page), 9);
        QVERIFY(page->comStartCycle->isHidden());
        QVERIFY(page->labelStartCycle->isHidden());
        QCOMPARE(page->comStartCycle->variableName(), QString("HMI_ReqStrCyc"));
        QCOMPARE(page->comStartCycle->emitInterval(), 2000);
        QCOMPARE(page->historyModification->objectName(), QString("historyModification"));
        QCOMPARE(page->historyModification->text(), QString("Modification\nHistory"));
        auto* residual = page->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_5");
        QVERIFY(residual->isHidden());
        auto* buzzer = page->findChild<Mivo::Widgets::EditInteger*>("mivoEdScrCaptSched_2");
        QVERIFY(!buzzer->isEnabled());
        QCOMPARE(buzzer->focusPolicy(), Qt::NoFocus);
        // The buzzer set time still follows its variable.
        h.store()->setValue("STDBzrAlr", 1234);
        QTRY_COMPARE(buzzer->text(), QString("12.34"));

        // The main window's released() connection reaches the button.
        QSignalSpy released(page->historyModification, &QPushButton::released);
        PageHarness::click(page->historyModification);
        QCOMPARE(released.count(), 1);
        // The page stays inside the bottom stack's 696 x 300.
        for (QWidget* w : page->findChildren<QWidget*>())
            if (w->parentWidget() == page)
                QVERIFY2(QRect(0, 0, 688, 281).contains(w->geometry()), qPrintable(w->objectName()));
        page->resize(696, 300);
        page->comStartCycle->show();
        page->labelStartCycle->show();
        QVERIFY(!PageHarness::saveScreen(page, "formAlarmSettings").isEmpty());
    }

    void functionsRotaryTableRule()
    {
        PageHarness h(AlarmsTest::offline(AlarmsTest::optionsFixture()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = new formFunctionSet();
        h.adopt(page, false);
        QCOMPARE(unbound(page), QStringList());
        QVERIFY(!page->refreshTimer()->isActive());
        QVERIFY(page->mivoCBTable->isEnabled());

        // While hidden nothing reacts.
        PanelState::statusFlags = 0;
        QTest::qWait(250);
        QVERIFY(page->mivoCBTable->isEnabled());

        // Shown outside manual mode: disabled at once, before the first tick, so a touch
        // right after the show writes nothing.
        page->show();
        QVERIFY(!page->mivoCBTable->isEnabled());
        QVERIFY(page->refreshTimer()->isActive());
        QCOMPARE(page->refreshTimer()->interval(), 100);
        PageHarness::click(page->mivoCBTable);
        QCOMPARE(h.store()->getValueAsBool("MSTableCP1"), false);
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(!page->mivoCBTable->isEnabled());
        // Only the manual bit counts.
        PanelState::statusFlags = PanelState::StatusAlarm | PanelState::StatusAutomatic | 0x800000;
        QTest::qWait(250);
        QVERIFY(!page->mivoCBTable->isEnabled());
        PanelState::statusFlags = PanelState::StatusManual;
        QTRY_VERIFY(page->mivoCBTable->isEnabled());

        // A touch on the disabled box writes nothing.
        PanelState::statusFlags = 0;
        QTRY_VERIFY(!page->mivoCBTable->isEnabled());
        PageHarness::click(page->mivoCBTable);
        QCOMPARE(h.store()->getValueAsBool("MSTableCP1"), false);
        // Every other control stays enabled.
        for (auto* c : page->findChildren<Mivo::Widgets::CheckBox*>())
            if (c != page->mivoCBTable)
                QVERIFY2(c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(!page->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_17")->descriptionAppend());

        page->hide();
        QVERIFY(!page->refreshTimer()->isActive());
        PanelState::statusFlags = PanelState::StatusManual;
        QTest::qWait(250);
        QVERIFY(!page->mivoCBTable->isEnabled());
        page->show();
        QVERIFY(page->mivoCBTable->isEnabled()); // the new mode applies at the show
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QVERIFY(!PageHarness::saveScreen(page, "formFunctionSet").isEmpty());
    }

    void processLimits()
    {
        PageHarness h(AlarmsTest::optionsFixture(), PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.waitOnline());
        auto* page = h.build<formProcessTimer>();
        QCOMPARE(unbound(page), QStringList());
        QCOMPARE(page->cycleTimeLowField->variableName(), QString("SLLCycT"));
        QCOMPARE(page->cycleTimeHighField->variableName(), QString("SHLCycT"));

        // Enables and the four setting fields only show; limits and CushMax are editable.
        const auto checks = page->findChildren<Mivo::Widgets::CheckBox*>();
        QCOMPARE(checks.size(), 14);
        for (auto* c : checks)
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        int editable = 0;
        for (auto* e : page->findChildren<Mivo::Widgets::EditInteger*>()) {
            const bool setting = e->objectName().startsWith("CushMin");
            QVERIFY2(e->isEnabled() != setting, qPrintable(e->objectName()));
            editable += e->isEnabled();
        }
        QCOMPARE(editable, 17);
        PageHarness::click(checks.first());
        QCOMPARE(h.store()->getValueAsBool(checks.first()->variableName().toStdString()), false);

        // A change of either cycle-time limit arriving from the controller is signalled.
        QSignalSpy high(page->cycleTimeHighField, &Mivo::Widgets::EditInteger::integerVariableValueChanged);
        QSignalSpy low(page->cycleTimeLowField, &Mivo::Widgets::EditInteger::integerVariableValueChanged);
        QVERIFY(h.setControllerInt("SHLCycT", 12600));
        QTRY_COMPARE(high.count(), 1);
        QCOMPARE(high.at(0).at(0).toInt(), 12600);
        QCOMPARE(page->cycleTimeHighField->text(), QString("12.600"));
        QVERIFY(h.setControllerInt("SLLCycT", 11400));
        QTRY_COMPARE(low.count(), 1);
        QCOMPARE(high.count(), 1);

        // Units: fixed captions, and the switch-over pressure's display unit.
        QCOMPARE(page->findChild<QLabel*>("label_17")->text(), QString("sec."));
        QCOMPARE(page->findChild<QLabel*>("label_30")->text(), QString("mm"));
        QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_5")->text(), QString("MPa"));
        // The positions' units follow the unit system.
        Mivo::DisplayUnitManager::setDefaultsForSystem(1);
        QTRY_COMPARE(page->findChild<QLabel*>("label_30")->text(), QString("in"));
        QTRY_COMPARE(page->findChild<QLabel*>("label_31")->text(), QString("in"));
        Mivo::DisplayUnitManager::setDefaultsForSystem(0);
        QTRY_COMPARE(page->findChild<QLabel*>("label_30")->text(), QString("mm"));
        QVERIFY(!PageHarness::saveScreen(page, "formProcessTimer").isEmpty());
    }
};

QTEST_MAIN(TestOptionPages)
#include "tst_optionpages.moc"
