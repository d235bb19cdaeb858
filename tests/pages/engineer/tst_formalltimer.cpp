// The all-timers page on the shipped variables and the controller stand-in: the page and
// its two tabs, the slot numbering, every set value and running value against the
// controller, the texts and style sheets that pass through the translator; and pictures.
#include "formalltimer.h"

#include "contexttranslator.h"
#include "overviewfixture.h"
#include "pageharness.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
// Serves twice: as the sheet expected on every number label, and as the source text under which
// translatedTexts registers a translation. The tab, the line break and the spaces are part of that
// key, so changing one character makes both the comparison and the lookup miss.
const QString kLabelStyle = QStringLiteral("\tbackground-color: rgb(249, 251, 252, a);\n    color: rgb(60, 60, 60);");
}

// One harness and one page are built in initTestCase and shared by all test functions, so a
// controller value written by one function is still there for the next. QtTest runs the slots in
// the order they are declared. Only translatedTexts needs a second page, because a translator has
// to be installed before the page is built.
class TestFormAllTimer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pageSettings();
    void numbering_data();
    void numbering();
    void slotsLineUp_data();
    void slotsLineUp();
    void captions_data();
    void captions();
    void valuesFollowTheController();
    void sharedVariables();
    void translatedTexts();
    void pictures();

private:
    // Usable only after initTestCase has set page. The two tabs name their frame differently, so
    // the name is chosen by tab index, and the search starts at the tab's own widget to stay off
    // the other tab.
    QWidget* panel(int tab) const
    {
        return page->tabWidget->widget(tab)->findChild<QFrame*>(tab == 0 ? "KorvelinFrame1_2" : "KorvelinFrame1_4");
    }
    std::unique_ptr<PageHarness> h;
    // Plain pointer to what h->build returned; the class never deletes it, and it must not be used
    // once cleanupTestCase has reset h.
    formAllTimer* page = nullptr;
};

void TestFormAllTimer::initTestCase()
{
    h = std::make_unique<PageHarness>(EngineerOverview::shippedWithController(), PageHarness::WithController);
    // A failed check in initTestCase makes QtTest skip all the test functions, so none of them
    // runs with page still null.
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formAllTimer>();
}

void TestFormAllTimer::cleanupTestCase()
{
    h.reset();
}

