// Input/output LED page, its lamps bits of the controller stand-in:
// the point map (lamp, variable, colour, refresh, number label and place), every lamp bound
// once, the lamps following the controller, the stacking at the separator, the late
// bindings through the translation lookup, and a picture.
#include "formcrinout.h"

#include "diagnosticsfixture.h"
#include "pageharness.h"

#include <mivo/widgets/led.h>

#include <QLabel>
#include <QSet>
#include <QTranslator>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// These paths are compared as plain text with what the lamps report in currentPicture() and
// choices(), so the spelling, leading "./" included, has to match the page's exactly.
const QString kBlack = QStringLiteral("./image/led_circle_black.svg");
const QString kLime = QStringLiteral("./image/led_circle_lime.svg");
const QString kBlue = QStringLiteral("./image/led_circle_blue.svg");

// A catalogue with a few entries of the page's context.
class MapTranslator : public QTranslator {
public:
    // Source text to translation. A text without an entry yields a null string, which Qt takes as
    // not found and answers with the source text itself.
    QHash<QString, QString> map;
    // The base class calls itself empty as long as no catalogue file is loaded, and
    // installTranslator() returns false for an empty translator, which would fail the QVERIFY
    // around it.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // Lookups from other contexts get a null string, so the same word used elsewhere keeps its
        // own text.
        if (qstrcmp(context, "formCRInOut") != 0)
            return QString();
        return map.value(QString::fromUtf8(source));
    }
};

// Top left corner of lamp n, counted from 1, inside "frame". Sixteen lamps make a row, 21 pixels
// apart, rows are 42 pixels apart, and the output block starts at x 343. Output 70 gives r = 69 /
// 16 = 4 and c = 69 % 16 = 5, so its corner is (343 + 105, 10 + 168) = (448, 178).
QPoint cell(bool input, int n)
{
    const int r = (n - 1) / 16, c = (n - 1) % 16;
    return QPoint((input ? 0 : 343) + 21 * c, 10 + 42 * r);
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function and each
// data row. No lamp state therefore carries over from one row to the next.
class TestFormCRInOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void page();
    void pointMap_data();
    void pointMap();
    void everyLampBoundOnce();
    void lampsFollowTheController();
    void separatorStacking();
    void lateBindingsGoThroughTheCatalogue();
    void pictures();

private:
    // Gives nullptr when no child has that name. The callers use the result directly, so a renamed
    // widget in the form has to be renamed here too.
    QWidget* child(const QString& name) const { return m_page->findChild<QWidget*>(name); }
    QString m_db;
    std::unique_ptr<PageHarness> h;
    formCRInOut* m_page = nullptr;
};

void TestFormCRInOut::initTestCase()
{
    // The database is prepared once and handed to each harness that init() makes. If this step
    // fails, Qt Test runs none of the test functions.
    m_db = DiagnosticsFixture::lampPage();
    QVERIFY(!m_db.isEmpty());
}

