// Clamp tab page on the shipped clamp variables: tabs, the enabling rules by access level and
// by other fields (run again when the access level changes), the closing-profile graph
// refresh, and a picture of every tab.
#include "formtabclamp.h"
#include "profilegraphlink.h"
#include "toggletransforms.h"

#include "pageharness.h"
#include "panelstate.h"
#include "mainwindowpages.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/led.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The shipped clamp fragment on a controller of the test's own, with the few variables of
// other fragments that it refers to.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/20-clamp.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var RActPosCl int dec=2 unit=mm remote=plc addr=100\n"
                          "var ODDieHgtFw bool regs=1 remote=plc addr=104\n"
                          "var ODDieHgtBw bool regs=1 remote=plc addr=105\n")
        + QString::fromUtf8(f.readAll());
}

// A widget's own enabled flag (its parent may still disable it).
bool ownEnabled(QWidget* w)
{
    return !w->testAttribute(Qt::WA_ForceDisabled);
}

} // namespace

class TestFormTabClamp : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabs();
    void torqueSteps_data();
    void torqueSteps();
    void mouldProtectRules();
    void multiToggleRules();
    void rulesFollowLogInAndLogOut();
    void dieHeightLamps();
    void closingProfileRefresh();
    void pictures();

private:
    template <class T = QWidget>
    T* w(const char* name) const
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    void setController(const char* name, int value);

    std::unique_ptr<PageHarness> h;
    formTabClamp* page = nullptr;
};

void TestFormTabClamp::init()
{
    PanelState::currentAccessLevel = 0;
    PanelState::refreshTickCount = 0;
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController, registerToggleTransforms);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // The lamps' pictures live in the working folder's image folder.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg", "led_circle_blue.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    page = h->build<formTabClamp>();
}

void TestFormTabClamp::cleanup()
{
    h.reset();
    page = nullptr;
    PanelState::currentAccessLevel = 0;
    PanelState::refreshTickCount = 0;
    PanelState::pageGraph = nullptr;
}

void TestFormTabClamp::setController(const char* name, int value)
{
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

void TestFormTabClamp::tabs()
{
    QCOMPARE(page->objectName(), QStringLiteral("formTabWidget"));
    QCOMPARE(page->count(), 4);
    QCOMPARE(page->currentIndex(), 0);
    QStringList titles;
    for (int i = 0; i < page->count(); ++i)
        titles << page->tabText(i);
    QCOMPARE(titles, (QStringList{"       Mold Protect      ", "     Mold Install     ", "     Clamp Force     ",
                                  "   Motor Info   "}));
    QCOMPARE(page->widget(3)->objectName(), QStringLiteral("tab"));
    QCOMPARE(page->indexOf(w("multiToggle")), -1);
    QVERIFY(w("multiToggle")); // kept, hidden

    std::unique_ptr<formTabWidget> clone(page->clone(nullptr));
    QCOMPARE(clone->objectName(), QStringLiteral("formTabClampClone"));
    QCOMPARE(clone->count(), 4);
}

void TestFormTabClamp::torqueSteps_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("enabled");
    QTest::newRow("logged in, 1 step") << 2 << 0 << "Force0";
    QTest::newRow("logged in, 2 steps") << 2 << 1 << "Force0 Force1";
    QTest::newRow("logged in, 3 steps") << 2 << 2 << "Force0 Force1 Force2";
    // A value without a choice: the change signal carries the value, the selector has no item.
    QTest::newRow("logged in, no item") << 2 << 7 << "Force0 Force1 Force2";
    QTest::newRow("nobody, 3 steps") << 0 << 2 << "";
}

void TestFormTabClamp::torqueSteps()
{
    QFETCH(int, level);
    QFETCH(int, count);
    QFETCH(QString, enabled);
    PanelState::currentAccessLevel = level;
    setController("NPTrqClCl", count == 2 ? 1 : 2); // make the next value a change
    setController("NPTrqClCl", count);
    QStringList on;
    for (const char* n : {"Force0", "Force1", "Force2"})
        if (w(n)->isEnabled())
            on << QLatin1String(n);
    QCOMPARE(on.join(QLatin1Char(' ')), enabled);
    // Showing the page applies the rule again with the selector's index (-1 without an item).
    page->hide();
    page->show();
    QCOMPARE(w("Force0")->isEnabled(), level > 0 && count <= 2);
}

void TestFormTabClamp::mouldProtectRules()
{
    auto* retry = w("RetryCountermivoEditInteger");
    QWidget* const ruled[4] = {w("MSOpClPrtmivoCheckBox"), w("mivoCheckBox_9"), retry,
                               w("RetryCountermivoEditInteger_2")};
    // As built: the protection title box mirrors the controller only.
    QVERIFY(!w("MSEnMoPrtmivoCheckBox")->isEnabled());
    QVERIFY(!retry->isEnabled());

    // Nobody logged in: releasing the protection leaves the four fields as they are.
    setController("HMI_ReqDisClPrt", 1);
    for (QWidget* x : ruled)
        QVERIFY(!x->isEnabled());
    setController("HMI_ReqDisClPrt", 0);
    for (QWidget* x : ruled)
        QVERIFY(!x->isEnabled());

    // Logged in: protection disabled by the controller disables them, released enables them,
    // the retry count included although its retry box is off.
    PanelState::currentAccessLevel = 1;
    page->accessLevelChanged();
    setController("HMI_ReqDisClPrt", 1);
    for (QWidget* x : ruled)
        QVERIFY(!x->isEnabled());
    setController("HMI_ReqDisClPrt", 0);
    for (QWidget* x : ruled)
        QVERIFY(x->isEnabled());
    QVERIFY(!static_cast<QAbstractButton*>(w("mivoCheckBox_9"))->isChecked());

    // The retry box rules the retry count.
    setController("MSEjAftClPrt", 1);
    QVERIFY(retry->isEnabled());
    setController("MSEjAftClPrt", 0);
    QVERIFY(!retry->isEnabled());
}

