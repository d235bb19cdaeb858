// Bound widgets on a real store whose remote variables live in the controller stand-in
// (Modbus TCP on loopback): refresh, units, signals, operator writes, unbound widgets.
#include "contexttranslator.h"
#include "fixture.h"
#include "pageharness.h"

#include "mivo/widgets/widgets.h"

#include "datastore.h"
#include "displayunit.h"
#include "displayunitmanager.h"
#include "plcsimserver.h"
#include "pollrates.h"
#include "storenotifier.h"
#include "variabledescr.h"

#include <QAbstractItemView>
#include <QFile>
#include <QMessageBox>
#include <QWindow>
#include <QScrollArea>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <thread>

using namespace Mivo::Widgets;
using PressconTest::PageHarness;

namespace {

// Long enough for several polls of the link (50 ms each).
constexpr int kQuietMs = 400;

// Turns the kind named in a data row into a widget, so one test body can serve several classes.
// The widget belongs to its Qt parent and is deleted with it. An unknown name gives nullptr, and
// most callers dereference the result at once, so a new kind needs a branch here before a row or
// kAllKinds names it.
QWidget* makeWidget(const QString& kind, QWidget* parent)
{
    if (kind == QLatin1String("Label"))
        return new Label(parent);
    if (kind == QLatin1String("EditInteger"))
        return new EditInteger(parent);
    if (kind == QLatin1String("EditString"))
        return new EditString(parent);
    if (kind == QLatin1String("EditCString"))
        return new EditCString(parent);
    if (kind == QLatin1String("ComboBox"))
        return new ComboBox(parent);
    if (kind == QLatin1String("CheckBox"))
        return new CheckBox(parent);
    if (kind == QLatin1String("PushButton"))
        return new PushButton(parent);
    if (kind == QLatin1String("UnitLabel"))
        return new UnitLabel(parent);
    if (kind == QLatin1String("LED"))
        return new LED(parent);
    if (kind == QLatin1String("ProgressBar"))
        return new ProgressBar(parent);
    if (kind == QLatin1String("SpinBox"))
        return new SpinBox(parent);
    return nullptr;
}

// The kinds unboundWidgetsDoNotAbort() walks through. An entry without its branch in makeWidget()
// would come back as a null widget and crash the loop at its first call on it.
const QStringList kAllKinds = {"Label",    "EditInteger", "EditString", "EditCString", "ComboBox",   "CheckBox",
                               "PushButton", "UnitLabel", "LED",        "ProgressBar", "SpinBox"};

// Presses and leaves the button down: a test that calls this needs a matching fingerUp(), or some
// other release, before it ends. The default point (-1, -1) is handed on as it is, for the harness
// to choose where on the widget to press.
void fingerDown(QWidget* w, QPoint at = QPoint(-1, -1))
{
    PageHarness::pressOnScreen(w, at);
}
// The point may lie outside the widget. pushButtonCommandsWhileHeld() passes one 30 pixels to the
// right of the key to lift the finger beside it.
void fingerUp(QWidget* w, QPoint at = QPoint(-1, -1))
{
    PageHarness::releaseOnScreen(w, at);
}

// Swallows the mouse releases of a window, as Qt does under a modal box.
class ReleaseSwallower : public QObject {
public:
    // Returning true stops the event before the watched object sees it; every other event type
    // returns false and goes on as usual. It has to be installed on the window handle, the first
    // receiver of the release, and taken off again before later releases are meant to arrive.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::MouseButtonRelease; }
};

// Crosses from the Qt side of a widget to its binding side. A qobject_cast would need BoundWidget
// to be a QObject, while dynamic_cast needs just the polymorphic QWidget. The result is null for a
// widget that has no binding, such as a plain QLineEdit.
BoundWidget* bound(QWidget* w)
{
    return dynamic_cast<BoundWidget*>(w);
}

// Reads what a widget shows through the Qt base classes, so one comparison serves labels, fields,
// buttons and lists. A progress bar or spin box matches none of the casts and gives an empty
// string; tests that need their figure read it themselves.
QString widgetText(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    return QString();
}

// The calls go through Qt base pointers. setText() is not virtual in these classes, so the Qt
// setter runs even where the bound widget declares its own. Combo boxes, bars and spin boxes are
// left untouched.
void setWidgetText(QWidget* w, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
}

} // namespace

// Each test function, and each row of a data-driven one, runs between its own init() and
// cleanup(), so it starts with a new harness and page. Tests therefore do not depend on their
// order. What outlives a harness, such as the library-wide write handler, has to be put back by
// init() or by the test that changed it.
class TestBoundWidgets : public QObject {
    Q_OBJECT

private slots:
    // QtTest finds init() and cleanup() by name and calls them around every test function and data
    // row; they are not tests themselves.
    void init();
    void cleanup();

    void controllerChangeReachesShownAndHiddenLabels();
    void operatorWritesGoThroughTheHandler();
    // A slot ending in _data fills the table for the slot of the same name without the ending.
    // QtTest then runs that slot once for each row.
    void refusedTickOrChoiceReportsNothing_data();
    void refusedTickOrChoiceReportsNothing();
    void changeFromAnotherThreadIsShown();
    void unitSwitchRendersValuesAndUnits();
    void unitSwitchRedrawsEveryFigure_data();
    void unitSwitchRedrawsEveryFigure();
    void refreshSignals_data();
    void refreshSignals();
    void checkBoxWritesOnItsOwnClick();
    void comboBoxWritesOnActivatedOnly();
    void comboBoxIndexFollowsChoiceValues();
    void comboBoxWithoutChoicesShowsTheNumber();
    void comboBoxListTakesTheBoxFontWhenItOpens();
    void wheelOverAClosedFieldScrollsThePage_data();
    void wheelOverAClosedFieldScrollsThePage();
    void pushButtonCommandsWhileHeld();
    void pushButtonRequestsWhenTheTouchEndsOnIt();
    void pushButtonDisabledWhileHeldReleasesCommand();
    void pushButtonStopsOnWhatTakesItsRelease_data();
    void pushButtonStopsOnWhatTakesItsRelease();
    void pushButtonTakeBackNeedsNoLevel();
    void requestOfAGroupTakesBackTheStandingOne();
    void textFieldsWriteOnEditingFinished();
    void textSetAfterBindingGivesWayToTheValue_data();
    void textSetAfterBindingGivesWayToTheValue();
    void leavingAFieldWritesOnlyTypedText_data();
    void leavingAFieldWritesOnlyTypedText();
    void languageChangeShowsTheStoreAgain();
    void operatorWritesBelowEditLevelAreRefused();
    void unboundWidgetsDoNotAbort_data();
    void unboundWidgetsDoNotAbort();
    void withoutDefaultStoreWidgetsStayUnbound();
    void rebindingFollowsTheNewVariable();
    void setIntegerValueWritesOnlyChanges();
    void dirtyAndDs2uiShowTheStoreAgain();
    void hiddenWidgetsRedisplayWhenShown();
    void shownWidgetsNeedTheirVariable();
    void ledProgressBarAndSpinBox();
    void labelClickedCarriesLabelAndIndex();
    void barTextShowsTheValueNotTheRegister();
    void numbersWiderThanTheFieldNeverShowAnother_data();
    void numbersWiderThanTheFieldNeverShowAnother();

private:
    std::unique_ptr<PageHarness> h;
    // A second reference to the harness's store, held for short access in the tests. It must be
    // dropped before the harness goes, or this member would keep the store alive past its test.
    std::shared_ptr<Mivo::DataStore> store;
    // Parent of the widgets under test. The harness adopts it in init(), so it is never deleted
    // here, just forgotten in cleanup().
    QWidget* page = nullptr;
};

