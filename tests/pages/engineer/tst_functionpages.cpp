// The all-function page and the engineer function-enable page on the shipped variables and
// the controller stand-in: numbering and captions of both lists, ticks reaching the
// controller, the shared placeholder and the twice-bound extrusion enable, the separate
// translation contexts; and pictures of both tabs of both pages.
#include "formallfunction.h"
#include "formengsetting.h"

#include "contexttranslator.h"
#include "overviewfixture.h"
#include "pageharness.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Variable shared by all boxes that have no machine function of their own; ticking one of them
// ticks them all.
const char* const kPlaceholder = "TEMPVALUEBOOL";

// Both pages name their grids alike: gridLayout on the first tab, gridLayout_2 on the second. The
// search starts at the tab's own widget and goes down through its children.
QGridLayout* grid(QTabWidget* page, int tab)
{
    return page->widget(tab)->findChild<QGridLayout*>(tab == 0 ? "gridLayout" : "gridLayout_2");
}

// Gives null for an empty cell, for a cell that holds no widget and for a widget of another type,
// so one null check in the caller covers all three.
template <class T>
T* cell(QTabWidget* page, int tab, int row, int column)
{
    QLayoutItem* item = grid(page, tab)->itemAtPosition(row, column);
    return item ? qobject_cast<T*>(item->widget()) : nullptr;
}

// A click on the box's indicator: a bare box is wide, and only its indicator takes clicks.
void clickIndicator(QAbstractButton* box)
{
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// Searches both tabs, whichever is current. A page has 108 boxes: 2 tabs of 27 rows with 2 boxes
// in each row.
QList<Mivo::Widgets::CheckBox*> boxes(QWidget* page)
{
    return page->findChildren<Mivo::Widgets::CheckBox*>();
}

} // namespace

// Builds the all-function page and the engineer page on one harness and checks them side by side.
// Both carry the same 108 entries under the same object names, so an entry of one page is looked
// up on the other by name. Clicks go from a box to the controller and come back through the store
// to each box bound to that variable. The pages live through the whole run and ticks made by one
// test remain, so later tests read the present state or set their own before they act. Each test
// that changes tabs returns to the first.
class TestFunctionPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void page_data();
    void page();
    void numbering_data();
    void numbering();
    void captions_data();
    void captions();
    void lastEntryLook();
    void everyRealBoxReachesTheController();
    void placeholderBoxesMoveTogether();
    void extrusionIsBoundTwice();
    void translationContexts();
    void pictures();

private:
    // The casts give both branches one type, as the two page classes do not convert to each other.
    // Any name other than formAllFunction yields the engineer page.
    QTabWidget* pageOf(const QString& which) const
    {
        return which == QLatin1String("formAllFunction") ? static_cast<QTabWidget*>(all)
                                                         : static_cast<QTabWidget*>(eng);
    }
    // Both pages are built through this harness and must not be used once cleanupTestCase has
    // reset it.
    std::unique_ptr<PageHarness> h;
    formAllFunction* all = nullptr;
    formEngSetting* eng = nullptr;
};

void TestFunctionPages::initTestCase()
{
    h = std::make_unique<PageHarness>(EngineerOverview::shippedWithController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    all = h->build<formAllFunction>();
    eng = h->build<formEngSetting>();
}

void TestFunctionPages::cleanupTestCase()
{
    h.reset();
}

void TestFunctionPages::page_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("layoutWidth");
    QTest::newRow("all functions") << "formAllFunction" << 659;
    QTest::newRow("function setting") << "formEngSetting" << 665;
}

void TestFunctionPages::page()
{
    QFETCH(QString, name);
    QFETCH(int, layoutWidth);
    QTabWidget* p = pageOf(name);
    QCOMPARE(p->objectName(), name);
    QCOMPARE(p->size(), QSize(1104, 900));
    QCOMPARE(p->windowTitle(), QStringLiteral("TabWidget"));
    QCOMPARE(p->count(), 2);
    QCOMPARE(p->currentIndex(), 0);
    QCOMPARE(p->widget(0)->objectName(), QStringLiteral("functionlist1"));
    QCOMPARE(p->tabText(0), QStringLiteral("     Function List1     "));
    QCOMPARE(p->tabText(1), QStringLiteral("     Function List2     "));
    // The width of the layout container is one of the two points where the pages are expected to
    // differ; the other is the tab characters in the style sheet.
    QCOMPARE(p->findChild<QWidget*>("layoutWidget")->width(), layoutWidth);
    QCOMPARE(boxes(p).size(), 108);
    QVERIFY(p->font().bold());
    // The stray letter in the page sheet is kept; the engineer copy holds blanks for tabs.
    QVERIFY(p->styleSheet().contains(QLatin1String("}q\n/**/")));
    // One comparison serves both pages: the sheet must contain a tab character on the all-function
    // page and must not on the engineer page.
    QCOMPARE(p->styleSheet().contains(QLatin1Char('\t')), name == QLatin1String("formAllFunction"));
}

