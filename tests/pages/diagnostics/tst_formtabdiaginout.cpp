// Digital I/O diagnostics page on the shipped diagnostics variables behind the controller
// stand-in: tabs and point numbers, every LED on its point, the function labels, and the
// assignment editor driven as a user clicks it, at each access level.
#include "formtabdiaginout.h"

#include "diagnosticsfixture.h"
#include "pageharness.h"
#include "panelstate.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// A catalogue with a few entries of the page's context.
class MapTranslator : public QTranslator {
public:
    // The key is the exact source text, padding spaces included, which matters for the tab titles.
    // Texts without an entry stay as they are in the source.
    QHash<QString, QString> map;
    // Without this, installTranslator() would report failure, because a translator that has loaded
    // no file counts as empty.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (qstrcmp(context, "formTabDiagInOut") != 0)
            return QString();
        return map.value(QString::fromUtf8(source));
    }
};

} // namespace

// Each test function and each data row gets a new harness and page from init(). The access level
// lies outside both, so it is set back separately.
class TestFormTabDiagInOut : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabs();
    void ledBesideItsNumber_data();
    void ledBesideItsNumber();
    void everyPointHasOneLed();
    void numbersPastTheLastPoint();
    void functionLabels_data();
    void functionLabels();
    void editorOpensAboveLevel3_data();
    void editorOpensAboveLevel3();
    void okAssignsTheChosenFunction();
    void cancelKeepsTheAssignment();
    void outputClickRetargetsAnOpenEditor();
    void lowLevelClickClosesTheEditor();
    void okAfterLogOutWritesNothing();
    void okOnIndexZeroWritesNothing();
    void textsGoThroughTheCatalogue();
    void pictures();

private:
    template <class T = QWidget>
    T* w(const QString& name) const
    {
        // Gives nullptr when the name is missing or belongs to a widget of another type than T.
        return page->findChild<T*>(name);
    }
    // The columns of the page are reached through their layouts, where the index of an item is its
    // row.
    QVBoxLayout* layout(const char* name) const { return page->findChild<QVBoxLayout*>(QLatin1String(name)); }
    // The function label of a point (1..96).
    Mivo::Widgets::Label* functionLabel(bool input, int n) const;
    // Clicks the label as the user does, on the tab that shows it.
    void clickLabel(Mivo::Widgets::Label* label);
    // The editor that opens on a click. It is a different widget from the template frameEditIO,
    // which stays hidden.
    QFrame* editor() const { return w<QFrame>(QStringLiteral("editFrame")); }
    QPushButton* editorButton(QDialogButtonBox::StandardButton which) const
    {
        return w<QDialogButtonBox>(QStringLiteral("editButtonBox"))->button(which);
    }
    // Sets the variable on the controller and waits until the store has the same value. Code that
    // reads the store straight afterwards, such as the editor taking over the current function,
    // then sees the new value.
    void setController(const std::string& name, int value);

    std::unique_ptr<PageHarness> h;
    formTabDiagInOut* page = nullptr;
};

