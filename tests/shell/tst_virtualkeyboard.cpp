// The on-screen keyboard over D-Bus, against a stand-in of Onboard on a private peer
// connection: the "Visible" read decides between "Show" and "Hide", hiding waits 200 ms,
// and a keyboard that never answers does not hold the panel.
#include "formgeneral.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"

#include "pageharness.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServer>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

// Onboard's keyboard object as the panel sees it.
class FakeKeyboard : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.onboard.Onboard.Keyboard")
    Q_PROPERTY(bool Visible READ visible)
public:
    bool visible() const { return m_visible; }
    bool m_visible = false;
    int shows = 0;
    int hides = 0;

public slots:
    void Show()
    {
        ++shows;
        m_visible = true;
    }
    void Hide()
    {
        ++hides;
        m_visible = false;
    }
};

// A keyboard object that takes every call and never answers the property read.
class SilentKeyboard : public QDBusVirtualObject {
    Q_OBJECT
public:
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        calls << message.member();
        return true;
    }
    QStringList calls;
};

// One peer-to-peer D-Bus link: the server side carries the keyboard object.
class Peer : public QObject {
    Q_OBJECT
public:
    Peer(const QString& name, QObject* keyboard, bool virtualObject)
        : m_server(QStringLiteral("unix:tmpdir=") + m_dir.path())
        , m_name(name)
    {
        connect(&m_server, &QDBusServer::newConnection, this,
                [this, keyboard, virtualObject](const QDBusConnection& c) {
                    m_serverSide.reset(new QDBusConnection(c));
                    const QString path = QStringLiteral("/org/onboard/Onboard/Keyboard");
                    if (virtualObject)
                        m_serverSide->registerVirtualObject(path, static_cast<QDBusVirtualObject*>(keyboard));
                    else
                        m_serverSide->registerObject(path, keyboard,
                                                     QDBusConnection::ExportAllSlots
                                                         | QDBusConnection::ExportAllProperties);
                });
        QDBusConnection::connectToPeer(m_server.address(), name);
    }
    ~Peer() override { QDBusConnection::disconnectFromPeer(m_name); }
    bool ready() const { return m_serverSide && QDBusConnection(m_name).isConnected(); }

private:
    QTemporaryDir m_dir;
    QDBusServer m_server;
    QString m_name;
    std::unique_ptr<QDBusConnection> m_serverSide;
};

class TestVirtualKeyboard : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        m_harness.reset(new PageHarness(ShellTest::dbFixture(), PageHarness::WithController));
        QVERIFY2(m_harness->isReady(), qPrintable(m_harness->error()));
        m_boxes.reset(new ShellTest::BoxRecorder);
        m_launcher.reset(new RecordingProcessLauncher);
        applicationDir = m_harness->dir();
        w = new formGeneral;
        m_peer.reset(new Peer(QStringLiteral("onboard-test"), &m_keyboard, false));
        QTRY_VERIFY(m_peer->ready());
        w->keyboardConnectionName = QStringLiteral("onboard-test");
    }

    void cleanupTestCase()
    {
        delete w;
        m_peer.reset();
        m_launcher.reset();
        m_boxes.reset();
        m_harness.reset();
    }

    // Keyboard hidden, a text field asks for it: "Show" once.
    void showWhenHidden()
    {
        m_keyboard.m_visible = false;
        m_keyboard.shows = 0;
        w->showVirtualKeyboard(true);
        QTRY_COMPARE(m_keyboard.shows, 1);
        QTest::qWait(100);
        QCOMPARE(m_keyboard.shows, 1);
    }

    // Already visible: no second "Show".
    void noShowWhenVisible()
    {
        m_keyboard.m_visible = true;
        m_keyboard.shows = 0;
        w->showVirtualKeyboard(true);
        QTest::qWait(300);
        QCOMPARE(m_keyboard.shows, 0);
    }

    // Visible, a side-menu press hides it 200 ms later.
    void hideIsDelayed()
    {
        m_keyboard.m_visible = true;
        m_keyboard.hides = 0;
        QElapsedTimer clock;
        clock.start();
        w->hideVirtualKeyboard();
        QCOMPARE(m_keyboard.hides, 0);
        QTRY_COMPARE(m_keyboard.hides, 1);
        QVERIFY(clock.elapsed() >= 190);
    }

    // Hidden and a hide asked for: nothing is sent after the read.
    void noHideWhenHidden()
    {
        m_keyboard.m_visible = false;
        m_keyboard.hides = 0;
        w->_showVirtualKeyboard(false);
        QTest::qWait(300);
        QCOMPARE(m_keyboard.hides, 0);
    }

    // A keyboard that never answers the read: the call returns at once, and after the
    // short reply time-out "Show" is sent anyway.
    void silentKeyboardDoesNotHoldThePanel()
    {
        SilentKeyboard silent;
        Peer peer(QStringLiteral("onboard-silent"), &silent, true);
        QTRY_VERIFY(peer.ready());
        w->keyboardConnectionName = QStringLiteral("onboard-silent");
        // Only this call counts: the refresh tick would ask the keyboard again for a
        // focused text field.
        const bool ticking = w->refreshTimer->isActive();
        w->refreshTimer->stop();
        m_launcher->clear();
        QElapsedTimer clock;
        clock.start();
        w->myShowVirtualKeyboard();
        QVERIFY2(clock.elapsed() < 400, qPrintable(QString::number(clock.elapsed())));
        QTRY_COMPARE(silent.calls, QStringList({"Get", "Show"}));
        w->keyboardConnectionName = QStringLiteral("onboard-test");
        // The window position is set without a shell.
        const auto gsettings = m_launcher->callsOf("gsettings");
        QCOMPARE(gsettings.size(), 1);
        QCOMPARE(gsettings[0].arguments,
                 QStringList({"set", "org.onboard.window.portrait", "x", "0"}));
        if (ticking)
            w->refreshTimer->start();
    }

    // No bus at all: nothing is reported and nothing waits.
    void noBus()
    {
        w->keyboardConnectionName = QStringLiteral("no-such-connection");
        QElapsedTimer clock;
        clock.start();
        w->showVirtualKeyboard(true);
        w->_showVirtualKeyboard(false);
        QVERIFY(clock.elapsed() < 300);
        w->keyboardConnectionName = QStringLiteral("onboard-test");
    }

private:
    ShellTest::IsolatedSettings m_settings;
    std::unique_ptr<PageHarness> m_harness;
    std::unique_ptr<ShellTest::BoxRecorder> m_boxes;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
    FakeKeyboard m_keyboard;
    std::unique_ptr<Peer> m_peer;
};

QTEST_MAIN(TestVirtualKeyboard)
#include "tst_virtualkeyboard.moc"
