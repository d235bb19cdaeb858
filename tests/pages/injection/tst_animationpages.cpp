// Injection and dosing animation pages: the screw picture placed by the injection position
// and the stroke limits, when the page looks again, the screw movie and the dosing bit, the
// objects the main window takes, and the pictures of both pages.
#include "formdosinganimation.h"
#include "forminjanimation.h"

#include "injectionfixture.h"
#include "pageharness.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QGridLayout>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;

class TestAnimationPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void screwPlace_data();
    void screwPlace();
    void screwFollowsThePosition();
    void limitsAreFollowed();
    void hiddenPageKeepsTheScrew();
    void movieFollowsTheDosingBit();
    void restsUntilShown();
    void objectsForTheMainWindow();
    void dosingPageStandsStill();
    void pictures();

private:
    QLabel* screw(QWidget* page) const { return page->findChild<QLabel*>(QStringLiteral("labelScrew")); }
    void setController(const char* name, int value);

    std::unique_ptr<PageHarness> h;
};

void TestAnimationPages::init()
{
    PanelState::statusFlags = 0;
    h = std::make_unique<PageHarness>(InjectionFixture::dbText(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    setController("PosInjLim", 0);
    setController("PosSbkLim", 10000);
}

void TestAnimationPages::cleanup()
{
    h.reset();
    PanelState::statusFlags = 0;
}

void TestAnimationPages::setController(const char* name, int value)
{
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

void TestAnimationPages::screwPlace_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("injectionLimit");
    QTest::addColumn<int>("suckBackLimit");
    QTest::addColumn<int>("x");
    QTest::newRow("12.34 of a 100 mm stroke") << 1234 << 0 << 10000 << 212;
    QTest::newRow("negative position, truncated toward zero") << -550 << 0 << 10000 << 195;
    QTest::newRow("position 0") << 0 << 0 << 10000 << 200;
    QTest::newRow("full stroke") << 10000 << 0 << 10000 << 300;
    QTest::newRow("counted from 0, not from the forward limit") << 6000 << 2000 << 12000 << 260;
    QTest::newRow("equal limits") << 5000 << 3000 << 3000 << 200;
    QTest::newRow("limits the wrong way round") << 1234 << 10000 << 0 << 188;
    QTest::newRow("no clamping past the stroke") << 15000 << 0 << 10000 << 350;
    QTest::newRow("limits a hundredth apart, large position") << 2000000000 << 0 << 1 << 2200;
    QTest::newRow("the same, negative") << -2000000000 << 0 << 1 << -1800;
}

void TestAnimationPages::screwPlace()
{
    QFETCH(int, position);
    QFETCH(int, injectionLimit);
    QFETCH(int, suckBackLimit);
    QFETCH(int, x);
    QCOMPARE(formInjAnimation::screwX(position, injectionLimit, suckBackLimit), x);
}

void TestAnimationPages::screwFollowsThePosition()
{
    setController("RActPosInj", 2500);
    auto* page = h->build<formInjAnimation>();
    QLabel* label = screw(page);
    // Placed at construction, 16 pixels above its place in the form.
    QCOMPARE(label->pos(), QPoint(225, 130));
    QCOMPARE(label->size(), QSize(311, 71));
    setController("RActPosInj", 1234);
    QTRY_COMPARE(label->x(), 212);
    setController("RActPosInj", -550);
    QTRY_COMPARE(label->x(), 195);
    setController("RActPosInj", 0);
    QTRY_COMPARE(label->x(), 200);
    QCOMPARE(label->y(), 130);
}

void TestAnimationPages::limitsAreFollowed()
{
    setController("RActPosInj", 1234);
    auto* page = h->build<formInjAnimation>();
    QLabel* label = screw(page);
    QTRY_COMPARE(label->x(), 212);
    QTest::qWait(250); // the first ticks have redrawn (the position differed from 0)
    // A standing screw takes new limits from the controller at once.
    setController("PosSbkLim", 20000);
    QTRY_COMPARE(label->x(), 206);
    // The injection command makes every tick redraw.
    PanelState::statusFlags = 0x200000;
    QTest::qWait(250);
    QCOMPARE(label->x(), 206);
    PanelState::statusFlags = 0;
    setController("PosSbkLim", 5000);
    QTRY_COMPARE(label->x(), 224);
    // Equal limits put the screw home.
    setController("PosSbkLim", 0);
    setController("RActPosInj", 4321);
    QTRY_COMPARE(label->x(), 200);
}

void TestAnimationPages::hiddenPageKeepsTheScrew()
{
    setController("RActPosInj", 1000);
    auto* page = h->build<formInjAnimation>();
    QLabel* label = screw(page);
    QTRY_COMPARE(label->x(), 210);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 100);
    page->hide();
    QVERIFY(!timer->isActive());
    setController("RActPosInj", 5000);
    QTest::qWait(350);
    QCOMPARE(label->x(), 210);
    page->show();
    QVERIFY(timer->isActive());
    QTRY_COMPARE(label->x(), 250);
}

void TestAnimationPages::movieFollowsTheDosingBit()
{
    auto* page = h->build<formInjAnimation>();
    QLabel* label = screw(page);
    QVERIFY(page->screwMovie);
    QCOMPARE(label->movie(), page->screwMovie);
    QVERIFY(page->screwMovie->isValid());
    QCOMPARE(page->screwMovie->frameCount(), 7);
    QCOMPARE(page->screwMovie->currentImage().size(), QSize(267, 38));
    // The form's still background gives way to the movie.
    QVERIFY(label->styleSheet().isEmpty());
    // Without the dosing bit the first ticks stop the movie started at construction.
    QTRY_COMPARE(page->screwMovie->state(), QMovie::NotRunning);
    PanelState::statusFlags = 0x800000 | 0x2;
    QTRY_COMPARE(page->screwMovie->state(), QMovie::Running);
    PanelState::statusFlags = 0x2;
    QTRY_COMPARE(page->screwMovie->state(), QMovie::NotRunning);
    // The main window may start it on the edge while the page is hidden: it waits, paused,
    // until the page is shown, and then turns while the dosing bit is set.
    page->hide();
    PanelState::statusFlags = 0x800000;
    page->screwMovie->start();
    QTRY_COMPARE(page->screwMovie->state(), QMovie::Paused);
    const int frame = page->screwMovie->currentFrameNumber();
    QTest::qWait(350);
    QCOMPARE(page->screwMovie->currentFrameNumber(), frame);
    QCOMPARE(page->screwMovie->state(), QMovie::Paused);
    page->show();
    QCOMPARE(page->screwMovie->state(), QMovie::Running);
    QTRY_VERIFY(page->screwMovie->currentFrameNumber() != frame);
    // Hidden while turning: it pauses; the main window stops it on the falling edge; shown
    // again without the bit, it stands still.
    page->hide();
    QCOMPARE(page->screwMovie->state(), QMovie::Paused);
    PanelState::statusFlags = 0;
    page->screwMovie->stop();
    page->show();
    QCOMPARE(page->screwMovie->state(), QMovie::NotRunning);
    // Started and shown again with the bit already gone: the first refresh stops it.
    page->hide();
    page->screwMovie->start();
    QTRY_COMPARE(page->screwMovie->state(), QMovie::Paused);
    page->show();
    QCOMPARE(page->screwMovie->state(), QMovie::NotRunning);
}

void TestAnimationPages::restsUntilShown()
{
    // Built and not shown: no refresh and no turning screw; the first show places the screw
    // at once.
    setController("RActPosInj", 3000);
    auto* page = new formInjAnimation;
    h->adopt(page, false);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("refreshTimer"));
    QVERIFY(timer);
    QTRY_COMPARE(page->screwMovie->state(), QMovie::Paused);
    QVERIFY(!timer->isActive());
    QCOMPARE(screw(page)->x(), 230);
    setController("RActPosInj", 6000);
    QTest::qWait(250);
    QCOMPARE(screw(page)->x(), 230);
    page->show();
    QVERIFY(timer->isActive());
    QCOMPARE(screw(page)->x(), 260);
    QCOMPARE(page->screwMovie->state(), QMovie::NotRunning);
}

