// The main window with placeholder pages, driven as an operator drives it: sign-in with a
// wrong password and at level 3, page switching with the history, the side menu, the
// sub-page bar, every home-menu key, log-out and the level rules, the change log of its
// own fields, the alarm check and the recipe hand-over. Pictures go to screens/.
#include "formgeneral.h"
#include "recordingprocesslauncher.h"
#include "operatorprograms.h"
#include "shellfixture.h"

#include "formhome.h"
#include "formtabdiaginout.h"
#include "formuserlogin.h"
#include "mancom.h"
#include "myqlineedit.h"
#include "pageharness.h"
#include "formmodhistory.h"
#include "mainwindowpages.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/label.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QStackedWidget>
#include <QLabel>
#include <QMouseEvent>
#include <QSet>
#include <QPushButton>
#include <QTimer>
#include <QTabBar>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

// The main window's widgets by object name.
QStackedWidget* stk(QWidget* w, const char* name) { return w->findChild<QStackedWidget*>(name); }
QPushButton* btn(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
QLabel* lbl(QWidget* w, const char* name) { return w->findChild<QLabel*>(name); }
QWidget* wid(QWidget* w, const char* name) { return w->findChild<QWidget*>(name); }

// The operator pages: the only pages a sign-in at level 2 or less keeps in the history.
const QSet<int> kOperatorPages {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 41, 42};

const char* const kExtraVariables = R"(
var TestMode int default=0 descr="Test mode" choices="Alpha|Beta|Gamma"
var TestDoorGuard bool default=0 descr="Door\tguard switch"
)";

struct Triple {
    int top, middle, bottom;
    bool operator==(const Triple& o) const { return top == o.top && middle == o.middle && bottom == o.bottom; }
};

char* toString(const Triple& t)
{
    return qstrdup(QByteArray("(" + QByteArray::number(t.top) + ", " + QByteArray::number(t.middle)
                              + ", " + QByteArray::number(t.bottom) + ")").constData());
}

QString weekFile()
{
    const QDate today = QDate::currentDate();
    return QStringLiteral("history/") + today.toString("yyyy-") + QString::number(today.weekNumber())
        + QStringLiteral(".txt");
}

// The icon shows the picture `name` (at the side keys' size).
bool showsPicture(const QIcon& icon, const char* name)
{
    const QSize size(60, 60);
    return icon.pixmap(size).toImage() == QIcon(QLatin1String(name)).pixmap(size).toImage();
}