// Builds the harness and waits until the link is up before a widget exists, since tests compare
// with values held by the controller. A failing QVERIFY returns from init() on the spot, leaving
// the members after it unset, and QtTest then does not run the test function.
void TestBoundWidgets::init()
{
    h = std::make_unique<PageHarness>(widgetFixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // The library on its own: no write handler or entry check of the program, the store's
    // first level.
    Mivo::Widgets::setOperatorWriteHandler({});
    Mivo::Widgets::setOperatorEntryCheck({});
    store = h->store();
    store->accessLevel(0);
    page = new QWidget;
    page->resize(400, 300);
    h->adopt(page);
}

// The test's own store reference goes first, so that destroying the harness is not held up by it.
// The page pointer is cleared without a delete because the harness adopted the widget.
void TestBoundWidgets::cleanup()
{
    store.reset();
    page = nullptr;
    h.reset();
}

// One change in the controller has to reach both labels, shown or not. The raw integer counts
// hundredths, so 12345 reads "123.45". The spies are made after binding, which keeps the first
// display out of their counts.
void TestBoundWidgets::controllerChangeReachesShownAndHiddenLabels()
{
    auto* shown = new Label(page);
    shown->setVariableName("RActPosCl");
    shown->show();
    auto* hidden = new Label(page);
    // Binds through the std::string form of setVariableName(), while the shown label uses a
    // literal. Both names must lead to the same variable.
    hidden->setVariableName(std::string("RActPosCl"));
    hidden->hide();
    QSignalSpy shownSpy(shown, &Label::integerVariableValueChanged);
    QSignalSpy hiddenSpy(hidden, &Label::integerVariableValueChanged);
    QCOMPARE(shown->text(), QStringLiteral("0.00"));

    QVERIFY(h->setControllerInt("RActPosCl", 12345));
    QTRY_COMPARE(shown->text(), QStringLiteral("123.45"));
    QTRY_COMPARE(hidden->text(), QStringLiteral("123.45"));
    QVERIFY(!hidden->isVisible());
    // Exactly one signal per label, although the link goes on polling the same value while the
    // texts are awaited. The signal carries the raw 12345, not the scaled figure.
    QCOMPARE(shownSpy.count(), 1);
    QCOMPARE(hiddenSpy.count(), 1);
    QCOMPARE(hiddenSpy.at(0).at(0).toInt(), 12345);
}

// The store is written from a thread that is not the GUI thread. The lambda copies the shared
// pointer, so the store stays alive for the writer whatever happens here. After join() the value
// is stored, and QTRY_COMPARE runs the event loop, which lets the display catch up: 4321 reads
// "43.21".
void TestBoundWidgets::changeFromAnotherThreadIsShown()
{
    auto* label = new Label(page);
    label->setVariableName("RActPosCl");
    QSignalSpy spy(label, &Label::integerVariableValueChanged);
    std::thread writer([s = store] { s->setValue("RActPosCl", 4321); });
    writer.join();
    QTRY_COMPARE(label->text(), QStringLiteral("43.21"));
    QCOMPARE(spy.count(), 1);
}

// Follows one length and one temperature through a change of unit system. 25400 hundredths of a
// millimetre are 254.00 mm, and 254 / 25.4 gives 10.00 in. 2205 tenths of a degree are 220.5, and
// 220.5 x 1.8 + 32 gives 428.9. The figures are compared right after the call, without waiting, so
// the redraw has to be finished when setDefaultsForSystem() returns.
void TestBoundWidgets::unitSwitchRendersValuesAndUnits()
{
    auto* label = new Label(page);
    label->setVariableName("RActPosCl");
    auto* edit = new EditInteger(page);
    edit->setVariableName("RActPosCl");
    auto* native = new EditInteger(page);
    // An empty display unit, set before binding, takes this field out of the conversion: it still
    // reads "254.00" after the others have gone to inches, and its displayUnitPtr() stays null.
    native->setDisplayUnit(QString());
    native->setVariableName("RActPosCl");
    auto* unit = new UnitLabel(page);
    unit->setVariableName("RActPosCl");
    unit->setDisplayParenthesis(false);
    auto* unitParen = new UnitLabel(page);
    unitParen->setVariableName("RActPosCl");
    unitParen->setDisplayParenthesis(true);
    auto* temperature = new Label(page);
    temperature->setVariableName("TeZ1");

    store->setValue("RActPosCl", 25400);
    QTRY_COMPARE(h->controllerInt("RActPosCl"), 25400); // forwarded before the controller changes it
    Mivo::DisplayUnitManager::SetDefaultDisplayUnit(Mivo::UNIT_LENGTH, "mm");
    QCOMPARE(label->text(), QStringLiteral("254.00"));
    QCOMPARE(edit->text(), QStringLiteral("254.00"));
    QCOMPARE(unit->text(), QStringLiteral("mm"));
    QCOMPARE(unitParen->text(), QStringLiteral("(mm)"));
    QCOMPARE(temperature->text(), QStringLiteral("220.5"));

    // Made after the millimetre figures are on show, so it counts from the switch onward. A new
    // unit changes the drawing and not the value, hence the count of 0 below.
    QSignalSpy spy(label, &Label::integerVariableValueChanged);
    Mivo::DisplayUnitManager::setDefaultsForSystem(1); // inch units
    QCOMPARE(label->text(), QStringLiteral("10.00"));
    QCOMPARE(edit->text(), QStringLiteral("10.00"));
    QCOMPARE(unit->text(), QStringLiteral("in"));
    QCOMPARE(unitParen->text(), QStringLiteral("(in)"));
    QCOMPARE(temperature->text(), QStringLiteral("428.9"));
    QCOMPARE(native->text(), QStringLiteral("254.00"));
    QCOMPARE(spy.count(), 0);
    // The field was given no unit of its own, so displayUnit() reports the default of the moment,
    // "in", while nativeUnitPtr() goes on naming the variable's own "mm".
    QCOMPARE(edit->displayUnit(), QStringLiteral("in"));
    QVERIFY(edit->displayUnitPtr());
    QCOMPARE(QString::fromStdString(edit->displayUnitPtr()->name()), QStringLiteral("in"));
    QCOMPARE(QString::fromStdString(edit->nativeUnitPtr()->name()), QStringLiteral("mm"));
    QCOMPARE(native->displayUnit(), QString());
    QVERIFY(!native->displayUnitPtr());

    // A value arriving later is shown in the unit of the moment.
    QVERIFY(h->setControllerInt("RActPosCl", 50800));
    // 50800 hundredths are 508.00 mm, and 508 / 25.4 gives 20.00 in. This time the value did
    // change, so the spy goes from 0 to 1.
    QTRY_COMPARE(label->text(), QStringLiteral("20.00"));
    QCOMPARE(spy.count(), 1);
}

// Every kind that shows a number in the display unit shows it again in the new unit at a
// unit-system change, without a value change and without a value-changed signal.
void TestBoundWidgets::unitSwitchRedrawsEveryFigure_data()
{
    // All rows are run on the temperature TeZ1. It has no choice texts, so the combo box row shows
    // a number like the other kinds.
    QTest::addColumn<QString>("kind");
    QTest::newRow("label") << "Label";
    QTest::newRow("field") << "EditInteger";
    QTest::newRow("bar") << "ProgressBar";
    QTest::newRow("list without choices") << "ComboBox";
}

// Switches the unit system to and fro on one widget and reads its figure after each step. The
// steps 0, 1 and 2 must give "220.5", "428.9" and "220.5" from the same raw 2205.
void TestBoundWidgets::unitSwitchRedrawsEveryFigure()
{
    QFETCH(QString, kind);
    QWidget* w = makeWidget(kind, page);
    QVERIFY(w);
    // A QProgressBar starts with a maximum of 100, too small for the raw 2205, and its default
    // format prints a percentage. The wider range and "%v" make it print the value. Both are set
    // before binding so that the first display is already right.
    if (auto* bar = qobject_cast<ProgressBar*>(w)) {
        bar->setMaximum(4000);
        bar->setFormat(QStringLiteral("%v"));
    }
    // Bars and combo boxes have no "text" property that gives the shown figure, so they are read
    // by their own getters. The label and the field are read through the property system, which
    // needs no cast to each class.
    const auto figure = [w]() -> QString {
        if (auto* bar = qobject_cast<QProgressBar*>(w))
            return bar->text();
        if (auto* combo = qobject_cast<QComboBox*>(w))
            return combo->currentText();
        return w->property("text").toString();
    };
    // Sets a known starting system before binding. The defaults belong to DisplayUnitManager and
    // not to this page, so the first figure must not hang on what ran earlier.
    Mivo::DisplayUnitManager::setDefaultsForSystem(0);
    dynamic_cast<Mivo::Widgets::BoundWidget*>(w)->setVariableName("TeZ1");
    w->show();
    QCOMPARE(figure(), QStringLiteral("220.5"));
    std::unique_ptr<QSignalSpy> changes;
    // The widget is known here just as a QWidget, and a kind need not declare this signal. Asking
    // the meta object first avoids an invalid spy, whose count of 0 would prove nothing. Where the
    // signal is absent the pointer stays null and the final check is skipped.
    if (w->metaObject()->indexOfSignal("integerVariableValueChanged(int)") >= 0)
        changes = std::make_unique<QSignalSpy>(w, SIGNAL(integerVariableValueChanged(int)));
    Mivo::DisplayUnitManager::setDefaultsForSystem(1);
    QCOMPARE(figure(), QStringLiteral("428.9"));
    Mivo::DisplayUnitManager::setDefaultsForSystem(2);
    QCOMPARE(figure(), QStringLiteral("220.5"));
    if (changes)
        QCOMPARE(changes->count(), 0);
}

// Each row names a widget kind, a variable, the signal to watch, the side the change comes from,
// the value written and the value the signal must carry. The last two are separate because a
// signal may carry another type than the variable holds.
void TestBoundWidgets::refreshSignals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("fromController");
    QTest::addColumn<QVariant>("newValue");
    QTest::addColumn<QVariant>("carried");

    // SIGNAL() yields the encoded text that QSignalSpy takes, so the signal can be a column of the
    // table. A misspelt signature would show up at spy.isValid() in the test and not at compile
    // time.
    const QByteArray intSignal = SIGNAL(integerVariableValueChanged(int));
    const QByteArray stringSignal = SIGNAL(stringVariableValueChanged(QString));
    QTest::newRow("Label int") << "Label" << "RActPosCl" << intSignal << true << QVariant(777) << QVariant(777);
    // A real variable behind an integer signal: 20.75 arrives as 20, cut off and not rounded to
    // 21. The value 20.75 is exact in a float, so the row does not depend on rounding on the way
    // through the controller.
    QTest::newRow("Label real") << "Label" << "SpeedInj" << intSignal << true << QVariant(20.75f) << QVariant(20);
    QTest::newRow("EditInteger") << "EditInteger" << "TeZ1" << intSignal << true << QVariant(2300) << QVariant(2300);
    QTest::newRow("ComboBox") << "ComboBox" << "SModInj_Cl" << intSignal << true << QVariant(2) << QVariant(2);
    // The check box is watched through Qt's own toggled(bool), so the carried value is a bool
    // rather than an integer.
    QTest::newRow("CheckBox") << "CheckBox" << "EnAirBlow" << QByteArray(SIGNAL(toggled(bool))) << true
                              << QVariant(true) << QVariant(true);
    QTest::newRow("EditCString") << "EditCString" << "MoldIDCode" << stringSignal << true << QVariant("M-43")
                                 << QVariant("M-43");
    QTest::newRow("EditString on C string") << "EditString" << "MoldIDCode" << stringSignal << true
                                            << QVariant("B-1") << QVariant("B-1");
    // This row writes to the store itself instead of the controller, as a page would. It covers
    // the path on which no poll is involved.
    QTest::newRow("EditString on string") << "EditString" << "MachineName" << stringSignal << false
                                          << QVariant("Press 8") << QVariant("Press 8");
}

// Checks both halves of the rule for value signals: silence when the same value comes again, and
// exactly one signal for a real change. The row decides how the value is written, and the
// variable's description decides which typed setter is used.
void TestBoundWidgets::refreshSignals()
{
    QFETCH(QString, kind);
    QFETCH(QString, variable);
    QFETCH(QByteArray, signal);
    QFETCH(bool, fromController);
    QFETCH(QVariant, newValue);
    QFETCH(QVariant, carried);

    QWidget* w = makeWidget(kind, page);
    bound(w)->setVariableName(variable);
    QVERIFY(bound(w)->isBound());
    QSignalSpy spy(w, signal.constData());
    QVERIFY(spy.isValid());
    const std::string name = variable.toStdString();
    const int index = store->indexOf(name);
    // A copy of the description, which the two lambdas below consult for the variable's kind
    // without going back to the store.
    const Mivo::VariableDescr d = store->getDescriptionCopy(index);

    // Sends a value by the route of the row. On the controller side the setter must match the
    // variable's kind, and text is tested first. QVERIFY returns from the lambda alone: a failed
    // write is recorded, but the test body runs on.
    auto write = [&](const QVariant& v) {
        if (!fromController) {
            store->setValue(index, v.toString().toStdString());
            return;
        }
        if (d.isCString())
            QVERIFY(h->setControllerCString(name, v.toString().toStdString()));
        else if (d.kind == Mivo::PLC_BOOL)
            QVERIFY(h->setControllerBool(name, v.toBool()));
        else if (d.kind == Mivo::PLC_REAL)
            QVERIFY(h->setControllerFloat(name, v.toFloat()));
        else
            QVERIFY(h->setControllerInt(name, v.toInt()));
    };
    // Reads the stored value in the variable's own type, so that writing it back is really the
    // same value. Reading a real as an integer would turn the repeat into a change.
    auto current = [&]() -> QVariant {
        if (d.isCString() || d.isStringKind())
            return QString::fromStdString(store->getValueAsString(index));
        if (d.kind == Mivo::PLC_REAL)
            return store->getValueAsFloat(index);
        if (d.kind == Mivo::PLC_BOOL)
            return store->getValueAsBool(index);
        return store->getValueAsInt(index);
    };

    // The same value again, from the controller (or a page) and by setDirty: no signal.
    write(current());
    // Proving that nothing comes needs time: the wait spans several polls of the link. setDirty()
    // then asks for a redisplay without a new value, and that must be silent as well.
    QTest::qWait(kQuietMs);
    store->setDirty(index, true);
    QCOMPARE(spy.count(), 0);

    // A real change: exactly one signal, carrying the raw value.
    write(newValue);
    // Waits for the first signal, then lets further polls and another setDirty() pass before
    // counting again. A second signal for the same change would be missed if the test stopped at
    // the first check.
    QTRY_COMPARE(spy.count(), 1);
    QTest::qWait(kQuietMs);
    store->setDirty(index, true);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0), carried);
}

