#include "formgeneral.h"
#include "choicelisttouch.h"
#include "filewriter.h"
#include "operatorprograms.h"
#include "panellook.h"
#include "ui_formgeneral.h"

#include "formscreensaver.h"
#include "formuserlogin.h"
#include "mancom.h"
#include "modalbox.h"
#include "modhistorylog.h"
#include "myqlineedit.h"
#include "formmodhistory.h"
#include "mainwindowpages.h"
#include "panelrule.h"
#include "pressgate.h"
#include "processlauncher.h"
#include "shellsettings.h"
#include "startupchecks.h"
#include "storewatch.h"
#include "toastwidget.h"
#include "textfit.h"
#include "tinputvalue.h"
#include "writegate.h"
#include "toggletransforms.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/defaultstore.h>
#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/editstring.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

using namespace PanelState;

const char* const formGeneral::kVersion = "TAVISK 2.0.63-OpcUA-2025-11-19";
std::launch formGeneral::accountsCheckLaunch = std::launch::async;

namespace {

const char* const kKeyboardService = "org.onboard.Onboard";
const char* const kKeyboardPath = "/org/onboard/Onboard/Keyboard";
const char* const kKeyboardInterface = "org.onboard.Onboard.Keyboard";
// The property read of the on-screen keyboard never holds the panel longer than this.
constexpr int kKeyboardReplyMs = 500;

// Ends the program at once (the dump and a database that cannot be loaded).
[[noreturn]] void endProgram(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(code);
}

// Variables the main window itself cannot do without.
const char* const kRequiredVariables[] = {"RActSpdInj", "PVTeZ0", "HMI_Req34"};

// A database the panel cannot run on: the operator is told why, the program ends with 1.
[[noreturn]] void databaseFailure(const QString& detail)
{
    qCritical().noquote() << "the variable database cannot be loaded:" << detail;
    if (!dumpRequested) {
        QMessageBox box;
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint);
        box.setIcon(QMessageBox::Critical);
        box.setText(formGeneral::tr("The variable database cannot be loaded!"));
        box.setInformativeText(detail);
        box.setStandardButtons(QMessageBox::Ok);
        ModalBox::exec(box);
    }
    endProgram(1);
}

} // namespace

void formGeneral::checkDeclaredFields()
{
    const StartupChecks::UndeclaredFields missing = StartupChecks::undeclaredFields(*this, *dataStore);
    if (missing.count == 0)
        return;
    constexpr int kNamesShown = 5;
    QString names = missing.names.mid(0, kNamesShown).join(QStringLiteral(", "));
    if (missing.names.size() > kNamesShown)
        names += QStringLiteral(", ...");
    const QString what = missing.count == 1 ? QStringLiteral("1 field names a variable")
                                            : QStringLiteral("%1 fields name variables").arg(missing.count);
    databaseFailure(applicationDir + QStringLiteral("/db.cfg: ") + what
                    + QStringLiteral(" the file does not declare: ") + names);
}

