#pragma once
// Test harness for pages: a real data store loaded from a small db.cfg fixture written to a
// temporary working folder, optionally with the controller stand-in (a Modbus TCP register
// server in this process) behind it, plus helpers to drive a page as an operator would and
// to save its picture.
//
// As the panel runs, the bound widgets' entries pass the write gate (WriteGate) and the
// store's access level is 1 (an operator signed in; level 0 writes nothing).
//
//   PressconTest::PageHarness h(R"(
//       connection plc host=@PLC_HOST@ port=@PLC_PORT@
//       var Dummy int
//       var RActPosCl int dec=2 unit=mm remote=plc addr=100
//   )", PressconTest::PageHarness::WithController);
//   QVERIFY2(h.isReady(), qPrintable(h.error()));
//   auto* page = h.build<MyPage>();
//   h.setControllerInt("RActPosCl", 1234);
//   QTRY_COMPARE(page->findChild<QLabel*>("actClamp")->text(), QString("12.34"));
//   h.saveScreen(page, "MyPage");
//
// The fixture may use @PLC_HOST@ and @PLC_PORT@ (the controller's address) and @DIR@ (the
// working folder). The store is installed as the widget library's default store (through
// Mivo::Widgets::LoadDefaultDataStore) before any page is built, and removed again, with
// every page built here, when the harness ends. By default the process works in the
// temporary folder while the harness lives (pages use relative paths) and the default
// display units start cleared. The application gets the panel's look (PanelLook: fonts,
// style, style sheet) as the panel's main() gives it.
//
// Controller values are the raw values of the store's variables, encoded in the link's
// register coding (value transforms are not applied).
#include <QDir>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mivo {
class DataStore;
class VariableValue;
}
namespace ControllerSim {
class PlcSimServer;
}

namespace PressconTest {

class PageHarness {
public:
    enum Option {
        NoOptions = 0,
        WithController = 1,   // start the Modbus register server and link the store to it
        KeepDirectory = 2,    // do not change the working folder
        KeepDisplayUnits = 4, // do not clear the default display units
        ControllerDown = 8,   // with WithController: the controller drops every connection until
                              // controller()->setMode(PlcSimServer::Mode::Serve)
    };

    // init runs once on the new store before its link starts (register transforms there).
    // controllerHost: the loopback address the controller stand-in listens on (127.0.0.1
    // when empty), for tests whose other peers of the controller share its address.
    explicit PageHarness(const QString& dbText, int options = NoOptions,
                         std::function<void(Mivo::DataStore&)> init = {},
                         const QString& controllerHost = QString());
    ~PageHarness();
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    // Reads a fixture file (for fixtures kept beside a test); empty when it cannot be read.
    static QString fixture(const QString& path);

    bool isReady() const { return m_store != nullptr; }
    QString error() const { return m_error; }
    std::shared_ptr<Mivo::DataStore> store() const { return m_store; }
    // The temporary working folder (it holds db.cfg).
    QString dir() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Builds a page with the given constructor arguments, shows it and waits until it is
    // exposed. The harness deletes it at its end (or earlier through destroy()).
    template <class Page, class... Args>
    Page* build(Args&&... args)
    {
        Page* page = new Page(std::forward<Args>(args)...);
        adopt(page);
        return page;
    }
    // Takes a widget made elsewhere: shows it and deletes it at the end.
    void adopt(QWidget* page, bool show = true);
    void destroy(QWidget* page);

    // ---- operator input --------------------------------------------------------------
    // A left click in the widget's centre (a check box's: on its box).
    static void click(QWidget* widget);
    // Press, hold for `ms` (the event loop runs), release, on the screen.
    static void pressAndHold(QWidget* widget, int ms);
    // A finger put on and lifted off the screen at a point of the widget (its centre by
    // default), through its window as the screen delivers a touch: the application knows
    // whether a button is down, and a release goes where Qt sends it (the widget pressed).
    static void pressOnScreen(QWidget* widget, QPoint at = QPoint(-1, -1));
    static void releaseOnScreen(QWidget* widget, QPoint at = QPoint(-1, -1));
    // Gives the widget the focus, replaces its text with `text` as typed keys and, with
    // finish, presses Return (a line edit then emits editingFinished).
    static void typeInto(QWidget* widget, const QString& text, bool finish = true);
    // Operates a numeric keypad by its keys' object names: "pb0".."pb9", "pbDot",
    // "pbMinus", then "pbEnter" when enter is true. False when a key is missing.
    static bool typeOnKeypad(QWidget* keypad, const QString& digits, bool enter = true);
    // Chooses an item of a combo box as the operator does: opens its list and touches the
    // entry (a touch that begins and ends on it).
    static void choose(QWidget* comboBox, int index);
    // Turns a mouse wheel over the widget's centre by `notches` (positive: towards the
    // operator, as to scroll down), one event per notch, delivered as the application
    // delivers a wheel: to the widget, then to its parents while none takes it.
    static void wheel(QWidget* widget, int notches);
    // Runs the event loop until `done` is true or the time is up.
    static bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

    // ---- controller --------------------------------------------------------------------
    bool hasController() const;
    ControllerSim::PlcSimServer* controller() const { return m_server.get(); }
    QString controllerHost() const { return m_host; }
    int controllerPort() const;
    // Sets the variable's registers in the controller; the store sees it at its next poll.
    bool setControllerInt(const std::string& name, int raw);
    bool setControllerFloat(const std::string& name, float value);
    bool setControllerBool(const std::string& name, bool value);
    bool setControllerCString(const std::string& name, const std::string& bytes);
    // The controller's value of the variable (0 / "" when it is not a remote variable).
    int controllerInt(const std::string& name) const;
    float controllerFloat(const std::string& name) const;
    std::string controllerCString(const std::string& name) const;
    // Waits until the store holds `raw` for the variable.
    bool waitForStoreInt(const std::string& name, int raw, int timeoutMs = 5000) const;
    // Waits until the link is online and its first reads have reached the store.
    bool waitOnline(int timeoutMs = 5000) const;

    // ---- modification history ------------------------------------------------------------
    // Every line of the week files under <folder>/history/ (pages write "./history/" in the
    // working folder), oldest file first, once the controllers of the harnesses alive have
    // answered every write handed to them (a change is booked once the controller took it).
    static QStringList historyLines(const QString& folder = QStringLiteral("."));
    // Waits until the controller has answered every write the store handed it (the history
    // books a change once the controller took it).
    static bool writesAnswered(const Mivo::DataStore& store, int timeoutMs = 5000);
    // The lines that name `variable` in their third field.
    static QStringList historyLinesOf(const QString& variable);

    // ---- pictures ----------------------------------------------------------------------
    // Saves widget->grab() as <screens folder>/<name>.png and returns the path ("" on
    // failure). Page tests pass the page's class name.
    static QString saveScreen(QWidget* widget, const QString& name);
    static QString screensDir();

private:
    bool setControllerValue(const std::string& name, const Mivo::VariableValue& v, const std::string& bytes);
    bool controllerRegisters(const std::string& name, std::vector<uint16_t>& regs, int& index) const;

    int m_options;
    QTemporaryDir m_dir;
    QString m_previousDir;
    QString m_error;
    QString m_host;
    std::unique_ptr<ControllerSim::PlcSimServer> m_server;
    std::shared_ptr<Mivo::DataStore> m_store;
    std::vector<QPointer<QWidget>> m_pages;
};

} // namespace PressconTest