void TestFormCRInOut::init()
{
    // The order matters: the harness has to be ready and online, and the lamp pictures copied into
    // its directory, before the page is built on it. A failed check here makes Qt Test skip the
    // test function.
    h = std::make_unique<PageHarness>(m_db, PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QVERIFY(DiagnosticsFixture::copyLampImages(h->dir()));
    m_page = h->build<formCRInOut>();
}

void TestFormCRInOut::cleanup()
{
    // The page was built through the harness, so the raw pointer is dropped together with it and
    // the next init() sets both again.
    h.reset();
    m_page = nullptr;
}

void TestFormCRInOut::page()
{
    QCOMPARE(m_page->objectName(), QStringLiteral("formCRInOut"));
    QCOMPARE(m_page->size(), QSize(696, 300));
    QCOMPARE(m_page->windowTitle(), QStringLiteral("Frame"));
    QCOMPARE(m_page->qt_metacast("formCRInOut"), static_cast<void*>(m_page));
    // The inner cast first moves to the QFrame part of the page, because qt_metacast() returns the
    // address of the class asked for as an untyped pointer.
    QCOMPARE(m_page->qt_metacast("QFrame"), static_cast<void*>(static_cast<QFrame*>(m_page)));
    // A class the page does not derive from gives a null pointer.
    QCOMPARE(m_page->qt_metacast("QTabWidget"), nullptr);
    QCOMPARE(m_page->metaObject()->superClass(), &QFrame::staticMetaObject);
    // methodCount() includes the inherited methods, so equal counts mean that the page adds no
    // signals, slots or invokable methods to those of QFrame.
    QCOMPARE(m_page->metaObject()->methodCount(), QFrame::staticMetaObject.methodCount());
    QCOMPARE(qobject_cast<QLabel*>(child("label"))->text(), QStringLiteral("Inputs"));
    QCOMPARE(qobject_cast<QLabel*>(child("label_196"))->text(), QStringLiteral("Outputs"));
    QCOMPARE(child("KorvelinFrame_2")->geometry(), QRect(10, 5, 678, 25));
    QCOMPARE(child("frame")->geometry(), QRect(10, 30, 678, 261));
    // 96 input numbers, 96 output numbers and the two headings checked above.
    QCOMPARE(m_page->findChildren<QLabel*>().size(), 194);
    // Resizing moves nothing: the page has no layouts.
    const QRect before = child("mivoLED16_11")->geometry();
    m_page->resize(900, 500);
    QCOMPARE(child("mivoLED16_11")->geometry(), before);
}

void TestFormCRInOut::pointMap_data()
{
    // One row per point: the side and number give the expected place, while the object names, the
    // variable, the refresh value and the lit picture are listed by hand.
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("point");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("refresh");
    QTest::addColumn<QString>("onPicture");
    QTest::addColumn<QString>("label");

    QTest::newRow("in 1") << true << 1 << "mivoLED1" << "IDSftMdFDr" << 0 << kLime << "label_2";
    QTest::newRow("in 2, spare") << true << 2 << "mivoLED2" << "ID02" << 0 << kLime << "label_3";
    // The object names do not follow the point numbers: input 25 is lamp mivoLED13_2 with
    // label_27, so neither can be worked out from the point.
    QTest::newRow("in 25") << true << 25 << "mivoLED13_2" << "IDUnsCorFw" << 0 << kLime << "label_27";
    QTest::newRow("in 27") << true << 27 << "mivoLED15_2" << "IDUnsCorPls" << 0 << kLime << "label_16";
    QTest::newRow("in 42, bound late") << true << 42 << "mivoLED6_2" << "IDRoEjFwI" << 0 << kLime << "label_42";
    QTest::newRow("in 74") << true << 74 << "mivoLED18_6" << "ID74" << 0 << kLime << "label_71";
    QTest::newRow("in 85") << true << 85 << "mivoLED17_5" << "ID85" << 0 << kLime << "label_85";
    // The refresh value can change from one point to the next: inputs 86 and 87 have -2, their
    // neighbours 85 and 88 have 0.
    QTest::newRow("in 86") << true << 86 << "mivoLED18_5" << "IDBInjDrCl" << -2 << kLime << "label_89";
    QTest::newRow("in 87") << true << 87 << "mivoLED19_6" << "IDMldLblPr" << -2 << kLime << "label_88";
    QTest::newRow("in 88") << true << 88 << "mivoLED20_6" << "ID88" << 0 << kLime << "label_91";
    QTest::newRow("in 96") << true << 96 << "mivoLED16_6" << "ID96" << 0 << kLime << "label_102";
    QTest::newRow("out 1") << false << 1 << "mivoLED1_5" << "ODLAlr" << 0 << kBlue << "label_114";
    QTest::newRow("out 8, spare") << false << 8 << "mivoLED8_5" << "OD08" << 0 << kBlue << "label_117";
    QTest::newRow("out 42, bound late") << false << 42 << "mivoLED6_4" << "ODInjUEn" << 0 << kBlue << "label_148";
    QTest::newRow("out 46, spare") << false << 46 << "mivoLED10_4" << "OD46" << -2 << kBlue << "label_145";
    QTest::newRow("out 64") << false << 64 << "mivoLED16_9" << "ODEvEjeBw" << -2 << kBlue << "label_165";
    QTest::newRow("out 69") << false << 69 << "mivoLED21_8" << "ODClsFDr" << -2 << kBlue << "label_169";
    QTest::newRow("out 70") << false << 70 << "mivoLED22_8" << "OD70" << 0 << kBlue << "label_170";
    QTest::newRow("out 72") << false << 72 << "mivoLED24_8" << "ODOpVGat2" << -2 << kBlue << "label_172";
    // The lit colour of the outputs changes here: 72 is the last blue one, 73 the first lime one.
    QTest::newRow("out 73") << false << 73 << "mivoLED17_12" << "ODOpVGat3" << -2 << kLime << "label_173";
    QTest::newRow("out 95") << false << 95 << "mivoLED15_11" << "ODHSpdClsFDr" << -2 << kLime << "label_194";
    QTest::newRow("out 96") << false << 96 << "mivoLED16_11" << "ODVMldClg" << 0 << kLime << "label_195";
}

void TestFormCRInOut::pointMap()
{
    QFETCH(bool, input);
    QFETCH(int, point);
    QFETCH(QString, lamp);
    QFETCH(QString, variable);
    QFETCH(int, refresh);
    QFETCH(QString, onPicture);
    QFETCH(QString, label);

    auto* led = m_page->findChild<Mivo::Widgets::LED*>(lamp);
    auto* number = m_page->findChild<QLabel*>(label);
    QVERIFY(led && number);
    // Geometry is relative to the parent, so the places compared next hold only for a lamp lying
    // directly in "frame".
    QCOMPARE(led->parentWidget(), child("frame"));
    QCOMPARE(led->geometry(), QRect(cell(input, point), QSize(18, 18)));
    // The number sits 20 pixels below the top of its lamp: for output 70 the lamp is at (448, 178)
    // and the number at (448, 198).
    QCOMPARE(number->geometry(), QRect(cell(input, point) + QPoint(0, 20), QSize(16, 16)));
    QCOMPARE(number->text(), QString::number(point));
    QCOMPARE(led->variableName(), variable);
    QVERIFY(led->isBound());
    QCOMPARE(led->refresh(), refresh);
    QCOMPARE(led->choices(), (QStringList{"0:" + kBlack, "1:" + onPicture}));

    QCOMPARE(led->currentPicture(), kBlack);
    QVERIFY(h->setControllerBool(variable.toStdString(), true));
    // The change travels from the controller to the lamp through the event loop, so the picture is
    // polled instead of read once.
    QTRY_COMPARE(led->currentPicture(), onPicture);
    QVERIFY(h->setControllerBool(variable.toStdString(), false));
    QTRY_COMPARE(led->currentPicture(), kBlack);
}

void TestFormCRInOut::everyLampBoundOnce()
{
    const auto leds = m_page->findChildren<Mivo::Widgets::LED*>();
    QCOMPARE(leds.size(), 192);
    QSet<QString> names;
    int minusTwo = 0;
    // Number labels keyed by their top left corner, so that each lamp can find its own by position
    // and not by name.
    QMap<QPair<int, int>, QLabel*> numbers;
    for (auto* l : child("frame")->findChildren<QLabel*>())
        numbers.insert(qMakePair(l->x(), l->y()), l);
    QSet<QString> texts[2];
    for (auto* led : leds) {
        QVERIFY2(led->isBound(), qPrintable(led->objectName() + " " + led->variableName()));
        // Two lamps on one variable would pass the other checks, so a repeated name is caught
        // before it goes into the set.
        QVERIFY2(!names.contains(led->variableName()), qPrintable(led->variableName()));
        names << led->variableName();
        // Splits the two blocks: the last input column starts at 0 + 15 * 21 = 315, the first
        // output column at 343.
        const bool input = led->x() < 329;
        QVERIFY(led->variableName().startsWith(input ? QLatin1String("ID") : QLatin1String("OD")));
        QCOMPARE(led->choices().size(), 2);
        QCOMPARE(led->choices().at(0), "0:" + kBlack);
        if (led->refresh() == -2)
            ++minusTwo;
        else
            QCOMPARE(led->refresh(), 0);
        // Its number stands 20 pixels below it, and counts 1..96 across and down.
        QLabel* number = numbers.value(qMakePair(led->x(), led->y() + 20));
        // The map returns nullptr when no label stands at that place, which has to be caught
        // before its text is read.
        QVERIFY2(number, qPrintable(led->objectName()));
        // The reverse of cell(). An output lamp at (448, 178) gives 168 / 42 * 16 = 64, plus 105 /
        // 21 = 5, plus 1, which is point 70.
        const int point = (led->y() - 10) / 42 * 16 + (led->x() - (input ? 0 : 343)) / 21 + 1;
        QCOMPARE(number->text(), QString::number(point));
        texts[input ? 0 : 1] << number->text();
    }
    // Taken over both sides; the other 152 lamps have refresh 0.
    QCOMPARE(minusTwo, 40);
    // A set drops repeats, so 96 entries per side mean that no number occurs twice there.
    QCOMPARE(texts[0].size(), 96);
    QCOMPARE(texts[1].size(), 96);
}

void TestFormCRInOut::lampsFollowTheController()
{
    const auto leds = m_page->findChildren<Mivo::Widgets::LED*>();
    // All variables are switched on before the first lamp is checked, so the picture saved below
    // shows the whole page lit.
    for (auto* led : leds)
        QVERIFY(h->setControllerBool(led->variableName().toStdString(), true));
    for (auto* led : leds) {
        // Inputs, and outputs from point 73 on, light lime; outputs 1 to 72 blue.
        const int point = (led->y() - 10) / 42 * 16 + (led->x() - 343) / 21 + 1;
        // The point is worked out from the output origin and means nothing for an input. The test
        // on x comes first and settles those lamps without it.
        const bool lime = led->x() < 329 || point >= 73;
        QTRY_COMPARE(led->currentPicture(), lime ? kLime : kBlue);
    }
    QVERIFY(!PageHarness::saveScreen(m_page, QStringLiteral("formCRInOut-all-on")).isEmpty());
    for (auto* led : leds)
        QVERIFY(h->setControllerBool(led->variableName().toStdString(), false));
    for (auto* led : leds)
        QTRY_COMPARE(led->currentPicture(), kBlack);
}

void TestFormCRInOut::separatorStacking()
{
    QWidget* frame = child("frame");
    // Qt paints sibling widgets in the order of this list, later ones on top, so a position before
    // the line means below it.
    const QObjectList order = frame->children();
    const int line = order.indexOf(child("line"));
    QVERIFY(line >= 0);
    QCOMPARE(line, 199); // after 199 lamps and numbers
    const QRect lineRect = child("line")->geometry();
    QStringList below, above;
    for (int i = 0; i < order.size(); ++i) {
        auto* widget = qobject_cast<QWidget*>(order.at(i));
        // Leaves out children that are not widgets, the line itself, and widgets whose rectangle
        // does not touch it.
        if (!widget || i == line || !widget->geometry().intersects(lineRect))
            continue;
        (i < line ? below : above) << widget->objectName();
    }
    // Both lists were filled in stacking order. Sorting them makes the comparison depend only on
    // which side of the line a widget is.
    below.sort();
    above.sort();
    // Numbers of inputs 32, 96 and outputs 1, 33, 49, 81; lamps of input 64 and output 33.
    QStringList expectedBelow{"label_32", "label_102", "label_114", "label_98", "label_147", "label_104",
                              "mivoLED16_3", "mivoLED21_13"};
    // Lamps of inputs 16, 32, 48, 80, 96 and outputs 1, 17, 49, 65, 81; numbers of inputs
    // 16, 48, 64, 80 and outputs 17, 65.
    QStringList expectedAbove{"mivoLED16", "mivoLED20_2", "mivoLED12_2", "mivoLED24_5", "mivoLED16_6",
                              "mivoLED1_5", "mivoLED17_13", "mivoLED13_7", "mivoLED17_8", "mivoLED13_12",
                              "label_18", "label_50", "label_61", "label_73", "label_125", "label_150"};
    expectedBelow.sort();
    expectedAbove.sort();
    QCOMPARE(below, expectedBelow);
    QCOMPARE(above, expectedAbove);
}

void TestFormCRInOut::lateBindingsGoThroughTheCatalogue()
{
    MapTranslator catalogue;
    catalogue.map.insert(QStringLiteral("IDRoEjFwI"), QStringLiteral("ID73"));
    catalogue.map.insert(QStringLiteral("Inputs"), QStringLiteral("Ingressi"));
    catalogue.map.insert(QStringLiteral("7"), QStringLiteral("VII"));
    // The page looks its texts up while it is built, so the catalogue has to be installed before
    // build() and can go right after it.
    QVERIFY(QCoreApplication::installTranslator(&catalogue));
    auto* translated = h->build<formCRInOut>();
    QCoreApplication::removeTranslator(&catalogue);

    auto* led = translated->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED6_2"));
    // Input 42 takes its variable name from the lookup: the entry sends it to ID73, and the lamp
    // binds to that variable instead.
    QCOMPARE(led->variableName(), QStringLiteral("ID73"));
    QVERIFY(led->isBound());
    // The other lamps' names are not looked up.
    QCOMPARE(translated->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED6_4"))->variableName(),
             QStringLiteral("ODInjUEn"));
    QCOMPARE(translated->findChild<QLabel*>(QStringLiteral("label"))->text(), QStringLiteral("Ingressi"));
    // The point numbers are looked up as well, so the 7 on label_8 comes back as VII.
    QCOMPARE(translated->findChild<QLabel*>(QStringLiteral("label_8"))->text(), QStringLiteral("VII"));
}

void TestFormCRInOut::pictures()
{
    for (const char* name : {"IDSftMdFDr", "ID09", "IDRoEjFwI", "ID96", "ODLAlr", "ODInjUEn", "ODOpVGat3", "ODVMldClg"})
        QVERIFY(h->setControllerBool(name, true));
    // Output 96 is the last variable set and input 42 is bound late. Both have to be lit before
    // the picture is taken.
    QTRY_COMPARE(m_page->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED16_11"))->currentPicture(), kLime);
    QTRY_COMPARE(m_page->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED6_2"))->currentPicture(), kLime);
    QVERIFY(!PageHarness::saveScreen(m_page, QStringLiteral("formCRInOut")).isEmpty());
}

QTEST_MAIN(TestFormCRInOut)
#include "tst_formcrinout.moc"
