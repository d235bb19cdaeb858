/*
 * Runs the page from which an operator starts and stops the OPC UA server, and which also sets the
 * display units and a second address on eth0. A start collects texts and settings in the GUI
 * thread, hands them to a worker with its own thread and keeps the worker, the thread and the slot
 * they share. From then on the update_UA_var slots choose a node from the widget that sent the
 * signal and post the write to the slot, which passes it to the server thread. Signals of the
 * worker come back with its address and count only while it is the current one. Clearing running
 * in the slot ends the server, and the destructor waits for the thread as well.
 */
#include "formctrlsoptions.h"
#include "ui_formctrlsoptions.h"

#include "opcuacallbacks.h"
#include "opcuaservercontext.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "machineidentity.h"
#include "pressgate.h"
#include "processlauncher.h"
#include "processvalues.h"
#include "shellsettings.h"
#include "writegate.h"

#include "mivo/widgets/combobox.h"
#include "mivo/widgets/editcstring.h"
#include "mivo/widgets/editinteger.h"

#include <open62541/plugin/log_stdout.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDebug>
#include <QHostAddress>
#include <QLabel>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QThread>

#include <mutex>

namespace {

// A widget of a page of the given class, found by object name among all widgets.
template <class T>
T* pageWidget(const char* pageClass, const QString& objectName)
{
    // Qt widgets may only be touched in the GUI thread, so this and the two text helpers below
    // must not be called from a posted server function.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        auto* typed = qobject_cast<T*>(w);
        if (!typed || w->objectName() != objectName)
            continue;
        // The object name alone is not enough, as generated names such as mivoComboBox can occur
        // on several pages. An ancestor must therefore match the page by class name or object
        // name. The walk starts at the parent, so the page widget itself is not found.
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (qstrcmp(p->metaObject()->className(), pageClass) == 0 || p->objectName() == QLatin1String(pageClass))
                return typed;
    }
    return nullptr;
}

// Gives a null string when the page or the label does not exist, so a start also works before
// those pages are built.
QString labelText(const char* pageClass, const char* name)
{
    const QLabel* l = pageWidget<QLabel>(pageClass, QLatin1String(name));
    return l ? l->text() : QString();
}

QString comboText(const char* pageClass, const char* name)
{
    const QComboBox* c = pageWidget<QComboBox>(pageClass, QLatin1String(name));
    return c ? c->currentText() : QString();
}

// A value of the panel written into an instance node (server thread).
UA_StatusCode writeOwnValue(UA_Server* server, UA_UInt32 id, const UA_Variant& v)
{
    // The flag is up only while this one write runs, so whatever the server calls during the write
    // can tell a panel value from a client's. It is cleared on a failed write too, because the
    // status is kept in rc and returned afterwards.
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (context)
        context->internalWrite = true;
    // The namespace index 5 is fixed, so the namespaces must be added in an order that gives the
    // instance namespace that index.
    const UA_StatusCode rc = UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, id), v);
    if (context)
        context->internalWrite = false;
    return rc;
}