void TestFunctionPages::numbering_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("tab");
    for (const char* n : {"formAllFunction", "formEngSetting"})
        for (int tab = 0; tab < 2; ++tab)
            QTest::newRow(qPrintable(QStringLiteral("%1 tab %2").arg(n).arg(tab))) << QString(n) << tab;
}

// Walks the grid of one tab cell by cell. Columns 0 and 2 hold the numbers, columns 1 and 3 the
// boxes, and numbering runs down the left half before the right. On the second tab, row 4 of the
// right half is 55 + 4 + 27 = 86.
void TestFunctionPages::numbering()
{
    QFETCH(QString, name);
    QFETCH(int, tab);
    QTabWidget* p = pageOf(name);
    const int first = tab == 0 ? 1 : 55;
    int captioned = 0;
    for (int row = 0; row < 27; ++row) {
        for (int half = 0; half < 2; ++half) {
            auto* number = cell<QLabel>(p, tab, row, 2 * half);
            auto* box = cell<Mivo::Widgets::CheckBox>(p, tab, row, 2 * half + 1);
            QVERIFY(number && box);
            QCOMPARE(number->text(), QString::number(first + row + 27 * half));
            QCOMPARE(number->alignment(), Qt::AlignCenter);
            QVERIFY(!box->variableName().isEmpty());
            QVERIFY(box->isEnabled() && !box->isTristate());
            // Captioned boxes show the pointing hand; bare ones keep the arrow.
            const bool hasCaption = !box->text().isEmpty();
            // Adds 1 for each box with a caption.
            captioned += hasCaption;
            QCOMPARE(box->cursor().shape(), hasCaption ? Qt::PointingHandCursor : Qt::ArrowCursor);
            // The rule holds in one direction only: a bare box must be a placeholder, but a
            // placeholder may have a caption, as entries 47 and 52 do.
            if (!hasCaption)
                QCOMPARE(box->variableName(), QString(kPlaceholder));
        }
    }
    // The first list is captioned throughout; the second has 13 captions and so 41 bare boxes.
    QCOMPARE(captioned, tab == 0 ? 54 : 13);
}

// Samples that hold for both pages. The leading blanks of the valve gate captions belong to the
// expected text, and entry 55 is bound to SEnbExtr although its caption speaks of backpressure.
void TestFunctionPages::captions_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("variable");
    QTest::newRow("1") << 1 << "Disable Mold Protect" << "HMI_ReqDisClPrt";
    QTest::newRow("3") << 3 << "Enable Opening after mold Protection" << "MSOpClPrt";
    QTest::newRow("24") << 24 << "Bw. Screw Pos. with Complete Auto Purge" << "MSSbkEndPrg";
    QTest::newRow("32") << 32 << " Valve Gate 1" << "MSEnbVGat1";
    QTest::newRow("43") << 43 << " Valve Gate 12" << "MSEnbVGat12";
    QTest::newRow("45") << 45 << "Injection during over high tolerance" << "SInjMaxTe";
    QTest::newRow("47") << 47 << "Enable Mold Opening by Mold Protection" << kPlaceholder;
    QTest::newRow("52") << 52 << "Unmanned selection (Not Yet)" << kPlaceholder;
    QTest::newRow("55") << 55 << "Enable Backpressure (Not Yet)" << "SEnbExtr";
    QTest::newRow("61") << 61 << "Maintenance - Monthly Check" << "SMontlyCheck";
    QTest::newRow("64") << 64 << "Injection during over high tolerance (Not Yet)" << kPlaceholder;
    QTest::newRow("65") << 65 << "Selection Homing Axis Enabling Mode" << "SEnbHmAx";
    QTest::newRow("67") << 67 << "User Setting - Bookmark Setting" << "SHomeEnable";
    QTest::newRow("82") << 82 << "" << kPlaceholder;
}

void TestFunctionPages::captions()
{
    QFETCH(int, number);
    QFETCH(QString, caption);
    QFETCH(QString, variable);
    const int tab = number <= 54 ? 0 : 1;
    // Turns the printed number back into a cell, the reverse of the sum in numbering. For 82 the
    // tab is 1 and k is 81 % 54 = 27, which gives row 0, label column 2 and box column 3.
    const int k = (number - 1) % 54;
    for (QTabWidget* p : {static_cast<QTabWidget*>(all), static_cast<QTabWidget*>(eng)}) {
        auto* label = cell<QLabel>(p, tab, k % 27, 2 * (k / 27));
        auto* box = cell<Mivo::Widgets::CheckBox>(p, tab, k % 27, 2 * (k / 27) + 1);
        QVERIFY(label && box);
        QCOMPARE(label->text(), QString::number(number));
        QCOMPARE(box->text(), caption);
        QCOMPARE(box->variableName(), variable);
    }
}

