// A key acts when the touch ends on it, through the main window as the panel runs: a touch
// that begins on a key, slides off it and is lifted elsewhere (a swipe that scrolls the
// page) does nothing; the same key touched and lifted on it acts. One table of keys: the
// side menu, the home menu, the sub-page bar, the machine-state bar, the recipe camera, the
// USB release, the print key, the keypad and the production page's VNC key. Against a
// controller holding a configured machine, in both start orders.
#include "mainwindowfixture.h"
#include "usbfolders.h"

#include "formhome.h"
#include "mancom.h"
#include "tinputvalue.h"
#include "usbmedia.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

const std::pair<const char*, int> kMachine[] = {
    {"TrqClCl8", 2000}, {"SpdClOp9", 4000}, {"SpdClOp8", 2500}, {"ConvUnitSel", 2}, {"ScrCaptEnable", 0},
};

// One key of the table: how the operator gets to it, the key, and whether it acted.
struct Key {
    const char* name;
    std::function<void()> reach;
    std::function<QAbstractButton*()> key;
    std::function<bool()> acted;
};

} // namespace

class TestTouchEnds : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture* f = nullptr;
    formGeneral* w = nullptr;
    ShellTest::UsbFolders usb;

    QString media() const { return usb.media(); }
    QStackedWidget* top() const { return w->findChild<QStackedWidget*>(QStringLiteral("stkwTop")); }
    template <typename T = QPushButton>
    T* child(QWidget* in, const char* name) const { return in->findChild<T*>(QLatin1String(name)); }

    // A finger on the key's window at the key's centre; moved off it and lifted there, or
    // lifted where it went down.
    static QPoint centreIn(QWidget* key) { return key->mapTo(key->window(), key->rect().center()); }
    static void swipeOff(QWidget* key)
    {
        QWindow* window = key->window()->windowHandle();
        const QPoint from = centreIn(key);
        // Sideways, clear of the key, still in its window.
        QPoint to = from + QPoint(key->width() / 2 + 30, 0);
        if (to.x() >= key->window()->width())
            to = from - QPoint(key->width() / 2 + 30, 0);
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, (from + to) / 2);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    }
    static void tap(QWidget* key)
    {
        QWindow* window = key->window()->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, centreIn(key));
        QTest::mouseRelease(window, Qt::LeftButton, {}, centreIn(key));
    }
    void settle()
    {
        for (int i = 0; i < 3; ++i)
            w->showTime();
        QTest::qWait(50);
    }


    QList<Key> keys()
    {
        auto operatorSet = [this] {
            if (w->engineerMode)
                w->showOperatorSideMenu();
        };
        auto home = [this, operatorSet] {
            operatorSet();
            w->switchPage(7, 2, 4);
            w->setSectionKey(QStringLiteral("home"));
        };
        const QString capture = f->harness->filePath(QStringLiteral("screen_capture"));
        return {
            {"side key Mold", home, [this] { return child(w, "comButton04"); },
             [this] { return w->sectionKey() == QLatin1String("mold"); }},
            {"home menu key", home, [this] { return child(w->homePage, "menuMold0"); },
             [this] { return w->sectionKey() == QLatin1String("mold"); }},
            {"sub-page key",
             [this, operatorSet] {
                 operatorSet();
                 w->switchPage(7, 2, 4);
                 tap(child(w, "comButton10"));
                 QTRY_COMPARE(child<QWidget>(w, "frameSubButton")->x(), 696 - 320);
             },
             [this] { return child(w, "comButton20"); }, [this] { return top()->currentIndex() == 15; }},
            {"alarm reset key", [] {}, [this] { return child(w, "comAlarms"); },
             [this] { return w->dataStore->getValueAsBool("HMI_ReqAlrRes"); }},
            {"recipe camera key",
             [this] {
                 w->menuChoosedPage(QStringLiteral("menuRecipes0"));
                 child<QLineEdit>(w->recipesPage, "recipeName")->clear();
                 f->boxes->clear();
             },
             [this] { return child(w->recipesPage, "pbLoadImmagini"); },
             [this] { return !f->boxes->boxes.isEmpty(); }},
            {"USB release key",
             [this] {
                 const QString stick = media() + QStringLiteral("STICK");
                 QVERIFY(QDir().mkpath(stick + QStringLiteral("/recipes")));
                 usb.writeMtab(stick);
                 w->timer1min();
                 QVERIFY(w->usb->stickKnown());
                 f->launcher->clear();
             },
             [this] { return child(w, "pbusbStick"); },
             [this] { return !f->launcher->callsOf(QStringLiteral("udisksctl")).isEmpty(); }},
            {"print key",
             [this, capture] {
                 QDir(capture).removeRecursively();
                 f->boxes->clear();
                 w->showManualPanel();
                 QTRY_COMPARE(w->manualPanel->y(), 1080);
             },
             [this] { return w->manualPanel->ComPrintScreen; },
             // The capture is delivered with its box (which would close a keypad opened later).
             [this, capture] { return QDir(capture).exists() && !f->boxes->boxes.isEmpty(); }},
            {"keypad key",
             [this] {
                 w->hideManualPanel();
                 w->menuChoosedPage(QStringLiteral("menuMold0"));
                 Mivo::Widgets::EditInteger* field = f->touchableField(QStringLiteral("SpdClOp9"));
                 QVERIFY(field);
                 w->myClearFocus();
                 settle();
                 tap(field);
                 settle();
                 QVERIFY(w->keypad->isVisible());
             },
             [this] { return child(w->keypad, "pb5"); },
             [this] { return w->keypad->lineEditSet->text() == QLatin1String("5"); }},
            {"VNC preferences key",
             [this] {
                 w->keypad->accept();
                 f->signIn(QStringLiteral("root"), 9);
                 w->menuChoosedPage(QStringLiteral("menuProduction4"));
                 w->tabProducounter->setCurrentIndex(4);
                 f->launcher->clear();
             },
             [this] { return child(w->tabProducounter, "pbVinoPref"); },
             [this] { return !f->launcher->callsOf(QStringLiteral("vino-preferences")).isEmpty(); }},
        };
    }