// One RequestCyclicJobListEventType event on the Server object (server thread).
void raiseJobListEvent(UA_Server* server)
{
    UA_NodeId type;
    OpcUa::copyJobListEventType(&type);
    UA_NodeId eventId;
    UA_StatusCode rc = UA_Server_createEvent(server, type, &eventId);
    // The copied type id belongs to this function. It is released before the status is tested, so
    // the early return does not leak it.
    UA_NodeId_clear(&type);
    if (rc != UA_STATUSCODE_GOOD) {
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_SERVER, "createEvent failed. StatusCode %s", UA_StatusCode_name(rc));
        return;
    }
    UA_DateTime now = UA_DateTime_now();
    // A property that cannot be written is only logged. The event is still raised, because the
    // request to the MES matters more than a complete set of fields.
    rc = UA_Server_writeObjectProperty_scalar(server, eventId, UA_QUALIFIEDNAME(0, const_cast<char*>("Time")), &now,
                                              &UA_TYPES[UA_TYPES_DATETIME]);
    if (rc != UA_STATUSCODE_GOOD)
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND, "UA_Server_writeObjectProperty_scalar Time failed. StatusCode %s",
                       UA_StatusCode_name(rc));
    UA_UInt16 severity = 100;
    rc = UA_Server_writeObjectProperty_scalar(server, eventId, UA_QUALIFIEDNAME(0, const_cast<char*>("Severity")),
                                              &severity, &UA_TYPES[UA_TYPES_UINT16]);
    if (rc != UA_STATUSCODE_GOOD)
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND,
                       "UA_Server_writeObjectProperty_scalar Severity failed. StatusCode %s", UA_StatusCode_name(rc));
    // The text and the source name below point at string literals and own no memory, so they must
    // not be cleared.
    UA_LocalizedText message = UA_LOCALIZEDTEXT(const_cast<char*>("en-US"),
                                                const_cast<char*>("The operator has requested a call of SendCyclicJobList"));
    rc = UA_Server_writeObjectProperty_scalar(server, eventId, UA_QUALIFIEDNAME(0, const_cast<char*>("Message")),
                                              &message, &UA_TYPES[UA_TYPES_LOCALIZEDTEXT]);
    if (rc != UA_STATUSCODE_GOOD)
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND,
                       "UA_Server_writeObjectProperty_scalar Message failed. StatusCode %s", UA_StatusCode_name(rc));
    UA_String source = UA_STRING(const_cast<char*>("Jobs"));
    rc = UA_Server_writeObjectProperty_scalar(server, eventId, UA_QUALIFIEDNAME(0, const_cast<char*>("SourceName")),
                                              &source, &UA_TYPES[UA_TYPES_STRING]);
    if (rc != UA_STATUSCODE_GOOD)
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND,
                       "UA_Server_writeObjectProperty_scalar SourceNAme failed. StatusCode %s", UA_StatusCode_name(rc));
    // Triggering comes last, since the event is sent with the properties written so far. The null
    // pointer means that the event id is not wanted, and true deletes the event node after it was
    // sent.
    rc = UA_Server_triggerEvent(server, eventId, UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER), nullptr, true);
    if (rc != UA_STATUSCODE_GOOD)
        UA_LOG_WARNING(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND, "Triggering event failed. StatusCode %s",
                       UA_StatusCode_name(rc));
    qDebug().noquote() << QStringLiteral("TriggerEvent statuscode %1").arg(QString::fromLatin1(UA_StatusCode_name(rc)));
}

} // namespace

formCtrlSOptions::formCtrlSOptions(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formCtrlSOptions)
{
    ui->setupUi(this);
    // The worker's resultReady crosses threads in a queued connection, which can only carry
    // argument types known to Qt's meta type system.
    qRegisterMetaType<UA_StatusCode>("UA_StatusCode");
    PanelState::opcUaDataStore = ui->cbDosUnitSel->dataStore();

    connect(ui->cbUnitSel, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &formCtrlSOptions::changeUnit);
    connect(ui->pbSetAddr, &QPushButton::clicked, this, &formCtrlSOptions::psSetAddrClicked);
    // The server serves the machine to the MES (and makes its certificate at its first
    // start): an operator starts and stops it; the panel's own start goes on at any level.
    PressGate::install(this, {ui->pushButton, ui->pbStopOPC}, [this](QAbstractButton* key) {
        const auto store = ui->cbDosUnitSel->dataStore();
        return !store || WriteGate::mayChange(*store, key->text());
    });
    connect(ui->pushButton, &QPushButton::clicked, this, &formCtrlSOptions::on_pushButton_released);
    connect(ui->pbStopOPC, &QPushButton::clicked, this, &formCtrlSOptions::on_pbStopOPC_released);
    connect(ui->mivoEditString, &Mivo::Widgets::EditString::stringVariableValueChanged, this,
            &formCtrlSOptions::urlAddressChanged);

    QString text = tr("Current network interfaces") + QLatin1Char('\n');
    QList<Interface> interfaces;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& ni : all) {
        Interface i;
        const auto flags = ni.flags();
        i.running = flags.testFlag(QNetworkInterface::IsRunning);
        i.valid = ni.isValid();
        i.loopBack = flags.testFlag(QNetworkInterface::IsLoopBack);
        i.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        i.entries = ni.addressEntries();
        interfaces << i;
    }
    // Besides returning the matching entry, the scan appends the address list to text, so the
    // label is set after it.
    m_entry = scanInterfaces(interfaces, composedAddress("ipCIM"), text);
    ui->currentIP->setText(text);
    // The alias is only set up when no active interface already has the configured address.
    if (!m_entry)
        handleAliasAddress();
    opcStatusChanged();
}