void TestBoundWidgets::operatorWritesGoThroughTheHandler()
{
    // The program's handler gets every operator write: the store, the variable, the widget
    // and the value. It decides: refused, the widget shows the stored value and says nothing.
    QList<Mivo::Widgets::OperatorWrite> seen;
    // The handler captures this by reference, so the test turns refusal into acceptance later
    // without installing a new handler.
    bool accept = false;
    Mivo::Widgets::setOperatorWriteHandler([&](const Mivo::Widgets::OperatorWrite& w) {
        seen << w;
        // The handler itself has to store the value; its return value tells the widget whether the
        // write was taken. fromNumber() turns the number, which arrives as a double, into the
        // variable's kind. Texts are not stored here, and the test sends one just while writes are
        // refused.
        if (accept && !w.isText)
            w.store->setValue(w.index, Mivo::VariableValue::fromNumber(w.store->getDescription(w.index).kind, w.number));
        return accept;
    });
    auto* box = new CheckBox(page);
    box->setVariableName("EnAirBlow");
    auto* combo = new ComboBox(page);
    combo->move(0, 40);
    combo->setVariableName("NPSpdClCl");
    auto* mould = new EditCString(page);
    mould->move(0, 80);
    mould->setVariableName("MoldIDCode");
    // A braced list in a range-for must have elements of one type, so the three pointers are cast
    // to QWidget*.
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(combo), static_cast<QWidget*>(mould)})
        w->show();
    QSignalSpy boxLogger(box, &CheckBox::ui2LoggerMsg);
    // Three actions, one handler call each, in this order: tick, choice, typed text. The checks
    // below rely on the order when they index the list.
    PageHarness::click(box);
    PageHarness::choose(combo, 2);
    PageHarness::typeInto(mould, QStringLiteral("M-77"));
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).index, store->indexOf("EnAirBlow"));
    QCOMPARE(seen.at(0).widget, static_cast<QWidget*>(box));
    QCOMPARE(seen.at(0).number, 1.0);
    // The number is the choice's value and not its place in the list: entry 2 of the values 2, 3,
    // 4 is 4.
    QCOMPARE(seen.at(1).number, 4.0);
    QVERIFY(seen.at(2).isText);
    QCOMPARE(seen.at(2).text, std::string("M-77"));
    // After a refusal the store and the display both hold what they held before: the box is
    // unticked, the list is back at entry 0 for the value 2, and the field shows "M-42" again. No
    // line goes to the logger either.
    QVERIFY(!store->getValueAsBool("EnAirBlow"));
    QVERIFY(!box->isChecked());
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(mould->text(), QStringLiteral("M-42"));
    QCOMPARE(boxLogger.count(), 0);
    // Taken: the value is stored and the change is told as before.
    accept = true;
    PageHarness::click(box);
    QVERIFY(store->getValueAsBool("EnAirBlow"));
    QCOMPARE(boxLogger.count(), 1);
    // The handler refers to locals of this test, so it has to be removed before they go out of
    // scope.
    Mivo::Widgets::setOperatorWriteHandler({});
}

// A tick or choice the handler refuses leaves the box as it was and reports nothing a page
// could act on; one it takes is reported once, with the store holding the value already.
// The operator reaches a box by a touch and by a key (the on-screen keyboard).
void TestBoundWidgets::refusedTickOrChoiceReportsNothing_data()
{
    // Touch and key take different ways through Qt's check box and combo box, so each kind has a
    // row for both.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("byKey");
    QTest::newRow("check box, touch") << QStringLiteral("CheckBox") << false;
    QTest::newRow("check box, key") << QStringLiteral("CheckBox") << true;
    QTest::newRow("choice list, entry of its open list") << QStringLiteral("ComboBox") << false;
    QTest::newRow("choice list, key on the closed box") << QStringLiteral("ComboBox") << true;
}

// Does the same action twice on one widget, first refused and then accepted. Listening to the Qt
// signals a page could be connected to shows whether a refused attempt leaks out, even as a change
// and its undoing.
void TestBoundWidgets::refusedTickOrChoiceReportsNothing()
{
    QFETCH(QString, kind);
    QFETCH(bool, byKey);
    bool accept = false;
    Mivo::Widgets::setOperatorWriteHandler([&](const Mivo::Widgets::OperatorWrite& w) {
        if (accept)
            w.store->setValue(w.index, Mivo::VariableValue::fromNumber(w.store->getDescription(w.index).kind, w.number));
        return accept;
    });
    // A failing check returns from the middle of the function. The guard still clears the handler
    // then, which would otherwise keep a reference to the dead accept.
    auto handlerBack = qScopeGuard([] { Mivo::Widgets::setOperatorWriteHandler({}); });
    const bool check = kind == QLatin1String("CheckBox");
    const std::string name = check ? "EnAirBlow" : "NPSpdClCl"; // choices 2, 3, 4
    QWidget* w = makeWidget(kind, page);
    bound(w)->setVariableName(name);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // What a page would act on, each with the value the store held when it came.
    QStringList reported;
    // Builds a slot that records the signal's name with the stored value at the moment it runs.
    // "toggled (store 0)" would mean the page was told before the store had the value, which the
    // comparison at the end would catch.
    auto note = [&](const char* what) {
        return [&reported, what, this, name] {
            reported << QStringLiteral("%1 (store %2)").arg(QLatin1String(what)).arg(store->getValueAsInt(name));
        };
    };
    if (auto* box = qobject_cast<QCheckBox*>(w)) {
        connect(box, &QAbstractButton::toggled, this, note("toggled"));
        connect(box, &QCheckBox::stateChanged, this, note("stateChanged"));
        connect(box, &QAbstractButton::clicked, this, note("clicked"));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, note("currentIndexChanged"));
        connect(combo, &QComboBox::currentTextChanged, this, note("currentTextChanged"));
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, note("activated"));
    }
    const int held = store->getValueAsInt(name);
    // Focus is set first because a key goes to the focused widget. Space toggles a check box, and
    // Down moves a closed list by one entry. The touch on the list picks entry 2 directly, so the
    // two ways end on different values.
    auto operate = [&] {
        w->setFocus();
        if (byKey)
            QTest::keyClick(w, check ? Qt::Key_Space : Qt::Key_Down);
        else if (check)
            PageHarness::click(w);
        else
            PageHarness::choose(w, 2);
    };
    // Reduces both kinds to one integer: 0 or 1 for the tick, the current index for the list.
    auto shown = [&] {
        if (auto* box = qobject_cast<QCheckBox*>(w))
            return int(box->isChecked());
        return static_cast<QComboBox*>(w)->currentIndex();
    };

    operate();
    QCOMPARE(reported, QStringList());
    QCOMPARE(store->getValueAsInt(name), held);
    // Refused, the box still shows the held value, and the list still stands at entry 0, the place
    // of the value 2.
    QCOMPARE(shown(), check ? held : 0);

    accept = true;
    operate();
    // Expected values for the choices 2, 3, 4: the Down key goes from entry 0 to entry 1, value 3,
    // and the touch picks entry 2, value 4. A tick stores 1.
    const int now = check ? 1 : byKey ? 3 : 4;
    QCOMPARE(store->getValueAsInt(name), now);
    QCOMPARE(shown(), check ? 1 : byKey ? 1 : 2);
    // The whole list is compared, so it fixes three things at once: which signals come, that each
    // comes once, and their order. The suffix demands that the new value was stored before the
    // first of them.
    const QString stored = QStringLiteral(" (store %1)").arg(now);
    if (check)
        QCOMPARE(reported, (QStringList{"toggled" + stored, "stateChanged" + stored, "clicked" + stored}));
    else
        QCOMPARE(reported,
                 (QStringList{"currentIndexChanged" + stored, "currentTextChanged" + stored, "activated" + stored}));
}

// Follows one tick from the click through the store to the controller and the log line, then the
// other ways a page can touch the box.
void TestBoundWidgets::checkBoxWritesOnItsOwnClick()
{
    auto* box = new CheckBox(page);
    box->setText(QStringLiteral("Air"));
    box->setVariableName("EnAirBlow");
    box->show();
    QSignalSpy logger(box, &CheckBox::ui2LoggerMsg);
    bool seenByPage = false;
    // Stands for a page's slot on clicked(). It notes what the store holds when it runs, which
    // fails if the box writes after the page's slot.
    connect(box, &QAbstractButton::clicked, this, [&] { seenByPage = store->getValueAsBool("EnAirBlow"); });

    PageHarness::click(box);
    QVERIFY(store->getValueAsBool("EnAirBlow"));
    QVERIFY2(seenByPage, "the box writes before the page's slot runs");
    QTRY_COMPARE(h->controllerInt("EnAirBlow"), 1);
    QCOMPARE(logger.count(), 1);
    // The log line has four fields parted by TABs: variable, description, old value and new value.
    const QStringList fields = logger.at(0).at(0).toString().split(QLatin1Char('\t'));
    QCOMPARE(fields, (QStringList{"EnAirBlow", "Air blow enable", "0", "1"}));

    // setChecked alone only shows; a clicked(x) a page emits writes x.
    box->setChecked(false);
    QVERIFY(store->getValueAsBool("EnAirBlow"));
    // The box is already unticked at this point while the store still holds 1. The 0 that gets
    // written therefore comes from the signal's argument.
    emit box->clicked(false);
    QVERIFY(!store->getValueAsBool("EnAirBlow"));
    QTRY_COMPARE(h->controllerInt("EnAirBlow"), 0);
    QCOMPARE(logger.count(), 2);
}