private slots:
    void initTestCase() { QVERIFY(usb.isValid()); }

    void keysActWhenTheTouchEndsOnThem_data() { ShellTest::MainWindowFixture::startOrders(); }
    void keysActWhenTheTouchEndsOnThem()
    {
        QFETCH(bool, linkAfterPages);
        usb.clear();
        ShellTest::MainWindowFixture fixture;
        f = &fixture;
        fixture.holdMachine(kMachine);
        // The system paths live in the fixture's own settings.
        fixture.prepareFolder = [this](const QString&) { usb.pointPanelHere(); };
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        w = fixture.w;
        fixture.signIn(QStringLiteral("anna"), 2);
        QVERIFY(PageHarness::waitUntil([this] { return w->dataStore->getValueAsInt("SpdClOp9") == 4000; }));

        for (const Key& k : keys()) {
            const QByteArray name(k.name);
            k.reach();
            if (QTest::currentTestFailed())
                QFAIL(name + ": not reached");
            QAbstractButton* key = k.key();
            QVERIFY2(key && key->isVisible() && key->isEnabled(), name);
            QVERIFY2(!k.acted(), name + ": acted before the touch");

            swipeOff(key);
            settle();
            QVERIFY2(!k.acted(), name + ": acted on a touch that slid off");

            tap(key);
            settle();
            QVERIFY2(PageHarness::waitUntil(k.acted), name + ": did not act on a touch that ended on it");
        }
        fixture.tearDown();
        f = nullptr;
        w = nullptr;
    }
};

QTEST_MAIN(TestTouchEnds)
#include "tst_touchends.moc"
