#pragma once
// The whole main window against a controller stand-in on loopback, all pages created, the
// timers stopped (unless stopTimers is false) so that a test drives the ticks and
// housekeeping runs by hand. Message boxes are recorded and answered, outside programs
// recorded, the program's end noted.
#include "formgeneral.h"
#include "formtabproducounter.h"
#include "formuserlogin.h"
#include "myqlineedit.h"
#include "pageharness.h"
#include "panelstate.h"
#include "plcsimserver.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"
#include "tinputvalue.h"

#include <mivo/widgets/editinteger.h>

#include <QFile>
#include <QFileSystemModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

namespace ShellTest {

class MainWindowFixture {
public:
    // Builds the window on the shipped variables plus `extraVariables`; false (with a
    // reason in error) when something is missing. With `linkAfterPages` the controller takes
    // no connection until every page is built.
    bool setUp(const QString& extraVariables = QString(), bool linkAfterPages = false)
    {
        if (!m_settings.isValid())
            return fail(QStringLiteral("no settings folder"));
        int options = PressconTest::PageHarness::WithController;
        if (controllerDown || linkAfterPages)
            options |= PressconTest::PageHarness::ControllerDown;
        harness.reset(new PressconTest::PageHarness(dbFixture(extraVariables), options));
        if (!harness->isReady())
            return fail(harness->error());
        if (prepareController)
            prepareController(*harness);
        boxes.reset(new BoxRecorder);
        launcher.reset(new RecordingProcessLauncher);
        PanelState::applicationDir = harness->dir();
        if (prepareFolder)
            prepareFolder(harness->dir());
        PanelState::currentLanguage = 0;

        w = new formGeneral;
        w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        w->exitProgram = [this](int code) { exitCodes << code; };
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return fail(QStringLiteral("main window not exposed"));
        if (!PressconTest::PageHarness::waitUntil([this] { return w->pagesLoaded; }, 20000))
            return fail(QStringLiteral("pages not loaded"));
        if (stopTimers) {
            w->refreshTimer->stop();
            w->housekeepingTimer->stop();
        }
        if (linkAfterPages)
            harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        if (!controllerDown && !harness->waitOnline())
            return fail(QStringLiteral("controller link not online"));
        // Pictures show the panel, not the sign-in overlay.
        w->loginOverlay->hide();
        return true;
    }

    void tearDown()
    {
        delete w;
        w = nullptr;
        launcher.reset();
        boxes.reset();
        harness.reset();
    }

    // One refresh cycle: eleven ticks, one of them with the slow group.
    void cycle()
    {
        for (int i = 0; i < 11; ++i)
            w->showTime();
    }

    // An operator signed in at `level`, in the panel and in the engine (what a sign-in on
    // the overlay leaves behind).
    void signIn(const QString& user, int level)
    {
        PanelState::currentUser = user;
        PanelState::currentAccessLevel = level;
        w->dataStore->accessLevel(level);
    }

    // Signs in at the sign-in overlay as the operator does, opening it and signing the one
    // before out first (empty fields: the automatic guest); true once the overlay has gone.
    bool signInAtOverlay(const QString& user, const QString& password)
    {
        auto* key = w->findChild<QPushButton*>(QStringLiteral("comButton13"));
        if (w->loginOverlay->isHidden() && key)
            QTest::mouseClick(key, Qt::LeftButton);
        if (w->loginOverlay->pbLogin->text() == QLatin1String("Logout ?"))
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        w->loginOverlay->userField->setText(user);
        w->loginOverlay->passwordField->setText(password);
        QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        endFades(w->loginOverlay);
        return PressconTest::PageHarness::waitUntil([this] { return w->loginOverlay->isHidden(); });
    }

    // Ticks until `done` holds, with the event loop running between (the link polls).
    bool tickUntil(const std::function<bool()>& done, int timeoutMs = 5000)
    {
        return PressconTest::PageHarness::waitUntil([&] {
            w->showTime();
            return done();
        }, timeoutMs);
    }

    // A value set on the controller, once the panel's store has read it back.
    bool controllerInt(const char* name, int value)
    {
        return harness->setControllerInt(name, value)
            && PressconTest::PageHarness::waitUntil([&] { return w->dataStore->getValueAsInt(name) == value; });
    }
    bool controllerBool(const char* name, bool value)
    {
        return harness->setControllerBool(name, value)
            && PressconTest::PageHarness::waitUntil([&] { return w->dataStore->getValueAsBool(name) == value; });
    }