// A choice by the operator writes once and is told once. Setting the index from the program moves
// the display and nothing else.
void TestBoundWidgets::comboBoxWritesOnActivatedOnly()
{
    auto* combo = new ComboBox(page);
    combo->setVariableName("SModInj_Cl");
    combo->show();
    // The list was filled by binding: no entry was added here, yet the three choices of the
    // variable are present.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("Auto"));
    QSignalSpy logger(combo, &ComboBox::ui2LoggerMsg);
    QSignalSpy values(combo, &ComboBox::integerVariableValueChanged);

    PageHarness::choose(combo, 2);
    QCOMPARE(store->getValueAsInt("SModInj_Cl"), 2);
    QTRY_COMPARE(h->controllerInt("SModInj_Cl"), 2);
    QCOMPARE(logger.count(), 1);
    const QStringList fields = logger.at(0).at(0).toString().split(QLatin1Char('\t'));
    // For a variable with choices, the old and new fields of the log line hold the choice texts
    // and not the numbers 0 and 2.
    QCOMPARE(fields.value(2), QStringLiteral("Off"));
    QCOMPARE(fields.value(3), QStringLiteral("Auto"));
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(0).toInt(), 2);

    // Program setters change the display only.
    combo->setCurrentIndex(1);
    combo->setCurrentText(QStringLiteral("NOT ENABLED"));
    // After both setters the store still holds the operator's 2, and no second log line appeared,
    // so neither took the writing path.
    QCOMPARE(store->getValueAsInt("SModInj_Cl"), 2);
    QCOMPARE(logger.count(), 1);
}

// The values 2, 3, 4 sit at the entries 0, 1, 2. Picking entry 1 must store 3, and a bound value
// of 2 must select entry 0. Using the index as the value would pass for a variable that counts
// from 0, and that is why this one is used.
void TestBoundWidgets::comboBoxIndexFollowsChoiceValues()
{
    auto* combo = new ComboBox(page);
    combo->setVariableName("NPSpdClCl"); // choices 2, 3, 4
    QCOMPARE(combo->currentIndex(), 0);
    PageHarness::choose(combo, 1);
    QCOMPARE(store->getValueAsInt("NPSpdClCl"), 3);
    QSignalSpy values(combo, &ComboBox::integerVariableValueChanged);
    store->setValue("NPSpdClCl", 9); // no such choice
    // A value outside the choices leaves the list without a selection instead of on a wrong entry.
    // The signal still carries the real 9, so a page learns of it.
    QCOMPARE(combo->currentIndex(), -1);
    QCOMPARE(values.count(), 1);
    QCOMPARE(values.at(0).at(0).toInt(), 9);
}

// A variable declared without choices: the box shows its value as a number (never an empty
// box), follows the controller, and choosing that one entry writes nothing.
void TestBoundWidgets::comboBoxWithoutChoicesShowsTheNumber()
{
    auto* combo = new ComboBox(page);
    combo->setVariableName("NCav"); // default 4, no choices
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->currentText(), QStringLiteral("4"));
    QSignalSpy values(combo, &ComboBox::integerVariableValueChanged);
    QVERIFY(h->setControllerInt("NCav", 8));
    QTRY_COMPARE(combo->currentText(), QStringLiteral("8"));
    QCOMPARE(combo->count(), 1);
    QCOMPARE(values.last().at(0).toInt(), 8);
    QSignalSpy logger(combo, &ComboBox::ui2LoggerMsg);
    // The one entry sits at index 0. If choosing it wrote the index, the 8 in the store would
    // become 0; the wait gives such a write time to show.
    PageHarness::choose(combo, 0);
    QTest::qWait(kQuietMs);
    QCOMPARE(store->getValueAsInt("NCav"), 8);
    QCOMPARE(logger.count(), 0);
    QCOMPARE(combo->currentText(), QStringLiteral("8"));
}

// Covers both orders in which font, size and list can come: font first and list later, or size
// first and font later.
void TestBoundWidgets::comboBoxListTakesTheBoxFontWhenItOpens()
{
    page->setStyleSheet(QStringLiteral("QComboBox { color: rgb(60, 60, 60); }"));
    // Looks for Qt's private popup frame by class name, because its type is not available to
    // include. Asking the box for view() instead would create the frame and spoil the check that
    // none exists yet.
    const auto hasList = [](const QComboBox* box) {
        for (const QObject* child : box->children())
            if (child->inherits("QComboBoxPrivateContainer"))
                return true;
        return false;
    };
    QFont big = page->font();
    big.setPointSize(22);

    // A box given its font before anything asked for its size: no list yet; the list that
    // opens has the box's font (its frame's: under a style sheet the view keeps its own).
    auto* combo = new ComboBox(page);
    combo->setVariableName("SModInj_Cl");
    combo->setFont(big);
    combo->setGeometry(0, 0, 200, 40);
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(!hasList(combo));
    combo->showPopup();
    QVERIFY(hasList(combo));
    // The view's parent is the popup frame, and it is the frame that must have the 22 points given
    // to the box.
    QCOMPARE(combo->view()->parentWidget()->font().pointSize(), 22);
    combo->hidePopup();

    // A box whose size was asked before its font changed is measured with the new font.
    auto* sized = new ComboBox(page);
    sized->setVariableName("SModInj_Cl");
    // Asked on purpose before the font change: a size remembered from the small font must not
    // survive setFont(), or the box would stay too low for its text.
    const QSize before = sized->sizeHint();
    sized->setFont(big);
    QVERIFY(sized->sizeHint().height() > before.height());
    sized->showPopup();
    QCOMPARE(sized->view()->parentWidget()->font().pointSize(), 22);
    sized->hidePopup();
}

// These two kinds change their value on the wheel in plain Qt, which would alter a machine setting
// while the operator just wants to scroll.
void TestBoundWidgets::wheelOverAClosedFieldScrollsThePage_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variable");
    QTest::newRow("combo box") << "ComboBox" << "SModInj_Cl";
    QTest::newRow("spin box") << "SpinBox" << "NCav";
}

// Puts the field on a page taller than its scroll area and turns the wheel over it both ways. The
// page must move, while the display, the store and the controller all keep the 1.
void TestBoundWidgets::wheelOverAClosedFieldScrollsThePage()
{
    // An operator who may change the field turns the wheel over it to scroll the page.
    QFETCH(QString, kind);
    QFETCH(QString, variable);
    const std::string name = variable.toStdString();
    // The level is raised so that a write would be accepted. At a low level the value would stay
    // for the wrong reason and the test would prove nothing.
    store->accessLevel(5);
    // A value of 1 leaves room to move in both directions, in the list as in the spin box, so a
    // step either way would be seen. waitForStoreInt() makes sure the field binds to it and not to
    // an older value.
    QVERIFY(h->setControllerInt(name, 1));
    QVERIFY(h->waitForStoreInt(name, 1));
    auto* area = new QScrollArea(page);
    area->setGeometry(0, 0, 400, 300);
    auto* content = new QWidget;
    content->resize(380, 2000);
    QWidget* field = makeWidget(kind, content);
    field->setGeometry(10, 100, 150, 30);
    if (auto* spin = qobject_cast<SpinBox*>(field))
        spin->setMaximum(64);
    bound(field)->setVariableName(variable);
    area->setWidget(content);
    area->show();
    QVERIFY(field->isVisible());
    // widgetText() gives an empty string for a spin box, so its number is read directly here.
    auto shownOf = [](QWidget* w) {
        auto* spin = qobject_cast<QSpinBox*>(w);
        return spin ? QString::number(spin->value()) : widgetText(w);
    };
    const QString shown = shownOf(field);
    QVERIFY(!shown.isEmpty());

    // A wheel gives a box the focus; a spin box would write what it shows when it loses it.
    field->setFocus(Qt::MouseFocusReason);
    PageHarness::wheel(field, 10);
    field->clearFocus();
    QVERIFY2(area->verticalScrollBar()->value() > 0, "the page scrolls");
    // The turn back is measured from where the first one ended, so it proves scrolling in the
    // other direction too.
    const int scrolled = area->verticalScrollBar()->value();
    PageHarness::wheel(field, -1);
    QVERIFY(area->verticalScrollBar()->value() < scrolled);
    QCOMPARE(shownOf(field), shown);
    QCOMPARE(store->getValueAsInt(name), 1);
    // A stray write could reach the controller later than the store was checked, so some polls are
    // allowed to pass before it is asked.
    QTest::qWait(kQuietMs);
    QCOMPARE(h->controllerInt(name), 1);
}

// Hold-to-run: the press raises the command at once, the 1 is sent again while the finger is down,
// and any release takes it back.
void TestBoundWidgets::pushButtonCommandsWhileHeld()
{
    auto* button = new PushButton(page);
    button->setVariableName("HMI_MCmdClOp");
    button->setEmitInterval(100);
    button->setHoldToRun(true);
    button->show();
    // The controller's counter runs from its start, so the test works with the difference. It is
    // read before the press in order to include the first 1.
    const long writesBefore = h->controller()->stats().writeRequests;

    fingerDown(button);
    QVERIFY(store->getValueAsBool("HMI_MCmdClOp"));
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 1);
    // At an interval of 100 ms, 450 ms leave room for about four repeats after the first write.
    // The check asks for three writes in all, which leaves slack for a slow machine.
    QTest::qWait(450);
    // Held: the command went out again every emit interval.
    QVERIFY2(h->controller()->stats().writeRequests - writesBefore >= 3,
             qPrintable(QString::number(h->controller()->stats().writeRequests - writesBefore)));
    // Any release stops it, one off the key too.
    fingerUp(button, QPoint(button->width() + 30, button->height() / 2));
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 0);
    // A read of the controller made before the release may still be on its way.
    QTest::qWait(kQuietMs);
    QTRY_VERIFY(!store->getValueAsBool("HMI_MCmdClOp"));

    // Disabled: no write.
    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTest::mouseRelease(button, Qt::LeftButton);
}