void TestFormAllTimer::pageSettings()
{
    QCOMPARE(page->objectName(), QStringLiteral("formAllTimer"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Frame"));
    QVERIFY(page->tabWidget);
    QCOMPARE(page->tabWidget, page->findChild<QTabWidget*>("Timer"));
    QCOMPARE(page->tabWidget->geometry(), QRect(2, 2, 696, 900));
    QCOMPARE(page->tabWidget->count(), 2);
    QCOMPARE(page->tabWidget->currentIndex(), 1); // opens on the second tab
    QCOMPARE(page->tabWidget->tabText(0), QStringLiteral("        Timer 1        "));
    QCOMPARE(page->tabWidget->tabText(1), QStringLiteral("        Timer 2        "));
    // The 65 set values are the 42 and 23 that slotsLineUp counts on the two tabs. The running
    // values are two fewer because slots 21 and 28 have a set value only.
    QCOMPARE(page->findChildren<Mivo::Widgets::EditInteger*>().size(), 65);
    QCOMPARE(page->findChildren<Mivo::Widgets::Label*>().size(), 63);
}

void TestFormAllTimer::numbering_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("first");
    // Each column holds 27 numbers and the count runs on from column to column: 1 to 27, 28 to 54,
    // 55 to 81 and 82 to 108.
    QTest::newRow("timer 1 left") << 0 << 10 << 1;
    QTest::newRow("timer 1 right") << 0 << 345 << 28;
    QTest::newRow("timer 2 left") << 1 << 10 << 55;
    QTest::newRow("timer 2 right") << 1 << 345 << 82;
}

void TestFormAllTimer::numbering()
{
    QFETCH(int, tab);
    QFETCH(int, x);
    QFETCH(int, first);
    // The checks below index this list by row, so the labels must come back from top to bottom.
    // The size check returns on a mismatch, before a short list could be indexed past its end.
    const QList<QLabel*> numbers = EngineerOverview::labelsAt(panel(tab), x);
    QCOMPARE(numbers.size(), 27);
    for (int k = 0; k < 27; ++k) {
        QCOMPARE(numbers[k]->text(), QString::number(first + k));
        // Lines are 30 pixels apart and start at 30, so the last one, k = 26, lies at y = 810.
        QCOMPARE(numbers[k]->geometry(), QRect(x, 30 + 30 * k, 27, 27));
        QCOMPARE(numbers[k]->styleSheet(), kLabelStyle);
    }
}

void TestFormAllTimer::slotsLineUp_data()
{
    QTest::addColumn<int>("tab");
    QTest::newRow("timer 1") << 0;
    QTest::newRow("timer 2") << 1;
}

void TestFormAllTimer::slotsLineUp()
{
    // Every set value has a caption on its line, and a running value unless it is one of the
    // two set-only slots; a line without a set value shows its number alone.
    QFETCH(int, tab);
    QWidget* p = panel(tab);
    int filled = 0;
    for (int half = 0; half < 2; ++half)
        for (int k = 0; k < 27; ++k) {
            const int y = 30 + 30 * k;
            int edits = 0, values = 0, texts = 0;
            for (QWidget* w : EngineerOverview::widgetsAtY(p, y)) {
                // The columns start at x = 10 and x = 345, so 340 parts them. Comparing the two
                // conditions skips widgets that belong to the other half of the same line.
                if ((w->x() < 340) != (half == 0))
                    continue;
                if (qobject_cast<Mivo::Widgets::EditInteger*>(w))
                    ++edits;
                else if (qobject_cast<Mivo::Widgets::Label*>(w))
                    ++values;
                else if (qobject_cast<QLabel*>(w))
                    ++texts;
            }
            // Same numbering as in numbering_data: tab 1, right half, k = 0 gives 55 + 27 = 82,
            // and tab 0, right half, k = 0 gives 28.
            const int slot = (tab == 0 ? 1 : 55) + 27 * half + k;
            // Testing values against edits also rules out a running value on a line that has no
            // set value.
            QVERIFY2(edits <= 1 && values <= edits, qPrintable(QString::number(slot)));
            // The slot number is a plain label on every line; the caption is the second one and
            // comes only with a set value.
            QCOMPARE(texts, 1 + edits);
            if (edits && !values)
                QVERIFY2(slot == 21 || slot == 28, qPrintable(QString::number(slot)));
            filled += edits;
        }
    QCOMPARE(filled, tab == 0 ? 42 : 23);
}

void TestFormAllTimer::captions_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("running");
    // Captions are compared exactly, so the trailing blanks in some of them count. An empty last
    // column means that the line must have no running value.
    QTest::newRow("1") << "Cooling Time " << "mivoEd6_2" << "STCool" << "ETCool";
    QTest::newRow("3") << "Unmanned (Night Alarms)" << "mivoEd8_45" << "STDNghAlr" << "ETDNghAlr";
    QTest::newRow("6") << "Unscrewing time set" << "mivoEd8_10" << "STUScr" << "ETOCyc";
    QTest::newRow("21") << "Shorted sensor alarm threshold" << "mivoEd8_47" << "RSHINTH" << "";
    QTest::newRow("28") << "Pre-Heating Max Programmed" << "mivoEd8_65" << "RTPRHETH" << "";
    QTest::newRow("51") << "Valve Gate Running Time 12" << "mivoEd13_18" << "STRunVGat12" << "ETRunVGat12";
    QTest::newRow("57") << "Injection Time-Out" << "mivoEd10" << "STOInj" << "ETOInj";
    QTest::newRow("65") << "CYCLE TIME-OUT" << "mivoEd10_2" << "STOCyc" << "ETOCyc";
    QTest::newRow("93") << "Valve Gate 12 Time-Out " << "mivoEd13_43" << "STOVGat12" << "ETOVGat12";
}

void TestFormAllTimer::captions()
{
    QFETCH(QString, caption);
    QFETCH(QString, edit);
    QFETCH(QString, variable);
    QFETCH(QString, running);
    auto* field = page->findChild<Mivo::Widgets::EditInteger*>(edit);
    QVERIFY(field);
    QCOMPARE(field->variableName(), variable);
    QLabel* captionLabel = nullptr;
    Mivo::Widgets::Label* value = nullptr;
    // The field is found by its object name, and the rest of its line by position: same parent,
    // same y, same half. The slot number is a plain label too, but it stands left of the field, so
    // only a label further right is taken as the caption.
    for (QWidget* w : EngineerOverview::widgetsAtY(field->parentWidget(), field->y())) {
        if ((w->x() < 340) != (field->x() < 340))
            continue;
        if (auto* l = qobject_cast<Mivo::Widgets::Label*>(w))
            value = l;
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->x() > field->x())
            captionLabel = l;
    }
    QVERIFY(captionLabel);
    QCOMPARE(captionLabel->text(), caption);
    // A line without a running value yields a null string, which Qt treats as equal to the empty
    // text of the data row.
    QCOMPARE(value ? value->variableName() : QString(), running);
}