    // A shown field bound to `variable` that a touch at its centre reaches (none of the
    // page's widgets lies over it there); null when none turns up within the time.
    Mivo::Widgets::EditInteger* touchableField(const QString& variable, int timeoutMs = 5000) const
    {
        Mivo::Widgets::EditInteger* found = nullptr;
        PressconTest::PageHarness::waitUntil(
            [&] {
                for (auto* edit : w->findChildren<Mivo::Widgets::EditInteger*>())
                    if (edit->variableName() == variable && edit->isVisible()
                        && w->childAt(edit->mapTo(w, edit->rect().center())) == edit)
                        found = edit;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }

    // The operator touches the field (the refresh tick opens the keypad) and types `keys` on
    // the keypad; false when no keypad opened or a key is missing.
    bool touchAndType(QWidget* field, const QString& keys)
    {
        w->activateWindow();
        w->myClearFocus();
        w->showTime();
        QTest::mouseClick(field, Qt::LeftButton);
        w->showTime();
        return w->keypad->isVisible() && PressconTest::PageHarness::typeOnKeypad(w->keypad, keys);
    }

    // The two start orders a main-window test runs in: its data column "linkAfterPages".
    static void startOrders()
    {
        QTest::addColumn<bool>("linkAfterPages");
        QTest::newRow("link up first") << false;
        QTest::newRow("link up after the pages") << true;
    }

    // The machine the controller holds before the window is built: names and values.
    template <typename Machine>
    void holdMachine(const Machine& machine)
    {
        const std::vector<std::pair<const char*, int>> values(std::begin(machine), std::end(machine));
        prepareController = [values](PressconTest::PageHarness& h) {
            for (const auto& v : values)
                QVERIFY2(h.setControllerInt(v.first, v.second), v.first);
        };
    }

    // The window built (see setUp) against a controller that holds `machine` (names and
    // values), once the panel's store has read each of its values.
    template <typename Machine>
    bool setUpHolding(const Machine& machine, bool linkAfterPages)
    {
        holdMachine(machine);
        if (!setUp(QString(), linkAfterPages))
            return false;
        for (const auto& v : machine)
            if (!harness->waitForStoreInt(v.first, v.second, 10000))
                return fail(QStringLiteral("%1 not read from the controller").arg(QLatin1String(v.first)));
        return true;
    }

    // A job file for this machine (customer 3, machine 7) holding `variables`, picked in the
    // production page's job list; the load key once it is enabled, null if it never is.
    QPushButton* pickJob(const QString& path, const QJsonObject& variables, int date)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return nullptr;
        file.write(QJsonDocument(QJsonObject {{"Customer", 3}, {"Machine Id", 7}, {"Date", date},
                                              {"Variables", variables}})
                       .toJson());
        file.close();
        w->switchPage(17, 15, 19);
        formTabProducounter* production = w->tabProducounter;
        production->setCurrentIndex(3);
        auto* load = production->findChild<QPushButton*>(QStringLiteral("pbRecipeJSON"));
        if (!load || !clickFile(production->findChild<QTreeView*>(QStringLiteral("lwDisk")), path))
            return nullptr;
        return PressconTest::PageHarness::waitUntil([&] { return load->isEnabled(); }) ? load : nullptr;
    }

    // Clicks the file `path` of a file list as the operator does, once the list shows it;
    // false when it never does.
    static bool clickFile(QTreeView* view, const QString& path)
    {
        auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
        if (!model)
            return false;
        QModelIndex index;
        if (!PressconTest::PageHarness::waitUntil([&] {
                index = model->index(path, 0);
                return index.isValid() && view->visualRect(index).isValid();
            }))
            return false;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return true;
    }

    // Runs in the working folder before the window is built (folders its pages list).
    std::function<void(const QString& dir)> prepareFolder;
    // Runs once the controller stand-in exists, before the window is built (the machine
    // the controller holds).
    std::function<void(PressconTest::PageHarness& harness)> prepareController;
    // The controller drops every connection until the test lets it serve
    // (harness->controller()->setMode(Serve)): the panel starts before the controller.
    bool controllerDown = false;
    // False: the refresh and housekeeping timers run as in the panel (the test still may
    // tick by hand).
    bool stopTimers = true;

    formGeneral* w = nullptr;
    std::unique_ptr<PressconTest::PageHarness> harness;
    std::unique_ptr<BoxRecorder> boxes;
    std::unique_ptr<RecordingProcessLauncher> launcher;
    QList<int> exitCodes;
    QString error;

private:
    bool fail(const QString& why)
    {
        error = why;
        return false;
    }
    IsolatedSettings m_settings;
};

} // namespace ShellTest