// A request acts only when the touch ends on the button: its 1 stands for one emit interval,
// then it is taken back; a touch that slides off asks for nothing.
void TestBoundWidgets::pushButtonRequestsWhenTheTouchEndsOnIt()
{
    // Without setHoldToRun() the button is a request, the opposite of a held command: the press
    // writes nothing and the release decides.
    auto* button = new PushButton(page);
    button->setVariableName("HMI_MCmdClOp");
    button->setEmitInterval(300);
    button->show();
    QVERIFY(!button->holdToRun());
    const long writesBefore = h->controller()->stats().writeRequests;
    // A point 30 pixels beyond the right edge, at half height, used to end the first touch beside
    // the button.
    const QPoint off(button->width() + 30, button->height() / 2);

    QTest::mousePress(button, Qt::LeftButton);
    QTest::mouseMove(button, off);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, off);
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTest::qWait(kQuietMs);
    // The slid-off touch must cause no write whatever. Comparing the count, rather than the value,
    // also catches a 1 that was quickly taken back.
    QCOMPARE(h->controller()->stats().writeRequests, writesBefore);

    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(store->getValueAsBool("HMI_MCmdClOp"));
    // The request stands from the release until the emit interval of 300 ms runs out. isHolding()
    // reports that time, though no finger is down any more.
    QVERIFY(button->isHolding());
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 1);
    // Taken back by itself, once.
    QTRY_VERIFY(!button->isHolding());
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 0);
    QTest::qWait(kQuietMs);
    // Two writes for the whole request, the 1 and its 0. Unlike a held command it is not repeated
    // while it stands.
    QCOMPARE(h->controller()->stats().writeRequests - writesBefore, 2);
}

// Disabling a held key must end its command without waiting for a release, as a disabled widget
// gets no mouse events from Qt. The test first waits for the 1 at the controller, so that the
// later 0 there is a real change.
void TestBoundWidgets::pushButtonDisabledWhileHeldReleasesCommand()
{
    auto* button = new PushButton(page);
    button->setVariableName("HMI_MCmdClOp");
    button->setHoldToRun(true);
    button->show();
    fingerDown(button);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 1);
    QVERIFY(button->isHolding());
    button->setEnabled(false);
    QVERIFY(!button->isHolding());
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 0);
}

// A held key stops, writing 0 at once, on whatever can take its release from it, and a move
// of the same finger afterwards does not press it again.
void TestBoundWidgets::pushButtonStopsOnWhatTakesItsRelease_data()
{
    // The strings select a branch in the test. The last one is not compared there: it runs in the
    // final else, so a misspelt name would quietly end up in that branch too.
    QTest::addColumn<QString>("what");
    QTest::newRow("a modal box opens") << "modal box";
    QTest::newRow("a window opens") << "window";
    QTest::newRow("the window loses activation") << "activation";
    QTest::newRow("a tap elsewhere") << "tap elsewhere";
    QTest::newRow("the release never reaches the key") << "release lost";
    QTest::newRow("the program lets every held key go") << "release held keys";
}

// Holds a key, lets one event of the row happen, and then checks the button, the store, the
// controller and the order of the writes the controller saw.
void TestBoundWidgets::pushButtonStopsOnWhatTakesItsRelease()
{
    QFETCH(QString, what);
    auto* button = new PushButton(page);
    button->setVariableName("HMI_MCmdClOp");
    button->setEmitInterval(100);
    button->setHoldToRun(true);
    // As the manual panel's keys: no focus, whose loss Qt would take for a release.
    button->setFocusPolicy(Qt::NoFocus);
    button->move(10, 10);
    button->show();
    auto* other = new QPushButton(QStringLiteral("other"), page);
    other->move(200, 10);
    other->show();
    QWidget window;
    // Losing activation needs a second window that is already open and a page that was active
    // before. In the other rows the window stays hidden here, so that opening it can be the event
    // itself.
    if (what == QLatin1String("activation")) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        page->activateWindow();
        QTRY_VERIFY(page->isActiveWindow());
    }

    fingerDown(button);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 1);
    QTest::qWait(150);
    // Marks the place in the controller's write log just before the event. The evaluation further
    // down starts here and leaves out the press and its first repeats.
    const size_t from = h->controller()->writeRequests().size();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Box"), QStringLiteral("Sure?"), QMessageBox::Yes, page);
    if (what == QLatin1String("modal box")) {
        // show() is used and not exec(), which would block the test in its own event loop. The
        // modality still blocks the page's window, so the release that follows does not get to the
        // key.
        box.setWindowModality(Qt::ApplicationModal);
        box.show();
        fingerUp(button); // the blocked window never sees it
    } else if (what == QLatin1String("window")) {
        window.show();
    } else if (what == QLatin1String("activation")) {
        window.activateWindow();
        QTRY_VERIFY(!page->isActiveWindow());
    } else if (what == QLatin1String("tap elsewhere")) {
        fingerDown(other); // the key's release was lost: the next touch lands elsewhere
    } else if (what == QLatin1String("release lost")) {
        // The finger lifts; the key's window never passes the release on. Only the
        // application knows that no button is down any more.
        ReleaseSwallower swallower;
        page->windowHandle()->installEventFilter(&swallower);
        fingerUp(button);
        page->windowHandle()->removeEventFilter(&swallower);
    } else {
        // The static call reaches the held key without being given it, and needs no mouse event.
        PushButton::releaseHeldKeys();
    }

    // The key may notice the event a little later, hence the wait. Once it has let go, the store
    // must already hold 0: that check does not wait.
    QTRY_VERIFY(!button->isHolding());
    QVERIFY(!button->isDown());
    QVERIFY(!store->getValueAsBool("HMI_MCmdClOp"));
    QTRY_COMPARE(h->controllerInt("HMI_MCmdClOp"), 0);
    // The same finger still moving over the key presses nothing.
    if (what != QLatin1String("modal box"))
        QTest::mouseMove(page->windowHandle(), button->mapTo(page, button->rect().center() + QPoint(2, 1)));
    QTest::qWait(kQuietMs);
    QVERIFY(!button->isHolding());
    QCOMPARE(h->controllerInt("HMI_MCmdClOp"), 0);
    // Repeats of the 1 may go out until the key notices; none after its 0.
    QList<int> values;
    // Collects the values written to address 107 since the event, in the order of arrival. A
    // sequence 1, 1, 0 passes; 1, 0, 1 fails, because a 1 after the first 0 would start the motion
    // again.
    for (size_t i = from; i < h->controller()->writeRequests().size(); ++i) {
        const auto write = h->controller()->writeRequests()[i];
        if (write.address == 107)
            values << write.values.front();
    }
    QVERIFY(values.contains(0));
    QVERIFY(!values.mid(values.indexOf(0)).contains(1));
    // Brings the simulated finger to rest before the locals go. The rows that already sent a
    // release get no second one.
    box.hide();
    if (what == QLatin1String("tap elsewhere"))
        fingerUp(other);
    else if (what != QLatin1String("modal box") && what != QLatin1String("release lost"))
        fingerUp(button);
}

// The 0 that ends a command is no write of the operator's: it needs no level (the session
// that raised the command may have ended).
void TestBoundWidgets::pushButtonTakeBackNeedsNoLevel()
{
    // ProtectedSel needs level 3, so the press has to come from a session that has it.
    auto* button = new PushButton(page);
    button->setVariableName("ProtectedSel");
    button->setHoldToRun(true);
    button->show();
    store->accessLevel(3);
    fingerDown(button);
    QTRY_COMPARE(h->controllerInt("ProtectedSel"), 1);
    // The level falls while the key is down, as when a session ends during a command. The release
    // below must still write its 0, or the command would stand with nobody able to end it.
    store->accessLevel(0);
    fingerUp(button);
    QVERIFY(!button->isHolding());
    QVERIFY(!store->getValueAsBool("ProtectedSel"));
    QTRY_COMPARE(h->controllerInt("ProtectedSel"), 0);
    // A new command still needs the level.
    fingerDown(button);
    QVERIFY(!button->isHolding());
    fingerUp(button);
    QTest::qWait(kQuietMs);
    // Checked after a wait: the press at level 0 must not have sent a 1, not even a short one.
    QCOMPARE(h->controllerInt("ProtectedSel"), 0);
}

// Requests of one group never stand together: the standing one is taken back before the
// next is raised.
void TestBoundWidgets::requestOfAGroupTakesBackTheStandingOne()
{
    // Makes a request button at its own height, so that clicks do not land on a neighbour. The
    // interval of 2000 ms keeps a request standing long enough for the next click to meet it. An
    // empty group name means the button belongs to no group.
    auto request = [this](const char* variable, int y, const QString& group) {
        auto* button = new PushButton(page);
        button->setVariableName(variable);
        button->setEmitInterval(2000);
        button->setRequestGroup(group);
        button->move(10, y);
        button->show();
        return button;
    };
    PushButton* automatic = request("HMI_ReqSelAut", 10, QStringLiteral("mode"));
    PushButton* manual = request("HMI_ReqSelMan", 80, QStringLiteral("mode"));
    PushButton* other = request("EnAirBlow", 150, QString());
    // Start of the part of the write log that is evaluated at the end.
    const size_t from = h->controller()->writeRequests().size();

    PageHarness::click(automatic);
    PageHarness::click(other); // no group: it leaves the mode request alone
    QTRY_COMPARE(h->controllerInt("HMI_ReqSelAut"), 1);
    QVERIFY(automatic->isHolding());
    PageHarness::click(manual);
    QVERIFY(!automatic->isHolding());
    // Raised once the controller has taken Auto's take-back.
    QVERIFY(manual->isHolding() || manual->isWaiting());
    QTRY_VERIFY(manual->isHolding());
    QVERIFY(other->isHolding());
    QTRY_COMPARE(h->controllerInt("HMI_ReqSelMan"), 1);
    // By the time the second request is at 1 in the controller, the first must be back at 0 there
    // and not just on the page.
    QCOMPARE(h->controllerInt("HMI_ReqSelAut"), 0);
    QTRY_VERIFY(!manual->isHolding());
    QTRY_COMPARE(h->controllerInt("HMI_ReqSelMan"), 0);

    QStringList seen;
    // Keeps the writes to addresses 140 and 141 and skips the rest, such as those of the ungrouped
    // button.
    for (size_t i = from; i < h->controller()->writeRequests().size(); ++i) {
        const auto write = h->controller()->writeRequests()[i];
        if (write.address == 140 || write.address == 141)
            seen << QStringLiteral("%1=%2").arg(write.address).arg(write.values.front());
    }
    // The full order is demanded: the first request is raised and taken back before the second is
    // raised. A list with 141=1 ahead of 140=0 would mean that both stood together for a moment.
    QCOMPARE(seen, (QStringList{"140=1", "140=0", "141=1", "141=0"}));
}