void TestFormTabDiagInOut::init()
{
    // The level is shared state that outlives the harness. It is set here and again in cleanup(),
    // so that a test which raised it does not open the editor in the next one.
    PanelState::currentAccessLevel = 0;
    h = std::make_unique<PageHarness>(DiagnosticsFixture::fragment(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // The controller has to be online and the lamp pictures in place before the page is built on
    // them.
    QVERIFY(h->waitOnline());
    QVERIFY(DiagnosticsFixture::copyLampImages(h->dir()));
    page = h->build<formTabDiagInOut>();
}

void TestFormTabDiagInOut::cleanup()
{
    h.reset();
    page = nullptr;
    PanelState::currentAccessLevel = 0;
}

// The labels lie in three layouts per side, for points 1 to 36, 37 to 72 and 73 to 96, and the row
// is the distance from the first point. Point 75 is in "73_96" at 75 - 73 = row 2, point 40 in
// "37_72" at row 3. A row past the end of the layout gives nullptr.
Mivo::Widgets::Label* TestFormTabDiagInOut::functionLabel(bool input, int n) const
{
    const char* prefix = input ? "vLInput_" : "vLOutput_";
    const char* range = n <= 36 ? "01_36" : n <= 72 ? "37_72" : "73_96";
    const int first = n <= 36 ? 1 : n <= 72 ? 37 : 73;
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // the lookup.
    QLayoutItem* item = layout((QByteArray(prefix) + range).constData())->itemAt(n - first);
    return item ? qobject_cast<Mivo::Widgets::Label*>(item->widget()) : nullptr;
}

void TestFormTabDiagInOut::clickLabel(Mivo::Widgets::Label* label)
{
    // A tab widget shows one page at a time, so the tab holding the label has to be brought
    // forward before a click can reach it.
    for (int i = 0; i < page->count(); ++i)
        if (page->widget(i)->isAncestorOf(label))
            page->setCurrentIndex(i);
    // A failed check leaves only this helper. The test counts as failed, but its remaining lines
    // still run.
    QVERIFY(label->isVisible());
    PageHarness::click(label);
}

void TestFormTabDiagInOut::setController(const std::string& name, int value)
{
    QVERIFY(h->setControllerInt(name, value));
    // The store follows the controller with a delay, so the value is awaited here and not in each
    // test.
    QVERIFY(h->waitForStoreInt(name, value));
}

void TestFormTabDiagInOut::tabs()
{
    QCOMPARE(page->objectName(), QStringLiteral("formTabDiagInOut"));
    QCOMPARE(page->windowTitle(), QStringLiteral("TabWidget"));
    QCOMPARE(page->count(), 3);
    // The page opens on its last tab, not on the first.
    QCOMPARE(page->currentIndex(), 2);
    const QStringList names{"INPUT", "OUTPUT", "InputOutput"};
    const QStringList titles{QString(13, ' ') + "Input" + QString(13, ' '), QString(11, ' ') + "Output" + QString(10, ' '),
                             QString(8, ' ') + "Input/Output" + QString(8, ' ')};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(page->widget(i)->objectName(), names[i]);
        QCOMPARE(page->tabText(i), titles[i]);
    }
    // The padding is part of the title: 13 + 5 + 13 = 31 characters, then 11 + 6 + 10 = 27 and 8 +
    // 12 + 8 = 28.
    QCOMPARE(page->tabText(0).size(), 31);
    QCOMPARE(page->tabText(1).size(), 27);
    QCOMPARE(page->tabText(2).size(), 28);
    // The template stays hidden; the editor is closed until a label is clicked.
    QVERIFY(!w(QStringLiteral("frameEditIO"))->isVisibleTo(page));
    QVERIFY(!editor()->isVisibleTo(page));
    // The editor belongs to the page and not to one of the tabs, so changing tabs does not hide
    // it.
    QCOMPARE(editor()->parentWidget(), page);
}

void TestFormTabDiagInOut::ledBesideItsNumber_data()
{
    // Numbers and lamps lie in two separate layouts, and only the shared row ties a lamp to its
    // number.
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("leds");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("onPicture");

    const QString lime = QStringLiteral("./image/led_circle_lime.svg");
    const QString blue = QStringLiteral("./image/led_circle_blue.svg");
    QTest::newRow("input 1") << "verticalLayout" << "verticalLayout_2" << 0 << "1" << "sysDigInp00" << lime;
    QTest::newRow("input 36") << "verticalLayout" << "verticalLayout_2" << 35 << "36" << "sysDigInp35" << lime;
    QTest::newRow("input 37") << "verticalLayout_7" << "verticalLayout_8" << 0 << "37" << "sysDigInp36" << lime;
    // Numbers count from 1 and variables from 0: row 5 of the column starting at 37 is point 42,
    // bound to sysDigInp41.
    QTest::newRow("input 42, bound late") << "verticalLayout_7" << "verticalLayout_8" << 5 << "42" << "sysDigInp41" << lime;
    QTest::newRow("output 1") << "verticalLayout_10" << "verticalLayout_12" << 0 << "1" << "sysDigOut00" << blue;
    QTest::newRow("output 2") << "verticalLayout_10" << "verticalLayout_12" << 1 << "2" << "sysDigOut01" << blue;
    QTest::newRow("output 42, bound late") << "verticalLayout_11" << "verticalLayout_13" << 5 << "42" << "sysDigOut41" << blue;
    QTest::newRow("output 72") << "verticalLayout_11" << "verticalLayout_13" << 35 << "72" << "sysDigOut71" << blue;
    QTest::newRow("input 73") << "verticalLayout_6" << "verticalLayout_4" << 0 << "73" << "sysDigInp72" << lime;
    QTest::newRow("input 96") << "verticalLayout_6" << "verticalLayout_4" << 23 << "96" << "sysDigInp95" << lime;
    // Row 5 of the column starting at 73 is point 78, hence sysDigOut77.
    QTest::newRow("output 78, bound late") << "verticalLayout_16" << "verticalLayout_5" << 5 << "78" << "sysDigOut77" << blue;
    QTest::newRow("output 96") << "verticalLayout_16" << "verticalLayout_5" << 23 << "96" << "sysDigOut95" << blue;
}

void TestFormTabDiagInOut::ledBesideItsNumber()
{
    QFETCH(QString, numbers);
    QFETCH(QString, leds);
    QFETCH(int, row);
    QFETCH(QString, number);
    QFETCH(QString, variable);
    QFETCH(QString, onPicture);

    auto* label = qobject_cast<QLabel*>(layout(qPrintable(numbers))->itemAt(row)->widget());
    auto* led = qobject_cast<Mivo::Widgets::LED*>(layout(qPrintable(leds))->itemAt(row)->widget());
    // Either cast gives nullptr if the item in that row is of another type.
    QVERIFY(label && led);
    QCOMPARE(label->text(), number);
    // Same row, same height on screen.
    for (int i = 0; i < page->count(); ++i)
        if (page->widget(i)->isAncestorOf(led))
            page->setCurrentIndex(i);
    // Only widgets on the current tab are visible, so this also proves that the number is on the
    // same tab as its lamp.
    QTRY_VERIFY(led->isVisible() && label->isVisible());
    // Both centres are converted to page coordinates, because the two widgets may have different
    // parents. Up to 4 pixels of difference still count as the same row.
    QVERIFY(qAbs(label->mapTo(page, label->rect().center()).y() - led->mapTo(page, led->rect().center()).y()) <= 4);

    QCOMPARE(led->variableName(), variable);
    QCOMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    setController(variable.toStdString(), 1);
    // setController() has waited for the store only; the lamp may change its picture a little
    // later.
    QTRY_COMPARE(led->currentPicture(), onPicture);
    setController(variable.toStdString(), 0);
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
}

void TestFormTabDiagInOut::everyPointHasOneLed()
{
    QSet<QString> expected;
    for (int i = 0; i < 96; ++i) {
        // The number is padded to two digits, so 5 gives sysDigInp05 and sysDigOut05.
        expected << QStringLiteral("sysDigInp%1").arg(i, 2, 10, QLatin1Char('0'))
                 << QStringLiteral("sysDigOut%1").arg(i, 2, 10, QLatin1Char('0'));
    }
    QSet<QString> bound;
    const auto leds = page->findChildren<Mivo::Widgets::LED*>();
    QCOMPARE(leds.size(), 192);
    for (auto* led : leds) {
        // The set would swallow a repeated name, so it is checked before the insert.
        QVERIFY2(!bound.contains(led->variableName()), qPrintable(led->variableName()));
        bound << led->variableName();
        QVERIFY2(led->isBound(), qPrintable(led->objectName()));
        QCOMPARE(led->choices().size(), 2);
        QVERIFY(led->choices().at(0).startsWith(QLatin1String("0:")));
        // Lamps on the third tab have refresh 0, those on the other two tabs -2.
        const bool onInputOutput = page->widget(2)->isAncestorOf(led);
        QCOMPARE(led->refresh(), onInputOutput ? 0 : -2);
    }
    // There are 192 lamps, no name twice, and the names equal the 192 expected ones, so each point
    // has exactly one lamp.
    QCOMPARE(bound, expected);
}

void TestFormTabDiagInOut::numbersPastTheLastPoint()
{
    for (const char* column : {"verticalLayout_6", "verticalLayout_16"}) {
        // The number columns have 36 rows and run from 73 to 73 + 35 = 108, although the last
        // point is 96.
        QCOMPARE(layout(column)->count(), 36);
        for (int row = 0; row < 36; ++row)
            QCOMPARE(qobject_cast<QLabel*>(layout(column)->itemAt(row)->widget())->text(), QString::number(73 + row));
    }
    // The lamps and function labels stop after 24 rows, at point 73 + 23 = 96.
    for (const char* column : {"verticalLayout_4", "verticalLayout_5", "vLInput_73_96", "vLOutput_73_96"})
        QCOMPARE(layout(column)->count(), 24);
}

void TestFormTabDiagInOut::functionLabels_data()
{
    // These variables count from 1, unlike those of the lamps: point 1 is SDINP01 but sysDigInp00.
    // The rows sit at both ends of each layout and at the step from 9 to 10, where the leading
    // zero ends.
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("range");
    QTest::addColumn<int>("row");
    QTest::newRow("1") << 1 << "SDINP01" << "SDOUT01" << "01_36" << 0;
    QTest::newRow("9") << 9 << "SDINP09" << "SDOUT09" << "01_36" << 8;
    QTest::newRow("10") << 10 << "SDINP10" << "SDOUT10" << "01_36" << 9;
    QTest::newRow("36") << 36 << "SDINP36" << "SDOUT36" << "01_36" << 35;
    QTest::newRow("37") << 37 << "SDINP37" << "SDOUT37" << "37_72" << 0;
    QTest::newRow("72") << 72 << "SDINP72" << "SDOUT72" << "37_72" << 35;
    QTest::newRow("73") << 73 << "SDINP73" << "SDOUT73" << "73_96" << 0;
    QTest::newRow("96") << 96 << "SDINP96" << "SDOUT96" << "73_96" << 23;
}

void TestFormTabDiagInOut::functionLabels()
{
    QFETCH(int, point);
    QFETCH(QString, input);
    QFETCH(QString, output);
    QFETCH(QString, range);
    QFETCH(int, row);

    auto* in = qobject_cast<Mivo::Widgets::Label*>(layout(qPrintable("vLInput_" + range))->itemAt(row)->widget());
    auto* out = qobject_cast<Mivo::Widgets::Label*>(layout(qPrintable("vLOutput_" + range))->itemAt(row)->widget());
    QVERIFY(in && out);
    QCOMPARE(in->variableName(), input);
    QCOMPARE(out->variableName(), output);
    // The point is in the table for the reader only; the layout and row already pick the labels.
    Q_UNUSED(point);

    // The label shows the function's name, and follows the controller.
    const auto descr = h->store()->getDescription(input.toStdString());
    // Makes sure that entry 3, read below, exists.
    QVERIFY(descr.choices.size() > 3);
    // The value of the variable is the index of the function: 3 shows the text of choice 3.
    setController(input.toStdString(), 3);
    QTRY_COMPARE(in->text(), QString::fromStdString(descr.choices.at(3).text));
    // The output gets another value than the input, so the two labels are not checked against the
    // same index.
    setController(output.toStdString(), 2);
    QTRY_COMPARE(out->text(),
                 QString::fromStdString(h->store()->getDescription(output.toStdString()).choices.at(2).text));
}

void TestFormTabDiagInOut::editorOpensAboveLevel3_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("opens");
    // The editor needs a level above 3, so 3 is the last one refused and 4 the first one accepted.
    QTest::newRow("no user") << -1 << false;
    QTest::newRow("operator") << 0 << false;
    QTest::newRow("level 3") << 3 << false;
    QTest::newRow("level 4") << 4 << true;
    QTest::newRow("service") << 99 << true;
}