void TestFormTabClamp::multiToggleRules()
{
    auto* enable = w<QAbstractButton>("mivoCheckBox_7");
    auto* monitor = w<QAbstractButton>("mivoCheckBox_8");
    const char* const fields[6] = {"mivoEditInteger_9", "mivoEditInteger_10", "mivoEditInteger_11",
                                   "mivoEditInteger_13", "mivoEditInteger_14", "mivoEditInteger_15"};
    PanelState::currentAccessLevel = 3;
    enable->setChecked(true);
    for (const char* n : fields)
        QVERIFY2(ownEnabled(w(n)) && !w(n)->isEnabled(), n); // own flag set, the frame keeps it inert
    QVERIFY(ownEnabled(monitor));
    QVERIFY(!ownEnabled(w("mivoEditInteger_12"))); // monitoring still off
    monitor->setChecked(true);
    QVERIFY(ownEnabled(w("mivoEditInteger_12")));
    enable->setChecked(false);
    QVERIFY(!ownEnabled(w("mivoEditInteger_12")));
    QVERIFY(ownEnabled(w("mivoEditInteger_16"))); // under no rule
    // All eight fields show one variable.
    h->store()->setValue("TEMPVALUEU32", 42u);
    QCOMPARE(w<QLineEdit>("mivoEditInteger_16")->text(), QStringLiteral("42"));
    QCOMPARE(w<QLineEdit>("mivoEditInteger_9")->text(), QStringLiteral("42"));
}

void TestFormTabClamp::rulesFollowLogInAndLogOut()
{
    auto* retry = w("RetryCountermivoEditInteger");
    setController("NPTrqClCl", 2);
    setController("MSEjAftClPrt", 1);
    w<QAbstractButton>("mivoCheckBox_7")->setChecked(true);
    w<QAbstractButton>("mivoCheckBox_8")->setChecked(true);
    QVERIFY(!w("Force2")->isEnabled());

    // A log-in while the page is on screen takes effect without any other event.
    PanelState::currentAccessLevel = 2;
    QTRY_VERIFY(w("Force2")->isEnabled());
    QVERIFY(retry->isEnabled());
    QVERIFY(w("MSOpClPrtmivoCheckBox")->isEnabled());
    QVERIFY(ownEnabled(w("mivoEditInteger_12")));

    // A log-out leaves nothing editable.
    PanelState::currentAccessLevel = 0;
    QTRY_VERIFY(!w("Force2")->isEnabled());
    for (const char* n : {"Force0", "Force1", "RetryCountermivoEditInteger", "RetryCountermivoEditInteger_2",
                          "MSOpClPrtmivoCheckBox", "mivoCheckBox_9"})
        QVERIFY2(!w(n)->isEnabled(), n);
    for (const char* n : {"mivoEditInteger_9", "mivoEditInteger_12", "mivoCheckBox_8"})
        QVERIFY2(!ownEnabled(w(n)), n);

    // A log-in made while the page is hidden applies when it is shown again.
    page->hide();
    PanelState::currentAccessLevel = 3;
    page->show();
    QVERIFY(w("Force2")->isEnabled());
    QVERIFY(retry->isEnabled());
}

void TestFormTabClamp::dieHeightLamps()
{
    using Mivo::Widgets::LED;
    // Inputs light lime, outputs blue; off is black.
    QCOMPARE(w<LED>("mivoLED2")->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    setController("IDDieHFwSw", 1);
    QCOMPARE(w<LED>("mivoLED2")->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    setController("ODDieHgtFw", 1);
    QCOMPARE(w<LED>("mivoLED2_6")->currentPicture(), QStringLiteral("./image/led_circle_blue.svg"));
    // The panel title can be neither toggled nor focused; the dry-cycle option stays enabled.
    auto* title = w<QAbstractButton>("mivoCheckBox");
    QVERIFY(!title->isEnabled() && !title->isCheckable() && title->focusPolicy() == Qt::NoFocus);
    QVERIFY(w("mivoCheckBox_12")->isEnabled());
}

void TestFormTabClamp::closingProfileRefresh()
{
    PageGraph graph;
    PanelState::pageGraph = &graph;
    // The graph rewrites its title whenever it rebuilds a profile.
    const QString untouched = QStringLiteral("untouched");
    graph.titleLabel->setText(untouched);
    h->store()->setValue("TrqClCl7", 5000);
    QCOMPARE(graph.titleLabel->text(), untouched); // still loading
    PanelState::refreshTickCount = 50;
    h->store()->setValue("PosTClCl8", 4000);
    QCOMPARE(graph.titleLabel->text(), QStringLiteral("Closing"));
    QCOMPARE(graph.mode, int(ProfileGraphLink::Closing));
    page->hide();
    graph.titleLabel->setText(untouched);
    h->store()->setValue("TrqClCl7", 5100);
    QCOMPARE(graph.titleLabel->text(), untouched);
}

void TestFormTabClamp::pictures()
{
    PanelState::currentAccessLevel = 2;
    page->accessLevelChanged();
    setController("MSEjAftClPrt", 1);
    setController("IDDieHFwSw", 1);
    setController("ODDieHgtEn", 1);
    setController("PVStG1", 543);
    setController("RActStrG", 1712);
    const QStringList names{"MoldProtect", "MoldInstall", "ClampForce", "MotorInfo"};
    for (int i = 0; i < page->count(); ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabClamp_") + names.at(i)).isEmpty());
    }
}

QTEST_MAIN(TestFormTabClamp)
#include "tst_formtabclamp.moc"