// A finished entry is written, logged with its old and new text, and signalled once. The string
// field lives in the store; the C string field goes on to the controller, and its check therefore
// waits.
void TestBoundWidgets::textFieldsWriteOnEditingFinished()
{
    auto* name = new EditString(page);
    name->setVariableName("MachineName");
    name->show();
    QCOMPARE(name->text(), QStringLiteral("Press 7"));
    QSignalSpy nameLogger(name, &EditString::ui2LoggerMsg);
    QSignalSpy nameChanged(name, &EditString::stringVariableValueChanged);
    PageHarness::typeInto(name, QStringLiteral("Press 9"));
    QCOMPARE(QString::fromStdString(store->getValueAsString("MachineName")), QStringLiteral("Press 9"));
    QCOMPARE(nameLogger.count(), 1);
    QCOMPARE(nameChanged.count(), 1);
    // Finishing again without a change writes nothing.
    emit name->editingFinished();
    QCOMPARE(nameLogger.count(), 1);
    // A TAB inside a text (pasted by the operator) keeps the line at four fields.
    name->selectAll();
    name->insert(QStringLiteral("A\tB"));
    emit name->editingFinished();
    QCOMPARE(nameLogger.count(), 2);
    // The TAB typed into the text comes out as a space in the log line. Left in, it would split
    // into a fifth field and shift the columns for whoever reads the line.
    QCOMPARE(nameLogger.at(1).at(0).toString().split(QLatin1Char('\t')),
             (QStringList{"MachineName", "Machine name", "Press 9", "A B"}));

    auto* mould = new EditCString(page);
    mould->setVariableName("MoldIDCode");
    mould->show();
    QCOMPARE(mould->text(), QStringLiteral("M-42"));
    QSignalSpy mouldLogger(mould, &EditCString::ui2LoggerMsg);
    PageHarness::typeInto(mould, QStringLiteral("M-99"));
    QTRY_COMPARE(QString::fromStdString(h->controllerCString("MoldIDCode")), QStringLiteral("M-99"));
    QCOMPARE(mouldLogger.count(), 1);
    QCOMPARE(mouldLogger.at(0).at(0).toString().split(QLatin1Char('\t')),
             (QStringList{"MoldIDCode", "Mould ID code", "M-42", "M-99"}));
    // Longer than the variable: the store keeps 15 bytes and the field shows them.
    PageHarness::typeInto(mould, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    QCOMPARE(mould->text(), QStringLiteral("ABCDEFGHIJKLMNO"));
}

// The third column is what binding alone must show. The rows cover a scaled number, a choice text,
// both text kinds and a unit.
void TestBoundWidgets::textSetAfterBindingGivesWayToTheValue_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Label") << "Label" << "TeZ1" << "220.5";
    QTest::newRow("Label with choices") << "Label" << "SModInj_Cl" << "Off";
    QTest::newRow("EditInteger") << "EditInteger" << "RActPosCl" << "0.00";
    QTest::newRow("EditString") << "EditString" << "MachineName" << "Press 7";
    QTest::newRow("EditCString") << "EditCString" << "MoldIDCode" << "M-42";
    QTest::newRow("UnitLabel") << "UnitLabel" << "RActPosCl" << "mm";
}

// A form's design-time text may be set again after binding. This must neither show on a bound
// widget, nor raise a signal, nor reach the store.
void TestBoundWidgets::textSetAfterBindingGivesWayToTheValue()
{
    QFETCH(QString, kind);
    QFETCH(QString, variable);
    QFETCH(QString, shown);
    QWidget* w = makeWidget(kind, page);
    w->show();
    bound(w)->setVariableName(variable);
    QCOMPARE(widgetText(w), shown);
    // The text kinds carry their value in a string signal. EditInteger also begins with "Edit" but
    // signals an integer, so it is taken out by name.
    const QByteArray changeSignal = kind.startsWith(QLatin1String("Edit")) && kind != QLatin1String("EditInteger")
        ? QByteArray(SIGNAL(stringVariableValueChanged(QString)))
        : QByteArray(SIGNAL(integerVariableValueChanged(int)));
    const auto changes = std::make_unique<QSignalSpy>(w, changeSignal.constData());
    const std::string before = store->getValueAsString(variable.toStdString());

    // What a page's code or uic's retranslateUi does after binding.
    if (auto* l = qobject_cast<Label*>(w))
        l->setText(QStringLiteral("Model"));
    else if (auto* u = qobject_cast<UnitLabel*>(w))
        u->setText(QStringLiteral("Model"));
    else if (auto* e = qobject_cast<EditInteger*>(w))
        e->setText(QStringLiteral("Model"));
    else if (auto* e = qobject_cast<EditString*>(w))
        e->setText(QStringLiteral("Model"));
    else if (auto* e = qobject_cast<EditCString*>(w))
        e->setText(QStringLiteral("Model"));
    // The casts above go to the library's own classes so that their setText() is called. Through
    // QLabel or QLineEdit the Qt setter would run instead, which is not what this test is about.
    QCOMPARE(widgetText(w), shown);
    // The designer's property path as well.
    QVERIFY(w->setProperty("text", QStringLiteral("2202")));
    // setProperty() returns true because the property exists and can be written; the text on show
    // must nevertheless remain the variable's.
    QCOMPARE(widgetText(w), shown);
    QCOMPARE(changes->count(), 0);
    QCOMPARE(store->getValueAsString(variable.toStdString()), before);

    // Unbound, the widget keeps the text it is given.
    bound(w)->setVariableName(QString());
    // With an empty name the binding is gone, so the same call that was overruled a moment ago now
    // takes effect.
    QVERIFY(w->setProperty("text", QStringLiteral("Model")));
    QCOMPARE(widgetText(w), QStringLiteral("Model"));
}

void TestBoundWidgets::leavingAFieldWritesOnlyTypedText_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variable");
    QTest::newRow("EditCString") << "EditCString" << "MoldIDCode";
    QTest::newRow("EditString on C string") << "EditString" << "MoldIDCode";
}

// Tells a typed text from one that got into the field otherwise. Leaving the field with the second
// kind must not send a design text such as "Model" to the controller as a mould code.
void TestBoundWidgets::leavingAFieldWritesOnlyTypedText()
{
    QFETCH(QString, kind);
    QFETCH(QString, variable);
    QVERIFY(h->setControllerCString("MoldIDCode", "TX-170"));
    // The new code must be in the store before the field is bound, or the poll could replace the
    // field's text in the middle of the test.
    QTRY_COMPARE(QString::fromUtf8(store->getCString("MoldIDCode").c_str()), QStringLiteral("TX-170"));
    auto* field = qobject_cast<QLineEdit*>(makeWidget(kind, page));
    QVERIFY(field);
    bound(field)->setVariableName(variable);
    field->show();
    // Something else that can take the focus, so that leaving the bound field happens as on a real
    // page.
    auto* other = new QLineEdit(page);
    other->move(0, 200);
    other->show();
    QSignalSpy logger(field, SIGNAL(ui2LoggerMsg(QString)));

    // A text that reached the field some other way than by typing (here Qt's own setter,
    // which passes by the widget) is not the operator's: focus in and out writes nothing.
    field->QLineEdit::setText(QStringLiteral("Model"));
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // One more finish on top of the one caused by the focus change, in case the field reacts
    // differently when it is signalled directly.
    emit field->editingFinished();
    QTest::qWait(kQuietMs);
    QCOMPARE(h->controllerCString("MoldIDCode"), std::string("TX-170"));
    QCOMPARE(QString::fromUtf8(store->getCString("MoldIDCode").c_str()), QStringLiteral("TX-170"));
    QCOMPARE(logger.count(), 0);

    // Typed by the operator: written once.
    PageHarness::typeInto(field, QStringLiteral("TX-230"));
    QTRY_COMPARE(h->controllerCString("MoldIDCode"), std::string("TX-230"));
    QCOMPARE(logger.count(), 1);
    emit field->editingFinished();
    QCOMPARE(logger.count(), 1);
}

// A language change must translate choice texts and descriptions and redisplay the values, without
// looking like a change of value or index.
void TestBoundWidgets::languageChangeShowsTheStoreAgain()
{
    store->setValue("SModInj_Cl", 1);
    auto* combo = new ComboBox(page);
    combo->setVariableName("SModInj_Cl");
    auto* label = new Label(page);
    label->setVariableName("TeZ1");
    auto* box = new CheckBox(page);
    box->setText(QStringLiteral("Air"));
    box->setVariableName("EnAirBlow");
    box->setDescriptionAppend(true);
    QCOMPARE(combo->currentText(), QStringLiteral("On"));
    // With setDescriptionAppend() the box shows its own text followed by the variable's
    // description. Just the second part is looked up again below: "Air" stays and "Air blow
    // enable" becomes "Blasluft".
    QCOMPARE(box->text(), QStringLiteral("Air Air blow enable"));
    // Sets a wrong text through the Qt class, which the label does not notice. It must be gone
    // after the language change, and that shows the label was redisplayed.
    static_cast<QLabel*>(label)->setText(QStringLiteral("10.0"));
    // Both spies start after binding. Refilling the list with translated texts must keep entry 1
    // selected without telling anyone, since a page could take such a signal for an operator's
    // choice.
    QSignalSpy indexChanges(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    QSignalSpy valueChanges(combo, &ComboBox::integerVariableValueChanged);

    ContextTranslator german;
    // The texts are registered under the context "QObject". An entry for "Off" is left out on
    // purpose of the comparison below, where it stays "Off".
    german.add(QStringLiteral("QObject"), QStringLiteral("On"), QStringLiteral("Ein"));
    german.add(QStringLiteral("QObject"), QStringLiteral("Air blow enable"), QStringLiteral("Blasluft"));
    QCoreApplication::installTranslator(&german);
    QTRY_COMPARE(combo->currentText(), QStringLiteral("Ein"));
    QCOMPARE(combo->currentIndex(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("Off"));
    QCOMPARE(label->text(), QStringLiteral("220.5"));
    QCOMPARE(box->text(), QStringLiteral("Air Blasluft"));
    QCOMPARE(indexChanges.count(), 0);
    QCOMPARE(valueChanges.count(), 0);
    // Removing the translator is a second language change and must bring the source texts back. It
    // also ends the use of the local object before it goes out of scope.
    QCoreApplication::removeTranslator(&german);
    QTRY_COMPARE(combo->currentText(), QStringLiteral("On"));
    QCOMPARE(store->getValueAsInt("SModInj_Cl"), 1);
}

// The edit level of the variable gates what the operator does and not what the program sets.
void TestBoundWidgets::operatorWritesBelowEditLevelAreRefused()
{
    auto* box = new CheckBox(page);
    box->setVariableName("ProtectedSel");
    box->show();
    QSignalSpy logger(box, &CheckBox::ui2LoggerMsg);
    store->accessLevel(0);
    // Has to be announced before the action. It covers one matching message and fails the test if
    // none comes, so the warning itself is checked as well.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("below the edit level 3 of ProtectedSel"));
    PageHarness::click(box);
    QVERIFY(!store->getValueAsBool("ProtectedSel"));
    QVERIFY(!box->isChecked());
    QCOMPARE(logger.count(), 0);

    // Typed into a numeric field below the edit level: refused and put back at once.
    auto* typed = new EditInteger(page);
    typed->setVariableName("ProtectedSel");
    typed->show();
    // Puts the cursor behind the "0" without selecting it, so the key adds to the text. The
    // refusal must restore "0" rather than leave "05" in the field.
    typed->end(false);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("below the edit level 3 of ProtectedSel"));
    QTest::keyClick(typed, Qt::Key_5);
    QCOMPARE(typed->text(), QStringLiteral("0"));

    // A level equal to the edit level is enough: 3 against 3 is accepted.
    store->accessLevel(3);
    PageHarness::click(box);
    QVERIFY(store->getValueAsBool("ProtectedSel"));
    QCOMPARE(logger.count(), 1);
    // Program writes are not gated.
    store->accessLevel(0);
    auto* edit = new EditInteger(page);
    edit->setVariableName("NCav");
    edit->setIntegerValue(9);
    QCOMPARE(store->getValueAsInt("NCav"), 9);
}

// Three names that lead to no variable. An empty name and the placeholder text are normal in a
// form and pass without a warning; an unknown name is expected to be reported.
void TestBoundWidgets::unboundWidgetsDoNotAbort_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("logged");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("placeholder") << QStringLiteral("DataStore variable name") << false;
    QTest::newRow("unknown") << QStringLiteral("NoSuchVariable") << true;
}