void TestAnimationPages::objectsForTheMainWindow()
{
    auto* page = h->build<formInjAnimation>();
    QCOMPARE(page->objectName(), QStringLiteral("formInjAnimation"));
    QVERIFY(page->pbGraphInj && page->pbGraphFullInj);
    QCOMPARE(page->pbGraphInj->objectName(), QStringLiteral("pbGraphInj"));
    QCOMPARE(page->pbGraphFullInj->objectName(), QStringLiteral("pbGraphFullInj"));
    QCOMPARE(page->pbGraphInj->text(), QStringLiteral("Graph 1"));
    QCOMPARE(page->pbGraphFullInj->text(), QStringLiteral("Graph 2"));
    QSignalSpy clicks(page->pbGraphFullInj, &QPushButton::clicked);
    PageHarness::click(page->pbGraphFullInj);
    QCOMPARE(clicks.count(), 1);

    // The dosing speed feeds the gauge page.
    QVERIFY(page->injPos_2);
    QCOMPARE(page->injPos_2->objectName(), QStringLiteral("injPos_2"));
    QSignalSpy speed(page->injPos_2, &Mivo::Widgets::Label::integerVariableValueChanged);
    setController("RActSpdDos", 137);
    QTRY_COMPARE(speed.count(), 1);
    QCOMPARE(speed.first().first().toInt(), 137);
    QCOMPARE(page->injPos_2->text(), QStringLiteral("137"));

    // Zone values and times.
    setController("PVTeZ5", 2315);
    setController("RTSETZ0", 2400);
    setController("ETODos", 345);
    auto* z5 = page->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabelZ5"));
    QTRY_COMPARE(z5->text(), QStringLiteral("231.5"));
    QTRY_COMPARE(page->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabelZ0_2"))->text(), QStringLiteral("240.0"));
    QTRY_COMPARE(page->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel_11"))->text(), QStringLiteral("3.45"));
    // Captions keep their trailing blanks (catalogues key on them).
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("label_3"))->text(),
             QStringLiteral("Injection Position") + QString(48, QLatin1Char(' ')));
    QCOMPARE(page->findChild<QLabel*>(QStringLiteral("label_11"))->text(),
             QStringLiteral("Dosing RPM") + QString(40, QLatin1Char(' ')));
}

