// Analog output linearisation page on the shipped calibration variables: the function table
// binds one family member per row (functions 11 and 10 in the last two rows), the output
// table binds the physical outputs, controller values reach the labels, and a picture.
#include "formsetupdac.h"

#include "pageharness.h"
#include "shippeddb.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QFile>
#include <QGridLayout>
#include <QRegularExpression>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// None of the eight variable families that the page binds is declared in this text; they depend on
// the calibration fragment.
QString fixture()
{
    // The calibrated readings that other fragments declare.
    return PressconTest::fragmentFixture({QStringLiteral("80-calibration.cfg")},
                                         QStringLiteral("var LAI_Tab5 int dec=1 access=r remote=plc addr=100\n"
                                                        "var LAI_Tab7 int dec=1 access=r remote=plc addr=102\n"
                                                        "var LAI_Tab8 int dec=1 access=r remote=plc addr=104\n"
                                                        "var LAI_Tab9 int dec=2 access=r remote=plc addr=106\n"
                                                        "var PVStG{1..4} int dec=1 access=r remote=plc addr=110\n"));
}

// Gives the bound variable for the three kinds of bound widget, and an empty string for any other
// widget or for null. A wrong widget in a table cell thus shows up as an empty name in the
// comparison.
QString bindingOf(QWidget* w)
{
    if (auto* l = qobject_cast<Mivo::Widgets::Label*>(w))
        return l->variableName();
    if (auto* e = qobject_cast<Mivo::Widgets::EditInteger*>(w))
        return e->variableName();
    if (auto* c = qobject_cast<Mivo::Widgets::ComboBox*>(w))
        return c->variableName();
    return QString();
}

} // namespace

// Harness and page are both made anew for each test function and data row, so the tests can change
// controller values without affecting one another.
class TestFormSetupDAC : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void widgets();
    void functionRows_data();
    void functionRows();
    void outputTable();
    void controllerValuesShown();
    void picture();

private:
    std::unique_ptr<PageHarness> h;
    // Belongs to the current harness only; cleanup sets it back to null together with h, so it
    // never outlives the harness it came from.
    formSetupDAC* page = nullptr;
};

void TestFormSetupDAC::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formSetupDAC>();
}

void TestFormSetupDAC::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestFormSetupDAC::widgets()
{
    QCOMPARE(page->objectName(), QStringLiteral("formSetupDAC"));
    QCOMPARE(page->size(), QSize(696, 600));
    const auto labels = page->findChildren<Mivo::Widgets::Label*>();
    const auto edits = page->findChildren<Mivo::Widgets::EditInteger*>();
    const auto combos = page->findChildren<Mivo::Widgets::ComboBox*>();
    int plainLabels = 0;
    // A search for QLabel also returns the bound labels, so they have to be taken out to get the
    // number of plain ones.
    for (QLabel* l : page->findChildren<QLabel*>())
        if (!qobject_cast<Mivo::Widgets::Label*>(l))
            ++plainLabels;
    QCOMPARE(plainLabels, 36);
    QCOMPARE(labels.size(), 36);
    QCOMPARE(edits.size(), 48);
    QCOMPARE(combos.size(), 12);
    // Every variable of the eight families is bound exactly once.
    QStringList bound;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (!bindingOf(w).isEmpty())
            bound << bindingOf(w);
    // Eight families of twelve members make 96, which is also 36 labels, 48 edits and 12 combo
    // boxes. The list and the set having the same size rules out duplicates, and the loop below
    // finds each expected name, so together they prove that each variable is bound exactly once.
    QCOMPARE(bound.size(), 96);
    QCOMPARE(QSet<QString>(bound.begin(), bound.end()).size(), 96);
    for (const char* family : {"LAO_Tab", "MinLAO_Tab", "MaxLAO_Tab", "MinLDAC_Tab", "MaxLDAC_Tab", "LDAC_Tab", "SAOUT", "DAC_Tab"})
        for (int n = 0; n < 12; ++n)
            QVERIFY2(bound.contains(QLatin1String(family) + QString::number(n)), family);
    QVERIFY(page->findChild<QLabel*>("label_43")->text().contains(QLatin1String("Analog Linearization")));
}