// Takes each kind through binding, showing, operating and painting while it has no variable. It
// has to report index -1, keep its text and leave the store alone.
void TestBoundWidgets::unboundWidgetsDoNotAbort()
{
    QFETCH(QString, name);
    QFETCH(bool, logged);
    if (logged)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("unknown variable \"%1\"").arg(name)));
    // Joins the values of three variables into one text as a quick fingerprint of the store, taken
    // again after the loop.
    const QByteArray before = QByteArray::number(store->getValueAsInt("EnAirBlow")) +
                              QByteArray::number(store->getValueAsInt("SModInj_Cl")) +
                              QByteArray::number(store->getValueAsInt("HMI_MCmdClOp"));
    for (const QString& kind : kAllKinds) {
        QWidget* w = makeWidget(kind, page);
        setWidgetText(w, QStringLiteral("sec"));
        BoundWidget* b = bound(w);
        b->setVariableName(name);
        QVERIFY2(!b->isBound(), qPrintable(kind));
        QCOMPARE(b->variableIndex(), -1);
        QCOMPARE(b->variableName(), name);
        QCOMPARE(b->variableDescr().index, -1);
        QCOMPARE(b->dataStore(), store);
        // Labels and fields are compared in any case, even if they came out empty, as that would
        // be the failure looked for. Other kinds are compared if they show a text; a list or a bar
        // has none to lose.
        if (!widgetText(w).isEmpty() || qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w))
            QCOMPARE(widgetText(w), QStringLiteral("sec"));
        w->show();
        // Operator actions act on nothing.
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            // An unbound list has no choices of its own, so an entry is added for the operator to
            // pick.
            c->addItem(QStringLiteral("a"));
            PageHarness::choose(c, 0);
        } else if (qobject_cast<QAbstractButton*>(w)) {
            PageHarness::click(w);
        } else if (qobject_cast<QLineEdit*>(w)) {
            PageHarness::typeInto(w, QStringLiteral("5"));
        }
        w->update();
        // Renders the widget at once, which runs its paint code without a variable behind it.
        // update() alone would just ask for a paint later.
        w->grab();
    }
    const QByteArray after = QByteArray::number(store->getValueAsInt("EnAirBlow")) +
                             QByteArray::number(store->getValueAsInt("SModInj_Cl")) +
                             QByteArray::number(store->getValueAsInt("HMI_MCmdClOp"));
    QCOMPARE(after, before);
}

// Binding without a default store must leave the widget with its text, no index and no store. Once
// a store is set, the same name binds: the failed attempt must not count as already done.
void TestBoundWidgets::withoutDefaultStoreWidgetsStayUnbound()
{
    clearDefaultDataStore();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no default data store"));
    auto* label = new Label(page);
    label->setText(QStringLiteral("keep"));
    label->setVariableName("RActPosCl");
    QCOMPARE(label->variableIndex(), -1);
    QCOMPARE(label->text(), QStringLiteral("keep"));
    QVERIFY(!label->dataStore());
    setDefaultDataStore(store);
    label->setVariableName("RActPosCl");
    QCOMPARE(label->variableIndex(), store->indexOf("RActPosCl"));
    QCOMPARE(label->dataStore(), store);
}

// Rebinding cuts the tie to the old variable. A change of RActPosCl no longer signals, one of TeZ1
// does, and binding the same name again is silent.
void TestBoundWidgets::rebindingFollowsTheNewVariable()
{
    auto* label = new Label(page);
    label->setVariableName("RActPosCl");
    label->setVariableName("TeZ1");
    QCOMPARE(label->variableName(), QStringLiteral("TeZ1"));
    QCOMPARE(label->text(), QStringLiteral("220.5"));
    QSignalSpy spy(label, &Label::integerVariableValueChanged);
    store->setValue("RActPosCl", 100);
    QCOMPARE(spy.count(), 0);
    store->setValue("TeZ1", 2210);
    QCOMPARE(spy.count(), 1);
    label->setVariableName("TeZ1");
    QCOMPARE(spy.count(), 1);
    QCOMPARE(store->getDescription("TeZ1").index, label->variableIndex());

    // The keypad's way: an explicit unit, then the variable.
    Mivo::DisplayUnitManager::SetDefaultDisplayUnit(Mivo::UNIT_LENGTH, "mm");
    auto* edit = new EditInteger(page);
    // An explicit unit is kept across bindings. It does not suit the temperature bound first, yet
    // it applies as soon as a length is bound: 2540 hundredths are 25.40 mm, which reads "1.00" in
    // inches.
    edit->setDisplayUnit(QStringLiteral("in"));
    edit->setVariableName("TeZ1");
    edit->setVariableName("RActPosCl");
    store->setValue("RActPosCl", 2540);
    QCOMPARE(edit->text(), QStringLiteral("1.00"));
    auto* unit = new UnitLabel(page);
    unit->setVariableName("TeZ1");
    // From here the label shows the unit of the field and not that of its own variable, a
    // temperature. It follows when the field goes from "in" to "mm".
    unit->setReferenceWidget(edit);
    QCOMPARE(unit->text(), QStringLiteral("in"));
    unit->setText(QStringLiteral("(sec)")); // the form's text after the reference is set
    QCOMPARE(unit->text(), QStringLiteral("in"));
    edit->setDisplayUnit(QStringLiteral("mm"));
    QCOMPARE(unit->text(), QStringLiteral("mm"));
    // The field goes away while the label still refers to it. The label has to keep its last unit
    // and must not reach for the deleted widget.
    delete edit;
    QCOMPARE(unit->text(), QStringLiteral("mm"));
}

// Two widgets form a chain: the label's value signal calls setIntegerValue() on a hidden field,
// which writes a second variable. Raw values are passed, so 5000 arrives as 5000 and reads
// "50.00".
void TestBoundWidgets::setIntegerValueWritesOnlyChanges()
{
    auto* actClamp = new Label(page);
    actClamp->setVariableName("RActPosCl");
    auto* actClampMP = new EditInteger(page);
    actClampMP->setVariableName("RActPosClMP");
    actClampMP->hide();
    connect(actClamp, &Label::integerVariableValueChanged, actClampMP, &EditInteger::setIntegerValue);

    QVERIFY(h->setControllerInt("RActPosCl", 5000));
    QTRY_COMPARE(store->getValueAsInt("RActPosClMP"), 5000);
    QCOMPARE(actClampMP->text(), QStringLiteral("50.00"));

    // Listens to the store as a whole. Setting the value it already has must not cause a write, or
    // widgets joined in such a chain could keep each other busy.
    QSignalSpy changes(store->notifier(), &Mivo::StoreNotifier::valueChanged);
    actClampMP->setIntegerValue(5000);
    QCOMPARE(changes.count(), 0);
}