formCtrlSOptions::~formCtrlSOptions()
{
    emit stopServer();
    // A running server thread must not outlive the page and the store it reads.
    if (m_slot)
        m_slot->running = false;
    // showStopped leaves m_thread set, so a thread that is still ending after a press of the stop
    // key is waited for here too. The running flag has to be cleared first: quit ends only the
    // thread's event loop, not a server loop that is still running in it.
    if (m_thread) {
        // The worker's queued quit cannot reach the thread while this thread waits.
        m_thread->quit();
        m_thread->wait();
    }
    delete ui;
}

// Joins the fields named prefix1 to prefix4. Each arg call fills the lowest marker left, so 192,
// 168, 0 and 10 give 192.168.0.10. A missing or empty field leaves a gap as in 192..0.10, which
// isDottedIPv4 rejects.
QString formCtrlSOptions::composedAddress(const char* prefix) const
{
    QString text = QStringLiteral("%0.%1.%2.%3");
    for (int i = 1; i <= 4; ++i) {
        const auto* field = findChild<QLineEdit*>(QLatin1String(prefix) + QString::number(i));
        text = text.arg(field ? field->text() : QString());
    }
    return text;
}

// Expects text to hold the heading already and appends to it. If several interfaces have the
// configured address, the entry of the last one is returned.
std::optional<QNetworkAddressEntry> formCtrlSOptions::scanInterfaces(const QList<Interface>& interfaces,
                                                                     const QString& configured, QString& text)
{
    std::optional<QNetworkAddressEntry> remembered;
    for (const Interface& ni : interfaces) {
        if (!ni.running || !ni.valid || ni.loopBack || ni.pointToPoint)
            continue;
        for (const QNetworkAddressEntry& entry : ni.entries) {
            const QString address = entry.ip().toString();
            // Link-local IPv6 addresses end in their interface name. Of fe80::1%eth0 only the last
            // four characters, eth0, are listed.
            if (address.contains(QLatin1String("eth")))
                text += address.right(4) + QLatin1Char('\n');
            else
                text += address + QLatin1Char(' ');
            // The comparison is on text, so a field filled with 010 does not match an address
            // written with 10. The break leaves only this interface, and the following ones are
            // still listed.
            if (address == configured) {
                remembered = entry;
                break;
            }
            text += QLatin1Char('\n');
        }
    }
    return remembered;
}

bool formCtrlSOptions::isDottedIPv4(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)(\\.(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)){3}$"));
    return form.match(text).hasMatch();
}

bool formCtrlSOptions::isUsableAlias(const QString& address, const QString& mask)
{
    if (!isDottedIPv4(address) || !isDottedIPv4(mask))
        return false;
    const quint32 ip = QHostAddress(address).toIPv4Address();
    const quint32 net = QHostAddress(mask).toIPv4Address();
    const quint32 host = ~net;
    // A netmask is ones followed by zeros, at least one of them set.
    if (net == 0 || (host & (host + 1)) != 0)
        return false;
    // Refuses network 0, the loopback network 127 and everything from 224 up, which is multicast
    // and reserved space.
    const quint32 first = ip >> 24;
    if (first == 0 || first == 127 || first >= 224)
        return false;
    // Below a /31 the first and the last address of the network are no host's.
    if (host > 1 && ((ip & host) == 0 || (ip & host) == host))
        return false;
    return true;
}