void TestFormTabDiagInOut::editorOpensAboveLevel3()
{
    QFETCH(int, level);
    QFETCH(bool, opens);
    PanelState::currentAccessLevel = level;
    // A value other than 0 shows whether the editor took over the point's function, as its own
    // variable is still 0 before the click.
    setController("SDINP75", 4);
    clickLabel(functionLabel(true, 75));
    QCOMPARE(editor()->isVisible(), opens);
    if (!opens) {
        // A refused click must not copy the 4 of the point into the editor variable either.
        QCOMPARE(h->store()->getValueAsInt(std::string("tmpSDINP")), 0);
        return;
    }
    QCOMPARE(editor()->pos(), QPoint(150, 300));
    // An input shows only the input heading and list; the output pair stays hidden.
    QVERIFY(w(QStringLiteral("editLabelInput"))->isVisible());
    QVERIFY(w(QStringLiteral("editCBIn"))->isVisible());
    QVERIFY(!w(QStringLiteral("editLabelOutput"))->isVisible());
    QVERIFY(!w(QStringLiteral("editCBOut"))->isVisible());
    QCOMPARE(w<QLabel>(QStringLiteral("editLabelInput"))->text(), QStringLiteral("INPUT"));
    // The list starts at the point's current function.
    QCOMPARE(h->store()->getValueAsInt(std::string("tmpSDINP")), 4);
    // The list follows the editor variable with a delay, so it is polled, while the variable
    // itself already holds 4 after the click.
    QTRY_COMPARE(w<QComboBox>(QStringLiteral("editCBIn"))->currentIndex(), 4);
}