// Compares two ways to redisplay. setDirty() on one variable reaches the widgets bound to it,
// while ds2ui() called on one widget also brings back the others on the page.
void TestBoundWidgets::dirtyAndDs2uiShowTheStoreAgain()
{
    // Texts set through the Qt classes themselves stay until the widget is shown again.
    auto* label = new Label(page);
    label->setVariableName("TeZ1");
    static_cast<QLabel*>(label)->setText(QStringLiteral("(°C)"));
    auto* edit = new EditInteger(page);
    edit->setVariableName("RActPosCl");
    static_cast<QLineEdit*>(edit)->setText(QStringLiteral("2202"));
    auto* combo = new ComboBox(page);
    combo->setVariableName("SModInj_Cl");
    combo->setCurrentIndex(2);
    for (QWidget* w : std::initializer_list<QWidget*>{label, edit, combo})
        w->show();
    QSignalSpy spy(label, &Label::integerVariableValueChanged);

    const int index = store->indexOf("TeZ1");
    store->setDirty(index, true);
    QCOMPARE(label->text(), QStringLiteral("220.5"));
    // The flag is used up by the redisplay and does not have to be reset by the caller.
    QVERIFY(!store->isDirty(index));
    // The field is bound to another variable, so its foreign text is still there until ds2ui()
    // runs below.
    QCOMPARE(edit->text(), QStringLiteral("2202"));

    static_cast<QLabel*>(label)->setText(QStringLiteral("x"));
    label->ds2ui();
    QCOMPARE(label->text(), QStringLiteral("220.5"));
    QCOMPARE(edit->text(), QStringLiteral("0.00"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(spy.count(), 0);
}

// The widgets sit on an inner widget that is hidden and shown like a tab, so they become visible
// through their parent and not by a call of their own.
void TestBoundWidgets::hiddenWidgetsRedisplayWhenShown()
{
    // Hidden, a redisplay without a new value waits for the show; a new value does not.
    auto* tab = new QWidget(page);
    auto* label = new Label(tab);
    label->setVariableName("TeZ1");
    auto* combo = new ComboBox(tab);
    combo->setVariableName("SModInj_Cl");
    tab->hide();
    static_cast<QLabel*>(label)->setText(QStringLiteral("(°C)"));
    combo->setCurrentIndex(2);
    QSignalSpy spy(label, &Label::integerVariableValueChanged);

    store->setDirty(store->indexOf("TeZ1"), true);
    label->ds2ui();
    // Even with no widget visible the flag is cleared; the postponed redisplay is remembered by
    // the widgets and not by the store.
    QVERIFY(!store->isDirty(store->indexOf("TeZ1")));
    QCOMPARE(label->text(), QStringLiteral("(°C)"));
    QCOMPARE(combo->currentIndex(), 2);

    // Showing the parent catches up on the redisplay for both widgets, and silently, since the
    // value itself did not change.
    tab->show();
    QCOMPARE(label->text(), QStringLiteral("220.5"));
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(spy.count(), 0);

    // A new value reaches a hidden widget at once (pages read texts and states).
    tab->hide();
    store->setValue("TeZ1", 2300);
    QCOMPARE(label->text(), QStringLiteral("230.0"));
    QCOMPARE(spy.count(), 1);
}

// A variable is counted as watched once for each visible widget bound to it. The count has to
// follow showing, hiding, rebinding and destruction, as a slip in either direction would leave a
// variable watched for nobody or unwatched while on show.
void TestBoundWidgets::shownWidgetsNeedTheirVariable()
{
    const int pos = store->indexOf("RActPosCl");
    const int temp = store->indexOf("TeZ1");
    // The count before the widgets exist; the later numbers are relative to it, so other watchers
    // of this variable do not disturb them.
    const int before = Mivo::watchCount(*store, pos);
    auto* tab = new QWidget(page);
    auto* a = new Label(tab);
    a->setVariableName("RActPosCl");
    auto* b = new EditInteger(tab);
    b->setVariableName("RActPosCl");
    QCOMPARE(Mivo::watchCount(*store, pos), before); // not shown yet
    tab->show();
    QCOMPARE(Mivo::watchCount(*store, pos), before + 2);
    b->hide();
    QCOMPARE(Mivo::watchCount(*store, pos), before + 1);
    tab->hide();
    QCOMPARE(Mivo::watchCount(*store, pos), before);
    tab->show();
    // Showing the parent again adds one and not two: b was hidden by its own hide(), and Qt keeps
    // such a child hidden when the parent returns.
    QCOMPARE(Mivo::watchCount(*store, pos), before + 1);
    // Rebinding moves the need; destruction drops it.
    a->setVariableName("TeZ1");
    QCOMPARE(Mivo::watchCount(*store, pos), before);
    QCOMPARE(Mivo::watchCount(*store, temp), 1);
    // A temperature with a visible widget is polled at the fast rate.
    QCOMPARE(Mivo::pollRate(*store, temp), Mivo::PollRate::Fast);
    delete a;
    QCOMPARE(Mivo::watchCount(*store, temp), 0);
}

void TestBoundWidgets::ledProgressBarAndSpinBox()
{
    // The picture is written into the harness's own directory, where the relative path
    // "./image/on.svg" is expected to find it.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    QFile svg(h->filePath(QStringLiteral("image/on.svg")));
    QVERIFY(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='20'>"
              "<circle cx='10' cy='10' r='9' fill='lime'/></svg>");
    svg.close();
    auto* led = new LED(page);
    led->resize(20, 20);
    led->setVariableName("StsLamp");
    // An entry reads "value:picture". The last four are malformed on purpose, being empty, without
    // a number, or without a picture; they must be passed over without harming the good ones. The
    // first picture has no file behind it, which does not matter for the path that is compared.
    led->setChoices({"0:" + h->filePath(QStringLiteral("image/off.svg")), "1:./image/on.svg", "", "x:bad", ":none",
                     "7"});
    QCOMPARE(led->currentPicture(), h->filePath(QStringLiteral("image/off.svg")));
    store->setValue("StsLamp", 1);
    QCOMPARE(led->currentPicture(), QStringLiteral("./image/on.svg"));
    const QImage lit = led->grab().toImage();
    // Checks the drawing and not just the path: the centre of the 20 x 20 picture lies inside the
    // lime circle, and lime is (0, 255, 0).
    QCOMPARE(QColor(lit.pixel(10, 10)), QColor(0, 255, 0));
    store->setValue("StsLamp", 5);
    // A value without an entry shows no picture; the one for 1 must not be left standing.
    QCOMPARE(led->currentPicture(), QString());

    auto* bar = new ProgressBar(page);
    bar->setMaximum(1000);
    bar->setVariableName("PrgBar");
    QCOMPARE(bar->value(), 500);
    store->setValue("PrgBar", 5000);
    // 5000 exceeds the range and is held at the maximum of 1000. Qt's own setValue() ignores a
    // value out of range, which would leave the bar at its old 500.
    QCOMPARE(bar->value(), 1000);
    QCOMPARE(bar->maximum(), 1000);

    auto* spin = new SpinBox(page);
    spin->setMaximum(64);
    spin->setVariableName("NCav");
    QCOMPARE(spin->value(), 4);
    spin->show();
    // The typed number goes through the spin box's own entry path and must land in the store.
    PageHarness::typeInto(spin, QStringLiteral("8"));
    QCOMPARE(store->getValueAsInt("NCav"), 8);
}

// The signal gives the label itself and the index of its variable, so one slot can serve many
// labels. The pointer comes out of the spy as a QVariant and is unpacked with value<Label*>().
void TestBoundWidgets::labelClickedCarriesLabelAndIndex()
{
    auto* label = new Label(page);
    label->resize(60, 20);
    label->setVariableName("TeZ1");
    label->show();
    QSignalSpy spy(label, &Label::labelClicked);
    PageHarness::click(label);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<Label*>(), label);
    QCOMPARE(spy.at(0).at(1).toInt(), store->indexOf("TeZ1"));
}

// A temperature bar counts tenths of a degree but reads in degrees.
void TestBoundWidgets::barTextShowsTheValueNotTheRegister()
{
    auto* bar = new ProgressBar(page);
    bar->setMaximum(4000);
    bar->setFormat(QStringLiteral("%v"));
    bar->setVariableName("TeZ1");
    // The bar's length uses the raw count, 2205 of 4000, while its text shows the scaled value.
    QCOMPARE(bar->value(), 2205);
    QCOMPARE(bar->text(), QStringLiteral("220.5"));
    store->setValue("TeZ1", 2200);
    QCOMPARE(bar->text(), QStringLiteral("220.0"));
    // Raw mode drops the scaling from the text. It has to redraw at once, because no new value
    // arrives after it.
    bar->setRaw(true);
    QCOMPARE(bar->text(), QStringLiteral("2200"));
}

// A value too wide for its field gets a smaller font; one too wide even at 7 pt is drawn as
// "###" and never as its right-hand digits. The text stays the value (the keypad reads it).
void TestBoundWidgets::numbersWiderThanTheFieldNeverShowAnother_data()
{
    // Widths are in pixels. The smallest int, read in hundredths, is "-21474836.48", about the
    // longest number a field can be asked to show; each kind gets it at a width where a smaller
    // font helps and at one where none does.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("raw");
    QTest::addColumn<bool>("smaller"); // a smaller font than designed
    QTest::addColumn<bool>("marked");
    QTest::newRow("label fits") << "Label" << 120 << 12345 << false << false;
    QTest::newRow("label smaller") << "Label" << 84 << std::numeric_limits<int>::min() << true << false;
    QTest::newRow("label marked") << "Label" << 30 << std::numeric_limits<int>::min() << true << true;
    QTest::newRow("field fits") << "EditInteger" << 120 << 12345 << false << false;
    QTest::newRow("field smaller") << "EditInteger" << 92 << std::numeric_limits<int>::min() << true << false;
    QTest::newRow("field marked") << "EditInteger" << 34 << std::numeric_limits<int>::min() << true << true;
}
void TestBoundWidgets::numbersWiderThanTheFieldNeverShowAnother()
{
    QFETCH(QString, kind);
    QFETCH(int, width);
    QFETCH(int, raw);
    QFETCH(bool, smaller);
    QFETCH(bool, marked);
    QWidget* w = makeWidget(kind, page);
    // Names the font and its size so that the text widths, and with them the rows' limits, do not
    // depend on the desktop's default font.
    QFont designed(QStringLiteral("DejaVu Sans"), 12);
    w->setFont(designed);
    w->resize(width, 24);
    if (auto* label = qobject_cast<QLabel*>(w))
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    else
        static_cast<QLineEdit*>(w)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bound(w)->setVariableName("RActPosCl");
    store->setValue("RActPosCl", raw);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
    // The expected text is worked out apart from the widget: raw / 100 with two decimals, so 12345
    // gives "123.45". The widget's text must equal it even where "###" is drawn.
    const QString value = QString::number(raw / 100.0, 'f', 2);
    QCOMPARE(widgetText(w), value);
    QCOMPARE(w->font().pointSizeF() < designed.pointSizeF(), smaller);
    QVERIFY(w->font().pointSizeF() >= 7.0);
    // Unmarked, the whole number fits in the font chosen; marked, it would not have.
    const QFontMetrics fm(w->font());
    // Measured with the font the widget picked. In a marked row the number must really be too
    // wide, less a margin of 4 pixels, so "###" cannot appear where the number had room. In the
    // others it must fit the width.
    QVERIFY(marked ? fm.horizontalAdvance(value) > width - 4 : fm.horizontalAdvance(value) <= width);
    // The tool tip holds the full number just while it cannot be read in the field, and is empty
    // otherwise.
    QCOMPARE(w->toolTip(), marked ? value : QString());
    // Back to a short number: the number again, in the designed font where it fits that.
    const QFont smallest = w->font();
    store->setValue("RActPosCl", 100);
    QCOMPARE(widgetText(w), QStringLiteral("1.00"));
    QCOMPARE(w->toolTip(), QString());
    // "1.00" in the designed font may still be too wide for the narrowest rows. Where it fits with
    // 6 pixels to spare the designed font must be back exactly; elsewhere the font must at least
    // not have shrunk further.
    if (QFontMetrics(designed).horizontalAdvance(QStringLiteral("1.00")) <= width - 6)
        QCOMPARE(w->font().toString(), designed.toString());
    else
        QVERIFY(w->font().pointSizeF() >= smallest.pointSizeF());
}

// Supplies main() with a QApplication, which widgets need, and runs the slots. The generated moc
// file is included after it because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestBoundWidgets)
#include "tst_boundwidgets.moc"