void TestFormSetupDAC::functionRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("caption");
    // Rows count from 1 and functions from 0, so a row normally shows function row - 1. The last
    // two are swapped: row 11 shows function 11 and row 12 function 10.
    QTest::newRow("row 1") << 1 << 0 << "Injection Unit Speed Ref. Fw";
    QTest::newRow("row 9") << 9 << 8 << "Main Pump Pressure Ref.";
    QTest::newRow("row 10") << 10 << 9 << "Ejection Forward Speed Ref.";
    QTest::newRow("row 11") << 11 << 11 << "Ejection Backward Speed Ref.";
    QTest::newRow("row 12") << 12 << 10 << "Ejection Pressure Reference";
}

void TestFormSetupDAC::functionRows()
{
    QFETCH(int, row);
    QFETCH(int, function);
    QFETCH(QString, caption);
    auto* grid = page->findChild<QGridLayout*>("gridLayout_2");
    QVERIFY(grid);
    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(row, 0)->widget())->text(), caption);
    // The index is the grid column. Column 0 holds the caption and is not looked up here; the
    // empty entries for columns 1 and 3 mean that the cell must have no item at all. For row 12,
    // column 9 has to be bound to SAOUT10.
    const QStringList families{"", "", "LAO_Tab", "", "MinLAO_Tab", "MaxLAO_Tab", "MinLDAC_Tab", "MaxLDAC_Tab", "LDAC_Tab", "SAOUT"};
    for (int col = 1; col <= 9; ++col) {
        QLayoutItem* item = grid->itemAtPosition(row, col);
        if (families[col].isEmpty()) {
            QVERIFY(!item); // columns 1 and 3 hold nothing
            continue;
        }
        QCOMPARE(bindingOf(item->widget()), families[col] + QString::number(function));
    }
    QVERIFY(!grid->itemAtPosition(0, 9)); // the selector column has no caption
}

void TestFormSetupDAC::outputTable()
{
    auto* grid = page->findChild<QGridLayout*>("gridLayout");
    QVERIFY(grid);
    for (int n = 0; n < 12; ++n) {
        // Two outputs share a row, each with a caption and its bound widget to the right. Output 0
        // is bound in row 1, column 1, and output 11 in row 6, column 3.
        const int row = n / 2 + 1;
        const int col = (n % 2) * 2;
        QCOMPARE(bindingOf(grid->itemAtPosition(row, col + 1)->widget()), QStringLiteral("DAC_Tab%1").arg(n));
    }
    // Row 5, column 0 is the caption of output 8.
    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(5, 0)->widget())->text(), QStringLiteral("Canbus Inj.Unit Pump Speed Ref."));
}

void TestFormSetupDAC::controllerValuesShown()
{
    QVERIFY(h->setControllerInt("DAC_Tab11", 20480));
    QVERIFY(h->setControllerInt("LAO_Tab2", 5050)); // two decimals
    // DAC_Tab11 is shown as the plain integer, while LAO_Tab2 gets its two decimals: 5050 reads
    // 50.50.
    QTRY_COMPARE(page->findChild<QLabel*>("realC0_13")->text(), QStringLiteral("20480"));
    QTRY_COMPARE(page->findChild<QLabel*>("real2_2")->text(), QStringLiteral("50.50"));
}

void TestFormSetupDAC::picture()
{
    QVERIFY(h->setControllerInt("LAO_Tab0", 455));
    QVERIFY(h->setControllerInt("LDAC_Tab0", 7454));
    // The page already exists here, so the values arrive while it is open; the wait covers the
    // second one written.
    QVERIFY(h->waitForStoreInt("LDAC_Tab0", 7454));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formSetupDAC")).isEmpty());
}

QTEST_MAIN(TestFormSetupDAC)
#include "tst_formsetupdac.moc"