// Compares the sheets as text, exactly as they were set on each widget. A sheet inherited from a
// parent does not appear in styleSheet(), so the empty one only says that label_139 has none of
// its own.
void TestFunctionPages::lastEntryLook()
{
    for (QTabWidget* p : {static_cast<QTabWidget*>(all), static_cast<QTabWidget*>(eng)}) {
        QCOMPARE(p->findChild<QLabel*>("label_139")->styleSheet(), QString());
        QVERIFY(p->findChild<QLabel*>("label_138")->styleSheet().contains(QLatin1String("rgb(249, 251, 252, a)")));
        QVERIFY(p->findChild<QWidget*>("mivoCheckBox_162")->styleSheet().contains(QLatin1String("rgba(60, 60, 60,0)")));
    }
}

void TestFunctionPages::everyRealBoxReachesTheController()
{
    // Each real enable, ticked on the all-function page, reaches the controller; the same
    // entry of the engineer page follows.
    for (Mivo::Widgets::CheckBox* box : boxes(all)) {
        const std::string var = box->variableName().toStdString();
        // Placeholders share a single variable, so clicking each in turn would only flip it back
        // and forth; placeholderBoxesMoveTogether covers them.
        if (var == kPlaceholder)
            continue;
        QVERIFY2(h->store()->hasVariable(var), var.c_str());
        // Brings the box's tab to the front before the click. The tab's widget is expected three
        // parents above the box; another container in between would break this climb.
        all->setCurrentWidget(all->widget(all->indexOf(box->parentWidget()->parentWidget()->parentWidget())));
        // Read afresh for each box, because SEnbExtr is bound to two of them and has already been
        // flipped when the second one's turn comes.
        const bool before = h->store()->getValueAsBool(var);
        clickIndicator(box);
        QTRY_VERIFY2_WITH_TIMEOUT((h->controllerInt(var) != 0) == !before, var.c_str(), 3000);
        // The engineer page is never clicked here, so its box can change only by following the
        // variable.
        auto* twin = eng->findChild<Mivo::Widgets::CheckBox*>(box->objectName());
        QVERIFY(twin);
        QTRY_COMPARE(twin->isChecked(), !before);
    }
    all->setCurrentIndex(0);
}

void TestFunctionPages::placeholderBoxesMoveTogether()
{
    QList<Mivo::Widgets::CheckBox*> placeholders;
    // Values of the real functions before any placeholder is clicked. Being keyed by variable, the
    // map holds one entry for a variable bound to several boxes.
    QMap<std::string, bool> others;
    for (QWidget* p : {static_cast<QWidget*>(all), static_cast<QWidget*>(eng)})
        for (Mivo::Widgets::CheckBox* b : boxes(p)) {
            if (b->variableName() == QLatin1String(kPlaceholder))
                placeholders << b;
            else
                others[b->variableName().toStdString()] = h->store()->getValueAsBool(b->variableName().toStdString());
        }
    // 114 over both pages: 82 bare boxes, 41 on each second list, and 32 with a caption.
    QCOMPARE(placeholders.size(), 2 * (14 + 43));

    // Ticks from the engineer page, then unticks from the other one, so the change is seen to
    // travel in both directions. The placeholder has to be off at the start and is off again at
    // the end.
    for (bool tick : {true, false}) {
        // Entry 100 on the second list of the engineer page, then entry 2 of the other page.
        eng->setCurrentIndex(1);
        auto* box = tick ? eng->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_160")
                         : all->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_28");
        QCOMPARE(box->variableName(), QString(kPlaceholder));
        QCOMPARE(box->isChecked(), !tick);
        // Must be listening before the click, or the log message would be missed.
        QSignalSpy logged(box, &Mivo::Widgets::CheckBox::ui2LoggerMsg);
        clickIndicator(box);
        QTRY_COMPARE(h->store()->getValueAsBool(kPlaceholder), tick);
        // The change log names no machine function for a placeholder.
        QCOMPARE(logged.count(), 1);
        // The message is split at tab characters and the second part is the description. value(1)
        // gives an empty text if there is no such part, so the comparison then fails in the
        // ordinary way.
        const QString description = logged.at(0).at(0).toString().split(QLatin1Char('\t')).value(1);
        QCOMPARE(description, QStringLiteral("Placeholder of a function not fitted"));
        // No further waiting here: once the store has the value, each placeholder on both pages
        // must already show it, those on a hidden tab included.
        for (Mivo::Widgets::CheckBox* b : placeholders)
            QVERIFY2(b->isChecked() == tick, qPrintable(b->objectName()));
        // A placeholder click must leave every real function as it was.
        for (auto it = others.cbegin(); it != others.cend(); ++it)
            QVERIFY2(h->store()->getValueAsBool(it.key()) == it.value(), it.key().c_str());
    }
    eng->setCurrentIndex(0);
}