formGeneral::formGeneral(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formGeneral)
{
    if (!mainWindow)
        mainWindow = this;
    exitProgram = [](int code) { QCoreApplication::exit(code); };
    // Service-account and sudo passwords live in the settings store.
    ShellSettings::protectStore();

    // The data store of every bound widget.
    const QString dbPath = applicationDir + QStringLiteral("/db.cfg");
    try {
        Mivo::Widgets::LoadDefaultDataStore(dbPath.toStdString(), registerToggleTransforms);
        // Every operator entry on a bound widget passes the write gate.
        WriteGate::installForWidgets();
    } catch (const std::exception& e) {
        databaseFailure(QString::fromLocal8Bit(e.what()));
    }
    // A choice list chooses only by a touch that begins and ends on an entry of its open list.
    ChoiceListTouch::install();

    usbUnmountProcess = new QProcess(this);
    usbDevice = QStringLiteral("/dev/sdb1");
    connect(usbUnmountProcess, &QProcess::readyReadStandardOutput, this, &formGeneral::printOutput);

    const StartupChecks::Installation kind = StartupChecks::installationKind(dbPath);
    if (kind.production)
        setWindowState(windowState() | Qt::WindowFullScreen);
    usbMediaDir = kind.usbMediaDir;
    developmentInstall = !kind.production;
    noUsbMarker = usbMediaDir + QStringLiteral("no_usb_inserted");

    archiveSizes = StartupChecks::handleUpdateFiles(QStringLiteral("."), &archiveDigests);
    QFile::remove(QStringLiteral("shutdown"));
    QFile::remove(QStringLiteral("language"));

    ui->setupUi(this);
    ui->connectionStatus->hide();
    ui->moldName->setText(currentMould);
    ui->labelLoggedIn->setText(currentUser);
    ui->labelLevel->setText(QString::number(currentAccessLevel));
    // Two mode requests never stand together: a mode key takes back the one still standing.
    for (Mivo::Widgets::PushButton* mode : {ui->ComMoldInstall, ui->comManual, ui->comSemiauto, ui->comAutomatic}) {
        mode->setRequestGroup(QStringLiteral("mode"));
        connect(mode, &Mivo::Widgets::PushButton::requestNotSent, this,
                [this, mode](int heldIndex) { modeRequestNotSent(mode->variableIndex(), heldIndex); });
    }

    dataStore = ui->actInjector->dataStore();
    {
        const int index = ui->actClamp->variableIndex();
        const unsigned access = index >= 0 ? dataStore->getDescription(index).access : 0u;
        linkConnection = dataStore->getModbusConnection(index, access, false);
    }

    if (dumpRequested) {
        QFile out;
        out.open(stdout, QIODevice::WriteOnly);
        StartupChecks::writeVariableDump(*dataStore, out);
        out.flush();
        dataStore->shutdown();
        qDebug() << "Closing Application by dump request!";
        endProgram(0);
    }

    for (const char* name : kRequiredVariables) {
        if (!dataStore->hasVariable(name))
            databaseFailure(dbPath + QStringLiteral(": the variable ") + QLatin1String(name)
                            + QStringLiteral(" is not declared"));
    }
    plcHost = QString::fromStdString(dataStore->getDescription("RActSpdInj").remoteInfo.connection());
    zoneTempBaseIndex = dataStore->getDescription("PVTeZ0").index;
    labelWarning = ui->labelWarning;
    pageTitle = ui->pageTitle;

    ui->frameSubButton->move(696, 515);
    subBarShownAt = ui->frameSubButton->pos();
    ui->stkwTop->setGeometry(0, 100, 696, 300);
    ui->stkwMiddle->setGeometry(0, 400, 696, 300);
    ui->stkwBottom->setGeometry(0, 700, 696, 300);

    // The unit system follows the controller's choice from its first report on (the pages
    // that scale with it are made later and watch the same variable after this watch).
    StoreWatch::follow(this, *dataStore, {"ConvUnitSel"}, [this] {
        unitSystem = dataStore->getValueAsInt("ConvUnitSel");
        Mivo::DisplayUnitManager::setDefaultsForSystem(unitSystem);
    });

    // The panel runs in its own language and hands it to the controller once the controller's
    // value has been read, whatever the start order: the language the controller held before
    // is no choice to confirm (nor while the hand-over waits for a stale value to be read
    // again). Only the five languages the panel has are handed over.
    if (currentLanguage >= 0 && currentLanguage <= 4) {
        shownLanguage = currentLanguage;
        const int language = currentLanguage;
        StoreWatch::whenKnown(this, *dataStore, {"Language"}, [this, language] {
            PanelRule::signal(this, *dataStore, "Language", language);
            languageChangePending = dataStore->getValueAsInt("Language") != language;
            m_languageHandedOver = true;
        });
    } else {
        m_languageHandedOver = true;
    }

    refreshTimer = new QTimer(this);
    connect(refreshTimer, &QTimer::timeout, this, &formGeneral::showTime);
    refreshTimer->start(0);
    toastTimer = new QTimer(this);
    connect(toastTimer, &QTimer::timeout, this, &formGeneral::closeToast);
    refusalTimer = new QTimer(this);
    refusalTimer->setSingleShot(true);
    connect(refusalTimer, &QTimer::timeout, this, [this] {
        // What the line held comes back, unless something newer (an alarm) took the line.
        if (labelWarning->text() == m_refusalShown) {
            labelWarning->setStyleSheet(m_lineStyleBeforeRefusal);
            labelWarning->setText(m_lineBeforeRefusal);
        }
    });
    housekeepingTimer = new QTimer(this);
    connect(housekeepingTimer, &QTimer::timeout, this, &formGeneral::timer1min);

    panelClock = PanelClock();
    panelClock.time = QDateTime::currentDateTime();
    ui->labelVersion->setText(QString::fromLatin1(kVersion));

    if (!QFile::exists(QStringLiteral("./AlarmsHistory.txt")))
        FileWriter::write(QStringLiteral("./AlarmsHistory.txt"), QByteArray());

    comAlarms = ui->comAlarms;
    makeConnections();

    ui->actClampMP->hide();
    // The mould position handed back to the controller: a value the panel keeps there.
    connect(ui->actClamp, &Mivo::Widgets::Label::integerVariableValueChanged, this, [this](int value) {
        if (ui->actClampMP->variableIndex() >= 0)
            PanelRule::signal(this, *dataStore, ui->actClampMP->variableIndex(), value);
    });

    subButtonSlide = new QPropertyAnimation(ui->frameSubButton, "pos", this);
    subButtonSlide->setDuration(500);
    // A touch anywhere else in the window closes the open sub-page bar, also where a page's
    // widget takes the touch itself (eventFilter).
    qApp->installEventFilter(this);

    graphPage = new PageGraph(nullptr);
    pageGraph = graphPage;
    connect(graphPage->animationButton, &QPushButton::clicked, this, &formGeneral::comButtonPressed);

    manualPanel = new ManCom(this);
    manualPanel->setGeometry(0, 1367, 768, 72);
    connect(manualPanel->ComPrintScreen, &QPushButton::clicked, this,
            &formGeneral::comPrintScreenReq);
    connect(ui->pbusbStick, &QPushButton::clicked, this, &formGeneral::umountUSB);
    manualPanelSlide = new QPropertyAnimation(manualPanel, "geometry", this);
    manualPanelSlide->setDuration(300);

    loginOverlay = new formUserLogin(this);
    connect(loginOverlay->pbLogin, &QPushButton::clicked, this, &formGeneral::loginAccessReq);
    connect(loginOverlay->pbCancel, &QPushButton::clicked, this, &formGeneral::logoutDenied);
    connect(loginOverlay->passwordField, &QLineEdit::returnPressed, this,
            &formGeneral::loginAccessReq);
    connect(loginOverlay->userField, &myQLineEdit::mouseClicked, this,
            &formGeneral::myShowVirtualKeyboard);
    connect(loginOverlay->passwordField, &myQLineEdit::mouseClicked, this,
            &formGeneral::myShowVirtualKeyboard);
    // The fields take the operator's name and password while the pages load; the sign-in
    // waits for their end (loginAccessReq).
    loginOverlay->userField->setEnabled(true);
    loginOverlay->passwordField->setEnabled(true);
    loginOverlay->move(0, 0);
    loginOverlay->raise();
    loginOverlay->show();

    // The time-outs follow the controller's values (a count-down under way starts again).
    StoreWatch::follow(this, *dataStore, {"LoginTimeOut"}, [this] {
        loginTimeout = dataStore->getValueAsInt("LoginTimeOut") * 60;
        loginCountdown = loginTimeout;
    });
    StoreWatch::follow(this, *dataStore, {"AlarmDialogTime"},
                       [this] { alarmDialogTime = dataStore->getValueAsInt("AlarmDialogTime"); });

    ui->processMonitoringframe->setMouseTracking(true);
    screenSaver = new formScreenSaver(this);
    screenSaver->move(0, 0);
    screenSaver->lower();
    screenSaver->hide();

    StoreWatch::follow(this, *dataStore, {"ScrSaverSelect"},
                       [this] { screenSaverMode = dataStore->getValueAsInt("ScrSaverSelect"); });
    StoreWatch::follow(this, *dataStore, {"ScrSaverTimeOut"}, [this] {
        screenSaverTimeout = dataStore->getValueAsInt("ScrSaverTimeOut") * 60;
        screenSaverCountdown = screenSaverTimeout;
    });
    StoreWatch::follow(this, *dataStore, {"ScrSaverSlideTime"}, [this] {
        const int seconds = dataStore->getValueAsInt("ScrSaverSlideTime");
        slideTime = seconds > 0 ? seconds * 1000 : 1000;
    });
    connect(screenSaver, &formScreenSaver::pageHided, this, &formGeneral::checkLogoutState);

    ui->labelLogo->setPixmap(QPixmap(QStringLiteral("./logo_costruttore.png")));
    ui->labelLogo->setScaledContents(true);
    ui->labelLogo->hide();

    // Built-in accounts. Their password digests take a while, so they are made beside
    // the page creation; nobody can sign in, and the user manager page does not read the
    // users, before finishAccountsCheck().
    {
        std::shared_ptr<Mivo::DataStore> store = dataStore;
        m_accountsCheck = std::async(accountsCheckLaunch, [store] {
            return StartupChecks::ensureBuiltInAccounts(store->userManager(),
                                                        QStringLiteral("./.mb_bzds"));
        });
    }

    for (QPushButton* button : ui->frameButtonPages->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);
    for (QPushButton* button : ui->frameSubButton->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);

    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setStyleSheet(QStringLiteral(
        "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
        "border-top-right-radius: 1px;border-bottom-left-radius: 1px; "
        "border-bottom-right-radius: 1px; border: 1px solid rgb(0, 0, 0);}"));
    messageBox.hide();
    standbyBox.setWindowFlags(messageBox.windowFlags());
    standbyBox.setStyleSheet(messageBox.styleSheet());
    standbyBox.hide();

    for (int i = 0; i < kDriveExplorerCount; ++i)
        driveExplorers[i] = nullptr;

    // The serial number the alarm messages carry: the controller's, from its first report on.
    StoreWatch::follow(this, *dataStore, {"MIMachIDNum"}, [this] {
        machineSerialNumber = QString::fromUtf8(
            QByteArray::fromStdString(dataStore->getCString("MIMachIDNum")).replace('\0', QByteArray()));
    });

    ui->frameComandi->hide();
    frameMsg = ui->frameMsg;
    frameMsg->hide();
    connect(ui->pbCloseMsg, &QPushButton::clicked, frameMsg, &QWidget::hide);
    // The recipe picture lies over the cycle diagram, below the mode keys: every key stays
    // within reach, and the panels made later (the manual commands) slide over it.
    lbImagePreview = ui->lbImagePreview;
    lbImagePreview->hide();
    // The limits strip tells a touched field's range: none is touched yet.
    ui->labelMinMax->clear();

    uptimeSeconds = 0;
    hmiReq34Index = dataStore->getDescription("HMI_Req34").index;
    heaterTempIndex = dataStore->indexOf("PVTeZ0");

    // The original upper limit of the screen-capture mode, given back to levels above 3.
    if (auto d = dataStore->getDescriptionPtr("ScrCaptMode")) {
        m_scrCaptMax.reset(d->maxValue);
        m_haveScrCaptMax = true;
    }

    connect(FileWriter::events(), &FileWriterEvents::failed, this, &formGeneral::fileWriteFailed);
    createServices();
    operatorPrograms = new OperatorPrograms(this);
    prepareCreationSteps();
}