void formCtrlSOptions::handleAliasAddress()
{
    if (!ui->mivoCheckBoxCIM->isChecked())
        return;
    const QString address = composedAddress("ipCIM");
    const QString mask = composedAddress("nmCIM");
    if (!isUsableAlias(address, mask)) {
        qWarning().noquote() << QStringLiteral("alias eth0:5 not applied: %1 netmask %2 is not a usable unicast address")
                                    .arg(address, mask);
        return;
    }
    // With -S sudo reads the password from standard input up to a line break, hence the '\n' after
    // it in the start call. The password must stay out of args, because args is written to the log
    // below.
    const QStringList args = {QStringLiteral("-S"), QStringLiteral("ifconfig"), QStringLiteral("eth0:5"), address,
                              QStringLiteral("netmask"), mask, QStringLiteral("up")};
    QProcess* p = ProcessLauncher::instance().start(QStringLiteral("sudo"), args, this,
                                                    ShellSettings::sudoPassword().toUtf8() + '\n');
    // No process may come back. One that does is deleted when it has finished, since this page
    // keeps no pointer to it.
    if (p)
        connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p, &QObject::deleteLater);
    qDebug().noquote() << QStringLiteral("sudo ") + args.join(QLatin1Char(' '));
}

void formCtrlSOptions::changeUnit(int unitSystem)
{
    PanelState::unitSystem = unitSystem;
    // Systems 0 and 2 are both metric and differ only in pressure, MPa against Kg/cm2. Any other
    // number gives inches, Fahrenheit and psi.
    const bool metric = unitSystem == 0 || unitSystem == 2;
    using M = Mivo::DisplayUnitManager;
    M::SetDefaultDisplayUnit(1, metric ? "mm" : "in");
    // The literals are split because C and F are hex digits: written in one piece, \xB0C would be
    // read as a single escape.
    M::SetDefaultDisplayUnit(8, metric ? "\xC2\xB0" "C" : "\xC2\xB0" "F");
    M::SetDefaultDisplayUnit(5, metric ? "mm/s" : "in/s");
    M::SetDefaultDisplayUnit(7, unitSystem == 0 ? "MPa" : unitSystem == 2 ? "Kg/cm2" : "psi");
    M::SetDefaultDisplayUnit(9, metric ? "mm/s2" : "in/s2");
}

void formCtrlSOptions::urlAddressChanged(QString text)
{
    PanelState::industryServerUrl = text;
}

void formCtrlSOptions::psSetAddrClicked()
{
    if (!m_entry)
        return;
    m_entry->setIp(QHostAddress(composedAddress("ipCIM")));
    m_entry->setNetmask(QHostAddress(composedAddress("nmCIM")));
}

// ---- server start, stop and status ----------------------------------------------------

void formCtrlSOptions::on_pushButton_released()
{
    ++startCount;
    // m_worker is set from a start until showStopped, so a second press cannot replace a running
    // worker and its slot. The press is still counted in startCount.
    if (m_worker) {
        qDebug() << "Start OPC ignored: a server is already started";
        return;
    }
    // These texts live in widgets of other pages, so they are read here, before the worker's
    // thread takes over.
    OpcUaStartTexts texts;
    texts.materialName = comboText("formTabProducounter", "mivoComboBox");
    texts.jobDescription = labelText("formTabProducounter", "lotIDCode");
    texts.datasetDescription = labelText("formTabProducounter", "productionDatasetDescription");
    texts.datasetName = PanelState::currentMould;
    texts.machineType = comboText("engineerMachineInfo", "mivoComboBox_2");
    texts.controllerVersion = labelText("formSwVersion", "labelVer3");
    texts.panelVersion = labelText("formSwVersion", "labelVer0");

    const OpcUa::ServerSettings settings = OpcUa::ServerSettings::load();
    OpcUaServerOptions options;
    options.port = settings.port;
    options.listenHost = settings.listenHost;
    options.instanceUri = settings.instanceUri();
    options.machineId = QString::fromUtf8(PanelState::mesMachineId);
    // The path is made absolute at the start, so a later change of the working directory does not
    // move the folder for this server.
    options.securityFolder = QDir::current().absoluteFilePath(QLatin1String(OpcUa::kSecurityFolder));
    options.trustOnFirstUse = settings.trustOnFirstUse;
    options.writeLevel = settings.writeLevel;
    const QString appDir =
        PanelState::applicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : PanelState::applicationDir;
    options.recipesFolder = appDir + QStringLiteral("/recipes");

    QThread* thread = nullptr;
    m_worker = startOpcUaWorker(thread, texts, options);
    m_thread = thread;
    // The slot is held separately from the worker, so a stop can clear running without touching a
    // worker that may already have deleted itself.
    m_slot = m_worker->slot();
    // The queued signals may arrive after the worker has deleted itself: they carry the
    // worker's address so that a late one from an earlier worker is recognised.
    topc_ua_eu77* w = m_worker;
    // With this as context object the lambdas run in the page's thread and are disconnected when
    // the page goes. The captured w is only compared and must never be dereferenced.
    connect(m_worker, &topc_ua_eu77::finished, this, [this, w] { workerFinished(w); });
    connect(m_worker, &topc_ua_eu77::resultReady, this, [this, w](UA_StatusCode status) { workerResult(w, status); });
    ui->pushButton->hide();
    ui->pbStopOPC->show();
}