void TestFormTabDiagInOut::okAssignsTheChosenFunction()
{
    PanelState::currentAccessLevel = 4;
    setController("SDINP05", 2);
    clickLabel(functionLabel(true, 5));
    QVERIFY(editor()->isVisible());
    // The choice goes into the editor variable only. The point keeps function 2 until OK is
    // clicked.
    PageHarness::choose(w(QStringLiteral("editCBIn")), 7);
    PageHarness::click(editorButton(QDialogButtonBox::Ok));
    QVERIFY(!editor()->isVisible());
    // Read on the controller side, which shows that the new function has left the panel and not
    // just changed in the store.
    QTRY_COMPARE(h->controllerInt("SDINP05"), 7);
    QTRY_COMPARE(functionLabel(true, 5)->text(),
                 QString::fromStdString(h->store()->getDescription("SDINP05").choices.at(7).text));
    // Nothing else moved.
    QCOMPARE(h->store()->getValueAsInt(std::string("SDINP06")), h->store()->getDefaultValue("SDINP06").asInt());
}

void TestFormTabDiagInOut::cancelKeepsTheAssignment()
{
    PanelState::currentAccessLevel = 4;
    setController("SDOUT40", 3);
    clickLabel(functionLabel(false, 40));
    QVERIFY(w(QStringLiteral("editCBOut"))->isVisible());
    QCOMPARE(w<QLabel>(QStringLiteral("editLabelOutput"))->text(), QStringLiteral("OUTPUT"));
    PageHarness::choose(w(QStringLiteral("editCBOut")), 9);
    PageHarness::click(editorButton(QDialogButtonBox::Cancel));
    QVERIFY(!editor()->isVisible());
    // A write that should not happen cannot be polled for, so a stray one gets 200 ms to reach the
    // controller before the values are read.
    QTest::qWait(200);
    QCOMPARE(h->controllerInt("SDOUT40"), 3);
    QCOMPARE(h->store()->getValueAsInt(std::string("SDOUT40")), 3);
    // The editor variable keeps the user's last choice.
    QCOMPARE(h->store()->getValueAsInt(std::string("tmpSDOUT")), 9);
    // A later OK has no point to write to.
    page->okModifyIO();
    // The editor variable still holds 9. Had the page kept the point after Cancel, this OK would
    // have turned the 3 into 9.
    QCOMPARE(h->store()->getValueAsInt(std::string("SDOUT40")), 3);
}