// Entry 55 and the Extrusion box share SEnbExtr. The change is made once from the controller and
// once by a click, and each time the other boxes have to follow.
void TestFunctionPages::extrusionIsBoundTwice()
{
    auto* extrusion = all->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_26");
    auto* backpressure = all->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_109");
    auto* engBackpressure = eng->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_109");
    QVERIFY(extrusion && backpressure && engBackpressure);
    // Sets a known start, since everyRealBoxReachesTheController may have left the enable either
    // way.
    QVERIFY(h->setControllerBool("SEnbExtr", true));
    QTRY_VERIFY(extrusion->isChecked() && backpressure->isChecked() && engBackpressure->isChecked());
    all->setCurrentIndex(1);
    clickIndicator(backpressure);
    QTRY_COMPARE(h->controllerInt("SEnbExtr"), 0);
    QTRY_VERIFY(!extrusion->isChecked() && !engBackpressure->isChecked());
    all->setCurrentIndex(0);

    // Function 64 is a placeholder: it does not follow function 45.
    auto* f45 = all->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_39");
    auto* f64 = all->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_118");
    // Drives function 45 to the opposite of function 64. If both were bound to one variable they
    // would end up equal and the next check could not pass.
    QVERIFY(h->setControllerBool("SInjMaxTe", !f64->isChecked()));
    QTRY_COMPARE(f45->isChecked(), !f64->isChecked());
}

void TestFunctionPages::translationContexts()
{
    // Each source text is translated in one context only, while both pages use it. The page of the
    // other context must keep the source text, which shows that neither page looks up its texts
    // under the other's name.
    ContextTranslator tr;
    tr.add("formAllFunction", "Extrusion", "Estrusione");
    tr.add("formAllFunction", "30", "trenta");
    tr.add("formEngSetting", "     Function List2     ", "Lista 2");
    // A trap: this word would appear on a bare box if its empty caption were sent for translation.
    tr.add("formEngSetting", "", "never");
    QCoreApplication::installTranslator(&tr);
    // Fresh pages are needed because the texts are fetched while a page is being built; the two
    // long-lived pages were built without this translator.
    auto* a = h->build<formAllFunction>();
    auto* e = h->build<formEngSetting>();
    QCoreApplication::removeTranslator(&tr);

    QCOMPARE(a->findChild<QAbstractButton*>("mivoCheckBox_26")->text(), QStringLiteral("Estrusione"));
    QCOMPARE(a->findChild<QLabel*>("label_51")->text(), QStringLiteral("trenta"));
    QCOMPARE(a->tabText(1), QStringLiteral("     Function List2     "));
    QCOMPARE(e->findChild<QAbstractButton*>("mivoCheckBox_26")->text(), QStringLiteral("Extrusion"));
    QCOMPARE(e->findChild<QLabel*>("label_51")->text(), QStringLiteral("30"));
    QCOMPARE(e->tabText(1), QStringLiteral("Lista 2"));
    // Empty captions never pass through the translator.
    QCOMPARE(e->findChild<QAbstractButton*>("mivoCheckBox_162")->text(), QString());
    // Texts stay as set when the translator goes.
    QCOMPARE(a->findChild<QAbstractButton*>("mivoCheckBox_26")->text(), QStringLiteral("Estrusione"));
    // These extra pages serve this test alone and are given up here instead of staying until the
    // harness goes.
    h->destroy(a);
    h->destroy(e);
}

void TestFunctionPages::pictures()
{
    for (QTabWidget* p : {static_cast<QTabWidget*>(all), static_cast<QTabWidget*>(eng)})
        for (int tab = 0; tab < 2; ++tab) {
            p->setCurrentIndex(tab);
            QTest::qWait(50);
            // The page's object name and the tab number from 1 name the picture, for example
            // formAllFunction_2. An empty result counts as a failed save.
            QVERIFY(!PageHarness::saveScreen(p, QStringLiteral("%1_%2").arg(p->objectName()).arg(tab + 1)).isEmpty());
        }
    all->setCurrentIndex(0);
    eng->setCurrentIndex(0);
}

QTEST_MAIN(TestFunctionPages)
#include "tst_functionpages.moc"