// Asks the server to end but does not wait for it, so the panel stays responsive. The page shows
// the stopped state at once, and the worker's later finished signal is ignored because m_worker is
// already null.
void formCtrlSOptions::on_pbStopOPC_released()
{
    ++stopCount;
    if (m_slot)
        m_slot->running = false;
    showStopped();
}

// Common end of a pressed stop and of a server that ended by itself. Clearing m_worker makes late
// signals of that worker be ignored and allows a new start, and without the slot the value slots
// return early.
void formCtrlSOptions::showStopped()
{
    m_worker = nullptr;
    m_slot.reset();
    ui->pushButton->show();
    ui->pbStopOPC->hide();
    ui->eu77_log->setText(tr("Server OPC UA Stopped"));
}

void formCtrlSOptions::on_OPC_Stop()
{
    // sender() is null when this is called directly, and the cast is null for another sender type.
    // workerFinished ignores a null worker.
    workerFinished(qobject_cast<topc_ua_eu77*>(sender()));
}

void formCtrlSOptions::workerFinished(topc_ua_eu77* worker)
{
    // After a stop and a new start, the first worker's finished signal can arrive while the second
    // is current. Without the comparison the page would show the second server as stopped and drop
    // its slot. The null test is needed because two null pointers would compare equal.
    if (!m_worker || worker != m_worker)
        return;
    showStopped();
}

void formCtrlSOptions::opcStatusChanged()
{
    ui->pushButton->setVisible(!m_worker);
    ui->pbStopOPC->setVisible(m_worker != nullptr);
}

void formCtrlSOptions::handleResults(UA_StatusCode status)
{
    workerResult(qobject_cast<topc_ua_eu77*>(sender()), status);
}

void formCtrlSOptions::workerResult(topc_ua_eu77* worker, UA_StatusCode status)
{
    // Also keeps a late status from overwriting the stopped text.
    if (!m_worker || worker != m_worker)
        return;
    // The callbacks were registered by the server thread before it served its first client.
    ui->eu77_log->setText(tr("Server OPC UA Status %1\n").arg(QString::fromLatin1(UA_StatusCode_name(status))));
}

// ---- values pushed from the panel and the job-list event ------------------------------
// Each slot reads what it needs in the GUI thread and hands the server work to the server
// thread; it never waits for the server.