void TestFormTabDiagInOut::outputClickRetargetsAnOpenEditor()
{
    PanelState::currentAccessLevel = 4;
    // The two points differ in number and value, so a mix-up between input and output would show.
    setController("SDINP80", 1);
    setController("SDOUT81", 5);
    clickLabel(functionLabel(true, 80));
    QVERIFY(w(QStringLiteral("editCBIn"))->isVisible());
    // The editor is still open for input 80 here. The second click moves it to the output without
    // closing it first.
    clickLabel(functionLabel(false, 81));
    QVERIFY(editor()->isVisible());
    QVERIFY(!w(QStringLiteral("editLabelInput"))->isVisible());
    QVERIFY(!w(QStringLiteral("editCBIn"))->isVisible());
    QVERIFY(w(QStringLiteral("editLabelOutput"))->isVisible());
    QVERIFY(w(QStringLiteral("editCBOut"))->isVisible());
    // The output's current function was taken over anew, so the list does not start from a value
    // left by the input.
    QCOMPARE(h->store()->getValueAsInt(std::string("tmpSDOUT")), 5);
    PageHarness::choose(w(QStringLiteral("editCBOut")), 6);
    PageHarness::click(editorButton(QDialogButtonBox::Ok));
    QTRY_COMPARE(h->controllerInt("SDOUT81"), 6);
    // OK wrote to the last point clicked only; input 80 keeps its 1.
    QCOMPARE(h->store()->getValueAsInt(std::string("SDINP80")), 1);
}

void TestFormTabDiagInOut::lowLevelClickClosesTheEditor()
{
    PanelState::currentAccessLevel = 4;
    clickLabel(functionLabel(true, 90));
    QVERIFY(editor()->isVisible());
    // The level drops while the editor is open, which by itself does not close it; the next click
    // on a label does.
    PanelState::currentAccessLevel = 3;
    clickLabel(functionLabel(false, 90));
    QVERIFY(!editor()->isVisible());
    // A click at level 3 does not retarget: the output's editor variable is untouched.
    QCOMPARE(h->store()->getValueAsInt(std::string("tmpSDOUT")), 0);
}