void TestFormAllTimer::valuesFollowTheController()
{
    const QStringList failures = EngineerOverview::checkBoundValues(*h, page);
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
}

void TestFormAllTimer::sharedVariables()
{
    // The cycle's elapsed time shows in four places, the die-height time-out on both tabs.
    QVERIFY(h->setControllerInt("ETOCyc", 4321));
    for (const char* name : {"mivoLabel_60", "mivoLabel_65", "mivoLabel_9", "mivoLabel_19"})
        QTRY_COMPARE(page->findChild<QLabel*>(name)->text(), QStringLiteral("43.21"));
    // The value is entered in one field only. It has to reach the controller and come back to the
    // other field bound to the same variable; both steps take time, so the checks retry.
    page->findChild<Mivo::Widgets::EditInteger*>("mivoEd13_42")->setIntegerValue(777);
    QTRY_COMPARE(h->controllerInt("STOClAdjDieH"), 777);
    QTRY_COMPARE(page->findChild<QLineEdit*>("mivoEd13")->text(), QStringLiteral("7.77"));
}

void TestFormAllTimer::translatedTexts()
{
    ContextTranslator tr;
    tr.add("formAllTimer", kLabelStyle, "color: rgb(1, 2, 3);");
    tr.add("formAllTimer", "10.0", "9.9");
    tr.add("formAllTimer", "Set", "Imp");
    tr.add("formAllTimer", "        Timer 1        ", "Tempi 1");
    QVERIFY(h->setControllerInt("RSHINTH", 345));
    // The store must hold the value before the page is built, because the text is compared below
    // without retrying.
    QVERIFY(h->waitForStoreInt("RSHINTH", 345));
    // Must come before the build: the page takes its translated texts while it is being
    // constructed, as the header check further down shows.
    QCoreApplication::installTranslator(&tr);
    auto* p = h->build<formAllTimer>();

    QCOMPARE(p->windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(p->tabWidget->tabText(0), QStringLiteral("Tempi 1"));
    // The translated design text of a bound field gives way to the controller's value, and
    // so it does after a language change.
    auto* threshold = p->findChild<QLineEdit*>("mivoEd8_47");
    QCOMPARE(threshold->text(), QStringLiteral("345"));
    QCoreApplication::removeTranslator(&tr);
    QTest::qWait(100); // the language change reaches every widget
    QCOMPARE(threshold->text(), QStringLiteral("345"));
    // The translator is already gone here, yet the headers still read "Imp": plain labels keep the
    // text they got when the page was built. The same holds for the style sheets checked below.
    for (const char* header : {"label0_2", "label0_4", "label0_7", "label0_8"})
        QCOMPARE(p->findChild<QLabel*>(header)->text(), QStringLiteral("Imp"));
    // Only the number labels of slots 1 to 9 and 28 to 36 take their sheet from the translator.
    int translated = 0;
    for (int tab = 0; tab < 2; ++tab) {
        // panel() looks only at the shared page, so the frame is searched for here. Without a
        // name, findChild returns the first match and tries direct children before deeper ones.
        QWidget* frame = p->tabWidget->widget(tab)->findChild<QFrame*>();
        for (int x : {10, 345})
            for (QLabel* l : EngineerOverview::labelsAt(frame, x)) {
                const int slot = l->text().toInt();
                const bool fromTranslator = (slot >= 1 && slot <= 9) || (slot >= 28 && slot <= 36);
                QCOMPARE(l->styleSheet(), fromTranslator ? QStringLiteral("color: rgb(1, 2, 3);") : kLabelStyle);
                translated += fromTranslator;
            }
    }
    // Nine slots in each of two ranges make 18. The count also catches empty label lists, for
    // which the loop above would check nothing.
    QCOMPARE(translated, 18);
    h->destroy(p);
}

void TestFormAllTimer::pictures()
{
    for (int tab = 0; tab < 2; ++tab) {
        page->tabWidget->setCurrentIndex(tab);
        // Gives the newly selected tab time to be laid out and painted before the picture is
        // taken.
        QTest::qWait(50);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formAllTimer_%1").arg(tab + 1)).isEmpty());
    }
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it; otherwise the meta-object would be missing at link time.
QTEST_MAIN(TestFormAllTimer)
#include "tst_formalltimer.moc"
