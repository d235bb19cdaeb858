// Timer set-point page on the controller stand-in: each of the eighteen rows shows and writes
// its set point and shows its elapsed value, with its exact caption; and a picture.
#include "formtimers.h"

#include "pageharness.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QFile>
#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The shipped dosing fragment and the timers other fragments hold.
QString fixture()
{
    // Supplies the timer variables that are not in the list below. If the file cannot be opened,
    // the harness gets an empty configuration.
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/50-dosing.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    QString text = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\nvar Dummy int\n"
                                  "var ScrPlDmtInj int unit=mm default=55 remote=plc addr=100\n");
    // Raised by 2 before each use, so the set points lie at 202 to 212 and the elapsed values go
    // on from 214 to 228. Sharing one counter keeps the two groups from overlapping.
    int addr = 200;
    for (const char* name : {"STDEjFw", "STDEjBw", "STCool", "STOEjFw", "STOEjBw", "STOClPrt"})
        text += QStringLiteral("var %1 int dec=2 unit=sec max=999.99 remote=plc addr=%2\n").arg(name).arg(addr += 2);
    // Elapsed values are declared read-only with access=r, unlike the set points above.
    for (const char* name : {"ETDEjFw", "ETDEjBw", "ETCool", "ETOCyc", "ETOEjFw", "ETOEjBw", "ETODos", "ETOClPrt"})
        text += QStringLiteral("var %1 int dec=2 unit=sec access=r remote=plc addr=%2\n").arg(name).arg(addr += 2);
    return text + QString::fromUtf8(f.readAll());
}

// The expected row: exact caption, the two variables, which are also the object names of their
// widgets, and the left edge of the set-point field.
struct Row {
    const char* caption;
    const char* setPoint;
    const char* elapsed;
    int x;
};

// The order is part of the test, because rows() derives the height from the index: nine rows in
// the left column at 10, then nine in the right one at 352. Captions are compared exactly,
// including the blank after "Cooling time" and the double blank in "Inj.  Unit backward time-out".
const Row kRows[] = {
    {"Ejector forward delay", "STDEjFw", "ETDEjFw", 10},
    {"Ejector backward delay", "STDEjBw", "ETDEjBw", 10},
    {"Injection unit backward delay", "STDInjUBw", "ETDInjUBw", 10},
    {"Injection unit backward time", "STInjUBw", "ETInjUBw", 10},
    {"Injection delay", "STDInj", "ETDInj", 10},
    {"Dosing delay", "STDDos", "ETDDos", 10},
    {"Cooling time ", "STCool", "ETCool", 10},
    {"Recycle time", "STRiCyc", "ETRiCyc", 10},
    {"Automatic cycle time-out", "STOCyc", "ETOCyc", 10},
    {"Ejector forward time-out", "STOEjFw", "ETOEjFw", 352},
    {"Ejector backward time-out", "STOEjBw", "ETOEjBw", 352},
    {"Inj. Unit forward time-out", "STOInjUFw", "ETOInjUFw", 352},
    {"Inj.  Unit backward time-out", "STOInjUBw", "ETOInjUBw", 352},
    {"Injection time-out", "STOInj", "ETOInj", 352},
    {"Dosing time-out", "STODos", "ETODos", 352},
    {"Suck-back time-out", "STOSbk", "ETOSbk", 352},
    {"Mould protection time-out", "STOClPrt", "ETOClPrt", 352},
    {"Self-Adjust die height time-out", "STOClAdjDieH", "ETOClAdjDieH", 352},
};

} // namespace

// One harness and one page serve the whole run, so values set by one row are still there for the
// next. The rows bind different variables and therefore do not disturb each other.
class TestFormTimers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void page();
    void rows_data();
    void rows();
    void picture();

private:
    std::unique_ptr<PageHarness> h;
    formTimers* timers = nullptr;
};

void TestFormTimers::initTestCase()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    timers = h->build<formTimers>();
}

void TestFormTimers::cleanupTestCase()
{
    h.reset();
}

void TestFormTimers::page()
{
    QCOMPARE(timers->objectName(), QStringLiteral("formTimers"));
    QCOMPARE(timers->size(), QSize(696, 300));
    QCOMPARE(timers->windowTitle(), QStringLiteral("Frame"));
    auto* title = timers->findChild<QLabel*>("label_17");
    QVERIFY(title);
    QVERIFY(title->text().contains(QLatin1String("Timer Settings (sec)")));
    // The exact counts catch a field or elapsed label that kRows does not list.
    QCOMPARE(timers->findChildren<Mivo::Widgets::EditInteger*>().size(), 18);
    QCOMPARE(timers->findChildren<Mivo::Widgets::Label*>().size(), 18);
}

void TestFormTimers::rows_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < int(sizeof kRows / sizeof kRows[0]); ++i)
        QTest::newRow(kRows[i].setPoint) << i;
}

void TestFormTimers::rows()
{
    QFETCH(int, row);
    const Row& r = kRows[row];
    // Rows are 28 pixels apart and start again at the top of each column. "Injection time-out" has
    // index 13, and 13 % 9 = 4 gives 5 + 28 * 4 = 117.
    const int y = 5 + 28 * (row % 9);

    auto* field = timers->findChild<Mivo::Widgets::EditInteger*>(QLatin1String(r.setPoint));
    auto* elapsed = timers->findChild<Mivo::Widgets::Label*>(QLatin1String(r.elapsed));
    QVERIFY(field && elapsed);
    QCOMPARE(field->variableName(), QLatin1String(r.setPoint));
    QCOMPARE(elapsed->variableName(), QLatin1String(r.elapsed));
    QCOMPARE(field->geometry().topLeft(), QPoint(r.x, y));

    // The caption of the row, with its exact text, right of the elapsed value.
    QLabel* caption = nullptr;
    for (QLabel* l : timers->findChildren<QLabel*>())
        if (l->text() == QLatin1String(r.caption))
            caption = l;
    QVERIFY2(caption, r.caption);
    // Positions are mapped to the page before comparing, since the widgets may have different
    // parents. One pixel of difference in height is accepted.
    QVERIFY(caption->mapTo(timers, QPoint(0, 0)).x() > elapsed->mapTo(timers, QPoint(0, 0)).x());
    QVERIFY(qAbs(caption->mapTo(timers, QPoint(0, 0)).y() - field->mapTo(timers, QPoint(0, 0)).y()) <= 1);

    // Controller values reach both widgets.
    QVERIFY(h->setControllerInt(r.setPoint, 1234 + row));
    QVERIFY(h->setControllerInt(r.elapsed, 567 + row));
    QTRY_COMPARE(field->text(), QString::number((1234 + row) / 100.0, 'f', 2));
    QTRY_COMPARE(elapsed->text(), QString::number((567 + row) / 100.0, 'f', 2));

    // A value entered for the set point goes to the controller; the elapsed value is shown only.
    field->setIntegerValue(4321);
    QTRY_COMPARE(h->controllerInt(r.setPoint), 4321);
    QVERIFY(!elapsed->inherits("QLineEdit"));
    QVERIFY(!(elapsed->textInteractionFlags() & Qt::TextEditable));
}

void TestFormTimers::picture()
{
    QVERIFY(h->setControllerInt("ETCool", 150));
    // Waits for the value to reach the store before the picture is taken.
    QVERIFY(h->waitForStoreInt("ETCool", 150));
    QVERIFY(!PageHarness::saveScreen(timers, QStringLiteral("formTimers")).isEmpty());
}

QTEST_MAIN(TestFormTimers)
#include "tst_formtimers.moc"