void formCtrlSOptions::update_UA_var(int value)
{
    if (!m_worker || !m_slot || !m_slot->serving())
        return;
    // Node 0 means that the signal does not concern the server. A field with an unknown variable
    // name leaves it at 0 and nothing is posted.
    UA_UInt32 node = 0;
    double number = 0.0; // the value, in the node's type below
    auto* field = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    if (field && field->variableIndex() != 0) {
        const QString name = field->variableName();
        if (name.contains(QLatin1String("SCntGodPrd")) || name.contains(QLatin1String("SCntGodLot")))
            node = name.contains(QLatin1String("SCntGodPrd")) ? 6036 : 6097;
        else if (name.contains(QLatin1String("RSMldCav")))
            node = 6098;
        else if (name.contains(QLatin1String("SLLCycT")) || name.contains(QLatin1String("SHLCycT"))) {
            node = 6095;
            // For either cycle time field the node gets the expected cycle time calculated here,
            // not the value that came with the signal.
            number = OpcUa::expectedCycleTimeMs();
        }
    } else {
        // Any other sender, or a field without a variable index, stands for a change of machine
        // status. The value is then not used, and the mode calculated below is written.
        node = 6027;
    }
    if (!node)
        return;
    const int machineMode = OpcUa::machineModeFromStatus(OpcUa::currentStatusFlags());
    // Everything is captured by copy, because the function runs later in the server thread, when
    // this call has returned and the page may have changed.
    m_slot->post([node, value, number, machineMode](UA_Server* server) {
        UA_Variant v;
        UA_Variant_init(&v);
        UA_UInt64 u64 = UA_UInt64(qint64(value));
        UA_UInt32 u32 = UA_UInt32(value);
        UA_Double d = number;
        UA_Int32 mode = machineMode;
        // The variant's type has to fit the data type of the node. A node id added above also
        // needs a branch here, or it would be written as the machine mode. The variant only points
        // at the local variables, so it is used within this function and not cleared.
        if (node == 6036 || node == 6097)
            UA_Variant_setScalar(&v, &u64, &UA_TYPES[UA_TYPES_UINT64]);
        else if (node == 6098)
            UA_Variant_setScalar(&v, &u32, &UA_TYPES[UA_TYPES_UINT32]);
        else if (node == 6095)
            UA_Variant_setScalar(&v, &d, &UA_TYPES[UA_TYPES_DOUBLE]);
        else
            UA_Variant_setScalar(&v, &mode, &UA_TYPES[UA_TYPES_INT32]);
        const UA_StatusCode rc = writeOwnValue(server, node, v);
        if (rc != UA_STATUSCODE_GOOD)
            qDebug().noquote() << QStringLiteral("[update_UA_var] Writing value to OPCUA server error=%1")
                                      .arg(QString::fromLatin1(UA_StatusCode_name(rc)));
    });
}

void formCtrlSOptions::update_UA_var(QString value)
{
    if (!m_worker || !m_slot || !m_slot->serving())
        return;
    UA_UInt32 node = 0;
    QObject* from = sender();
    // The kind of sender is settled first. A text field or combo box with an unknown variable name
    // therefore ends with node 0 and does not fall through to node 6039.
    if (auto* edit = qobject_cast<Mivo::Widgets::EditCString*>(from)) {
        const QString name = edit->variableName();
        if (name.contains(QLatin1String("OrderIDCode")))
            node = 6034;
        else if (name.contains(QLatin1String("WhareName")))
            node = 6040;
        else if (name.contains(QLatin1String("WhareIDCode")))
            node = 6037;
        else if (name.contains(QLatin1String("MoldIDCode")))
            node = 6096;
    } else if (auto* combo = qobject_cast<Mivo::Widgets::ComboBox*>(from)) {
        if (combo->variableName().contains(QLatin1String("SelResinType")))
            node = 6035;
    } else if (!value.isNull()) {
        node = 6039;
    }
    if (!node)
        return;
    const QByteArray bytes = OpcUa::utf8Limited(value, 99);
    // The captured byte array keeps the text alive until the server thread runs the function.
    m_slot->post([node, bytes](UA_Server* server) {
        // The string borrows the bytes of the captured array and must not be cleared. The
        // const_cast is needed only because UA_String has no const data pointer.
        UA_String s;
        s.length = size_t(bytes.size());
        s.data = reinterpret_cast<UA_Byte*>(const_cast<char*>(bytes.constData()));
        UA_Variant v;
        UA_Variant_init(&v);
        // The text is written as an array with one element, not as a scalar like the numbers in
        // the other overload.
        UA_Variant_setArray(&v, &s, 1, &UA_TYPES[UA_TYPES_STRING]);
        const UA_StatusCode rc = writeOwnValue(server, node, v);
        if (rc != UA_STATUSCODE_GOOD)
            qDebug().noquote() << QStringLiteral("[ns=5] Writing value to OPCUA result=%1")
                                      .arg(QString::fromLatin1(UA_StatusCode_name(rc)));
    });
}

void formCtrlSOptions::joblist_request_event()
{
    if (!m_worker || !m_slot)
        return;
    // The event is created and triggered in the server thread, so a failure shows up in the log
    // and not at the caller.
    m_slot->post([](UA_Server* server) { raiseJobListEvent(server); });
}