QStringList fileLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;

    Triple shown() const
    {
        return {stk(w, "stkwTop")->currentIndex(), stk(w, "stkwMiddle")->currentIndex(),
                stk(w, "stkwBottom")->currentIndex()};
    }

    void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    void waitOverlayGone()
    {
        QTRY_VERIFY_WITH_TIMEOUT(w->loginOverlay->isHidden(), 5000);
    }

    // Signs in through the overlay's fields and button.
    void signIn(const QString& name, const QString& password)
    {
        if (w->loginOverlay->isHidden() || w->loginOverlay->pbLogin->text() == "Logout ?")
            logOut();
        QVERIFY(w->loginOverlay->userField->isEnabled());
        w->loginOverlay->userField->setText(name);
        w->loginOverlay->passwordField->setText(password);
        click(w->loginOverlay->pbLogin);
        ShellTest::endFades(w->loginOverlay);
    }

    // Opens the log-out form with the log-out side button and confirms.
    void logOut()
    {
        click(btn(w, "comButton13"));
        QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Logout ?"));
        click(w->loginOverlay->pbLogin);
        QCOMPARE(w->loginOverlay->pbLogin->text(), QString("Sign In"));
        ShellTest::endFades(w->loginOverlay);
    }

    QTabWidget* tabPage(const QString& name) const
    {
        if (name == "clamp") return w->tabClamp;
        if (name == "injector") return w->tabInjector;
        if (name == "dosing") return w->tabDosing;
        if (name == "ejector") return w->tabEjector;
        if (name == "maintenance") return w->tabMaintenance;
        if (name == "weekly") return w->tabWeekly;
        if (name == "airunscrew") return w->tabAirUnscrew;
        if (name == "diaginout") return w->tabDiagInOut;
        if (name == "production") return w->tabProducounter;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        m_harness.reset(new PageHarness(ShellTest::dbFixture(kExtraVariables), PageHarness::WithController));
        QVERIFY2(m_harness->isReady(), qPrintable(m_harness->error()));
        m_boxes.reset(new ShellTest::BoxRecorder);
        m_launcher.reset(new RecordingProcessLauncher);
        applicationDir = m_harness->dir();
        currentLanguage = 0;

        w = new formGeneral;
        w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTRY_VERIFY_WITH_TIMEOUT(w->pagesLoaded, 20000);

        Mivo::UserManager& users = w->dataStore->userManager();
        QVERIFY(users.addUser(Mivo::User("tech", "tech-pw", 3)));
        QVERIFY(users.addUser(Mivo::User("oper", "oper-pw", 1)));
        QVERIFY(users.addUser(Mivo::User("chief", "chief-pw", 4)));
    }

    void cleanupTestCase()
    {
        delete w;
        w = nullptr;
        m_launcher.reset();
        m_boxes.reset();
        m_harness.reset();
    }

    void cleanup()
    {
        statusFlags = 0;
        newAlarmPending = false;
        if (w && w->alarmDialog)
            w->alarmDialog->hide();
    }

    // After the staged creation: every stack filled in order, the first pages shown, the
    // overlay in front asking for a sign-in.
    void startState()
    {
        QCOMPARE(stk(w, "stkwTop")->count(), 43);
        QCOMPARE(stk(w, "stkwMiddle")->count(), 20);
        QCOMPARE(stk(w, "stkwBottom")->count(), 23);
        QCOMPARE(stk(w, "stkwTop")->widget(19)->objectName(), QString("FormAlarms"));
        QCOMPARE(stk(w, "stkwTop")->widget(7), static_cast<QWidget*>(w->homePage));
        QCOMPARE(shown(), (Triple {0, 0, 0}));
        QCOMPARE(w->sectionKey(), QString("mold"));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Mold Profiles"));
        QCOMPARE(w->historyIndex, -1);
        QCOMPARE(lbl(w, "labelVersion")->text(), QString("TAVISK 2.0.63-OpcUA-2025-11-19"));
        QCOMPARE(stk(w, "stkwTop")->geometry(), QRect(0, 100, 696, 300));
        QCOMPARE(stk(w, "stkwBottom")->geometry(), QRect(0, 700, 696, 300));
        QCOMPARE(wid(w, "frameSubButton")->pos(), QPoint(696, 515));
        QCOMPARE(w->manualPanel->y(), 1367);
        QVERIFY(w->loginOverlay->isVisible());
        QVERIFY(w->loginOverlay->userField->isEnabled());
        QVERIFY(!btn(w, "comShutdown")->isEnabled());
        PageHarness::saveScreen(w, "formGeneral_loaded");
    }

    void wrongPassword()
    {
        m_boxes->boxes.clear();
        w->dataStore->accessLevel(2); // whatever the engine held, a refusal leaves 0
        signIn("tech", "not-the-password");
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].text, QString("Sorry! Wrong password."));
        QCOMPARE(m_boxes->boxes[0].informativeText, QString("Press OK to proceed."));
        QCOMPARE(currentAccessLevel, -1);
        QCOMPARE(w->dataStore->accessLevel(), 0);
        QCOMPARE(lbl(w, "labelLevel")->text(), QString("-1"));
        QCOMPARE(lbl(w, "labelLoggedIn")->text(), QString("????"));
        QVERIFY(!btn(w, "comShutdown")->isEnabled());
        QVERIFY(!w->loginOverlay->isHidden());
        QVERIFY(w->loginOverlay->userField->text().isEmpty());
        QVERIFY(w->loginOverlay->passwordField->text().isEmpty());
        PageHarness::saveScreen(w, "formGeneral_wrongPassword");
    }

    // Level 3: the engineer side menu and the engineer main page; the screen-capture
    // mode is limited to 1.
    void signInLevel3()
    {
        signIn("tech", "tech-pw");
        QCOMPARE(currentAccessLevel, 3);
        QCOMPARE(w->dataStore->accessLevel(), 3);
        QCOMPARE(currentUser, QString("tech"));
        QCOMPARE(lbl(w, "labelLoggedIn")->text(), QString("tech"));
        QCOMPARE(lbl(w, "labelLevel")->text(), QString("3"));
        QVERIFY(w->engineerMode);
        QCOMPARE(shown(), (Triple {40, 18, 11}));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Engineer Setting"));
        QVERIFY(btn(w, "comShutdown")->isEnabled());
        QCOMPARE(btn(w, "comButton20_2")->iconSize(), QSize(30, 30));
        QCOMPARE(w->dataStore->getDescription("ScrCaptMode").maxValue.asInt(), 1);
        waitOverlayGone();
        PageHarness::saveScreen(w, "formGeneral_engineerMain");
    }

    // Side menu, back and forward; the history keeps at most 11 triples.
    void switchingAndHistory()
    {
        click(btn(w, "comButton12")); // engineer -> operator set and home page
        QVERIFY(!w->engineerMode);
        QCOMPARE(shown(), (Triple {7, 2, 4}));
        QCOMPARE(stk(w, "stkwTop")->height(), 900);
        QVERIFY(stk(w, "stkwMiddle")->isHidden());
        QVERIFY(stk(w, "stkwBottom")->isHidden());
        QCOMPARE(w->sectionKey(), QString("home"));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("User Home"));
        PageHarness::saveScreen(w, "formGeneral_home");

        click(btn(w, "comButton04"));
        QCOMPARE(shown(), (Triple {0, 9, 0}));
        QCOMPARE(stk(w, "stkwTop")->height(), 300);
        QVERIFY(!stk(w, "stkwMiddle")->isHidden());
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Mold Closing Profiles"));
        QCOMPARE(w->graphPage->mode, 2);
        PageHarness::saveScreen(w, "formGeneral_mold");

        click(btn(w, "comButton05"));
        QCOMPARE(shown(), (Triple {3, 10, 3}));
        QCOMPARE(stk(w, "stkwTop")->height(), 600);
        QVERIFY(stk(w, "stkwMiddle")->isHidden());
        QVERIFY(!stk(w, "stkwBottom")->isHidden());
        const int entries = w->historyTop.size();

        click(btn(w, "comButton02")); // back
        QCOMPARE(shown(), (Triple {0, 9, 0}));
        QCOMPARE(stk(w, "stkwTop")->height(), 300);
        QVERIFY(!stk(w, "stkwMiddle")->isHidden());
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Mold Closing Profiles"));
        click(btn(w, "comButton02"));
        QCOMPARE(shown(), (Triple {7, 2, 4}));
        QCOMPARE(stk(w, "stkwTop")->height(), 900);
        QVERIFY(stk(w, "stkwMiddle")->isHidden());
        // The home menu comes back as it was opened: in the operator set, also above level 2.
        QVERIFY(!w->engineerMode);
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("User Home"));
        click(btn(w, "comButton03")); // forward
        QCOMPARE(shown(), (Triple {0, 9, 0}));
        QVERIFY(!w->engineerMode);
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Mold Closing Profiles"));
        QCOMPARE(w->historyTop.size(), entries);

        // A switch after going back drops the entries ahead.
        click(btn(w, "comButton07"));
        QCOMPARE(shown(), (Triple {1, 11, 1}));
        QCOMPARE(w->historyIndex, w->historyTop.size() - 1);
        click(btn(w, "comButton03"));
        QCOMPARE(shown(), (Triple {1, 11, 1}));

        // The same triple again adds nothing.
        const int before = w->historyTop.size();
        w->switchPage(1, 11, 1);
        QCOMPARE(w->historyTop.size(), before);

        // Twelve more switches leave 11 entries; back reaches 10 steps.
        for (int i = 0; i < 12; ++i)
            w->switchPage(i % 2 ? 2 : 4, i, i);
        QCOMPARE(w->historyTop.size(), 11);
        QCOMPARE(w->historyIndex, 10);
        for (int i = 0; i < 12; ++i)
            click(btn(w, "comButton02"));
        QCOMPARE(w->historyIndex, 0);
    }

    // The engineer main page (bottom page 11) comes back with its own 300 px layout.
    void engineerMainPageKeepsItsLayout()
    {
        click(btn(w, "comButton12")); // operator -> engineer (level 3)
        QVERIFY(w->engineerMode);
        QCOMPARE(shown(), (Triple {40, 18, 11}));
        click(btn(w, "comButton07")); // change history at 900
        QCOMPARE(shown(), (Triple {29, 5, 4}));
        QCOMPARE(stk(w, "stkwTop")->height(), 900);
        click(btn(w, "comButton02"));
        QCOMPARE(shown(), (Triple {40, 18, 11}));
        QCOMPARE(stk(w, "stkwTop")->height(), 300);
        QVERIFY(!stk(w, "stkwMiddle")->isHidden());
        QVERIFY(!stk(w, "stkwBottom")->isHidden());
        QVERIFY(w->engineerMode);
    }

    // The drive set-up steps belong to the sub-page buttons only.
    void subPageButtons()
    {
        QVERIFY(w->engineerMode);
        click(btn(w, "comButton07")); // (29, 5, 4) at 900
        const formGeneral::PageLayout history = w->currentLayout();
        click(btn(w, "comButton04")); // drive set-up: bar of 400 px
        QCOMPARE(shown(), (Triple {8, 5, 4}));
        QCOMPARE(w->sectionKey(), QString("setup-drives"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 400);
        PageHarness::saveScreen(w, "formGeneral_subPageBar");

        click(btn(w, "comButton02")); // back while the bar is open
        QCOMPARE(shown(), (Triple {29, 5, 4}));
        QVERIFY(w->currentLayout() == history);
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);

        click(btn(w, "comButton04"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 400);
        click(btn(w, "comButton20"));
        QCOMPARE(shown(), (Triple {35, 5, 15}));
        QCOMPARE(stk(w, "stkwTop")->height(), 600);
        QVERIFY(stk(w, "stkwMiddle")->isHidden());
        QVERIFY(!stk(w, "stkwBottom")->isHidden());
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Ejector Drive Setup"));
        for (int i = 1; i < kDriveExplorerCount; ++i)
            QCOMPARE(driveExplorers[i]->size(), QSize(696, 600));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);

        // The touch calibration starts on its own, without a shell and without a page.
        m_launcher->clear();
        click(btn(w, "comButton10"));
        QCOMPARE(shown(), (Triple {20, 4, 6}));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 240);
        click(btn(w, "comButton21"));
        QCOMPARE(shown(), (Triple {20, 4, 6}));
        const auto calls = m_launcher->callsOf("eGTouchU");
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].mode, RecordingProcessLauncher::Mode::Detached);
        QVERIFY(calls[0].arguments.isEmpty());
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);

        // In the injection section a sub-page press only closes the bar.
        click(btn(w, "comButton12")); // back to the operator set
        w->setSectionKey("injection");
        const Triple before = shown();
        emit btn(w, "comButton20")->clicked();
        QCOMPARE(shown(), before);
    }

    // The σ button of the SPC set-up and the sensor-setting button open their pages.
    void sigmaAndSensorSettingButtons()
    {
        if (!w->engineerMode)
            click(btn(w, "comButton12")); // operator -> engineer set
        QVERIFY(w->engineerMode);
        click(btn(w, "comButton09")); // SPC data setting, bar with the σ button
        QCOMPARE(shown(), (Triple {27, 5, 4}));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 80);
        click(btn(w, "comButton20"));
        QCOMPARE(shown(), (Triple {11, 14, 4}));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("SPC Data"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);

        click(btn(w, "comButton11")); // engineer settings
        QCOMPARE(shown(), (Triple {40, 18, 11}));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 320);
        click(btn(w, "comButton22")); // sensor setting
        QCOMPARE(shown(), (Triple {22, 6, 22}));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Analog Setting"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);
        click(btn(w, "comButton12")); // back to the operator set
        QVERIFY(!w->engineerMode);
    }

    // Back to the drive 0 parameters ("Setup Drives") while the operator set is shown
    // above level 2: the engineer set and its title come back with the page.
    void backToTheDrivePageShowsTheEngineerSet()
    {
        QCOMPARE(currentAccessLevel, 3);
        if (!w->engineerMode)
            click(btn(w, "comButton12")); // operator -> engineer set
        QVERIFY(w->engineerMode);
        click(btn(w, "comButton04")); // drive set-up
        QCOMPARE(shown(), (Triple {8, 5, 4}));
        click(btn(w, "comButton12")); // engineer -> operator set and home page
        QVERIFY(!w->engineerMode);
        QCOMPARE(shown(), (Triple {7, 2, 4}));
        click(btn(w, "comButton02")); // back
        QCOMPARE(shown(), (Triple {8, 5, 4}));
        QVERIFY(w->engineerMode);
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Setup Drives"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);
        click(btn(w, "comButton12")); // back to the operator set, as the next steps expect
        QVERIFY(!w->engineerMode);
    }

    void homeMenuKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("middle");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("middleShown");
        QTest::addColumn<bool>("bottomShown");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("section");
        const QString same = "=";
        auto row = [&](const char* key, int t, int m, int b, int h, bool ms, bool bs, const char* tabs,
                       int tab, const char* title, const QString& section) {
            QTest::newRow(key) << QString(key) << t << m << b << h << ms << bs << QString(tabs) << tab
                               << QString(title) << section;
        };
        row("menuMold0", 0, 0, 0, 300, true, true, "clamp", 0, "Mold Closing Profiles", "mold");
        row("menuMold1", 0, 9, 0, 300, true, true, "clamp", 0, "Mold Closing Profiles", "mold");
        row("menuMold2", 0, 9, 0, 300, true, true, "clamp", 1, "Mold Closing Profiles", "mold");
        row("menuMold3", 0, 9, 0, 300, true, true, "clamp", 2, "Mold Closing Profiles", "mold");
        row("menuInjection0", 1, 0, 1, 300, true, true, "injector", 0, "Injection Profiles", "injection");
        row("menuInjection1", 1, 11, 1, 300, true, true, "injector", 0, "Injection Profiles", "injection");
        row("menuInjection2", 1, 11, 1, 300, true, true, "injector", 1, "Injection Profiles", "injection");
        row("menuInjection3", 1, 11, 1, 300, true, true, "injector", 2, "Injection Profiles", "injection");
        row("menuInjection4", 1, 19, 4, 300, true, false, "", 0, "Injection Profiles", "injection");
        // "Functions / Timer" shows the pages above the first tab, "Lubrication" that tab.
        for (int d = 0; d <= 4; ++d)
            row(qPrintable(QString("menuSetting%1").arg(d)), 14, 14, 8, 300, true, true, "maintenance",
                d <= 2 ? 0 : d, "Settings", "setting");
        row("menuMonitoring0", 18, 16, 20, 300, true, true, "", 0, "Monitoring", "monitoring");
        row("menuMonitoring1", 18, 16, 20, 300, true, true, "", 0, "Monitoring", "monitoring");
        row("menuEjector0", 3, 10, 3, 600, false, true, "ejector", 0, "Ejection Profiles", "ejector");
        // Each key opens the tab of its caption: "Option", "Air Blows", "Robot".
        row("menuEjector1", 3, 10, 3, 600, false, true, "ejector", 0, "Ejection Profiles", "ejector");
        row("menuEjector2", 3, 10, 3, 600, false, true, "ejector", 1, "Ejection Profiles", "ejector");
        row("menuEjector3", 3, 10, 3, 600, false, true, "ejector", 2, "Ejection Profiles", "ejector");
        row("menuDosing0", 2, 0, 2, 300, true, true, "dosing", 0, "Dosing Profiles", same);
        row("menuDosing1", 2, 11, 2, 300, true, true, "dosing", 0, "Dosing Profiles", same);
        // "Shot size", "Extrusion", "Injector Unit": the tabs of those titles.
        row("menuDosing2", 2, 11, 2, 300, true, true, "dosing", 1, "Dosing Profiles", same);
        row("menuDosing3", 2, 11, 2, 300, true, true, "dosing", 2, "Dosing Profiles", same);
        row("menuProduction0", 17, 15, 19, 300, true, true, "production", 0, "Production Management", same);
        row("menuProduction1", 17, 15, 19, 300, true, true, "production", 0, "Production Management", same);
        row("menuProduction2", 17, 15, 19, 300, true, true, "production", 1, "Production Management", same);
        row("menuProduction3", 17, 15, 19, 300, true, true, "production", 2, "Production Management", same);
        row("menuInputOutput0", 5, 5, 13, 900, false, false, "diaginout", 0, "INPUT OUTPUT", same);
        row("menuInputOutput_0", 5, 5, 13, 900, false, false, "diaginout", 0, "INPUT OUTPUT", same);
        row("menuInputOutput1", 5, 5, 13, 900, false, false, "diaginout", 1, "INPUT OUTPUT", same);
        row("menuInputOutput2", 5, 5, 13, 900, false, false, "diaginout", 2, "INPUT OUTPUT", same);
        row("menuCore0", 9, 7, 10, 300, true, true, "airunscrew", 2, "Core-Puller", "corepull");
        row("menuCore1", 10, 8, 10, 300, true, true, "airunscrew", 0, "Core-Puller", "corepull2");
        row("menuCore2", 9, 7, 10, 300, true, true, "airunscrew", 1, "Core-Puller", same);
        row("menuCore3", 9, 7, 10, 300, true, true, "airunscrew", 2, "Core-Puller", same);
        row("menuCore4", 9, 7, 10, 300, true, true, "airunscrew", 3, "Core-Puller", same);
        row("menuHeating0", 4, 1, 9, 300, true, true, "weekly", 0, "Thermoregulation", "thermo");
        row("menuHeating1", 4, 1, 9, 300, true, true, "weekly", 0, "Thermoregulation", "thermo");
        row("menuHeating2", 4, 1, 9, 300, true, true, "weekly", 1, "Thermoregulation", "thermo");
        row("menuRecipes0", 16, 14, 4, 900, false, false, "", 0, "Mold Data", same);
        row("menuRecipes1", 16, 14, 4, 900, false, false, "", 0, "Mold Data", same);
        for (int d = 0; d <= 3; ++d)
            row(qPrintable(QString("menuGraphSetting%1").arg(d)), 12, 2, 4, 900, false, false, "", 0,
                "User Graphics", same);
        row("menuProcessControl0", 11, 14, 4, 900, false, false, "", 0, "SPC Data", same);
        row("menuProcessControl1", 11, 14, 4, 900, false, false, "", 0, "SPC Data", same);
        row("menuAlarm0", 19, 5, 13, 600, false, true, "", 0, "Alarm", same);
        row("menuAlarm1", 19, 5, 13, 600, false, true, "", 0, "Alarm", same);
        row("menuAlarm2", 19, 5, 13, 600, false, true, "", 0, "Alarm", same);
        row("menuMoldHeating0", 13, 13, 9, 300, true, true, "weekly", 0, "Mold Thermoregulation", "thermo");
        row("menuMoldHeating1", 13, 13, 9, 300, true, true, "weekly", 0, "Mold Thermoregulation", "thermo");
        row("menuMoldHeating2", 13, 13, 9, 300, true, true, "weekly", 1, "Mold Thermoregulation", "thermo");
        row("menuElectricity0", 15, 14, 4, 900, false, false, "", 0, "Energy Consumption", same);
        row("menuElectricity1", 15, 14, 4, 900, false, false, "", 0, "Energy Consumption", same);
        row("menuProcessTime0", 6, 5, 4, 600, false, true, "", 0, "Process Time", same);
        row("menuProcessTime1", 6, 5, 4, 600, false, true, "", 0, "Process Time", same);
    }

    // Every key of the home menu leads to its page triple, tab, title and section.
    void homeMenuKeys()
    {
        QFETCH(QString, key);
        QFETCH(int, top);
        QFETCH(int, middle);
        QFETCH(int, bottom);
        QFETCH(int, height);
        QFETCH(bool, middleShown);
        QFETCH(bool, bottomShown);
        QFETCH(QString, tabs);
        QFETCH(int, tab);
        QFETCH(QString, title);
        QFETCH(QString, section);
        w->switchPage(7, 2, 4);
        w->setSectionKey("before");
        for (QTabWidget* t : {w->tabClamp, w->tabInjector, w->tabDosing, w->tabEjector,
                              static_cast<QTabWidget*>(w->tabMaintenance), w->tabWeekly,
                              w->tabAirUnscrew, w->tabDiagInOut,
                              static_cast<QTabWidget*>(w->tabProducounter)})
            t->setCurrentIndex(t->count() - 1);

        emit w->homePage->chooseFromMenu(key);

        QCOMPARE(shown(), (Triple {top, middle, bottom}));
        QCOMPARE(stk(w, "stkwTop")->height(), height);
        QCOMPARE(!stk(w, "stkwMiddle")->isHidden(), middleShown);
        QCOMPARE(!stk(w, "stkwBottom")->isHidden(), bottomShown);
        if (!tabs.isEmpty())
            QCOMPARE(tabPage(tabs)->currentIndex(), tab);
        QCOMPARE(lbl(w, "pageTitle")->text(), title);
        QCOMPARE(w->sectionKey(), section == "=" ? QString("before") : section);
        QVERIFY(!w->engineerMode);
        if (key == "menuInjection4")
            QCOMPARE(stk(w, "stkwMiddle")->height(), 600);
        if (key.startsWith("menuAlarm"))
            QCOMPARE(w->alarmsPage->labelTitle->text(),
                     QString(key == "menuAlarm1" ? "Alarms History" : "Active Alarms"));
        if (key.startsWith("menuRecipes")) {
            auto* type = w->recipesPage->findChild<QComboBox*>("recipeType");
            QCOMPARE(type->currentIndex(), key == "menuRecipes1" && currentAccessLevel >= 2 ? 1 : 0);
        }
        // The layout the key gave is what the history keeps for this page.
        QVERIFY(w->historyLayout.at(w->historyIndex) == w->currentLayout());
    }

    // The Home key's lamp is lit on the page the key shows (the home menu; in the engineer
    // set the engineer main page) and unlit on every other, however the page was reached.
    void homeKeyLamp_data()
    {
        QTest::addColumn<QString>("way"); // from the home menu, reached by Home
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("lit");
        QTest::newRow("Home") << "" << 7 << true;
        QTest::newRow("a home-menu key of the section before") << "menuDosing0" << 2 << false;
        QTest::newRow("a home-menu key of its own section") << "menuMold0" << 0 << false;
        QTest::newRow("a side key") << "comButton05" << 3 << false;
        QTest::newRow("engineer set") << "comButton12" << 40 << true;
        QTest::newRow("engineer set, Home") << "comButton12 comButton01" << 40 << true;
        QTest::newRow("engineer set, a side key") << "comButton12 comButton07" << 29 << false;
        QTest::newRow("engineer set, back to the main page") << "comButton12 comButton07 comButton02" << 40 << true;
    }
    void homeKeyLamp()
    {
        QFETCH(QString, way);
        QFETCH(int, top);
        QFETCH(bool, lit);
        QCOMPARE(currentAccessLevel, 3);
        if (w->engineerMode)
            click(btn(w, "comButton12"));
        click(btn(w, "comButton01"));
        QCOMPARE(shown().top, 7);
        for (const QString& step : way.split(' ', Qt::SkipEmptyParts)) {
            if (step.startsWith("menu"))
                emit w->homePage->chooseFromMenu(step);
            else
                click(btn(w, qPrintable(step)));
        }
        QCOMPARE(shown().top, top);
        const char* picture = w->engineerMode ? (lit ? ":/EHomeSideBtnOn.png" : ":/EHomeSideBtnOff.png")
                                              : (lit ? ":/HomeSideBtnOn.png" : ":/HomeSideBtnOff.png");
        QVERIFY2(showsPicture(btn(w, "comButton01")->icon(), picture), picture);
    }

    void backAndForwardShowThePagesAsOpened_data()
    {
        QTest::addColumn<QString>("way"); // side keys from the home menu, reached by Home
        QTest::newRow("the engineer set, the home menu again") << "comButton12 comButton12";
        QTest::newRow("the drive set-up, the home menu") << "comButton12 comButton04 comButton12";
        QTest::newRow("a side key, the engineer set, a side key of it") << "comButton05 comButton12 comButton07";
    }
    // Above level 2, back through every page of the way and forward again: each page comes
    // back as it was opened, with its side set, its title and the Home key's lamp.
    void backAndForwardShowThePagesAsOpened()
    {
        QFETCH(QString, way);
        QCOMPARE(currentAccessLevel, 3);
        struct Seen {
            Triple at;
            bool engineer;
            QString title;
            QImage lamp;
        };
        const auto now = [this] {
            return Seen {shown(), w->engineerMode, lbl(w, "pageTitle")->text(),
                         btn(w, "comButton01")->icon().pixmap(QSize(60, 60)).toImage()};
        };
        const auto same = [](const Seen& a, const Seen& b) {
            return a.at == b.at && a.engineer == b.engineer && a.title == b.title && a.lamp == b.lamp;
        };
        if (w->engineerMode)
            click(btn(w, "comButton12"));
        click(btn(w, "comButton01"));
        QCOMPARE(shown().top, 7);
        QList<Seen> seen {now()};
        for (const QString& step : way.split(' ', Qt::SkipEmptyParts)) {
            click(btn(w, qPrintable(step)));
            seen << now();
        }
        for (int i = seen.size() - 2; i >= 0; --i) {
            click(btn(w, "comButton02"));
            QVERIFY2(same(now(), seen.at(i)), qPrintable(QStringLiteral("back to step %1: %2 under \"%3\"")
                                                             .arg(i).arg(now().at.top).arg(now().title)));
        }
        for (int i = 1; i < seen.size(); ++i) {
            click(btn(w, "comButton03"));
            QVERIFY2(same(now(), seen.at(i)), qPrintable(QStringLiteral("forward to step %1: %2 under \"%3\"")
                                                             .arg(i).arg(now().at.top).arg(now().title)));
        }
        if (w->engineerMode)
            click(btn(w, "comButton12"));
    }

    // Every entry of the home menu that leads to a tab opens the tab its caption names.
    void homeMenuEntriesOpenTheTabTheyName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("tabs");
        QTest::addColumn<QString>("page");
        const char* const rows[][3] = {
            {"menuMold1", "clamp", "moldProtect"},         {"menuMold2", "clamp", "moldInstall"},
            {"menuMold3", "clamp", "clampForce"},          {"menuInjection1", "injector", "option"},
            {"menuInjection2", "injector", "AUTOPURGE"},   {"menuInjection3", "injector", "valvegate1"},
            {"menuSetting2", "maintenance", "LUBRICATIONTab"}, {"menuSetting3", "maintenance", "MAINTENANCE"},
            {"menuSetting4", "maintenance", "options"},    {"menuEjector1", "ejector", "Option"},
            {"menuEjector2", "ejector", "tab"},            {"menuEjector3", "ejector", "tab_2"},
            {"menuDosing1", "dosing", "data"},             {"menuDosing2", "dosing", "Extrusion"},
            {"menuDosing3", "dosing", "injUnit"},          {"menuProduction1", "production", "productcount"},
            {"menuProduction2", "production", "stopmachine"}, {"menuProduction3", "production", "tab"},
            {"menuCore1", "airunscrew", "airblast"},       {"menuCore2", "airunscrew", "unscrew1"},
            {"menuCore3", "airunscrew", "unscrew2"},       {"menuCore4", "airunscrew", "tab"},
            {"menuHeating1", "weekly", "tabSettings"},     {"menuHeating2", "weekly", "tabReservation"},
            {"menuMoldHeating1", "weekly", "tabSettings"}, {"menuMoldHeating2", "weekly", "tabReservation"},
            {"menuInputOutput_0", "diaginout", "INPUT"},
        };
        for (const auto& r : rows)
            QTest::newRow(r[0]) << QString(r[0]) << QString(r[1]) << QString(r[2]);
    }

    void homeMenuEntriesOpenTheTabTheyName()
    {
        QFETCH(QString, key);
        QFETCH(QString, tabs);
        QFETCH(QString, page);
        w->switchPage(7, 2, 4);
        QTabWidget* t = tabPage(tabs);
        t->setCurrentIndex(t->count() - 1);
        emit w->homePage->chooseFromMenu(key);
        QCOMPARE(t->currentWidget()->objectName(), page);
    }

    // Keys that start programs or open the job report; a press on the home page itself.
    void homeMenuSpecialKeys()
    {
        w->switchPage(7, 2, 4);
        const Triple home = shown();
        const QString title = lbl(w, "pageTitle")->text();

        emit w->homePage->chooseFromMenu("menuMonitoring4");
        QCOMPARE(shown(), home);
        QVERIFY(w->jobReportDialog->isVisible());
        QCOMPARE(w->jobReportDialog->windowTitle(), QString("JOB REPORT"));
        QCOMPARE(w->jobReportDialog->geometry(), QRect(0, 140, 767, 1084));
        QVERIFY(!w->jobReportDialog->findChild<QWidget*>("frameJobReport")->isHidden());
        w->jobReportDialog->hide();

        // Remote assistance: one process, not a new one for every press.
        m_launcher->clear();
        m_launcher->setSubstitute("teamviewer", "/bin/cat");
        emit w->homePage->chooseFromMenu("menuMonitoring2");
        QVERIFY(w->operatorPrograms->process("teamviewer"));
        QVERIFY(w->operatorPrograms->process("teamviewer")->waitForStarted(5000));
        emit w->homePage->chooseFromMenu("menuMonitoring3");
        emit w->homePage->chooseFromMenu("menuMonitoring7");
        QCOMPARE(m_launcher->callsOf("teamviewer").size(), 1);
        QCOMPARE(shown(), home);
        w->operatorPrograms->process("teamviewer")->kill();
        QVERIFY(w->operatorPrograms->process("teamviewer")->waitForFinished(5000));
        emit w->homePage->chooseFromMenu("menuMonitoring3");
        QCOMPARE(m_launcher->callsOf("teamviewer").size(), 2);
        QVERIFY(w->operatorPrograms->process("teamviewer")->waitForStarted(5000));
        w->operatorPrograms->process("teamviewer")->kill();
        QVERIFY(w->operatorPrograms->process("teamviewer")->waitForFinished(5000));

        // Remote assistance and the browser are for a signed-in user: nothing for the
        // automatic guest at level 0.
        const int level = currentAccessLevel;
        currentAccessLevel = 0;
        m_launcher->clear();
        for (const char* key : {"menuMonitoring2", "menuMonitoring3", "menuMonitoring7", "menuProcessControl2"})
            emit w->homePage->chooseFromMenu(key);
        QVERIFY(m_launcher->calls().isEmpty());
        QCOMPARE(shown(), home);
        currentAccessLevel = level;

        // The browser: started once, brought to the front with wmctrl, no shell; the panel
        // goes on while wmctrl runs.
        m_launcher->hold("wmctrl");
        emit w->homePage->chooseFromMenu("menuProcessControl2");
        QCOMPARE(m_launcher->callsOf("firefox").size(), 1);
        const auto wm = m_launcher->callsOf("wmctrl");
        QCOMPARE(wm.size(), 1);
        QCOMPARE(wm[0].mode, RecordingProcessLauncher::Mode::Async);
        QCOMPARE(wm[0].arguments, QStringList({"-a", "firefox"}));
        QCOMPARE(m_launcher->heldCount("wmctrl"), 1);
        bool served = false;
        QTimer::singleShot(0, w, [&] { served = true; });
        QTRY_VERIFY(served);
        m_launcher->releaseAll();
        QCOMPARE(shown(), home);

        // Keys without a section change nothing.
        emit w->homePage->chooseFromMenu("menuNothing5");
        emit w->homePage->chooseFromMenu(QString());
        QCOMPARE(shown(), home);
        QCOMPARE(lbl(w, "pageTitle")->text(), title);

        // A press on the home page's own button. The clamp keys offer the clamp page's
        // tabs; there is no multi-toggle tab, so no key for it.
        auto* button = w->homePage->findChild<QPushButton*>("menuMold2");
        QVERIFY(button);
        QVERIFY(button->isVisible());
        QVERIFY(!w->homePage->findChild<QPushButton*>("menuMold4")->isVisible());
        click(button);
        QCOMPARE(shown(), (Triple {0, 9, 0}));
        QCOMPARE(w->tabClamp->currentIndex(), 1);
        PageHarness::saveScreen(w, "formGeneral_menuMold2");
    }

    // Changes in combo boxes and check boxes pass the write gate, which writes them to the
    // week's file and tells the modification-history page, whether the box had the focus or
    // not; the missing folder is created, a TAB in a field becomes a blank.
    void modificationHistory()
    {
        QDir("history").removeRecursively();
        auto* combo = new Mivo::Widgets::ComboBox(stk(w, "stkwBottom")->widget(4));
        combo->setVariableName(QStringLiteral("TestMode"));
        PageHarness::choose(combo, 2);
        QCOMPARE(w->dataStore->getValueAsInt("TestMode"), 2);

        QStringList lines = fileLines(weekFile());
        QCOMPARE(lines.size(), 1);
        QStringList fields = lines[0].split('\t');
        QCOMPARE(fields.size(), 6);
        QVERIFY(QDateTime::fromString(fields[0], "dd.MM.yyyy hh:mm:ss").isValid());
        QCOMPARE(fields[1], currentUser);
        QCOMPARE(fields[2], QString("TestMode"));
        QCOMPARE(fields[3], QString("Test mode"));
        QCOMPARE(fields[4], QString("Alpha"));
        QCOMPARE(fields[5], QString("Gamma"));
        QCOMPARE(w->modHistoryPage->rows().value(0), lines[0]);

        auto* box = new Mivo::Widgets::CheckBox(stk(w, "stkwBottom")->widget(4));
        box->setVariableName(QStringLiteral("TestDoorGuard"));
        box->show();
        box->click();
        QVERIFY(w->dataStore->getValueAsBool("TestDoorGuard"));
        lines = fileLines(weekFile());
        QCOMPARE(lines.size(), 2);
        fields = lines[1].split('\t');
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[2], QString("TestDoorGuard"));
        QCOMPARE(fields[3], QString("Door guard switch"));
        QCOMPARE(w->modHistoryPage->rows().value(0), lines[1]);

        // A line that cannot be written is logged and the page is not told.
        QDir("history").removeRecursively();
        QFile blocker("history");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        ShellTest::LogCapture log;
        const int rows = w->modHistoryPage->rows().size();
        PageHarness::choose(combo, 1);
        QCOMPARE(w->modHistoryPage->rows().size(), rows);
        QVERIFY(log.text().contains("history"));
        QFile::remove("history");
        delete combo;
        delete box;

        // The alarm option page's button leads to the change history at 900 px.
        click(w->bottomPages[13]->findChild<QPushButton*>("historyModification"));
        QCOMPARE(shown().top, 29);
        QCOMPARE(stk(w, "stkwTop")->height(), 900);
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Modification Data History"));
        PageHarness::saveScreen(w, "formGeneral_modHistory");
    }

    // Log-out ends the user's rights; the next sign-in applies its level.
    void logoutAndLevels()
    {
        ShellTest::LogCapture log;
        // Cancel keeps the user.
        click(btn(w, "comButton13"));
        QVERIFY(w->loginOverlay->pbCancel->isVisible());
        QVERIFY(!w->loginOverlay->userField->isEnabled());
        PageHarness::saveScreen(w, "formGeneral_logoutForm");
        click(w->loginOverlay->pbCancel);
        waitOverlayGone();
        QCOMPARE(currentAccessLevel, 3);

        const QList<int> historyAtLogout = w->historyTop;
        logOut();
        QCOMPARE(currentAccessLevel, 0);
        QCOMPARE(w->dataStore->accessLevel(), 0);
        QCOMPARE(currentUser, QString("????"));
        QVERIFY(!w->dataStore->userManager().loggedIn());
        QVERIFY(!btn(w, "comShutdown")->isEnabled());
        QCOMPARE(w->savedHistoryTop, historyAtLogout);
        QCOMPARE(w->historyIndex, -1);
        QCOMPARE(levelBeforeLogout, 3);

        // Level 1: operator set, home page, only operator pages kept in the history.
        signIn("oper", "oper-pw");
        QCOMPARE(currentAccessLevel, 1);
        QVERIFY(!w->engineerMode);
        QCOMPARE(shown(), (Triple {7, 2, 4}));
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("User Home"));
        for (int top : w->historyTop)
            QVERIFY2(kOperatorPages.contains(top), qPrintable(QString::number(top)));
        QCOMPARE(w->historyIndex, w->historyTop.size() - 1);
        QCOMPARE(w->dataStore->getDescription("ScrCaptMode").maxValue.asInt(), 1);
        waitOverlayGone();

        // Level 4 gets the full screen-capture range back.
        signIn("chief", "chief-pw");
        QCOMPARE(currentAccessLevel, 4);
        QVERIFY(w->engineerMode);
        QCOMPARE(w->dataStore->getDescription("ScrCaptMode").maxValue.asInt(), 2);
        waitOverlayGone();

        // The automatic guest sign-in takes EnAutoLogin, at most 4.
        QVERIFY(w->dataStore->setValue("EnAutoLogin", 7));
        signIn(QString(), QString());
        QCOMPARE(currentUser, QString("guest"));
        QCOMPARE(currentAccessLevel, 4);
        QCOMPARE(w->dataStore->accessLevel(), 4);
        waitOverlayGone();
        QVERIFY(w->dataStore->setValue("EnAutoLogin", 0));
        signIn(QString(), QString());
        QCOMPARE(currentAccessLevel, 0);
        QVERIFY(!btn(w, "comShutdown")->isEnabled());
        QVERIFY(!w->engineerMode);
        QCOMPARE(shown(), (Triple {7, 2, 4}));
        waitOverlayGone();

        // A built-in account shows "root" in the badge.
        signIn("root", "mivo-root");
        QCOMPARE(currentAccessLevel, 100);
        QCOMPARE(btn(w, "comButton20_2")->text(), QString("root"));
        QCOMPARE(btn(w, "comButton20_2")->iconSize(), QSize(0, 0));
        waitOverlayGone();
        PageHarness::saveScreen(w, "formGeneral_root");
        signIn("tech", "tech-pw");
        waitOverlayGone();
        // No password reaches the log.
        for (const char* secret : {"tech-pw", "oper-pw", "chief-pw", "mivo-root"})
            QVERIFY2(!log.text().contains(secret), secret);
    }

    // A sign-in at level 2 or less keeps only the operator pages of the history: not the
    // home page (7), the drive 0 parameters (8) or the user graphics (12); back never
    // reaches them.
    void historyAfterLogOutKeepsOperatorPages()
    {
        QCOMPARE(currentAccessLevel, 3);
        for (int top : {0, 7, 8, 12, 3, 41, 13, 42, 23, 9})
            w->switchPage(top, 2, 4);
        logOut();
        const QList<int> saved = w->savedHistoryTop;
        for (int top : {7, 8, 12})
            QVERIFY2(saved.contains(top), qPrintable(QString::number(top)));
        signIn("oper", "oper-pw");
        QCOMPARE(currentAccessLevel, 1);
        waitOverlayGone();
        QList<int> kept;
        for (int top : saved)
            if (kOperatorPages.contains(top))
                kept << top;
        QCOMPARE(w->historyTop, kept);
        QCOMPARE(w->historyIndex, kept.size() - 1);
        for (int i = 0; i < kept.size(); ++i) {
            click(btn(w, "comButton02"));
            QVERIFY2(kOperatorPages.contains(shown().top), qPrintable(QString::number(shown().top)));
            QVERIFY(!w->engineerMode);
        }
        signIn("tech", "tech-pw");
        waitOverlayGone();
    }

    // What hangs on the level follows every change at once, without waiting for the next
    // housekeeping run: the start-cycle button of the alarm options (above 98) and the I/O
    // assignment editor (closed below 4). A press on the button below 99 starts nothing.
    void levelChangesApplyAtOnce()
    {
        w->housekeepingTimer->stop();
        formAlarmSettings* options = w->alarmSettingsPage;
        QFrame* editor = w->tabDiagInOut->findChild<QFrame*>("editFrame");
        QVERIFY(options && editor);
        Mivo::Widgets::Label* point = nullptr;
        for (auto* label : w->tabDiagInOut->findChildren<Mivo::Widgets::Label*>())
            if (label->variableName() == "SDINP05")
                point = label;
        QVERIFY(point);

        signIn("root", "mivo-root");
        QCOMPARE(currentAccessLevel, 100);
        waitOverlayGone();
        QVERIFY(!options->comStartCycle->isHidden());
        QVERIFY(options->comStartCycle->isEnabled());
        QVERIFY(!options->labelStartCycle->isHidden());
        static_cast<formTabDiagInOut*>(w->tabDiagInOut)->showEditDiagIO(point, point->variableIndex());
        QVERIFY(!editor->isHidden());

        logOut();
        QCOMPARE(currentAccessLevel, 0);
        QVERIFY(options->comStartCycle->isHidden());
        QVERIFY(!options->comStartCycle->isEnabled());
        QVERIFY(options->labelStartCycle->isHidden());
        QVERIFY(editor->isHidden());

        // A press that still reaches the button (as it stood before the change) is refused.
        QVERIFY(w->dataStore->setValue("HMI_ReqStrCyc", false));
        options->comStartCycle->setEnabled(true);
        options->comStartCycle->setVisible(true);
        const QPoint centre = options->comStartCycle->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(options->comStartCycle, &press);
        QVERIFY(!options->comStartCycle->isDown());
        QVERIFY(!w->dataStore->getValueAsBool("HMI_ReqStrCyc"));
        QMouseEvent release(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(options->comStartCycle, &release);

        // At level 4 the editor stays open, also through a housekeeping run.
        signIn("chief", "chief-pw");
        waitOverlayGone();
        QVERIFY(options->comStartCycle->isHidden());
        static_cast<formTabDiagInOut*>(w->tabDiagInOut)->showEditDiagIO(point, point->variableIndex());
        QVERIFY(!editor->isHidden());
        w->timer1min();
        QVERIFY(!editor->isHidden());
        QVERIFY(options->comStartCycle->isHidden());
        signIn("tech", "tech-pw");
        waitOverlayGone();
        QVERIFY(editor->isHidden());
        w->housekeepingTimer->start();
    }

    void alarmCheck_data()
    {
        QTest::addColumn<QStringList>("alarms");
        QTest::addColumn<bool>("alarmBit");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<int>("newAlarms");
        QTest::addColumn<bool>("onAlarmPage");
        QTest::addColumn<bool>("expectShown");
        const QStringList four {"Pump4_pressure low"};
        QTest::newRow("digit 4 is serious") << four << true << false << false << 0 << false << true;
        QTest::newRow("digit 5 is not") << QStringList {"Motor5_warning"} << true << false << false << 0 << false << false;
        QTest::newRow("digit 9 is not") << QStringList {"Zone9_note"} << true << false << false << 0 << false << false;
        QTest::newRow("letter is serious") << QStringList {"Door_open"} << true << false << false << 0 << false << true;
        QTest::newRow("one serious of two") << QStringList {"Motor5_w", "Gate0_open"} << true << false << false << 0 << false << true;
        QTest::newRow("no alarm bit") << four << false << false << false << 0 << false << false;
        QTest::newRow("pending without bit") << four << false << true << false << 0 << false << true;
        QTest::newRow("shown before, tick") << four << true << false << true << 0 << false << false;
        QTest::newRow("shown before, new alarm") << four << true << false << true << 2 << false << true;
        QTest::newRow("alarms page shown") << four << true << false << false << 1 << true << false;
    }

    void alarmCheck()
    {
        QFETCH(QStringList, alarms);
        QFETCH(bool, alarmBit);
        QFETCH(bool, pending);
        QFETCH(bool, shownBefore);
        QFETCH(int, newAlarms);
        QFETCH(bool, onAlarmPage);
        QFETCH(bool, expectShown);
        w->switchPage(onAlarmPage ? 19 : 0, onAlarmPage ? 5 : 9, onAlarmPage ? 13 : 0);
        w->alarmDialog->hide();
        w->alarmDialog->setAlarmList({});
        w->alarmsPage->setActiveAlarms(alarms);
        w->alarmDialogShown = shownBefore;
        newAlarmPending = pending;
        statusFlags = alarmBit ? StatusAlarm : 0;
        QVERIFY(w->loginOverlay->isHidden());

        if (newAlarms > 0)
            emit w->alarmsPage->newAlarmActive(newAlarms);
        else
            w->alarmCheck();

        QCOMPARE(w->alarmDialog->isVisible(), expectShown);
        if (expectShown) {
            QCOMPARE(w->alarmDialog->alarmList(), alarms);
            QVERIFY(w->alarmDialogShown);
            QVERIFY(!newAlarmPending);
        }
    }

    // The overlay in front keeps the alarm list dialog away.
    void noAlarmDialogOverTheOverlay()
    {
        click(btn(w, "comButton13"));
        w->alarmsPage->setActiveAlarms({"Pump4_pressure low"});
        w->alarmDialogShown = false;
        statusFlags = StatusAlarm;
        w->alarmCheck(1);
        QVERIFY(!w->alarmDialog->isVisible());
        click(w->loginOverlay->pbCancel);
        waitOverlayGone();
    }

    // The production page hands over to the recipe page and back.
    void recipeHandOver()
    {
        w->switchPage(17, 15, 19);
        emit w->tabProducounter->loadingRecipe(0);
        QCOMPARE(shown(), (Triple {16, 14, 19}));
        QCOMPARE(stk(w, "stkwTop")->height(), 636);
        QVERIFY(stk(w, "stkwMiddle")->isHidden());
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Mold Data"));
        emit w->tabProducounter->loadingRecipe(1);
        QCOMPARE(shown(), (Triple {17, 15, 19}));
        QCOMPARE(stk(w, "stkwTop")->height(), 300);
        QVERIFY(!stk(w, "stkwMiddle")->isHidden());
        QCOMPARE(w->tabProducounter->currentIndex(), 3);
        QCOMPARE(lbl(w, "pageTitle")->text(), QString("Production Management"));
        emit w->tabProducounter->loadingRecipe(2);
        QCOMPARE(shown(), (Triple {17, 15, 19}));
    }

    // A move near the bottom edge slides the manual-command panel in; a press on the
    // window closes an open sub-page bar.
    void windowEvents()
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(300, 1200), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTRY_COMPARE(w->manualPanel->y(), 1080);
        QVERIFY(wid(w, "processMonitoringframe")->isHidden());
        PageHarness::saveScreen(w, "formGeneral_manualPanel");
        w->hideManualPanel();
        QTRY_COMPARE(w->manualPanel->y(), 1367);
        QVERIFY(!wid(w, "processMonitoringframe")->isHidden());

        click(btn(w, "comButton12")); // operator set
        click(btn(w, "comButton11")); // monitoring, bar of 320 px
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 320);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(300, 1030));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);
    }

    // A touch on the page closes the open sub-page bar also where a widget of the page takes
    // the touch itself (a tab, a field): the bar does not stay over the page's content until
    // it closes on its own.
    void subPageBarClosesOnATouchOnThePage()
    {
        if (w->engineerMode)
            click(btn(w, "comButton12")); // operator set
        click(btn(w, "comButton10")); // settings: energy, SPC, mould data, production
        QCOMPARE(shown(), (Triple {14, 14, 8}));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 320);
        QVERIFY(w->subButtonIdleTicks > 0); // it would close on its own when these run out
        QTabBar* tabs = w->tabMaintenance->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
        // Closing at once: the bar slides out and no longer waits for its idle ticks.
        QCOMPARE(w->subButtonIdleTicks, -1);
        QCOMPARE(w->subButtonSlide->endValue().toPoint().x(), 696);
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);

        // The side menu's buttons still open the bar and close it at their second press.
        click(btn(w, "comButton10"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696 - 320);
        click(btn(w, "comButton10"));
        QTRY_COMPARE(wid(w, "frameSubButton")->x(), 696);
    }

private:
    ShellTest::IsolatedSettings m_settings;
    std::unique_ptr<PageHarness> m_harness;
    std::unique_ptr<ShellTest::BoxRecorder> m_boxes;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