void TestAnimationPages::dosingPageStandsStill()
{
    setController("RActPosInj", 4567);
    auto* page = h->build<formDosingAnimation>();
    QCOMPARE(page->objectName(), QStringLiteral("formDosingAnimation"));
    QVERIFY(page->pbGraphDos);
    QCOMPARE(page->pbGraphDos->objectName(), QStringLiteral("pbGraphDos"));
    QCOMPARE(page->pbGraphDos->text(), QStringLiteral("Graph"));
    QLabel* label = screw(page);
    const QPoint place = label->pos();
    QCOMPARE(place, QPoint(259, 126));
    QVERIFY(label->movie());
    PanelState::statusFlags = 0x800000;
    setController("RActPosInj", 8000);
    auto* position = page->findChild<Mivo::Widgets::Label*>(QStringLiteral("injPos"));
    QTRY_COMPARE(position->text(), QStringLiteral("80.00"));
    QTest::qWait(250);
    QCOMPARE(label->pos(), place);
    QCOMPARE(label->movie()->state(), QMovie::NotRunning);
    // The unit without parentheses; the zones as actual values only, the first grid cell of
    // the last row empty.
    QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>(QStringLiteral("mivoUnitLabel_6"))->text(), QStringLiteral("mm"));
    setController("PVTeZ4", 1999);
    QTRY_COMPARE(page->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabelZ4"))->text(), QStringLiteral("199.9"));
    auto* grid = page->findChild<QGridLayout*>(QStringLiteral("gridLayout"));
    QVERIFY(grid);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 6);
    QVERIFY(!grid->itemAtPosition(2, 0));
    QVERIFY(grid->itemAtPosition(2, 5));
}

void TestAnimationPages::pictures()
{
    setController("RActPosInj", 4200);
    setController("RActSpdDos", 85);
    setController("RvPrdInjT", 182);
    setController("ETODos", 311);
    for (int z = 0; z <= 5; ++z) {
        setController(("PVTeZ" + std::to_string(z)).c_str(), 2180 + 10 * z);
        setController(("RTSETZ" + std::to_string(z)).c_str(), 2200 + 10 * z);
    }
    auto* injection = h->build<formInjAnimation>();
    QTRY_COMPARE(screw(injection)->x(), 242);
    QVERIFY(!PageHarness::saveScreen(injection, QStringLiteral("formInjAnimation")).isEmpty());
    auto* dosing = h->build<formDosingAnimation>();
    QVERIFY(!PageHarness::saveScreen(dosing, QStringLiteral("formDosingAnimation")).isEmpty());
}

QTEST_MAIN(TestAnimationPages)
#include "tst_animationpages.moc"