void TestFormTabDiagInOut::okAfterLogOutWritesNothing()
{
    PanelState::currentAccessLevel = 4;
    setController("SDINP12", 8);
    clickLabel(functionLabel(true, 12));
    PageHarness::choose(w(QStringLiteral("editCBIn")), 1);
    PanelState::currentAccessLevel = 0; // logged out while the editor is open
    // The level counts at the moment of OK, not only when the editor was opened. The editor
    // closes, but the choice is dropped.
    PageHarness::click(editorButton(QDialogButtonBox::Ok));
    QVERIFY(!editor()->isVisible());
    QTest::qWait(200);
    // The point keeps 8 although 1 was chosen, in the store as well as on the controller.
    QCOMPARE(h->store()->getValueAsInt(std::string("SDINP12")), 8);
    QCOMPARE(h->controllerInt("SDINP12"), 8);
}

void TestFormTabDiagInOut::okOnIndexZeroWritesNothing()
{
    PanelState::currentAccessLevel = 4;
    // Gives entry 0 of the store a known value, so that a write to it can be seen at the end.
    h->store()->setValue(0, 0);
    // The slot is called directly so that the test can pass index 0 itself.
    page->showEditDiagIO(functionLabel(true, 1), 0);
    QVERIFY(editor()->isVisible());
    // Differs from the 0 in the store entry: if OK wrote to index 0, the last check would find 5.
    h->store()->setValue(std::string("tmpSDINP"), 5);
    page->okModifyIO();
    // The editor closes even when OK has nothing to write.
    QVERIFY(!editor()->isVisible());
    QCOMPARE(h->store()->getValueAsInt(0), 0);
}

void TestFormTabDiagInOut::textsGoThroughTheCatalogue()
{
    MapTranslator catalogue;
    // Output 78 looks its variable name up, so this entry moves its lamp from sysDigOut77 to
    // sysDigOut76.
    catalogue.map.insert(QStringLiteral("sysDigOut77"), QStringLiteral("sysDigOut76"));
    catalogue.map.insert(QStringLiteral("INPUT"), QStringLiteral("INGRESSO"));
    // The title is looked up with its eight spaces on either side; a key without them would not
    // match.
    catalogue.map.insert(QStringLiteral("        Input/Output        "), QStringLiteral("Ingressi/Uscite"));
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    auto* translated = h->build<formTabDiagInOut>();
    // The checks below read what the page took from the catalogue while it was being built.
    QCoreApplication::removeTranslator(&catalogue);

    QCOMPARE(translated->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED6_6"))->variableName(),
             QStringLiteral("sysDigOut76"));
    QCOMPARE(translated->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED6_4"))->variableName(),
             QStringLiteral("sysDigOut41"));
    QCOMPARE(translated->tabText(2), QStringLiteral("Ingressi/Uscite"));
    // The editor's heading is the template's text as translated.
    QCOMPARE(translated->findChild<QLabel*>(QStringLiteral("editLabelInput"))->text(), QStringLiteral("INGRESSO"));
    // OUTPUT has no entry in the catalogue, so the source text stays.
    QCOMPARE(translated->findChild<QLabel*>(QStringLiteral("editLabelOutput"))->text(), QStringLiteral("OUTPUT"));
}

void TestFormTabDiagInOut::pictures()
{
    // Outputs are lit 40 places after the inputs: 3 sets sysDigInp03 and sysDigOut43, which are
    // input 4 and output 44 on the page.
    for (int n : {3, 14, 40}) {
        setController(QStringLiteral("sysDigInp%1").arg(n, 2, 10, QLatin1Char('0')).toStdString(), 1);
        setController(QStringLiteral("sysDigOut%1").arg(n + 40, 2, 10, QLatin1Char('0')).toStdString(), 1);
    }
    // Same order as the tabs, since the index picks both the tab and the name of its picture.
    const QStringList names{"formTabDiagInOut-input", "formTabDiagInOut-output", "formTabDiagInOut"};
    for (int i = 0; i < 3; ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, names[i]).isEmpty());
    }
    // The editor comes last, as it would otherwise lie over the pictures of the plain tabs.
    PanelState::currentAccessLevel = 4;
    clickLabel(functionLabel(false, 50));
    QVERIFY(editor()->isVisible());
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabDiagInOut-editor")).isEmpty());
}

QTEST_MAIN(TestFormTabDiagInOut)
#include "tst_formtabdiaginout.moc"
