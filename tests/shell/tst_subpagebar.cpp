// The sub-page bar takes the first taps after a start, through the main window as the
// panel runs (its timers running): a tap on a key where the bar is seen opens that key's
// page, also while the bar still slides in, also when the window has moved the bar on
// since it last drew it (the panel busy early after a start), also when the finger stays
// down while the slide and the bar's own count go on; and the first taps after a keypad
// entry (the keypad hands the focus back as it closes, the refresh tick notices it only
// after the tap opened the bar) and after the keypad's moment of held-back touches act. Against a controller
// holding a configured machine, in both start orders.
#include "mainwindowfixture.h"

#include "myqlineedit.h"
#include "tinputvalue.h"


#include <QPropertyAnimation>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

const std::pair<const char*, int> kMachine[] = {
    {"TrqClCl8", 2000}, {"SpdClOp9", 4000}, {"SpdClOp8", 2500}, {"ConvUnitSel", 2},
};

} // namespace

// Notes where the main window draws the sub-page bar: its place at each repaint of the
// window (what the operator sees until the next one).
class DrawnBar : public QObject {
public:
    DrawnBar(QWidget* window, QWidget* bar)
        : m_window(window)
        , m_bar(bar)
        , at(bar->pos())
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::UpdateRequest)
            at = m_bar->pos();
        return false;
    }

private:
    QWidget* m_window;
    QWidget* m_bar;

public:
    QPoint at;
};

class TestSubPageBar : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;
    DrawnBar* drawn = nullptr;

    QWidget* bar() const { return w->findChild<QWidget*>(QStringLiteral("frameSubButton")); }
    QPushButton* key(const char* name) const { return w->findChild<QPushButton*>(QLatin1String(name)); }
    int top() const { return w->findChild<QStackedWidget*>(QStringLiteral("stkwTop"))->currentIndex(); }
    QWindow* window() const { return w->windowHandle(); }
    static QPoint centreOf(QWidget* widget) { return widget->mapTo(widget->window(), widget->rect().center()); }
    void tap(QWidget* widget) { QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, centreOf(widget)); }
    // The centre of what shows of a bar key (left of the side menu) where the window drew
    // the bar last.
    QPoint drawnCentreOf(QPushButton* barKey) const
    {
        const QRect shown = barKey->geometry().translated(drawn->at);
        return shown.intersected(QRect(0, 0, 695, w->height())).center();
    }
    // Until the window has drawn the bar on its way in, at least `past` pixels out.
    bool drawnSliding(int past)
    {
        return PageHarness::waitUntil([this, past] {
            return w->subButtonSlide->state() == QAbstractAnimation::Running && drawn->at.x() <= 696 - past
                && drawn->at.y() == bar()->y();
        }, 3000);
    }