formGeneral::~formGeneral()
{
    finishAccountsCheck();
    writeSettings();
    destroyServices();
    delete graphPage;
    delete ui;
    ui = nullptr;
    if (mainWindow == this)
        mainWindow = nullptr;
    if (pageGraph == graphPage)
        pageGraph = nullptr;
}

bool formGeneral::accountsCheckReady() const
{
    // A check launched deferred runs when it is first needed.
    return !m_accountsCheck.valid()
        || m_accountsCheck.wait_for(std::chrono::seconds(0)) != std::future_status::timeout;
}

void formGeneral::finishAccountsCheck()
{
    if (!m_accountsCheck.valid())
        return;
    // A users file that cannot be read is kept as it is and reported.
    if (!m_accountsCheck.get()) {
        usersFileUnreadable = dataStore->userManager().isProtected("./.mb_bzds");
        if (usersFileUnreadable) {
            ui->labelWarning->setStyleSheet(PanelLook::warningLineStyle(true));
            ui->labelWarning->setText(tr("Users file could not be loaded!"));
        }
    }
}

void formGeneral::makeConnections()
{
    const QList<QPushButton*> side = {ui->comButton01, ui->comButton02, ui->comButton03,
                                      ui->comButton04, ui->comButton05, ui->comButton06,
                                      ui->comButton07, ui->comButton08, ui->comButton09,
                                      ui->comButton10, ui->comButton11, ui->comButton12,
                                      ui->comButton13};
    // Every key acts when the touch ends on it: a touch that slides off (a swipe over the
    // menu) does nothing. The keys' own pictures are set back after their action.
    for (QPushButton* button : side)
        connect(button, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
    connect(comAlarms, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
    for (QPushButton* button : {ui->comButton20, ui->comButton21, ui->comButton22,
                                ui->comButton23, ui->comButton24})
        connect(button, &QPushButton::clicked, this, &formGeneral::comSubBtnPressed);
    connect(ui->comShutdown, &QPushButton::clicked, this, &formGeneral::comShutdownPressed);
    gateShutdownKey(ui->comShutdown);
    for (QPushButton* button : {ui->comButton01, ui->comButton02, ui->comButton03,
                                ui->comButton13, ui->pbCommNO086, ui->pbCommSI085})
        connect(button, &QPushButton::clicked, this, &formGeneral::comButtonReleased);
    // Either answer to the start-up question decides the production state: it needs what the
    // production page's production key needs, and is refused with its message. The question
    // belongs to the session that saw it: a log-out closes it unanswered.
    PressGate::install(this, {ui->pbCommNO086, ui->pbCommSI085}, [this](QAbstractButton*) {
        return !tabProducounter || tabProducounter->mayRequestState(3);
    });
    connect(ModalBox::notifier(), &ModalBoxNotifier::answeringNo, ui->frameComandi, &QWidget::hide);
}

// ---- on-screen keyboard ------------------------------------------------------------------

void formGeneral::showVirtualKeyboard(bool show)
{
    if (show)
        _showVirtualKeyboard(true);
    else
        QTimer::singleShot(200, this, &formGeneral::_hideVirtualKeyboard);
}

QDBusConnection formGeneral::keyboardBus() const
{
    if (keyboardConnectionName.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection(keyboardConnectionName);
}

void formGeneral::_showVirtualKeyboard(bool show)
{
    QDBusConnection bus = keyboardBus();
    if (!bus.isConnected()) {
        keyboardReply(show, false, false);
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(kKeyboardService), QString::fromLatin1(kKeyboardPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(kKeyboardInterface) << QStringLiteral("Visible");
    // Asynchronous: a slow or hanging bus never holds the panel.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(get, kKeyboardReplyMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, show](QDBusPendingCallWatcher* call) {
                QDBusPendingReply<QDBusVariant> reply = *call;
                const bool valid = reply.isValid() && !reply.isError();
                keyboardReply(show, valid, valid && reply.value().variant().toBool());
                call->deleteLater();
            });
}

void formGeneral::keyboardReply(bool show, bool valid, bool visible)
{
    if (valid) {
        if (show && !visible)
            keyboardCall(QStringLiteral("Show"));
        else if (!show && visible)
            keyboardCall(QStringLiteral("Hide"));
        return;
    }
    keyboardCall(show ? QStringLiteral("Show") : QStringLiteral("Hide"));
}

void formGeneral::keyboardCall(const QString& method)
{
    QDBusConnection bus = keyboardBus();
    if (!bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(kKeyboardService), QString::fromLatin1(kKeyboardPath),
        QString::fromLatin1(kKeyboardInterface), method);
    call.setAutoStartService(false);
    bus.send(call);
}

void formGeneral::_hideVirtualKeyboard()
{
    _showVirtualKeyboard(false);
}

void formGeneral::runGsettings(int x)
{
    // One command at a time, in the order asked; while one runs only the last position
    // asked for is kept for the next.
    if (gsettingsRunning) {
        gsettingsNextX = x;
        return;
    }
    gsettingsRunning = true;
    gsettingsNextX = -1;
    ProcessLauncher::instance().runAsync(
        QStringLiteral("gsettings"),
        {QStringLiteral("set"), QStringLiteral("org.onboard.window.portrait"), QStringLiteral("x"),
         QString::number(x)},
        QByteArray(), 3000, this, [this, x](const ProcessLauncher::Result&) {
            gsettingsRunning = false;
            const int next = gsettingsNextX;
            gsettingsNextX = -1;
            if (next >= 0 && next != x)
                runGsettings(next);
        });
}

void formGeneral::myShowVirtualKeyboard()
{
    showVirtualKeyboard(true);
    runGsettings(0);
}

void formGeneral::hideVirtualKeyboard()
{
    showVirtualKeyboard(false);
}

// ---- window events -----------------------------------------------------------------------

void formGeneral::mousePressEvent(QMouseEvent* event)
{
    noteActivity();
    if (ui->frameSubButton->x() <= 767)
        comSubBtnPressed();
    QFrame::mousePressEvent(event);
}

namespace {

bool isTouchBegin(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::TouchBegin;
}

bool isTouchEnd(QEvent::Type type)
{
    return type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd || type == QEvent::TouchCancel;
}

// Where a press or touch lands, in screen coordinates.
QPoint screenPosOf(QEvent* event)
{
    if (event->type() == QEvent::TouchBegin) {
        const auto& points = static_cast<QTouchEvent*>(event)->touchPoints();
        return points.isEmpty() ? QPoint() : points.first().screenPos().toPoint();
    }
    return static_cast<QMouseEvent*>(event)->globalPos();
}

// A touch or a key of the operator's (not one the panel makes itself), anywhere on the panel.
bool isOperatorInput(const QEvent* event)
{
    if (!event->spontaneous())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::KeyPress:
        return true;
    case QEvent::MouseMove:
        return static_cast<const QMouseEvent*>(event)->buttons() != Qt::NoButton;
    default:
        return false;
    }
}

// What a widget behind the sign-in overlay must not take.
bool isHeldBack(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

void formGeneral::noteActivity()
{
    idleCountdown = 300;
    loginCountdown = loginTimeout;
    screenSaverCountdown = screenSaverTimeout;
}

bool formGeneral::behindSignInForm(QObject* watched) const
{
    if (!loginOverlay || !watched->isWidgetType() || !loginOverlay->isUp())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != this || widget == loginOverlay || loginOverlay->isAncestorOf(widget))
        return false;
    // The screensaver lies over the overlay.
    return !screenSaver || (widget != screenSaver && !screenSaver->isAncestorOf(widget));
}

bool formGeneral::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Every touch and key restarts the time-outs, whichever widget or window takes it.
    if (isOperatorInput(event))
        noteActivity();
    // Behind the sign-in overlay nothing takes a touch, a key or the focus: a focus the panel
    // moves there goes back to the overlay.
    if ((type == QEvent::FocusIn || isHeldBack(type)) && behindSignInForm(watched)) {
        if (type == QEvent::FocusIn)
            loginOverlay->focusTarget()->setFocus(Qt::OtherFocusReason);
        else
            event->accept();
        return true;
    }
    if (type == QEvent::FocusIn || type == QEvent::KeyPress)
        noteFocusEvent(watched, event);
    // Keys typed at a numeric field are the keypad's: the field shows only the controller's
    // value.
    if (type == QEvent::KeyPress && keyAtNumericField(watched, static_cast<QKeyEvent*>(event)))
        return true;
    // What the window is about to draw: the bar where it stands now.
    if (watched == this && type == QEvent::UpdateRequest)
        subBarShownAt = ui->frameSubButton->pos();
    // The window's touches, before they reach a widget.
    if (watched == windowHandle() && windowHandle()) {
        if (isTouchBegin(type))
            subBarTouchBegins(mapFromGlobal(screenPosOf(event)));
        else if (isTouchEnd(type))
            subBarTouchEnds();
    } else if (isTouchBegin(type) && watched->isWidgetType() && ui->frameSubButton->x() <= 695) {
        auto* target = static_cast<QWidget*>(watched);
        // The bar's own buttons and the side menu, whose buttons open and close the bar, act
        // by themselves; so does a touch that lands where the bar is seen, whatever widget
        // takes it.
        const bool barOrMenu = target == ui->frameSubButton || ui->frameSubButton->isAncestorOf(target)
            || target == ui->frameButtonPages || ui->frameButtonPages->isAncestorOf(target)
            || onSubBar(mapFromGlobal(screenPosOf(event)));
        if (target != this && !barOrMenu && target->window() == this)
            closeSubButtonBar();
    }
    return QFrame::eventFilter(watched, event);
}

void formGeneral::mouseMoveEvent(QMouseEvent* event)
{
    noteActivity();
    if (event->pos().y() >= 1088) {
        if (manualPanel->y() > 1366)
            showManualPanel();
        manualKeyIdleTicks = 0;
    }
    QFrame::mouseMoveEvent(event);
}

void formGeneral::keyPressEvent(QKeyEvent* event)
{
    QFrame::keyPressEvent(event);
    // The key X is the shut-down button's shut-down for whoever may press the button (a
    // signed-in user of level 1 or more), and always after the button's question: a key
    // is pressed by mistake more easily than the button.
    if (event->key() == Qt::Key_X && currentAccessLevel >= 1 && ui->comShutdown->isEnabled() && askShutdown())
        shutDown();
}

void formGeneral::myClearFocus()
{
    ui->labelLevel->setFocus();
}

void formGeneral::writeRefused(const QString& why)
{
    // The keypad says it in its own line.
    if (keypad && keypad->isVisible())
        return;
    showForAWhile(why);
}

void formGeneral::showForAWhile(const QString& text)
{
    // In the message bar's warning line, the panel's line for what it tells the operator:
    // nothing is drawn over the header's values or the page.
    // A text that follows one still shown keeps what the line held before the first.
    if (!refusalTimer->isActive() || labelWarning->text() != m_refusalShown) {
        m_lineBeforeRefusal = labelWarning->text();
        m_lineStyleBeforeRefusal = labelWarning->styleSheet();
    }
    m_refusalShown = text;
    labelWarning->setStyleSheet(PanelLook::warningLineStyle(false));
    labelWarning->setText(text);
    refusalTimer->start(4000);
}

void formGeneral::takeBackOwed(int index, bool owed)
{
    m_owedTakeBacks.removeAll(index);
    if (owed)
        m_owedTakeBacks.append(index);
    showOwedLine();
}

void formGeneral::writeLate(int index, bool late)
{
    m_lateWrites.removeAll(index);
    if (late)
        m_lateWrites.append(index);
    showOwedLine();
}

void formGeneral::writeNotTaken(int index, int fate, int exception)
{
    Q_UNUSED(exception)
    // Said whether the keypad is open or not: the keypad took the entry, the controller did not.
    // Writes not taken while the line names others are named with them, in the order their
    // fates came: an operator's entry and what a page derived from it after it.
    if (!refusalTimer->isActive() || labelWarning->text() != m_refusalShown)
        m_notTaken.clear();
    for (int i = m_notTaken.size() - 1; i >= 0; --i)
        if (m_notTaken.at(i).first == index)
            m_notTaken.removeAt(i);
    m_notTaken.append({index, fate});
    QList<int> fates;
    for (const auto& write : qAsConst(m_notTaken))
        if (!fates.contains(write.second))
            fates << write.second;
    // In one line at its size: in full, in shorter words, or naming the first of each fate
    // with how many more.
    const auto line = [this, &fates](bool brief, int named) {
        QStringList parts;
        for (const int f : qAsConst(fates)) {
            QList<int> indices;
            for (const auto& write : qAsConst(m_notTaken))
                if (write.second == f)
                    indices << write.first;
            const QString names = variableNames(indices, named);
            switch (Mivo::WriteTicket::Fate(f)) {
            case Mivo::WriteTicket::Fate::Busy:
                parts << (brief ? tr("PLC busy, not written: %1") : tr("Not written, the PLC stayed busy: %1")).arg(names);
                break;
            case Mivo::WriteTicket::Fate::Refused:
                parts << (brief ? tr("Refused by the PLC: %1") : tr("Not written, the PLC refused it: %1")).arg(names);
                break;
            case Mivo::WriteTicket::Fate::Changed:
                parts << (brief ? tr("Changed by the PLC, not written: %1")
                                : tr("Not written, the PLC changed it meanwhile: %1"))
                             .arg(names);
                break;
            default:
                parts << (brief ? tr("No answer from the PLC: %1") : tr("Not written, no answer from the PLC: %1"))
                             .arg(names);
                break;
            }
        }
        return parts.join(tr("; "));
    };
    showForAWhile(fittingWarning({line(false, kNamedInWarning), line(true, kNamedInWarning), line(true, 1)}));
}

void formGeneral::modeRequestNotSent(int requestIndex, int heldIndex)
{
    if (dataStore->isOnline())
        showForAWhile(tr("Not sent, the PLC still holds the request before: %1").arg(variableNames({heldIndex})));
    else
        showForAWhile(tr("Not sent, no connection to the PLC: %1").arg(variableNames({requestIndex})));
}

QString formGeneral::variableNames(const QList<int>& indices, int named) const
{
    QStringList words;
    for (int i = 0; i < indices.size() && i < named; ++i)
        words << WriteGate::operatorName(*dataStore, indices[i]);
    // The language's list separator (Chinese: 、).
    QString text = words.join(tr(", "));
    if (indices.size() > named)
        text = tr("%1 and %2 more").arg(text).arg(indices.size() - named);
    return text;
}

QString formGeneral::fittingWarning(const QStringList& texts) const
{
    // At the line's own size, a point less at most: the fit makes it no smaller.
    QFont font = TextFit::designedFont(labelWarning);
    if (font.pointSizeF() > 1.0)
        font.setPointSizeF(font.pointSizeF() - 1.0);
    const QFontMetrics metrics(font);
    const int room = labelWarning->contentsRect().width();
    for (const QString& text : texts)
        if (metrics.horizontalAdvance(text) <= room)
            return text;
    return texts.isEmpty() ? QString() : texts.last();
}

void formGeneral::showOwedLine()
{
    // Said in the warning line while the controller has not taken them; what the line held
    // before comes back after, unless something newer took the line. A text shown for a
    // while keeps the line for its time: the owed line comes after it.
    const bool notice = refusalTimer->isActive() && labelWarning->text() == m_refusalShown;
    const bool behindNotice = !m_owedShown.isEmpty() && notice && m_lineBeforeRefusal == m_owedShown;
    if (m_owedTakeBacks.isEmpty() && m_lateWrites.isEmpty()) {
        if (!m_owedShown.isEmpty() && labelWarning->text() == m_owedShown) {
            labelWarning->setStyleSheet(m_lineStyleBeforeOwed);
            labelWarning->setText(m_lineBeforeOwed);
        } else if (behindNotice) {
            m_lineBeforeRefusal = m_lineBeforeOwed;
            m_lineStyleBeforeRefusal = m_lineStyleBeforeOwed;
        }
        m_owedShown.clear();
        return;
    }
    // Both in one line at its size: in full, shorter, naming the first of each with how many
    // more, or the first stop with how many writes are sent again.
    const auto line = [this](bool brief, int named) {
        QStringList parts;
        if (named == 0) {
            parts << tr("Stop sent again: %1").arg(variableNames(m_owedTakeBacks, 1))
                  << tr("%1 more sent again").arg(m_lateWrites.size());
            return parts.join(tr("; "));
        }
        const QString owed = variableNames(m_owedTakeBacks, named);
        const QString late = variableNames(m_lateWrites, named);
        if (!m_owedTakeBacks.isEmpty())
            parts << (brief ? tr("Stop sent again: %1") : tr("%1 still on in the PLC: the panel sends the stop again"))
                         .arg(owed);
        if (!m_lateWrites.isEmpty())
            parts << (brief ? tr("Sent again: %1") : tr("Not taken by the PLC yet, sent again: %1")).arg(late);
        return parts.join(tr("; "));
    };
    QStringList texts {line(false, kNamedInWarning), line(true, kNamedInWarning), line(true, 1)};
    if (!m_owedTakeBacks.isEmpty() && !m_lateWrites.isEmpty())
        texts << line(true, 0);
    const QString text = fittingWarning(texts);
    if (m_owedShown.isEmpty() || (labelWarning->text() != m_owedShown && !behindNotice)) {
        m_lineBeforeOwed = notice ? m_lineBeforeRefusal : labelWarning->text();
        m_lineStyleBeforeOwed = notice ? m_lineStyleBeforeRefusal : labelWarning->styleSheet();
    }
    m_owedShown = text;
    if (notice) {
        m_lineBeforeRefusal = m_owedShown;
        m_lineStyleBeforeRefusal = PanelLook::warningLineStyle(true);
        return;
    }
    labelWarning->setStyleSheet(PanelLook::warningLineStyle(true));
    labelWarning->setText(m_owedShown);
}

void formGeneral::closeToast()
{
    if (toast)
        toast->hide();
    toastTimer->stop();
}

// ---- shut-down ---------------------------------------------------------------------------

void formGeneral::waitMs(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

bool formGeneral::askShutdown()
{
    messageBox.setText(tr("Do you really want system shutdown?"));
    messageBox.setInformativeText(tr("Press Yes to confirm.\nPress No to discard."));
    messageBox.setIcon(QMessageBox::Question);
    messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    messageBox.setDefaultButton(QMessageBox::No);
    // The answer holds for whoever is signed in once it is given: the level the shut-down
    // chooses by is that one's.
    return ModalBox::exec(messageBox) == QMessageBox::Yes && mayShutDown();
}


void formGeneral::comShutdownPressed()
{
    // Asked in both kinds of installation: a development installation halts its own
    // computer too.
    if (!askShutdown())
        return;
    shutDown();
}

bool formGeneral::mayShutDown() const
{
    return WriteGate::mayChange(*dataStore, QCoreApplication::translate("formUserSetting", "Shut Down"));
}

void formGeneral::gateShutdownKey(QAbstractButton* key)
{
    // Halting the panel is an operator's: a guest's press never reaches a shut-down key,
    // also one left enabled when the session ended.
    PressGate::install(this, {key}, [this](QAbstractButton*) { return mayShutDown(); });
}

void formGeneral::shutDown()
{
    finishAccountsCheck();
    // The alarm history is saved first, while everything still runs: a failure stops the
    // shut-down with every service and the OPC UA server untouched, and the operator is told.
    if (saveAlarmsHistory() < 0) {
        qWarning() << "shutdown: the alarm history cannot be saved; shut-down stopped";
        messageBox.setText(tr("The alarm history could not be saved!\nThe panel stays on."));
        messageBox.setInformativeText(tr("Press OK to proceed."));
        messageBox.setIcon(QMessageBox::Warning);
        messageBox.setStandardButtons(QMessageBox::Ok);
        messageBox.setDefaultButton(QMessageBox::Ok);
        ModalBox::exec(messageBox);
        return;
    }
    writeSettings();
    destroyServices();
    if (auto* options = qobject_cast<formCtrlSOptions*>(optionsPage))
        options->on_pbStopOPC_released();

    FileWriter::write(QStringLiteral("shutdown"), QByteArray());
    dataStore->stopUpdateObserver();
    dataStore->stopRemoteUpdate();
    refreshTimer->stop();
    housekeepingTimer->stop();
    waitMs(shutdownSettleMs);

    ProcessLauncher& launcher = ProcessLauncher::instance();
    const int level = currentAccessLevel;
    if (!developmentInstall && level >= 5) {
        if (isUbuntu) {
            const ProcessLauncher::Result r = launcher.run(QStringLiteral("gnome-session-quit"),
                                                           {QStringLiteral("--power-off")});
            qDebug() << "gnome-session-quit exit status" << r.exitCode;
        } else {
            launcher.startDetached(QStringLiteral("lxsession-logout"), {});
        }
        dataStore->shutdown();
    } else if (level >= 0 && level <= 98) {
        qDebug() << "shutdown: halting the system with sudo -S halt";
        launcher.start(QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("halt")}, this,
                       ShellSettings::sudoPassword().toUtf8() + '\n');
        waitMs(haltGraceMs);
        if (graphClient)
            graphClient->disconnectFromHost();
        dataStore->shutdown();
        exitProgram(0);
        return;
    }
    qDebug() << "currPswLevel=" << level;
    if (graphClient)
        graphClient->disconnectFromHost();
    dataStore->shutdown();
    exitProgram(0);
}

// ---- alarm check -------------------------------------------------------------------------

void formGeneral::alarmCheck()
{
    alarmCheck(0);
}

void formGeneral::alarmCheck(int nAlarms)
{
    if (!(statusFlags & StatusAlarm) && !newAlarmPending)
        return;
    if (!alarmsPage || !alarmDialog)
        return;
    const QStringList alarms = alarmsPage->activeAlarms();
    bool serious = false;
    for (const QString& text : alarms) {
        const QString head = text.section(QLatin1Char('_'), 0, 0);
        const int digit = head.isEmpty() ? 0 : QString(head.back()).toInt();
        if (digit <= 4) {
            serious = true;
            break;
        }
    }
    const bool onAlarmsPage = pagesLoaded && ui->stkwTop->currentIndex() == 19;
    if (serious && (!alarmDialogShown || nAlarms != 0 || newAlarmPending) && !onAlarmsPage
        && loginOverlay->isHidden()) {
        alarmDialog->setAlarmList(alarms);
        alarmDialog->show();
        alarmDialogShown = true;
        newAlarmPending = false;
    }
}

// ---- production and recipes --------------------------------------------------------------

void formGeneral::recipefromProduction(int phase)
{
    if (phase == 0) {
        ui->stkwTop->setGeometry(0, 100, 696, 636);
        ui->stkwMiddle->hide();
        switchPage(16, 14, -1);
        pageTitle->setText(tr("Mold Data"));
        noteCurrentLayout();
    } else if (phase == 1) {
        ui->stkwTop->setGeometry(0, 100, 696, 300);
        switchPage(17, 15, 19);
        pageTitle->setText(tr("Production Management"));
        ui->stkwTop->setGeometry(0, 100, 696, 300);
        ui->stkwMiddle->show();
        if (tabProducounter)
            tabProducounter->setCurrentIndex(3);
        noteCurrentLayout();
    }
}