private slots:
    void firstTapsAfterAStart_data() { ShellTest::MainWindowFixture::startOrders(); }
    void firstTapsAfterAStart()
    {
        QFETCH(bool, linkAfterPages);
        // As in a program just started: nobody signed in, no side-menu set applied yet.
        currentAccessLevel = 0;
        appliedMenuLevel = -1;
        ShellTest::MainWindowFixture fixture;
        fixture.holdMachine(kMachine);
        fixture.stopTimers = false;
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        w = fixture.w;
        DrawnBar drawnBar(w, bar());
        drawn = &drawnBar;

        // The service signs in on the overlay.
        w->loginOverlay->show();
        w->loginOverlay->raise();
        w->loginOverlay->userField->setText(QStringLiteral("root"));
        w->loginOverlay->passwordField->setText(QStringLiteral("mivo-root"));
        tap(w->loginOverlay->pbLogin);
        ShellTest::endFades(w->loginOverlay);
        QTRY_VERIFY(w->loginOverlay->isHidden());
        QVERIFY(w->engineerMode);

        // "Func": the bar slides in with "Ramp"; the finger goes down on "Ramp" where it is
        // seen while it still slides and stays there while the slide and the bar's count
        // would go on; lifted there, it opens the ramps.
        tap(key("comButton05"));
        QVERIFY(drawnSliding(40));
        const QPoint ramp = drawnCentreOf(key("comButton20"));
        QTest::mousePress(window(), Qt::LeftButton, {}, ramp);
        w->subButtonIdleTicks = 1;
        QTest::qWait(400);
        QTest::mouseRelease(window(), Qt::LeftButton, {}, ramp);
        QCOMPARE(top(), 23);
        QTRY_COMPARE(bar()->x(), 696);

        // "Monitoring": the window is late, the bar has moved on since it was drawn; the
        // tap lands where "All Delay Timer" is seen and opens it (not its neighbour, not
        // nothing).
        tap(key("comButton08"));
        QVERIFY(drawnSliding(100));
        QPushButton* delayTimers = key("comButton21");
        const QPoint seen = drawnCentreOf(delayTimers);
        w->subButtonSlide->setCurrentTime(w->subButtonSlide->currentTime() + 60);
        QVERIFY(bar()->x() < drawn->at.x() - 30);
        QTest::mouseClick(window(), Qt::LeftButton, {}, seen);
        QCOMPARE(top(), 36);
        QTRY_COMPARE(bar()->x(), 696);

        // A keypad entry taken: the first tap after it acts. The keypad hands the focus back
        // as it closes; the refresh tick that notices it comes only once the tap's bar is on its
        // way (the ticks driven by hand here, so that it does).
        w->showOperatorSideMenu();
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        Mivo::Widgets::EditInteger* speed = fixture.touchableField(QStringLiteral("SpdClOp9"));
        QVERIFY(speed);
        w->refreshTimer->stop();
        w->myClearFocus();
        w->showTime();
        tap(speed);
        w->showTime();
        QVERIFY(w->keypad->isVisible());
        tap(w->keypad->findChild<QPushButton*>(QStringLiteral("pb3")));
        tap(w->keypad->findChild<QPushButton*>(QStringLiteral("pbEnter")));
        QVERIFY(w->keypad->isHidden());
        tap(key("comButton10"));
        QTRY_VERIFY(bar()->x() <= 690);
        w->showTime();
        w->showTime();
        w->refreshTimer->start(100);
        QTRY_COMPARE(bar()->x(), 696 - 320);
        tap(key("comButton21"));
        QCOMPARE(top(), 11);

        // The keypad closed by itself: touches are held back for its moment only; the
        // first tap after it acts.
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        w->myClearFocus();
        QTest::qWait(250);
        w->keypad->setCloseInterval(300);
        tap(speed);
        QTRY_VERIFY(w->keypad->isVisible());
        QTRY_VERIFY(w->keypad->holdsTouches());
        QTest::qWait(w->keypad->touchGuardInterval() + 100);
        QVERIFY(!w->keypad->holdsTouches());
        tap(key("comButton10"));
        QTRY_COMPARE(bar()->x(), 696 - 320);
        tap(key("comButton20"));
        QCOMPARE(top(), 15);

        fixture.tearDown();
        drawn = nullptr;
        w = nullptr;
    }

    // A key of the page before had the keyboard focus: the side key opens the bar and changes
    // the page, and Qt moves the focus off the hidden key. That move is the panel's, not the
    // operator's: the bar stays until the tap on its key, which opens that key's page. A move
    // the operator makes (Tab) still closes it.
    void aFocusMovedByAPageChangeLeavesTheBarOpen_data()
    {
        QTest::addColumn<bool>("engineer");
        QTest::addColumn<QString>("focusKey");
        QTest::addColumn<QString>("sideKey");
        QTest::addColumn<QString>("barKey");
        QTest::addColumn<int>("barWidth");
        QTest::addColumn<int>("page");
        QTest::newRow("homing request, then Func and Ramp")
            << true << "homingButton1" << "comButton05" << "comButton20" << 80 << 23;
        QTest::newRow("cycle table reset, then Settings and Mold Data")
            << false << "pbClear" << "comButton10" << "comButton22" << 320 << 16;
    }
    void aFocusMovedByAPageChangeLeavesTheBarOpen()
    {
        QFETCH(bool, engineer);
        QFETCH(QString, focusKey);
        QFETCH(QString, sideKey);
        QFETCH(QString, barKey);
        QFETCH(int, barWidth);
        QFETCH(int, page);
        currentAccessLevel = 0;
        appliedMenuLevel = -1;
        ShellTest::MainWindowFixture fixture;
        fixture.holdMachine(kMachine);
        QVERIFY2(fixture.setUp(), qPrintable(fixture.error));
        w = fixture.w;
        QVERIFY(fixture.signInAtOverlay(QStringLiteral("root"), QStringLiteral("mivo-root")));
        QVERIFY(w->engineerMode);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));

        // The page with the key, reached through the side menu and the bar.
        if (engineer) {
            tap(key("comButton04")); // drives
            QTRY_COMPARE(bar()->x(), 696 - 400);
            tap(key("comButton21")); // the clamp drive
            QTRY_COMPARE(bar()->x(), 696);
            auto* clamp = w->findChild<QTabWidget*>(QStringLiteral("engineerClampSetup"));
            QVERIFY(clamp && clamp->isVisible());
            clamp->setCurrentIndex(1); // homing
        } else {
            w->showOperatorSideMenu();
            tap(key("comButton10")); // settings
            QTRY_COMPARE(bar()->x(), 696 - 320);
            tap(key("comButton21")); // SPC data
            QCOMPARE(top(), 11);
            QTRY_COMPARE(bar()->x(), 696);
        }
        // The key of the page shown (the axis pages share their keys' names).
        QWidget* focusTaker = nullptr;
        for (QWidget* candidate : w->findChildren<QWidget*>(focusKey))
            if (candidate->isVisible())
                focusTaker = candidate;
        QVERIFY(focusTaker && focusTaker->isVisible());
        tap(focusTaker);
        QCOMPARE(w->focusWidget(), focusTaker);
        w->showTime();

        // The side key: the bar slides in while the refresh ticks go on.
        tap(key(qPrintable(sideKey)));
        QVERIFY(!focusTaker->isVisible());
        QTRY_VERIFY(bar()->x() <= 690);
        for (int i = 0; i < 3; ++i)
            w->showTime();
        QTRY_COMPARE(bar()->x(), 696 - barWidth);
        w->showTime();
        QCOMPARE(bar()->x(), 696 - barWidth);
        tap(key(qPrintable(barKey)));
        QCOMPARE(top(), page);
        QTRY_COMPARE(bar()->x(), 696);

        // The operator's Tab closes an open bar.
        tap(key(qPrintable(sideKey)));
        QTRY_COMPARE(bar()->x(), 696 - barWidth);
        w->showTime();
        QTest::keyClick(w, Qt::Key_Tab);
        w->showTime();
        QTRY_COMPARE(bar()->x(), 696);

        fixture.tearDown();
        w = nullptr;
    }
};

QTEST_MAIN(TestSubPageBar)
#include "tst_subpagebar.moc"
