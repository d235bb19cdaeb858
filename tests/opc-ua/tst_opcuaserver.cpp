// The OPC UA server as an MES sees it: started from the options page on a free loopback
// port, browsed, read, written and called by real open62541 clients (a level-3 user over an
// encrypted channel, an anonymous one over the plain endpoint), with the data store (and
// the controller stand-in behind it) on the other side.
#include "filewriter.h"
#include "settingsfile.h"
#include "formctrlsoptions.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "machineidentity.h"
#include "pageharness.h"
#include "plcsimserver.h"
#include "processvalues.h"
#include "quietport.h"
#include "recordingprocesslauncher.h"
#include "shellsettings.h"
#include "systempaths.h"
#include "mivo/widgets/editcstring.h"
#include "mivo/widgets/editinteger.h"

#include "jobcall.h"
#include "optionspagedb.h"
#include "uaclient.h"

#include <open62541/client_subscriptions.h>
#include <open62541/types_plastics_generated_handling.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QComboBox>
#include <QCryptographicHash>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <thread>

#include <unistd.h>

#include <open62541/server_config_default.h>

using PressconTest::PageHarness;

namespace {

// Captures what the process writes to its standard output (open62541's log) until finish(),
// which hands it back and writes it out after all.
class StdoutCapture {
public:
    // Swaps the descriptor and not just the FILE object, so output of any thread in the process
    // lands in the temporary file. The flush comes first, or text buffered earlier would be
    // captured too. If dup or tmpfile fails nothing is redirected, and finish() returns an empty
    // text.
    StdoutCapture()
    {
        std::fflush(stdout);
        m_saved = ::dup(STDOUT_FILENO);
        m_file = std::tmpfile();
        if (m_saved >= 0 && m_file)
            ::dup2(::fileno(m_file), STDOUT_FILENO);
    }
    // Gives the real output back when a failing check leaves the test function early. After an
    // explicit finish() this does nothing more.
    ~StdoutCapture() { finish(); }
    QByteArray finish()
    {
        // Reached on a second call as well: m_saved is -1 by then, and the text collected the
        // first time is returned again.
        if (m_saved < 0 || !m_file)
            return m_text;
        // What is still in stdio's buffer has to reach the temporary file before the descriptor is
        // switched back, or the end of the log would be missing from the captured text.
        std::fflush(stdout);
        ::dup2(m_saved, STDOUT_FILENO);
        ::close(m_saved);
        m_saved = -1;
        // The writes through the duplicated descriptor moved the shared file position to the end,
        // so reading must start over from the beginning.
        std::rewind(m_file);
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0)
            m_text.append(buffer, int(n));
        std::fclose(m_file);
        m_file = nullptr;
        // By now stdout is the real output again, so the captured log still appears in the test's
        // own output.
        std::fwrite(m_text.constData(), 1, size_t(m_text.size()), stdout);
        std::fflush(stdout);
        return m_text;
    }

private:
    // The duplicate of the original output descriptor; -1 while nothing is redirected.
    int m_saved = -1;
    std::FILE* m_file = nullptr;
    QByteArray m_text;
};

const QString kDb = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n") + optionsPageVariables() + R"(
var RSMldCav int default=-1 remote=plc addr=120
var SCntGodPrd int default=-1 remote=plc addr=130
var SCntGodLot int default=100 min=0 max=9999999 remote=plc addr=132
var RvPrdPcsG int default=3
var SHLCycT int dec=3 unit=sec default=2.1 min=0 max=999.999 remote=plc addr=134
var SLLCycT int dec=3 unit=sec default=1.9 min=0 max=999.999 remote=plc addr=136
var OrderIDCode cstring len=128 default="ORD1" remote=plc addr=200
var WhareName cstring default="Widget" remote=plc addr=300
var WhareIDCode cstring default="W-1" remote=plc addr=340
var MoldIDCode cstring default="M-1" remote=plc addr=380
var SelResinType int default=0 choices="ABS|PP-H|PC" remote=plc addr=140
var MICustName cstring default="Cust"
var MIMachIDNum cstring default="SN42"
var MIMachModel cstring default="M1"
var IDJsonApp int default=7
var CustomerID int default=55
var RvPrdTCycT int dec=3 remote=plc addr=100
var RvPrdLotPcs int default=12
var RvPrdPcsW int default=-1
var RvPrdMCyCnt int default=77
var MSAlrPrdRch bool default=1 remote=plc addr=138
var HMI_ReqPrdRes int default=0
var AlrPr2_X0F bool default=0
var PosClOp int dec=2 remote=plc addr=110 recipe=MOULD default=12.34 descr="Clamp open position"
var LocalMould int dec=2 recipe=MOULD default=1.00
var EnergyKWh real default=2.5
var FlagWatt bool default=1 access=1
var Weight4hour int default=1
)";

// Shorthand for the machine's own nodes. The index 5 holds as long as the server adds its
// namespaces in the order that namespaceArray checks.
UA_NodeId ns5(UA_UInt32 id) { return UA_NODEID_NUMERIC(5, id); }

// A C string variable's text (the store gives its bytes up to the length).
QString cstr(const std::shared_ptr<Mivo::DataStore>& store, const char* name)
{
    return QString::fromUtf8(store->getCString(name).c_str());
}

// Returns an empty array when the file cannot be opened, so callers that need the content check
// for emptiness or compare it.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the queued calls the server thread hands to the GUI (delivered to the application
// object) while it lives.
class GuiRunCounter : public QObject {
public:
    GuiRunCounter() { qApp->installEventFilter(this); }
    ~GuiRunCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object sees the events of the other GUI objects as well,
        // hence the test of the receiver. MetaCall is the event type that Qt uses to deliver a
        // queued call.
        if (watched == qApp && event->type() == QEvent::MetaCall)
            ++count;
        // The event must go on to its receiver: returning true would swallow the hand-over whose
        // effect the test checks afterwards.
        return false;
    }
    // A plain int is enough, because events for the application object are delivered in the GUI
    // thread, where the test reads it too.
    int count = 0;
};

// What onEvent saw last, plus how often it was called. The test hands its address to the client
// library as the context of the monitored item, so the object has to outlive that item.
struct EventSeen {
    int count = 0;
    quint64 severity = 0;
    QString sourceName;
    QString message;
    UA_UInt16 typeNs = 0;
    UA_UInt32 typeId = 0;
};

// Called by the client library while the test runs its iterate loop, thus in the test's own
// thread. The fields arrive in the order of the select clauses set up in
// jobListRequestRaisesOneEvent: severity, source name, message, event type. The two lists must be
// changed together.
void onEvent(UA_Client*, UA_UInt32, void*, UA_UInt32, void* context, size_t nFields, UA_Variant* fields)
{
    auto* seen = static_cast<EventSeen*>(context);
    ++seen->count;
    // A short field list still counts as an event but leaves the other members at their defaults,
    // so the comparisons in the test fail instead of this function reading past the array.
    if (nFields < 4)
        return;
    seen->severity = UaClient::toQt(fields[0]).toULongLong();
    seen->sourceName = UaClient::toQt(fields[1]).toString();
    seen->message = UaClient::toQt(fields[2]).toString();
    // The cast below holds only for a node id. With another type in the field, typeNs and typeId
    // stay 0 and the test's comparison reports it.
    if (fields[3].type == &UA_TYPES[UA_TYPES_NODEID]) {
        const auto* id = static_cast<const UA_NodeId*>(fields[3].data);
        seen->typeNs = id->namespaceIndex;
        seen->typeId = id->identifier.numeric;
    }
}

} // namespace

class TestOpcUaServer : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    // The folder the server writes job files to. Tests that leave a file there remove it, because
    // sendCyclicJobListWritesTheFirstJob counts the files in the whole folder.
    QTemporaryDir m_jobs;
    QTemporaryDir m_appDir;        // the program's folder (recipes), apart from the working folder
    QByteArray m_clientCertificate; // trusted: put into the trust folder before the start
    QByteArray m_clientKey;
    // Read back once the first start has made it. security() hands it to each client, and
    // stopAndRestart compares the file with it after the restart.
    QByteArray m_serverCertificate;
    std::unique_ptr<UaClient> anon; // anonymous, plain endpoint
    // Stands in for the starting of real programs: setMachineTime looks at the recorded calls, so
    // the clock of the test machine is never set.
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
    std::unique_ptr<PageHarness> h;
    // Built through the harness in initTestCase and not deleted by this class.
    formCtrlSOptions* page = nullptr;
    QWidget* production = nullptr;
    std::unique_ptr<UaClient> client; // level-3 user "mes" over SignAndEncrypt
    // The main server's port. Tests that start a second server change the port setting for a
    // moment and put this value back, so that stopAndRestart finds its own port again.
    int port = 0;

    // A client with a certificate of its own that no trust folder holds.
    UaClient::Security stranger(QByteArray* certificate = nullptr, UA_UInt16 bits = 2048)
    {
        // Starts from the usual anonymous settings and replaces the certificate and key, so the
        // certificate is the one difference from a client that gets in. The optional pointer
        // returns it to callers that look for it in the trust folder, and bits allows a weak key.
        UaClient::Security s = security(QString(), QString());
        UaClient::makeCertificate(s.certificate, s.key, bits);
        if (certificate)
            *certificate = s.certificate;
        return s;
    }

    // Settings for a client whose certificate is in the trust folder. An empty user name gives an
    // anonymous session over the chosen channel. It can be used once initTestCase has read the
    // server's certificate; before that the field would be empty.
    UaClient::Security security(const QString& user, const QString& password,
                                const QString& policy = UaClient::kBasic256Sha256,
                                UA_MessageSecurityMode mode = UA_MESSAGESECURITYMODE_SIGNANDENCRYPT)
    {
        UaClient::Security s;
        s.certificate = m_clientCertificate;
        s.key = m_clientKey;
        s.serverCertificate = m_serverCertificate;
        s.policy = policy;
        s.mode = mode;
        s.user = user;
        s.password = password;
        return s;
    }

    // Finds a label by its object name. initTestCase makes four of them; for any other name the
    // result is null, and the callers use it without a check.
    QLabel* productionLabel(const char* name) { return production->findChild<QLabel*>(name); }
    // SetCyclicJobList with `job` as its one entry (the job stays the caller's).
    UA_StatusCode callJobList(const UA_CyclicJobListElementType& job)
    {
        // The variant gets a deep copy of the one element and is cleared after the call, so the
        // caller clears its own job independently and may have lent it strings that it frees
        // itself.
        UA_Variant list;
        UA_Variant_init(&list);
        UA_Variant_setArrayCopy(&list, &job, 1, &UA_TYPES_PLASTICS[UA_TYPES_PLASTICS_CYCLICJOBLISTELEMENTTYPE]);
        const UA_StatusCode rc = client->call(ns5(5014), ns5(7016), {list});
        UA_Variant_clear(&list);
        return rc;
    }
    QString eu77Log() { return page->findChild<QLabel*>("eu77_log")->text(); }
    // Starts the server of another options page on `serverPort`.
    void startOn(formCtrlSOptions* options, int serverPort)
    {
        // The slot takes the port from the settings while it runs, which is why the value is set
        // just before and restored directly afterwards. Restoring it before the start would send
        // the second server to the main server's port.
        QSettings settings("Solvane Soft", "presscon");
        settings.setValue(OpcUa::ServerSettings::kPort, serverPort);
        options->on_pushButton_released();
        settings.setValue(OpcUa::ServerSettings::kPort, port);
    }
    // Waits for the beginning of the status text and not for a good status, so a bad one ends the
    // wait as well; callers then compare the whole text.
    bool waitServing(int ms = 60000)
    {
        return PageHarness::waitUntil([this] { return eu77Log().startsWith("Server OPC UA Status"); }, ms);
    }

private slots:
    void initTestCase()
    {
        // This has to come before the first QSettings object, or the test would read and change
        // the settings of the user who runs it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        port = quietPort();
        {
            // The block ends the QSettings object, whose destructor writes the values out before
            // the harness and the server are set up.
            QSettings s("Solvane Soft", "presscon");
            s.setValue(OpcUa::ServerSettings::kPort, port);
            s.setValue(OpcUa::ServerSettings::kListenHost, "127.0.0.1");
            s.setValue(OpcUa::ServerSettings::kInstanceUriBase, "http://panel.test");
            s.setValue(ShellSettings::kSudoPassword, "pw-test");
        }
        SystemPaths::set(SystemPaths::WebJsonFolder, m_jobs.path());
        m_launcher = std::make_unique<RecordingProcessLauncher>();
        h = std::make_unique<PageHarness>(kDb, PageHarness::WithController);
        QVERIFY2(h->isReady(), qPrintable(h->error()));
        QVERIFY(h->waitOnline());
        // A folder apart from the harness's working folder, so that productionDatasetList can tell
        // from which of the two the recipes were taken.
        PanelState::applicationDir = m_appDir.path();
        // The panel's users: the level that may change the machine (3) and one below it.
        QVERIFY(h->store()->userManager().addUser(Mivo::User("mes", "mes-pw", 3)));
        // Level 2 is one below the level that may write; lowerLevelUserReadsOnly and
        // diagnosticsForTheWriteLevelOnly log in with this account.
        QVERIFY(h->store()->userManager().addUser(Mivo::User("operator", "op-pw", 2)));
        // The client's certificate is in the server's trust folder (in the working folder).
        QVERIFY(UaClient::makeCertificate(m_clientCertificate, m_clientKey));
        // The folder is made by hand because the server has not run yet. Without the file in it
        // the encrypted client below would be refused, as untrustedClientRefused shows for another
        // certificate.
        QVERIFY(QDir(h->dir()).mkpath("opcua/trusted"));
        {
            QFile f(h->filePath("opcua/trusted/mes-client.der"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_clientCertificate);
        }

        // Stand-ins of the pages whose widgets give the start texts and take the job labels.
        production = new QWidget;
        production->setObjectName("formTabProducounter");
        auto* resin = new QComboBox(production);
        resin->setObjectName("mivoComboBox");
        resin->addItems({"ABS", "PP-H"});
        // Selects PP-H, the text that initialValues expects in the Material node.
        resin->setCurrentIndex(1);
        for (const char* name : {"customerName", "lotIDCode", "material", "productionDatasetDescription"}) {
            auto* l = new QLabel(production);
            l->setObjectName(name);
        }
        // Becomes the first JobDescription: the initialValues row with LOT-9 reads it back, so the
        // label has to be filled before the server starts.
        productionLabel("lotIDCode")->setText("LOT-9");
        productionLabel("productionDatasetDescription")->setText("Dataset text");
        h->adopt(production, false);
        auto* info = new QWidget;
        info->setObjectName("engineerMachineInfo");
        auto* type = new QComboBox(info);
        type->setObjectName("mivoComboBox_2");
        type->addItem("TypeX");
        h->adopt(info, false);
        auto* versions = new QWidget;
        versions->setObjectName("formSwVersion");
        // The two version labels feed different nodes: 1.2.3 turns up as the first
        // SoftwareRevision text and 4.5.6 at the end of ControllerName.
        for (auto [name, text] : {std::pair{"labelVer0", "1.2.3"}, std::pair{"labelVer3", "4.5.6"}}) {
            auto* l = new QLabel(text, versions);
            l->setObjectName(name);
        }
        h->adopt(versions, false);
        PanelState::currentMould = "MOULD-A";
        // Copied into a fixed character array. machineInterfaceIsBrowsable finds this text again
        // as the display name of the machine's node.
        qstrcpy(PanelState::mesMachineId, "IMM_MES_Test_42");
        PanelState::statusFlags = 0;

        page = h->build<formCtrlSOptions>();
        auto* start = page->findChild<QPushButton*>("pushButton");
        QVERIFY(start->isVisible());
        // Starts before the click, since the lines looked for are logged while the server comes
        // up.
        StdoutCapture startLog;
        PageHarness::click(start);
        QVERIFY(page->worker());
        QVERIFY(page->findChild<QPushButton*>("pbStopOPC")->isVisible());
        QVERIFY(waitServing());
        QCOMPARE(eu77Log(), QString("Server OPC UA Status Good\n"));
        // The server's log tells the access rules in force, from the start.
        const QByteArray log = startLog.finish();
        // The capture has ended by here, so a failure reported from now on goes to the real output
        // at once.
        QVERIFY(log.contains("AccessControl: the panel's users; anonymous sessions read only"));
        QVERIFY2(!log.contains("Unconfigured AccessControl"), log.constData());
        // The certificate made at the first start; the clients trust it.
        m_serverCertificate = readFile(h->filePath("opcua/server_cert.der"));
        QVERIFY(!m_serverCertificate.isEmpty());
        // Connected after the server's certificate has been read, because an encrypted channel
        // needs the certificate of the other side.
        client = std::make_unique<UaClient>(security("mes", "mes-pw"));
        QCOMPARE(client->connect(port), UA_STATUSCODE_GOOD);
        anon = std::make_unique<UaClient>();
        QCOMPARE(anon->connect(port), UA_STATUSCODE_GOOD);
        // The callbacks are registered by the server thread soon after the first step.
        QVERIFY(PageHarness::waitUntil([this] {
            return client->attribute(ns5(6034), UA_ATTRIBUTEID_USERACCESSLEVEL).toULongLong() & UA_ACCESSLEVELMASK_WRITE;
        }, 20000));
        PageHarness::saveScreen(page, "formCtrlSOptions");
    }

    void cleanupTestCase()
    {
        // The clients go while the server is still there to close their sessions. The harness
        // follows, and the launcher, which was made before it, is released last.
        anon.reset();
        client.reset();
        h.reset();
        m_launcher.reset();
    }

    void namespaceArray()
    {
        const QStringList ns = client->value(UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_NAMESPACEARRAY)).toStringList();
        QCOMPARE(ns.size(), 6);
        QCOMPARE(ns.at(2), QString("http://opcfoundation.org/UA/DI/"));
        QCOMPARE(ns.at(3), QString("http://opcfoundation.org/UA/PlasticsRubber/GeneralTypes/"));
        QCOMPARE(ns.at(4), QString("http://opcfoundation.org/UA/PlasticsRubber/IMM2MES/"));
        QCOMPARE(ns.at(5), QString("http://panel.test/EuromapInstances/"));
        // The metadata object names the same URI.
        QCOMPARE(client->value(ns5(6115)).toString(), ns.at(5));
        QCOMPARE(client->value(ns5(6116)).toString(), QString("1.0.0"));
        QCOMPARE(client->value(ns5(6114)).toLongLong(), Q_INT64_C(132336917230000000));
    }

    // Anonymous sessions read; they neither write nor call, on the plain endpoint or an
    // encrypted one. Each session's user attributes tell it what it may do.
    void anonymousReadsOnly()
    {
        auto store = h->store();
        // Begins as a bad status, so the Good compared below must have been set by the read
        // itself.
        UA_StatusCode rc = UA_STATUSCODE_BADUNEXPECTEDERROR;
        QCOMPARE(anon->value(ns5(6010), &rc), QVariant(QStringList{"SN42"}));
        QCOMPARE(rc, UA_STATUSCODE_GOOD);
        const QString before = cstr(store, "OrderIDCode");
        QCOMPARE(anon->writeString(ns5(6034), "ANON"), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(cstr(store, "OrderIDCode"), before);
        // A call of 7009 that takes effect sets this variable to 1, as resetAndStopMethods shows.
        // Starting at 0, an unchanged value proves that the refused call did nothing.
        store->setValue("HMI_ReqPrdRes", 0);
        QCOMPARE(anon->call(ns5(5016), ns5(7009), {}), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 0);
        // An empty user name over the trusted, encrypted channel: the refusals that follow must
        // come from the missing user and not from the plain endpoint.
        UaClient encrypted(security(QString(), QString()));
        QCOMPARE(encrypted.connect(port), UA_STATUSCODE_GOOD);
        QCOMPARE(encrypted.writeString(ns5(6034), "ANON"), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(encrypted.call(ns5(5016), ns5(7009), {}), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(cstr(store, "OrderIDCode"), before);
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 0);

        const auto userLevel = [](UaClient& c, UA_UInt32 id) {
            return c.attribute(ns5(id), UA_ATTRIBUTEID_USERACCESSLEVEL).toULongLong();
        };
        // Masked to single bits, because the attribute is a bit set and other rights in it do not
        // matter to this check.
        QCOMPARE(userLevel(*anon, 6034) & UA_ACCESSLEVELMASK_WRITE, quint64(0));
        QCOMPARE(userLevel(*anon, 6034) & UA_ACCESSLEVELMASK_READ, quint64(UA_ACCESSLEVELMASK_READ));
        QCOMPARE(userLevel(*client, 6034) & UA_ACCESSLEVELMASK_WRITE, quint64(UA_ACCESSLEVELMASK_WRITE));
        QCOMPARE(anon->attribute(ns5(7009), UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(false));
        QCOMPARE(client->attribute(ns5(7009), UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(true));
        // Nobody executes a method without behaviour, and a property whose write would
        // reach nothing is read-only.
        QCOMPARE(client->attribute(ns5(7010), UA_ATTRIBUTEID_EXECUTABLE), QVariant(false));
        QCOMPARE(client->attribute(ns5(7010), UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(false));
        QCOMPARE(client->attribute(ns5(6067), UA_ATTRIBUTEID_ACCESSLEVEL).toULongLong(),
                 quint64(UA_ACCESSLEVELMASK_READ));
        QCOMPARE(userLevel(*client, 6067) & UA_ACCESSLEVELMASK_WRITE, quint64(0));
    }

    // The server's diagnostics name every session's user, security mode and certificate:
    // only a user of the write level browses and reads them.
    void diagnosticsForTheWriteLevelOnly()
    {
        // This session stays open to the end of the function, since the last part expects the name
        // operator among the sessions that the diagnostics list.
        UaClient lower(security("operator", "op-pw"));
        QCOMPARE(lower.connect(port), UA_STATUSCODE_GOOD);
        // The first entry is used again further down, where its value is read as an array of
        // session security records; keep it in front when adding ids.
        const UA_UInt32 diagnostics[] = {UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SESSIONSDIAGNOSTICSSUMMARY_SESSIONSECURITYDIAGNOSTICSARRAY,
                                         UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SESSIONSDIAGNOSTICSSUMMARY_SESSIONDIAGNOSTICSARRAY,
                                         UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SUBSCRIPTIONDIAGNOSTICSARRAY,
                                         UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SERVERDIAGNOSTICSSUMMARY_CURRENTSESSIONCOUNT,
                                         UA_NS0ID_SERVER_SERVERDIAGNOSTICS_ENABLEDFLAG};
        const UA_NodeId summary =
            UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERDIAGNOSTICS_SESSIONSDIAGNOSTICSSUMMARY);
        // The per-session objects (namespace 1) the user of the write level finds.
        std::vector<UA_NodeId> sessionNodes;
        // Keeps the entries of namespace 1 and ignores the standard children of the summary. The
        // result is checked at the end: if nothing were found, the empty browse results of the
        // other two clients would prove little.
        for (const UaClient::Ref& r : client->browse(summary))
            if (r.ns == 1)
                sessionNodes.push_back(UA_NODEID_NUMERIC(1, r.id));
        for (UaClient* c : {anon.get(), &lower}) {
            for (UA_UInt32 id : diagnostics) {
                UA_StatusCode rc = UA_STATUSCODE_GOOD;
                const QVariant v = c->value(UA_NODEID_NUMERIC(0, id), &rc);
                // The nodes have to be closed in three ways: the read fails, no value comes along
                // with the error, and the user access level shows no right at all.
                QVERIFY2(rc != UA_STATUSCODE_GOOD, qPrintable(QString::number(id)));
                QVERIFY(!v.isValid());
                QCOMPARE(c->attribute(UA_NODEID_NUMERIC(0, id), UA_ATTRIBUTEID_USERACCESSLEVEL).toULongLong(),
                         quint64(0));
            }
            QVERIFY(c->browse(summary).empty());
            QVERIFY(c->browse(UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERDIAGNOSTICS)).empty());
            // The server's status stays readable: clients watch it.
            QVERIFY(c->value(UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERSTATUS_STATE)).isValid());
        }

        // The user of the write level reads them, other sessions' user names included.
        UA_Variant v;
        QCOMPARE(client->read(UA_NODEID_NUMERIC(0, diagnostics[0]), v), UA_STATUSCODE_GOOD);
        QStringList users;
        // The cast is made for the expected type only. Otherwise the list stays empty and the
        // check for the two names fails with a readable message.
        if (v.type == &UA_TYPES[UA_TYPES_SESSIONSECURITYDIAGNOSTICSDATATYPE]) {
            const auto* d = static_cast<const UA_SessionSecurityDiagnosticsDataType*>(v.data);
            for (size_t i = 0; i < v.arrayLength; ++i)
                users << UaClient::text(d[i].clientUserIdOfSession);
        }
        // The names were copied into the list before, as the records belong to the variant and go
        // away with it.
        UA_Variant_clear(&v);
        QVERIFY2(users.contains("operator") && users.contains("mes"), qPrintable(users.join(',')));
        QVERIFY(!client->browse(summary).empty());
        QVERIFY(!sessionNodes.empty());
    }

    void logins_data()
    {
        // Each refused row differs from the first one in a single point: the case of the password,
        // the user name, or the channel. With the right password the account gets in where the
        // channel is encrypted, and signing alone is not enough.
        QTest::addColumn<QString>("policy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        const int sign = UA_MESSAGESECURITYMODE_SIGN;
        const int encrypt = UA_MESSAGESECURITYMODE_SIGNANDENCRYPT;
        QTest::newRow("Basic256Sha256, SignAndEncrypt") << UaClient::kBasic256Sha256 << encrypt << "mes" << "mes-pw" << true;
        QTest::newRow("Aes128_Sha256_RsaOaep, SignAndEncrypt") << UaClient::kAes128 << encrypt << "mes" << "mes-pw" << true;
        QTest::newRow("wrong password") << UaClient::kBasic256Sha256 << encrypt << "mes" << "mes-PW" << false;
        QTest::newRow("unknown user") << UaClient::kBasic256Sha256 << encrypt << "nobody" << "mes-pw" << false;
        QTest::newRow("user over Sign only") << UaClient::kBasic256Sha256 << sign << "mes" << "mes-pw" << false;
        QTest::newRow("user over Aes128 Sign only") << UaClient::kAes128 << sign << "mes" << "mes-pw" << false;
        QTest::newRow("user over None") << UaClient::kNone << int(UA_MESSAGESECURITYMODE_NONE) << "mes" << "mes-pw"
                                        << false;
    }
    void logins()
    {
        QFETCH(QString, policy);
        QFETCH(int, mode);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        UaClient c(security(user, password, policy, UA_MessageSecurityMode(mode)));
        const UA_StatusCode rc = c.connect(port);
        // A refused login ends here; the rest of the function needs a session.
        if (!accepted) {
            QVERIFY2(rc != UA_STATUSCODE_GOOD, UA_StatusCode_name(rc));
            return;
        }
        QCOMPARE(rc, UA_STATUSCODE_GOOD);
        // The row's name is part of the text, so an order code left by the previous accepted row
        // cannot pass for this one. Reading it back from the store shows that the session can also
        // write.
        const QString name = QStringLiteral("LOGIN-%1").arg(QTest::currentDataTag());
        QCOMPARE(c.writeString(ns5(6034), name), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(h->store(), "OrderIDCode"), name);
    }

    // The endpoints a client finds: plain, and both encrypting policies in both modes; the
    // user-name login is offered where the channel is encrypted only.
    void endpoints()
    {
        // Never connected as a session: asking for the endpoints needs no login, only the address.
        UaClient probe;
        UA_EndpointDescription* found = nullptr;
        size_t count = 0;
        const QByteArray url = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port).toUtf8();
        QCOMPARE(UA_Client_getEndpoints(probe.handle(), url.constData(), &count, &found), UA_STATUSCODE_GOOD);
        QStringList seen;
        for (size_t i = 0; i < count; ++i) {
            const UA_EndpointDescription& e = found[i];
            QString logins;
            for (size_t j = 0; j < e.userIdentityTokensSize; ++j)
                logins += e.userIdentityTokens[j].tokenType == UA_USERTOKENTYPE_ANONYMOUS ? " anonymous"
                    : e.userIdentityTokens[j].tokenType == UA_USERTOKENTYPE_USERNAME      ? " user"
                                                                                          : " other";
            // Makes one line per endpoint from the part of the policy URI after the #, the mode as
            // a number (1 none, 2 sign, 3 sign and encrypt) and the login kinds. Basic256Sha256
            // with encryption becomes "Basic256Sha256 3 anonymous user".
            seen << UaClient::text(e.securityPolicyUri).section('#', 1) + ' ' + QString::number(int(e.securityMode))
                    + logins;
        }
        UA_Array_delete(found, count, &UA_TYPES[UA_TYPES_ENDPOINTDESCRIPTION]);
        // The comparison should not depend on the order in which the server lists its endpoints,
        // so both lists are in sorted order.
        seen.sort();
        QCOMPARE(seen, (QStringList{"Aes128_Sha256_RsaOaep 2 anonymous", "Aes128_Sha256_RsaOaep 3 anonymous user",
                                    "Basic256Sha256 2 anonymous", "Basic256Sha256 3 anonymous user", "None 1 anonymous"}));
        // Anonymous sessions come in on the signing endpoints as well.
        for (const char* policy : {UaClient::kBasic256Sha256, UaClient::kAes128}) {
            UaClient signing(security(QString(), QString(), policy, UA_MESSAGESECURITYMODE_SIGN));
            QCOMPARE(signing.connect(port), UA_STATUSCODE_GOOD);
            QCOMPARE(signing.value(ns5(6010)), QVariant(QStringList{"SN42"}));
        }
    }

    // A user below the write level reads like an anonymous session.
    void lowerLevelUserReadsOnly()
    {
        auto store = h->store();
        UaClient c(security("operator", "op-pw"));
        QCOMPARE(c.connect(port), UA_STATUSCODE_GOOD);
        // Taken before the attempt, because the order code depends on the tests that ran earlier.
        // The last line then shows that a plain read still works for this user.
        const QString before = cstr(store, "OrderIDCode");
        QCOMPARE(c.writeString(ns5(6034), "OPERATOR"), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(c.call(ns5(5016), ns5(7009), {}), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(cstr(store, "OrderIDCode"), before);
        QCOMPARE(c.attribute(ns5(7009), UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(false));
        QCOMPARE(c.value(ns5(6034)).toStringList().size(), 1);
    }

    // A client certificate that is not in the trust folder is refused.
    void untrustedClientRefused()
    {
        UaClient::Security s = stranger();
        // Without this check a failure to make the certificate would also end in a refused
        // connection, and the test would pass for the wrong reason.
        QVERIFY(!s.certificate.isEmpty());
        UaClient anonymous(s);
        QVERIFY(anonymous.connect(port) != UA_STATUSCODE_GOOD);
        // The second attempt adds valid credentials to the same settings: a correct user name and
        // password must not make up for an unknown certificate.
        s.user = "mes";
        s.password = "mes-pw";
        UaClient strangerUser(s);
        QVERIFY(strangerUser.connect(port) != UA_STATUSCODE_GOOD);
    }

    // The server listens on the configured address only.
    void listensOnTheConfiguredAddress()
    {
        UaClient other;
        QVERIFY(other.connect(port, "127.0.0.2") != UA_STATUSCODE_GOOD);
        UaClient local;
        QCOMPARE(local.connect(port, "127.0.0.1"), UA_STATUSCODE_GOOD);
    }

    // The key is private to the panel's user; the certificate names the server's URI.
    void certificateFiles()
    {
        const QFileInfo key(h->filePath("opcua/private/server_key.der"));
        QVERIFY(key.exists() && key.size() > 0);
        // Every right of the group and of others. The mask leaves out the owner's bits, so the
        // next line compares what remains with no permissions at all.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(key.permissions() & others, QFileDevice::Permissions());
        QVERIFY(key.permissions() & QFileDevice::ReadOwner);
        UA_ApplicationDescription* servers = nullptr;
        size_t count = 0;
        UaClient probe;
        const QByteArray url = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port).toUtf8();
        QCOMPARE(UA_Client_findServers(probe.handle(), url.constData(), 0, nullptr, 0, nullptr, &count, &servers),
                 UA_STATUSCODE_GOOD);
        QCOMPARE(count, size_t(1));
        const QString uri = UaClient::text(servers[0].applicationUri);
        UA_Array_delete(servers, count, &UA_TYPES[UA_TYPES_APPLICATIONDESCRIPTION]);
        QVERIFY(uri.startsWith("urn:"));
        // The application URI is stored as plain ASCII inside the DER encoding, so a search in the
        // raw bytes finds it without parsing the certificate.
        QVERIFY(m_serverCertificate.contains(uri.toUtf8()));
    }

    void machineInterfaceIsBrowsable()
    {
        bool found = false;
        // The machine has to hang below a node of the DI namespace, where general clients look for
        // devices, and not just exist under its own id. All three names are checked on that one
        // reference.
        for (const auto& r : client->browse(UA_NODEID_NUMERIC(2, 5001))) {
            if (r.ns == 5 && r.id == 5002) {
                found = true;
                QCOMPARE(r.referenceType, UA_UInt32(UA_NS0ID_ORGANIZES));
                QCOMPARE(r.browseName, QString("5:IMM_MES_Interface"));
                QCOMPARE(r.displayName, QString("IMM_MES_Test_42"));
            }
        }
        QVERIFY(found);
        QSet<UA_UInt32> components;
        bool generatesEvent = false;
        for (const auto& r : client->browse(ns5(5014))) {
            if (r.referenceType == UA_NS0ID_HASCOMPONENT)
                components << r.id;
            if (r.referenceType == UA_NS0ID_GENERATESEVENT && r.ns == 3 && r.id == 1028)
                generatesEvent = true;
        }
        // Compared as a whole set, so an additional component fails as well as a missing one.
        QCOMPARE(components, (QSet<UA_UInt32>{7016, 5020, 5016, 5015}));
        QVERIFY(generatesEvent);
        QSet<UA_UInt32> values;
        for (const auto& r : client->browse(ns5(5016)))
            values << r.id;
        QVERIFY(values.contains(10000));
        QVERIFY(values.contains(7009) && values.contains(6107) && values.contains(6042));
    }

    void initialValues_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QVariant>("expected");
        // The store holds -1 as a signed number. The node is unsigned with 32 bits, which makes it
        // 4294967295; the next row is the same case with 64 bits, where all bits are set.
        QTest::newRow("NumCavities from -1") << 6098 << QVariant(quint64(4294967295u));
        QTest::newRow("NominalParts from -1") << 6036 << QVariant(quint64(~quint64(0)));
        QTest::newRow("NominalBoxParts") << 6097 << QVariant(quint64(100));
        // Derived from the two limits: (2.1 s + 1.9 s) / 2 = 2.0 s, published as 2000 ms.
        QTest::newRow("ExpectedCycleTime, ms") << 6095 << QVariant(2000.0);
        QTest::newRow("CustomerName") << 6032 << QVariant(QStringList{"Cust"});
        QTest::newRow("JobDescription") << 6033 << QVariant(QStringList{"LOT-9"});
        QTest::newRow("ProductionDatasetName") << 6039 << QVariant(QStringList{"MOULD-A"});
        QTest::newRow("Material") << 6035 << QVariant(QStringList{"PP-H"});
        QTest::newRow("SerialNumber") << 6010 << QVariant(QStringList{"SN42"});
        QTest::newRow("Model") << 6009 << QVariant(QString("en|TypeX"));
        QTest::newRow("ControllerName") << 6006 << QVariant(QStringList{"LogicLab3 4.5.6"});
        QTest::newRow("SoftwareRevision") << 6083
                                          << QVariant(QStringList{"1.2.3", "prova riga array 2", "prova riga array 3"});
        QTest::newRow("Moulds NodeVersion") << 6029 << QVariant(QString("67"));
        QTest::newRow("JobCycleCounter") << 6044 << QVariant(quint64(0));
        QTest::newRow("JobStatus") << 6047 << QVariant(qint64(0));
        QTest::newRow("LastPartId") << 6106 << QVariant(QStringList{""});
        QTest::newRow("JobInPreparation JobName") << 6062 << QVariant(QString(""));
    }
    void initialValues()
    {
        QFETCH(int, node);
        QFETCH(QVariant, expected);
        QCOMPARE(client->value(ns5(UA_UInt32(node))), expected);
    }

    void liveValuesComeFromTheStore()
    {
        // Sets the raw register value; with dec=3 it stands for 1.234 s. The store picks it up
        // from the controller with some delay, so the test waits for it there before asking the
        // node.
        QVERIFY(h->setControllerInt("RvPrdTCycT", 1234));
        QVERIFY(h->waitForStoreInt("RvPrdTCycT", 1234));
        // Durations, in milliseconds like ExpectedCycleTime: 1.234 s.
        QCOMPARE(client->value(ns5(6049)).toDouble(), 1234.0);
        // A count of -1 in the store, read as an unsigned 64-bit number, is the highest value
        // there is.
        QCOMPARE(client->value(ns5(6043)).toULongLong(), ~quint64(0));
        QCOMPARE(client->value(ns5(6107)).toULongLong(), quint64(77));
        QCOMPARE(client->value(ns5(6102)).toULongLong(), quint64(12));
        QCOMPARE(client->value(ns5(6045)).toULongLong(), quint64(3));
        PanelState::spcCycleAverage = 12.5f; // the cycle history's mean, in seconds
        QCOMPARE(client->value(ns5(6099)).toDouble(), 12500.0);
        // The second read follows without any wait, so the node has to take its value from the
        // store when it is read. The 78 stays in place and is expected again by activeDataSet.
        h->store()->setValue("RvPrdMCyCnt", 78);
        QCOMPARE(client->value(ns5(6107)).toULongLong(), quint64(78));
    }

    void machineMode_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("mode");
        // The rows with two flags fix which one wins: 0x1 beats 0x8, and 0x4 beats 0x8, since
        // together they give 4 while 0x8 alone gives 1. The flags 0x20 and 0x40 by themselves
        // count the same as no flag.
        QTest::newRow("alarm and automatic") << (0x1 | 0x8) << 0;
        QTest::newRow("none") << 0 << 5;
        QTest::newRow("heating and drives only") << (0x20 | 0x40) << 5;
        QTest::newRow("manual and setup") << (0x2 | 0x4) << 3;
        QTest::newRow("setup and automatic") << (0x4 | 0x8) << 4;
        QTest::newRow("automatic") << 0x8 << 1;
        QTest::newRow("semi-automatic") << 0x10 << 2;
    }
    void machineMode()
    {
        QFETCH(int, flags);
        QFETCH(int, mode);
        // Set directly in the shared panel state, with no event loop run in between: the node
        // works out the mode when it is read.
        PanelState::statusFlags = flags;
        QCOMPARE(client->value(ns5(6027)).toLongLong(), qint64(mode));
        PanelState::statusFlags = 0;
    }

    void activeDataSet()
    {
        auto store = h->store();
        // Node ids of this data set are computed from the variable's place in the database: 10000
        // + 2 * index, so index 5 would be node 10010. Inserting a variable into kDb moves the
        // ids, which is why the index is looked up.
        const int posIndex = store->indexOf("PosClOp");
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * posIndex))).toDouble(), 12.34);
        // The raw value 5678 with dec=2 reads as 56.78, so the node applies the decimals of the
        // variable.
        QVERIFY(h->setControllerInt("PosClOp", 5678));
        QVERIFY(h->waitForStoreInt("PosClOp", 5678));
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * posIndex))).toDouble(), 56.78);
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf("EnergyKWh")))).toDouble(), 2.5);
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf("RvPrdMCyCnt")))).toDouble(), 78.0);
        const UA_NodeId watt = ns5(UA_UInt32(10000 + 2 * store->indexOf("FlagWatt")));
        QCOMPARE(client->value(watt), QVariant(true));
        // Read-only for clients, also for a user who may change the machine: a write would reach
        // nothing. Local MOULD variables and other names are not published.
        QCOMPARE(client->write<UA_Boolean>(watt, false, UA_TYPES_BOOLEAN), UA_STATUSCODE_BADNOTWRITABLE);
        const UA_NodeId position = ns5(UA_UInt32(10000 + 2 * posIndex));
        QCOMPARE(client->write<UA_Double>(position, 1.0, UA_TYPES_DOUBLE), UA_STATUSCODE_BADNOTWRITABLE);
        QCOMPARE(store->getValueAsInt("PosClOp"), 5678);
        // Each name lacks something: LocalMould belongs to the recipe but has no controller
        // register, SHLCycT has a register but no recipe, and Weight4hour has neither.
        for (const char* name : {"LocalMould", "Weight4hour", "SHLCycT"}) {
            UA_StatusCode rc = UA_STATUSCODE_GOOD;
            client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf(name))), &rc);
            QCOMPARE(rc, UA_STATUSCODE_BADNODEIDUNKNOWN);
        }
        UA_LocalizedText d;
        QCOMPARE(UA_Client_readDescriptionAttribute(client->handle(), ns5(UA_UInt32(10000 + 2 * posIndex)), &d),
                 UA_STATUSCODE_GOOD);
        // The description starts with the variable's index, filled up with zeros to five digits:
        // index 7 would give 00007-(2)-Clamp open position.
        QCOMPARE(UaClient::text(d.text),
                 QString("%1-(2)-Clamp open position").arg(posIndex, 5, 10, QChar('0')));
        UA_LocalizedText_clear(&d);
    }

    void clientWritesReachThePlc()
    {
        auto store = h->store();
        QCOMPARE(client->writeString(ns5(6034), "J-77"), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(store, ("OrderIDCode")), QString("J-77"));
        // The node takes 64 bits while the store's variable is an int; 5000000 fits both. The rows
        // of refusedValues cover numbers that do not.
        QCOMPARE(client->write<UA_UInt64>(ns5(6036), 5000000ull, UA_TYPES_UINT64), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SCntGodPrd"), 5000000);
        // Through the write gate: one history line under the client's user.
        const QStringList parts = PageHarness::historyLinesOf(QStringLiteral("SCntGodPrd"));
        QVERIFY(!parts.isEmpty());
        // History lines are separated by tabs: field 1 names the user and field 5 holds the new
        // value. For a line that is too short value() returns an empty text, so the comparison
        // fails and nothing is read out of range.
        QCOMPARE(parts.last().split('\t').value(1), QStringLiteral("mes (OPC UA)"));
        QCOMPARE(parts.last().split('\t').value(5), QStringLiteral("5000000"));
        QCOMPARE(client->value(ns5(6036)).toULongLong(), quint64(5000000));
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), 8, UA_TYPES_UINT32), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("RSMldCav"), 8);
        // The meaning is turned round on the way: true written to this node clears MSAlrPrdRch in
        // the store. The job methods treat their flag in the same manner.
        QCOMPARE(client->write<UA_Boolean>(ns5(6031), true, UA_TYPES_BOOLEAN), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsBool("MSAlrPrdRch"), false);
        // Two texts are written but the variable holds one, and the first element is what reaches
        // it.
        QCOMPARE(client->writeStrings(ns5(6040), {"P1", "P2"}), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(store, ("WhareName")), QString("P1"));
        // ExpectedCycleTime is a Duration in ms: 10 s gives limits of 10.500 s and 9.500 s.
        QCOMPARE(client->write<UA_Double>(ns5(6095), 10000.0, UA_TYPES_DOUBLE), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 9500);
        QCOMPARE(client->value(ns5(6095)).toDouble(), 10000.0);
        // Both within 2 of the new targets: nothing changes.
        QCOMPARE(client->write<UA_Double>(ns5(6095), 10001.0, UA_TYPES_DOUBLE), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 9500);
        // Labels of the production page and the current mould, in the GUI thread.
        QCOMPARE(client->writeString(ns5(6032), "ACME"), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(productionLabel("customerName")->text(), QString("ACME"));
        // An empty customer name is accepted but does not clear the label. The check comes after
        // the material label has changed: that write was made later, so by then the empty name has
        // been through the GUI as well.
        QCOMPARE(client->writeString(ns5(6032), ""), UA_STATUSCODE_GOOD);
        QCOMPARE(client->writeStrings(ns5(6035), {"PC"}), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(productionLabel("material")->text(), QString("Material: PC"));
        QCOMPARE(productionLabel("customerName")->text(), QString("ACME"));
        QCOMPARE(client->writeString(ns5(6039), "RX"), UA_STATUSCODE_GOOD);
        // The mould is set by the GUI thread after the answer to the client, hence the repeated
        // comparison.
        QTRY_COMPARE(PanelState::currentMould, QString("RX"));
        // The job in preparation is read-only: its writes would reach nothing.
        QCOMPARE(client->writeString(ns5(6062), "nope"), UA_STATUSCODE_BADNOTWRITABLE);
        QCOMPARE(client->write<UA_UInt32>(ns5(6067), 9, UA_TYPES_UINT32), UA_STATUSCODE_BADNOTWRITABLE);
        QCOMPARE(client->value(ns5(6067)).toULongLong(), quint64(0));
        // The refused write of 9 went to the job in preparation; the active job's cavities keep
        // the 8 written further up.
        QCOMPARE(store->getValueAsInt("RSMldCav"), 8);
        QVERIFY(client->write<UA_UInt64>(ns5(6107), 1, UA_TYPES_UINT64) != UA_STATUSCODE_GOOD);
    }

    // Numbers a PLC variable cannot take answer BadOutOfRange and change nothing.
    void refusedValues_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QVariant>("value");
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("cycle time NaN") << 6095 << QVariant(std::nan(""));
        QTest::newRow("cycle time +Inf") << 6095 << QVariant(inf);
        QTest::newRow("cycle time -Inf") << 6095 << QVariant(-inf);
        QTest::newRow("cycle time negative") << 6095 << QVariant(-1000.0);
        QTest::newRow("cycle time 0") << 6095 << QVariant(0.0);
        // 1.0e9 ms are 1000000 s, far beyond the 999.999 s that both limits allow.
        QTest::newRow("cycle time above the limits' maximum") << 6095 << QVariant(1.0e9);
        QTest::newRow("parts above 32 bits") << 6036 << QVariant(quint64(5000000000ull));
        // One more than the maximum of 9999999 that kDb gives SCntGodLot, so the variable's own
        // range is what refuses it, not the width of the number.
        QTest::newRow("box parts above the maximum") << 6097 << QVariant(quint64(10000000ull));
    }
    void refusedValues()
    {
        QFETCH(int, node);
        QFETCH(QVariant, value);
        auto store = h->store();
        const UA_NodeId id = ns5(UA_UInt32(node));
        const QVariant before = client->value(id);
        const QStringList names = {"SHLCycT", "SLLCycT", "SCntGodPrd", "SCntGodLot"};
        // All four variables are compared in every row, so a refused value must not show up in a
        // neighbour either, such as one cycle-time limit changed without the other.
        QList<int> values;
        for (const QString& n : names)
            values << store->getValueAsInt(n.toStdString());
        // The value has to go out in the node's own data type, or the server would refuse it for
        // its type before looking at the range. The data rows therefore hold doubles for the cycle
        // time and unsigned 64-bit numbers for the counts.
        const UA_StatusCode rc = value.type() == QVariant::Double
            ? client->write<UA_Double>(id, value.toDouble(), UA_TYPES_DOUBLE)
            : client->write<UA_UInt64>(id, value.toULongLong(), UA_TYPES_UINT64);
        QCOMPARE(rc, UA_STATUSCODE_BADOUTOFRANGE);
        QCOMPARE(client->value(id), before);
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(store->getValueAsInt(names.at(i).toStdString()), values.at(i));
    }

    // The job methods refuse such numbers whole: no PLC variable, node or job file changes.
    void refusedJobs_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("cycleTime");
        QTest::addColumn<quint64>("parts");
        QTest::newRow("active job, NaN cycle time") << 7006 << std::nan("") << quint64(10);
        QTest::newRow("active job, -Inf cycle time") << 7006 << -std::numeric_limits<double>::infinity() << quint64(10);
        QTest::newRow("active job, negative cycle time") << 7006 << -5.0 << quint64(10);
        // 4294967297 is 2^32 + 1: cut to 32 bits it would become a harmless-looking 1, so this row
        // notices a conversion made before the range check.
        QTest::newRow("active job, parts above 32 bits") << 7006 << 20000.0 << quint64(4294967297ull);
        QTest::newRow("job in preparation, +Inf cycle time") << 7015 << std::numeric_limits<double>::infinity()
                                                             << quint64(10);
        QTest::newRow("job list, negative cycle time") << 7016 << -1.0 << quint64(10);
    }
    void refusedJobs()
    {
        QFETCH(int, method);
        QFETCH(double, cycleTime);
        QFETCH(quint64, parts);
        auto store = h->store();
        // Everything a job could touch is noted before the call. The order code matters most,
        // because the job's name is valid by itself and must not be taken when another value is
        // refused.
        const QString order = cstr(store, "OrderIDCode");
        const int high = store->getValueAsInt("SHLCycT");
        const int low = store->getValueAsInt("SLLCycT");
        const int nominal = store->getValueAsInt("SCntGodPrd");
        const QVariant node = client->value(ns5(6034));
        UA_StatusCode rc;
        if (method == 7016) {
            // The job list takes an array of structures, while the other two methods take one
            // argument per value, so the same numbers are packed in two ways.
            UA_CyclicJobListElementType job;
            UA_CyclicJobListElementType_init(&job);
            // Allocated and not borrowed, since the clear call below frees every member of the
            // structure.
            job.jobName = UA_STRING_ALLOC("REFUSED");
            job.expectedCycleTime = cycleTime;
            job.nominalParts = parts;
            rc = callJobList(job);
            UA_CyclicJobListElementType_clear(&job);
        } else {
            Job j{"REFUSED", "D", "C", "R", "PD", {"PP"}, {"X"}, {"Y"}, false, parts, 10, cycleTime, "M", 2};
            auto args = jobArgs(j);
            // Each method is called on its own object: 7006 on the active job (5015) and 7015 on
            // the job in preparation (5020).
            rc = client->call(ns5(method == 7006 ? 5015 : 5020), ns5(UA_UInt32(method)), args);
            clearArgs(args);
        }
        QCOMPARE(rc, UA_STATUSCODE_BADOUTOFRANGE);
        QCOMPARE(cstr(store, "OrderIDCode"), order);
        QCOMPARE(store->getValueAsInt("SHLCycT"), high);
        QCOMPARE(store->getValueAsInt("SLLCycT"), low);
        QCOMPARE(store->getValueAsInt("SCntGodPrd"), nominal);
        QCOMPARE(client->value(ns5(6034)), node);
        QVERIFY(QDir(m_jobs.path()).entryList({"REFUSED*"}, QDir::Files).isEmpty());
    }

    // A text longer than the controller's variable is refused, never cut, and a client's long
    // text is not logged whole.
    void longTextsRefused()
    {
        auto store = h->store();
        QStringList log;
        // A lambda without captures is needed to serve as a plain message handler, and such a
        // lambda can reach a static variable but not a local one.
        static QStringList* capture = nullptr;
        capture = &log;
        const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            if (capture)
                capture->append(m);
        });
        const QString order = cstr(store, "OrderIDCode");
        const QVariant node = client->value(ns5(6034));
        // One mebibyte of text, far more than any variable holds; it is sent both as a node value
        // and as the job name of a method call.
        const QString huge(1024 * 1024, QChar('J'));
        QCOMPARE(client->writeString(ns5(6034), huge), UA_STATUSCODE_BADOUTOFRANGE);
        // One byte more than the 63 the controller's 64-byte string holds.
        QCOMPARE(client->writeString(ns5(6096), QString(64, QChar('M'))), UA_STATUSCODE_BADOUTOFRANGE);
        QCOMPARE(client->writeString(ns5(6096), QString(63, QChar('M'))), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(store, "MoldIDCode"), QString(63, QChar('M')));
        Job j{huge, "D", "C", "R", "PD", {"PP"}, {"X"}, {"Y"}, false, 10, 10, 20000.0, "M", 2};
        auto args = jobArgs(j);
        QCOMPARE(client->call(ns5(5015), ns5(7006), args), UA_STATUSCODE_BADOUTOFRANGE);
        clearArgs(args);
        // A long customer name (a label, no controller variable) is refused as well.
        const QString customer = productionLabel("customerName")->text();
        QCOMPARE(client->writeString(ns5(6032), QString(5000, QChar('C'))), UA_STATUSCODE_BADOUTOFRANGE);
        // The label is filled by the GUI thread, so the event loop gets time to run before the
        // label is said to be unchanged.
        QTest::qWait(50);
        QCOMPARE(productionLabel("customerName")->text(), customer);
        // The handler is put back before the checks, because the list it fills is a local variable
        // and a failing check would leave the function with the handler still installed.
        qInstallMessageHandler(previous);
        capture = nullptr;
        QCOMPARE(cstr(store, "OrderIDCode"), order);
        QCOMPARE(client->value(ns5(6034)), node);
        // Refusals may be logged, but in lines of limited length. The failure message itself shows
        // no more than the first 200 characters, so that it does not print the megabyte.
        for (const QString& line : log)
            QVERIFY2(line.size() < 2000, qPrintable(line.left(200)));
    }

    // The texts that reach no controller variable (labels of the production page, the current
    // mould) hold what the server's text nodes hold, 127 bytes of UTF-8: a longer one is
    // refused whole, and neither the node, the page nor the settings see it.
    void labelTextsBounded_data()
    {
        QTest::addColumn<int>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        const QString e = QString::fromUtf8("\xc3\xa9");
        QTest::newRow("CustomerName, 127 bytes") << 6032 << QString(127, 'c') << true;
        QTest::newRow("CustomerName, 128 bytes") << 6032 << QString(128, 'c') << false;
        QTest::newRow("CustomerName, 1 MB") << 6032 << QString(1024 * 1024, 'c') << false;
        // The bound counts bytes: 64 characters of two bytes are 128 and too many, while the 63 of
        // the next row are 126 and fit.
        QTest::newRow("CustomerName, 64 two-byte characters") << 6032 << e.repeated(64) << false;
        QTest::newRow("CustomerName, 63 two-byte characters") << 6032 << e.repeated(63) << true;
        QTest::newRow("JobDescription, 128 bytes") << 6033 << QString(128, 'd') << false;
        QTest::newRow("Material, 128 bytes") << 6035 << QString(128, 'm') << false;
        QTest::newRow("ProductionDatasetDescription, 128 bytes") << 6038 << QString(128, 'p') << false;
        QTest::newRow("ProductionDatasetName, 128 bytes") << 6039 << QString(128, 'r') << false;
        QTest::newRow("ProductionDatasetName, 127 bytes") << 6039 << QString(127, 'r') << true;
    }
    void labelTextsBounded()
    {
        QFETCH(int, node);
        QFETCH(QString, text);
        QFETCH(bool, taken);
        // Null for node 6039, whose text goes to the current mould and to no label. The
        // comparisons below choose between the two places by this pointer.
        const char* label = node == 6032 ? "customerName"
            : node == 6033              ? "lotIDCode"
            : node == 6035              ? "material"
            : node == 6038              ? "productionDatasetDescription"
                                        : nullptr;
        // The page shows two of the texts with a heading in front, though the node holds the bare
        // text. The lot label gets none when its node is written, unlike after a job method, where
        // activeJobSetsThePlcAndThePage expects JobDescription: before it.
        const QString prefix = node == 6035 ? QStringLiteral("Material: ")
            : node == 6038                  ? QStringLiteral("ProductionDatasetDescription: ")
                                            : QString();
        const QVariant before = client->value(ns5(UA_UInt32(node)));
        const QString shown = label ? productionLabel(label)->text() : PanelState::currentMould;
        const UA_StatusCode rc = client->writeStrings(ns5(UA_UInt32(node)), {text});
        // The rows run on the same server, so an accepted text is the starting point of the next
        // row. That is why the refused rows compare with values read at the beginning and not with
        // fixed ones.
        if (taken) {
            QCOMPARE(rc, UA_STATUSCODE_GOOD);
            QCOMPARE(client->value(ns5(UA_UInt32(node))), QVariant(QStringList{text}));
            if (label)
                QTRY_COMPARE(productionLabel(label)->text(), prefix + text);
            else
                QTRY_COMPARE(PanelState::currentMould, text);
            return;
        }
        QCOMPARE(rc, UA_STATUSCODE_BADOUTOFRANGE);
        QCOMPARE(client->value(ns5(UA_UInt32(node))), before);
        QTest::qWait(50); // a hand-over to the page would have run by now
        QCOMPARE(label ? productionLabel(label)->text() : PanelState::currentMould, shown);
    }

    // The job methods take the same texts as 127 bytes at most: a longer one refuses the whole
    // job (no controller value, label or job file changes).
    void jobTextsBounded_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("field");
        // Each name here selects a branch in jobTextsBounded. Three methods times five fields make
        // 15 rows, and the product name is added for the job list alone.
        const char* fields[] = {"customer", "description", "dataset", "dataset description", "material"};
        for (int method : {7006, 7015, 7016})
            for (const char* field : fields)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(method).arg(QLatin1String(field))))
                    << method << QString::fromLatin1(field);
        QTest::newRow("7016, product name") << 7016 << "product";
    }
    void jobTextsBounded()
    {
        QFETCH(int, method);
        QFETCH(QString, field);
        auto store = h->store();
        const QString longText(128, QChar('L'));
        Job j{"LONGJOB", "D", "C", "R", "PD", {"PP"}, {"X"}, {"Y"}, false, 10, 10, 20000.0, "M", 2};
        // One field is made too long and the others stay short, so the refusal can be traced to
        // that field. The material is the special case: both of its texts fit by themselves, and
        // only the joined text, 64 + 1 + 64 = 129 bytes, passes the bound.
        if (field == "customer")
            j.customer = longText;
        else if (field == "description")
            j.description = longText;
        else if (field == "dataset")
            j.dataset = longText;
        else if (field == "dataset description")
            j.datasetDescription = longText;
        else if (field == "material")
            j.material = QStringList{QString(64, 'a'), QString(64, 'b')}; // 129 bytes joined
        else
            j.product = QStringList{longText};
        const QString order = cstr(store, "OrderIDCode");
        const QString mould = PanelState::currentMould;
        QStringList labels;
        for (const char* name : {"customerName", "lotIDCode", "material", "productionDatasetDescription"})
            labels << productionLabel(name)->text();
        UA_StatusCode rc;
        if (method == 7016) {
            UA_CyclicJobListElementType job;
            UA_CyclicJobListElementType_init(&job);
            job.jobName = UA_STRING_ALLOC(j.name.toUtf8().constData());
            job.customerName = UA_STRING_ALLOC(j.customer.toUtf8().constData());
            job.jobDescription = UA_STRING_ALLOC(j.description.toUtf8().constData());
            job.productionDatasetName = UA_STRING_ALLOC(j.dataset.toUtf8().constData());
            job.productionDatasetDescription = UA_STRING_ALLOC(j.datasetDescription.toUtf8().constData());
            std::vector<UA_String> material;
            for (const QString& m : j.material)
                material.push_back(UA_STRING_ALLOC(m.toUtf8().constData()));
            // The structure borrows the vector's memory. The vector must not grow from here on, as
            // that would move its elements away from under the pointer.
            job.material = material.data();
            job.materialSize = material.size();
            UA_String product = UA_STRING_ALLOC(j.product.first().toUtf8().constData());
            job.productName = &product;
            job.productNameSize = 1;
            job.expectedCycleTime = j.cycleTime;
            job.nominalParts = j.parts;
            rc = callJobList(job);
            // The borrowed arrays are taken out before the clear call, which would otherwise try
            // to free the vector's memory and the local product string. The texts themselves are
            // freed one by one below.
            job.material = nullptr;
            job.materialSize = 0;
            job.productName = nullptr;
            job.productNameSize = 0;
            UA_CyclicJobListElementType_clear(&job);
            for (UA_String& m : material)
                UA_String_clear(&m);
            UA_String_clear(&product);
        } else {
            auto args = jobArgs(j);
            rc = client->call(ns5(method == 7006 ? 5015 : 5020), ns5(UA_UInt32(method)), args);
            clearArgs(args);
        }
        QCOMPARE(rc, UA_STATUSCODE_BADOUTOFRANGE);
        // Gives a wrongly queued hand-over to the page time to run, so that the comparisons
        // afterwards mean something.
        QTest::qWait(50);
        QCOMPARE(cstr(store, "OrderIDCode"), order);
        QCOMPARE(PanelState::currentMould, mould);
        QStringList after;
        for (const char* name : {"customerName", "lotIDCode", "material", "productionDatasetDescription"})
            after << productionLabel(name)->text();
        QCOMPARE(after, labels);
        QVERIFY(QDir(m_jobs.path()).entryList({"LONGJOB*"}, QDir::Files).isEmpty());
    }

    // While the link to the controller is down a client's write is refused: neither the node
    // nor the store changes, and no history line is written.
    void writesRefusedWhileTheLinkIsDown()
    {
        auto store = h->store();
        h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
        // The store notices the lost link after a while. Until then a write would fail in another
        // way, so the test waits for the offline state first.
        QVERIFY(PageHarness::waitUntil([&] { return !store->isOnline(); }, 10000));
        const int cavities = store->getValueAsInt("RSMldCav");
        const QVariant node = client->value(ns5(6098));
        // Counts all history lines, not just those of this variable, so nothing at all may be
        // booked for the refused write.
        const int lines = PageHarness::historyLines().size();
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), UA_UInt32(cavities + 1), UA_TYPES_UINT32),
                 UA_STATUSCODE_BADNOCOMMUNICATION);
        QCOMPARE(store->getValueAsInt("RSMldCav"), cavities);
        QCOMPARE(client->value(ns5(6098)), node);
        QCOMPARE(PageHarness::historyLines().size(), lines);
        h->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QVERIFY(h->waitOnline(10000));
        // The same write as before, with the link back: the earlier refusal was due to the link
        // and not to the value.
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), UA_UInt32(cavities + 1), UA_TYPES_UINT32), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(h->controllerInt("RSMldCav"), cavities + 1);
    }

    // A write the controller does not take is answered Bad, within the link's response time,
    // and the node keeps the controller's value; answered Good once the controller takes it.
    void writesTheControllerDoesNotTake_data()
    {
        QTest::addColumn<int>("exception");
        QTest::addColumn<UA_StatusCode>("status");
        // The numbers are Modbus exception codes, and each has to reach the client as a status of
        // its own: busy is worth another try, the other two are not.
        QTest::newRow("busy") << 6 << UA_StatusCode(UA_STATUSCODE_BADRESOURCEUNAVAILABLE);
        QTest::newRow("illegal data address") << 2 << UA_StatusCode(UA_STATUSCODE_BADNOTWRITABLE);
        QTest::newRow("illegal data value") << 3 << UA_StatusCode(UA_STATUSCODE_BADOUTOFRANGE);
    }
    void writesTheControllerDoesNotTake()
    {
        QFETCH(int, exception);
        QFETCH(UA_StatusCode, status);
        auto store = h->store();
        const int index = store->indexOf("RSMldCav");
        ControllerSim::PlcSimServer::Refusal rule;
        rule.kind = ControllerSim::PlcSimServer::Refusal::Writes;
        rule.exception = exception;
        // The register address and length come from the store's own list, so the rule hits this
        // one variable and still fits when kDb is rearranged.
        for (const auto& p : store->remotePoints())
            if (p.index == index) {
                rule.address = p.address;
                rule.count = p.nRegisters;
            }
        const int cavities = store->getValueAsInt("RSMldCav");
        const QVariant node = client->value(ns5(6098));
        const int lines = PageHarness::historyLinesOf(QStringLiteral("RSMldCav")).size();
        const int id = h->controller()->addRefusal(rule);
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), UA_UInt32(cavities + 1), UA_TYPES_UINT32), status);
        // Shows that the write got as far as the controller and was refused there, and not already
        // by a check in the panel.
        QVERIFY(h->controller()->refusedBy(id) >= 1);
        QCOMPARE(store->getValueAsInt("RSMldCav"), cavities);
        QCOMPARE(client->value(ns5(6098)), node);
        QCOMPARE(h->controllerInt("RSMldCav"), cavities);
        // Leaves time for a history line that is booked late, since the next check is that none
        // was added.
        QTest::qWait(200);
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("RSMldCav")).size(), lines);
        h->controller()->removeRefusal(id);
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), UA_UInt32(cavities + 1), UA_TYPES_UINT32), UA_STATUSCODE_GOOD);
        QCOMPARE(h->controllerInt("RSMldCav"), cavities + 1);
        QCOMPARE(client->value(ns5(6098)).toULongLong(), quint64(cavities + 1));
        // One more than at the start: the accepted write is booked once and the refused attempt
        // not at all.
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("RSMldCav")).size(), lines + 1);
    }

    // ExpectedCycleTime spans the two cycle-time limits: they go to the controller as one
    // request, taken or refused together, and the node never shows one new and one old limit.
    // Refused for a moment, the write is not sent again: the client is told at once.
    void cycleTimeLimitsGoAsOne_data()
    {
        QTest::addColumn<int>("exception"); // the controller's answer to the high limit's register; 0 taken
        QTest::addColumn<UA_StatusCode>("status");
        QTest::newRow("taken") << 0 << UA_StatusCode(UA_STATUSCODE_GOOD);
        QTest::newRow("the high limit refused") << 2 << UA_StatusCode(UA_STATUSCODE_BADNOTWRITABLE);
        QTest::newRow("busy") << 6 << UA_StatusCode(UA_STATUSCODE_BADRESOURCEUNAVAILABLE);
    }
    void cycleTimeLimitsGoAsOne()
    {
        QFETCH(int, exception);
        QFETCH(UA_StatusCode, status);
        auto store = h->store();
        // A known starting point for all rows: 20 s give the limits 21.000 s and 19.000 s. The
        // checks below tell old from new by these numbers.
        QCOMPARE(client->write<UA_Double>(ns5(6095), 20000.0, UA_TYPES_DOUBLE), UA_STATUSCODE_GOOD);
        QCOMPARE(h->controllerInt("SHLCycT"), 21000);
        QCOMPARE(h->controllerInt("SLLCycT"), 19000);
        int high = -1, low = -1;
        for (const auto& p : store->remotePoints()) {
            if (p.index == store->indexOf("SHLCycT"))
                high = p.address;
            if (p.index == store->indexOf("SLLCycT"))
                low = p.address;
        }
        QVERIFY(high >= 0 && low >= 0);
        int id = -1;
        if (exception) {
            ControllerSim::PlcSimServer::Refusal rule;
            rule.kind = ControllerSim::PlcSimServer::Refusal::Writes;
            rule.address = high;
            // Two registers make up one integer, so the rule covers the high limit alone. The low
            // limit next to it could be written, which is what makes a half-taken change possible
            // in principle.
            rule.count = 2;
            rule.exception = exception;
            id = h->controller()->addRefusal(rule);
        }
        // Forgets the write that set the starting point; writeRequests() is expected to hold
        // exactly one entry at the end.
        h->controller()->resetStats();
        // Another client reads the node all the while.
        std::atomic<bool> reading{true};
        // Filled by the reader thread and read here after join(), so it needs no lock. A failing
        // check must not come between the start of the thread and its join.
        std::vector<double> seen;
        // A client of its own, because the shared one is busy with the write while the values are
        // being watched.
        std::thread reader([&] {
            UaClient other;
            if (other.connect(port) != UA_STATUSCODE_GOOD)
                return;
            while (reading.load()) {
                UA_Variant v;
                UA_Variant_init(&v);
                if (UA_Client_readValueAttribute(other.handle(), ns5(6095), &v) == UA_STATUSCODE_GOOD
                    && UA_Variant_hasScalarType(&v, &UA_TYPES[UA_TYPES_DOUBLE]))
                    seen.push_back(*static_cast<UA_Double*>(v.data));
                UA_Variant_clear(&v);
            }
        });
        QCOMPARE(client->write<UA_Double>(ns5(6095), 30000.0, UA_TYPES_DOUBLE), status);
        // The reader goes on a little after the answer, so that a limit changed late would still
        // be seen.
        QTest::qWait(300);
        reading.store(false);
        reader.join();
        if (id >= 0)
            h->controller()->removeRefusal(id);
        QVERIFY(!seen.empty());
        // A mixed state would show as another number: the new high limit of 31.5 s with the old
        // low one of 19 s would read as 25250 ms. In the refused rows even the new value must not
        // appear for a moment.
        for (const double v : seen)
            QVERIFY2(v == 20000.0 || (exception == 0 && v == 30000.0), qPrintable(QString::number(v)));
        QCOMPARE(h->controllerInt("SHLCycT"), exception ? 21000 : 31500);
        QCOMPARE(h->controllerInt("SLLCycT"), exception ? 19000 : 28500);
        QCOMPARE(client->value(ns5(6095)).toDouble(), exception ? 20000.0 : 30000.0);
        // One request for both, sent once.
        const auto writes = h->controller()->writeRequests();
        QCOMPARE(writes.size(), size_t(1));
        // Both limits lie next to each other in the controller, so one request begins at the lower
        // address and covers the four registers of the two integers.
        QCOMPARE(writes[0].address, std::min(high, low));
        QCOMPARE(writes[0].count, 4);
    }

    void resetAndStopMethods()
    {
        auto store = h->store();
        // Both methods work by setting a variable: 7009 puts 1 into the reset request, and 7011
        // raises the stop flag. Neither takes any arguments.
        QCOMPARE(client->call(ns5(5016), ns5(7009), {}), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 1);
        QCOMPARE(client->call(ns5(5016), ns5(7011), {}), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsBool("AlrPr2_X0F"), true);
    }

    // Methods without behaviour are published not executable and answer BadNotExecutable,
    // to a user who may change the machine and to an anonymous session alike.
    void methodsWithoutBehaviour_data()
    {
        QTest::addColumn<int>("object");
        QTest::addColumn<int>("method");
        QTest::newRow("StartJob") << 5016 << 7010;
        QTest::newRow("FinishJob") << 5016 << 7007;
        QTest::newRow("InterruptJob") << 5016 << 7008;
        QTest::newRow("ResetBoxCounters") << 5016 << 7026;
        QTest::newRow("ResetAverageCycleTime") << 5016 << 7025;
        QTest::newRow("SendProductionDatasetList") << 5022 << 7023;
        QTest::newRow("ActivateSleepMode") << 5010 << 7017;
        QTest::newRow("SetMESMessage") << 5006 << 7005;
        QTest::newRow("RequestTestSample") << 5008 << 7027;
    }
    void methodsWithoutBehaviour()
    {
        QFETCH(int, object);
        QFETCH(int, method);
        const UA_NodeId m = ns5(UA_UInt32(method));
        for (UaClient* c : {client.get(), anon.get()}) {
            // The attributes are checked before the call, so a client that looks first and one
            // that simply calls get the same answer.
            QCOMPARE(c->attribute(m, UA_ATTRIBUTEID_EXECUTABLE), QVariant(false));
            QCOMPARE(c->attribute(m, UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(false));
            const UA_StatusCode rc = c->call(ns5(UA_UInt32(object)), m, {});
            QVERIFY2(rc == UA_STATUSCODE_BADNOTEXECUTABLE, UA_StatusCode_name(rc));
        }
    }

    // Every method the server publishes, found from the root: all but the panel's methods
    // with behaviour (the base namespace's that the server library publishes among them)
    // are published not executable and answer BadNotExecutable.
    void onlyMethodsWithBehaviourAreExecutable()
    {
        struct Method {
            UA_NodeId id;
            UA_NodeId object; // the object it is a component of (null: a type's declaration)
        };
        std::vector<Method> methods;
        QSet<QString> seen;
        // A stack of nodes still to browse, with the class of each node in a second vector at the
        // same position. The two must be pushed and popped together, or a method would be judged
        // by the class of the wrong parent.
        std::vector<UA_NodeId> queue{UA_NODEID_NUMERIC(0, UA_NS0ID_ROOTFOLDER)};
        std::vector<UA_NodeClass> classes{UA_NODECLASS_OBJECT};
        while (!queue.empty()) {
            const UA_NodeId node = queue.back();
            const UA_NodeClass nodeClass = classes.back();
            queue.pop_back();
            classes.pop_back();
            for (const UaClient::Ref& r : client->browse(node)) {
                // References to types, modelling rules and events lead away from the instances, so
                // they are not followed.
                if (r.referenceType == UA_NS0ID_HASTYPEDEFINITION || r.referenceType == UA_NS0ID_HASMODELLINGRULE
                    || r.referenceType == UA_NS0ID_GENERATESEVENT || r.id == 0)
                    continue;
                const UA_NodeId target = UA_NODEID_NUMERIC(r.ns, r.id);
                const QString key = QString::number(r.ns) + ':' + QString::number(r.id);
                if (r.nodeClass == UA_NODECLASS_METHOD) {
                    // A method can be called on an object that has it as a component. Found in any
                    // other way, as under a type, it is kept with a null object: its attributes
                    // are still checked but it is not called.
                    const bool component = nodeClass == UA_NODECLASS_OBJECT && r.referenceType == UA_NS0ID_HASCOMPONENT;
                    methods.push_back({target, component ? node : UA_NODEID_NULL});
                }
                // The address space has loops and shared nodes, so each node is browsed once. A
                // method is recorded before this test, and so appears once for every object that
                // it is a component of.
                if (seen.contains(key))
                    continue;
                seen.insert(key);
                queue.push_back(target);
                classes.push_back(r.nodeClass);
            }
        }
        // Guards against a walk that ends early: with few methods found, the checks below would
        // pass without saying much.
        QVERIFY2(methods.size() > 100, qPrintable(QString::number(methods.size())));

        // The full list of methods that do something, as namespace:id. A method that gains
        // behaviour has to be added here, and one that loses it removed.
        const QSet<QString> withBehaviour = {"5:7001", "5:7006", "5:7009", "5:7011", "5:7015", "5:7016", "5:7022"};
        // Faults are collected and reported together, so one run names every method concerned.
        QStringList wrong;
        int called = 0;
        for (const Method& m : methods) {
            const QString key = QString::number(m.id.namespaceIndex) + ':' + QString::number(m.id.identifier.numeric);
            const bool executable = client->attribute(m.id, UA_ATTRIBUTEID_EXECUTABLE).toBool();
            if (withBehaviour.contains(key)) {
                if (!executable)
                    wrong << key + " with behaviour, not executable";
                continue;
            }
            if (executable)
                wrong << key + " executable";
            for (UaClient* c : {client.get(), anon.get()})
                if (c->attribute(m.id, UA_ATTRIBUTEID_USEREXECUTABLE).toBool())
                    wrong << key + " user-executable";
            if (UA_NodeId_isNull(&m.object))
                continue;
            ++called;
            // Called without arguments whatever the method declares: the answer has to be that it
            // is not executable, ahead of any complaint about missing arguments.
            const UA_StatusCode rc = client->call(m.object, m.id, {});
            if (rc != UA_STATUSCODE_BADNOTEXECUTABLE)
                wrong << key + " answers " + UA_StatusCode_name(rc);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
        QVERIFY2(called > 37, qPrintable(QString::number(called)));
    }

    void setMachineTime()
    {
        m_launcher->clear();
        UA_DateTimeStruct d{};
        d.year = 2024;
        d.month = 3;
        d.day = 5;
        d.hour = 14;
        d.min = 7;
        d.sec = 9;
        d.milliSec = 250;
        // An offset of 60 minutes from UTC is sent along. The expected argument below still says
        // 14:07, so the offset is not added to the time.
        UA_TimeZoneDataType tz{60, false};
        std::vector<UA_Variant> args = {scalarVar<UA_DateTime>(UA_DateTime_fromStruct(d), UA_TYPES_DATETIME),
                                        scalarVar(tz, UA_TYPES_TIMEZONEDATATYPE)};
        QCOMPARE(client->call(ns5(5003), ns5(7001), args), UA_STATUSCODE_GOOD);
        const auto dates = m_launcher->callsOf("sudo");
        QVERIFY(!dates.isEmpty());
        // The client's time is UTC, and date takes it as UTC whatever the panel's zone.
        QCOMPARE(dates.first().arguments, (QStringList{"-S", "date", "-u", "030514072024.09"}));
        QCOMPARE(dates.first().input, QByteArray("pw-test\n"));
        // The second call, for the hardware clock, comes after the method has been answered, so it
        // is waited for.
        QTRY_COMPARE(m_launcher->callsOf("sudo").size(), 2);
        const auto hw = m_launcher->callsOf("sudo").at(1);
        QCOMPARE(hw.mode, RecordingProcessLauncher::Mode::Start);
        QCOMPARE(hw.arguments, (QStringList{"-S", "--", SystemPaths::get(SystemPaths::HwClock), "--systohc"}));
        QCOMPARE(hw.input, QByteArray("pw-test\n"));
        clearArgs(args);

        // A year that does not fit the date program's form is refused and runs nothing.
        m_launcher->clear();
        // The other fields of d keep their values, so the year is the sole reason for the refusal.
        d.year = 10000;
        args = {scalarVar<UA_DateTime>(UA_DateTime_fromStruct(d), UA_TYPES_DATETIME),
                scalarVar(tz, UA_TYPES_TIMEZONEDATATYPE)};
        QCOMPARE(client->call(ns5(5003), ns5(7001), args), UA_STATUSCODE_BADINVALIDARGUMENT);
        QVERIFY(m_launcher->calls().isEmpty());
        clearArgs(args);

        // date fails (sudo refuses): the call answers Bad and the hardware clock is left alone.
        ProcessLauncher::Result failed;
        // Describes a program that was started and ended normally but with exit code 1, as opposed
        // to one that could not be started.
        failed.started = true;
        failed.finished = true;
        failed.exitCode = 1;
        failed.exitStatus = QProcess::NormalExit;
        m_launcher->setResult("sudo", failed);
        d.year = 2024;
        args = {scalarVar<UA_DateTime>(UA_DateTime_fromStruct(d), UA_TYPES_DATETIME),
                scalarVar(tz, UA_TYPES_TIMEZONEDATATYPE)};
        QCOMPARE(client->call(ns5(5003), ns5(7001), args), UA_STATUSCODE_BADINTERNALERROR);
        clearArgs(args);
        // Runs whatever is queued, so that a call for the hardware clock would have been recorded
        // before the calls are counted.
        QCoreApplication::processEvents();
        QCOMPARE(m_launcher->callsOf("sudo").size(), 1);
        // Puts the successful result back for any later call through the launcher.
        m_launcher->setResult("sudo", ProcessLauncher::Result{true, true, 0, QProcess::NormalExit, {}, {}});
    }

    void jobInPreparationWritesAJobFile()
    {
        auto store = h->store();
        // Both limits get a value that the job would not produce. Afterwards they must still read
        // 1000: the job in preparation goes to the file and not to the machine.
        store->setValue("SHLCycT", 1000);
        store->setValue("SLLCycT", 1000);
        // 30.5 s expected: the job file carries the limits in seconds.
        Job j{"J1", "D", "C", "R1", "PD", {"PP"}, {"X"}, {"Y"}, false, 1000, 100, 30500.0, "M7", 4};
        auto args = jobArgs(j);
        // This call passes no planned start, so the file carries the present time, and the date in
        // its name can be no earlier than this second.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(client->call(ns5(5020), ns5(7015), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        const QStringList files = QDir(m_jobs.path()).entryList({"J1_*.json"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        // Cuts the date out of the name: for J1_1700000000.json, mid(3) drops J1_ and chopped(5)
        // drops .json. The expected text is then built with the same date, since the name and the
        // content must agree.
        const QString date = files.first().mid(3).chopped(5);
        QVERIFY(date.toLongLong() >= before);
        QCOMPARE(readFile(m_jobs.filePath(files.first())),
                 QString("{  \"Name\": \"Production List\",  \"Version\": \"0.0.3\",  \"Customer\": \"C\",  "
                         "\"Machine Model\": \"M1\",  \"Machine ID\": 7,  \"Date\": %1,  \"Variables\": {  "
                         "\"RecipesName\": \"R1\",  \"OrderCode\": \"J1\",  \"StopWaste\":\"true\",  "
                         "\"StopLot\":\"true\",  \"StopOrder\":\"true\",  \"OrderPiecesNum\": \"1000\",  "
                         "\"LotPieceNum\": \"100\",  \"ConsWasteNum\": \"0\"  },  \"ExtraDataSet\": {  "
                         "\"S_lotIDCode\": \"D\",  \"S_ProductionDatasetDescription\": \"PD\",  \"S_material\": "
                         "\"PP\",  \"SHLCycT\": 32.025,  \"SLLCycT\": 28.975,  \"MoldIDCode\": \"M7\",  "
                         "\"RSMldCav\": 4 }  } ").arg(date).toUtf8());
        // Nothing of the machine changes; the job in preparation keeps its texts.
        QCOMPARE(store->getValueAsInt("SHLCycT"), 1000);
        QCOMPARE(client->value(ns5(6062)).toString(), QString(""));
        // Removed because a later test counts the files in this folder.
        QFile::remove(m_jobs.filePath(files.first()));
    }

    // A job that gives no job file is not answered Good: a name that is no plain file name
    // (the client's fault) with BadInvalidArgument, a file that could not be written (the
    // panel's) with BadResourceUnavailable. No file appears, inside the folder or outside.
    void jobsWithoutAFile_data()
    {
        QTest::addColumn<int>("method");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("failure"); // "", "full disk", "no folder"
        QTest::addColumn<uint>("status");
        const uint good = UA_STATUSCODE_GOOD;
        const uint invalid = UA_STATUSCODE_BADINVALIDARGUMENT;
        const uint unavailable = UA_STATUSCODE_BADRESOURCEUNAVAILABLE;
        for (const int method : {7015, 7016}) {
            const QByteArray m = method == 7015 ? "job in preparation" : "job list";
            QTest::newRow(m + ", written") << method << QByteArray("FILED") << "" << good;
            QTest::newRow(m + ", parent folder") << method << QByteArray("../escape") << "" << invalid;
            QTest::newRow(m + ", sub-folder") << method << QByteArray("sub/job") << "" << invalid;
            // The length is given because the literal contains a NUL: three letters, the NUL and
            // three more make 7 bytes, where a plain conversion would stop after three.
            QTest::newRow(m + ", NUL") << method << QByteArray("NUL\0job", 7) << "" << invalid;
            QTest::newRow(m + ", full disk") << method << QByteArray("FULL") << "full disk" << unavailable;
            QTest::newRow(m + ", no job folder") << method << QByteArray("NOFOLDER") << "no folder" << unavailable;
        }
    }
    void jobsWithoutAFile()
    {
        QFETCH(int, method);
        QFETCH(QByteArray, name);
        QFETCH(QString, failure);
        QFETCH(uint, status);
        // The job folder inside a folder of this test's own, which must stay empty.
        QTemporaryDir outside;
        // One level below the temporary folder, so that a file written through ../ would land in a
        // place this test can inspect.
        const QString folder = outside.filePath("jobs");
        // The sub-folder exists, so sub/job could really be written there; the refusal has to come
        // from the name and not from a missing folder.
        QVERIFY(QDir(folder).mkpath("sub"));
        // Makes the write step fail for files in this folder for as long as the object lives, and
        // counts how often it was met.
        std::unique_ptr<FileWriter::FailurePoint> full;
        if (failure == QLatin1String("full disk"))
            full = std::make_unique<FileWriter::FailurePoint>(FileWriter::Step::Write, folder);
        SystemPaths::set(SystemPaths::WebJsonFolder,
                         failure == QLatin1String("no folder") ? outside.filePath("missing") : folder);
        // Borrows the bytes of name with their explicit length, so an embedded NUL is sent as it
        // is.
        const UA_String jobName{size_t(name.size()), reinterpret_cast<UA_Byte*>(name.data())};
        UA_StatusCode rc;
        if (method == 7016) {
            UA_CyclicJobListElementType job;
            UA_CyclicJobListElementType_init(&job);
            UA_String_copy(&jobName, &job.jobName);
            job.nominalParts = 10;
            rc = callJobList(job);
            UA_CyclicJobListElementType_clear(&job);
        } else {
            Job j{"", "D", "C", "R", "PD", {"PP"}, {"X"}, {"Y"}, false, 10, 10, 0.0, "M", 2};
            auto args = jobArgs(j);
            // The name argument is replaced by hand, so that the raw bytes of the row reach the
            // server instead of a text converted from a QString.
            UA_Variant_clear(&args[0]);
            UA_Variant_setScalarCopy(&args[0], &jobName, &UA_TYPES[UA_TYPES_STRING]);
            rc = client->call(ns5(5020), ns5(7015), args);
            clearArgs(args);
        }
        // The shared job folder is set again before the first check, because a failing check
        // leaves the function and later tests need the folder.
        SystemPaths::set(SystemPaths::WebJsonFolder, m_jobs.path());
        // Read before the failure point is released, as the count goes away with it.
        const int hits = full ? full->hits() : 0;
        full.reset();
        QVERIFY2(rc == status, UA_StatusCode_name(rc));
        if (failure == QLatin1String("full disk"))
            QCOMPARE(hits, 1);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), status == UA_STATUSCODE_GOOD ? 1 : 0);
        if (!files.isEmpty())
            QVERIFY(files.first().startsWith(QString::fromUtf8(name) + "_"));
        QVERIFY(QDir(folder + "/sub").entryList(QDir::Files).isEmpty());
        // Nothing but the job folder itself may be there, which shows that no file escaped to the
        // parent.
        QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"jobs"});
    }

    // A label of the production page that the panel cannot keep for the next start (a full
    // disk) is no label taken: the client is answered BadResourceUnavailable, as for a job
    // file, and the node, the page's label and the stored labels keep what they held; so does
    // the controller, but for a job's own values: its labels are stored once the controller
    // took them. With room again the same text is taken, shown and stored.
    void labelsOnAFullDisk_data()
    {
        QTest::addColumn<int>("node"); // a text node, or 7006: SetCyclicJobData on the active job
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CustomerName") << 6032 << "FULL CUSTOMER" << "customerName" << "FULL CUSTOMER";
        QTest::newRow("JobDescription") << 6033 << "FULL LOT" << "lotIDCode" << "FULL LOT";
        QTest::newRow("Material") << 6035 << "FULL RESIN" << "material" << "Material: FULL RESIN";
        QTest::newRow("ProductionDatasetDescription")
            << 6038 << "FULL SET" << "productionDatasetDescription" << "ProductionDatasetDescription: FULL SET";
        QTest::newRow("SetCyclicJobData on the active job")
            << 7006 << "FULL CUSTOMER 2" << "customerName" << "FULL CUSTOMER 2";
    }
    void labelsOnAFullDisk()
    {
        QFETCH(int, node);
        QFETCH(QString, text);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        auto store = h->store();
        const bool method = node == 7006;
        // The method row has no text node of its own. It passes the row's text as the customer
        // name, so the node to compare is 6032.
        const UA_UInt32 textNode = method ? 6032 : UA_UInt32(node);
        // Used twice with the same text, once while the disk is full and once with room, so the
        // failure point is the only thing that differs.
        auto give = [&] {
            if (!method)
                return client->writeStrings(ns5(textNode), {text});
            Job j{"FULLJOB", "D", text, "R", "PD", {"PP"}, {"X"}, {"Y"}, false, 10, 10, 20000.0, "M", 2};
            auto args = jobArgs(j);
            const UA_StatusCode rc = client->call(ns5(5015), ns5(7006), args);
            clearArgs(args);
            return rc;
        };
        const QString settingsFile = SettingsFile::path();
        const QByteArray storedBefore = readFile(settingsFile);
        const QVariant nodeBefore = client->value(ns5(textNode));
        const QString shownBefore = productionLabel(label.toLatin1().constData())->text();
        const QString order = cstr(store, "OrderIDCode");
        UA_StatusCode rc;
        int hits = 0;
        {
            // Meets writes to the settings file by its name. The block keeps the failure to the
            // one request, and the count is taken before the object goes.
            FileWriter::FailurePoint full(FileWriter::Step::Write, QFileInfo(settingsFile).fileName());
            rc = give();
            hits = full.hits();
        }
        QVERIFY2(rc == UA_STATUSCODE_BADRESOURCEUNAVAILABLE, UA_StatusCode_name(rc));
        // One attempt, no retry: the client is told at once and may send the text again itself.
        QCOMPARE(hits, 1);
        QCOMPARE(client->value(ns5(textNode)), nodeBefore);
        QTest::qWait(50); // a hand-over to the page would have run by now
        QCOMPARE(productionLabel(label.toLatin1().constData())->text(), shownBefore);
        QCOMPARE(readFile(settingsFile), storedBefore);
        // For the method the order code is already the new one, since the controller is served
        // before the labels are stored. For a text node nothing of the controller is involved and
        // the old code stays.
        QCOMPARE(cstr(store, "OrderIDCode"), method ? QString("FULLJOB") : order);

        QCOMPARE(give(), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(productionLabel(label.toLatin1().constData())->text(), shown);
        // The settings hold the text as the page shows it, heading included, while the node holds
        // the bare text of the client.
        QCOMPARE(QSettings("Solvane Soft", "presscon").value(SettingsFile::jobLabelKey(label)).toString(), shown);
        QCOMPARE(client->value(ns5(textNode)), QVariant(QStringList{text}));
    }

    // A job the controller refuses (exception 02 on one of its values) leaves the panel's
    // own as it was: the stored labels, the production page, the current mould and the
    // ActiveJob properties. Once the controller takes it, the same job stores and shows them.
    void refusedJobKeepsTheLabels()
    {
        auto store = h->store();
        const int index = store->indexOf("RSMldCav");
        ControllerSim::PlcSimServer::Refusal rule;
        rule.kind = ControllerSim::PlcSimServer::Refusal::Writes;
        rule.exception = 2;
        for (const auto& p : store->remotePoints())
            if (p.index == index) {
                rule.address = p.address;
                rule.count = p.nRegisters;
            }
        const int cavities = store->getValueAsInt("RSMldCav");
        const QByteArray storedBefore = readFile(SettingsFile::path());
        const QStringList labels = {"customerName", "lotIDCode", "material", "productionDatasetDescription"};
        QStringList shownBefore;
        for (const QString& name : labels)
            shownBefore << productionLabel(name.toLatin1().constData())->text();
        const QString mould = PanelState::currentMould;
        const QVariant customerNode = client->value(ns5(6032));
        // The cavities are one more than the present number, so the job has a change to write to
        // the register that the rule refuses. The cycle time of 0.0 is accepted here, unlike 0
        // written to the ExpectedCycleTime node.
        Job j{"REFUSEDJOB", "REFUSED LOT", "REFUSED CUSTOMER", "REFUSED RECIPE", "REFUSED SET", {"REFUSED RESIN"},
              {"X"}, {"Y"}, false, 10, 10, 0.0, "M", quint32(cavities + 1)};
        // The same arguments serve the refused call and the accepted one, and are cleared after
        // the second.
        auto args = jobArgs(j);
        const int id = h->controller()->addRefusal(rule);
        const UA_StatusCode rc = client->call(ns5(5015), ns5(7006), args);
        const long refused = h->controller()->refusedBy(id);
        // The rule is lifted before the checks, so a failing one does not leave the controller
        // refusing this register for the following tests.
        h->controller()->removeRefusal(id);
        QCOMPARE(rc, UA_STATUSCODE_BADNOTWRITABLE);
        QVERIFY(refused >= 1);
        QCOMPARE(h->controllerInt("RSMldCav"), cavities);
        // The whole file is compared, so no other stored setting may change either.
        QCOMPARE(readFile(SettingsFile::path()), storedBefore);
        QTest::qWait(50); // a hand-over to the page would have run by now
        QStringList shown;
        for (const QString& name : labels)
            shown << productionLabel(name.toLatin1().constData())->text();
        QCOMPARE(shown, shownBefore);
        QCOMPARE(PanelState::currentMould, mould);
        QCOMPARE(client->value(ns5(6032)), customerNode);

        QCOMPARE(client->call(ns5(5015), ns5(7006), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(h->controllerInt("RSMldCav"), cavities + 1);
        QTRY_COMPARE(productionLabel("customerName")->text(), QString("REFUSED CUSTOMER"));
        QCOMPARE(QSettings("Solvane Soft", "presscon").value(SettingsFile::jobLabelKey("customerName")).toString(),
                 QString("REFUSED CUSTOMER"));
        QTRY_COMPARE(PanelState::currentMould, QString("REFUSED RECIPE"));
        QCOMPARE(client->value(ns5(6032)), QVariant(QStringList{"REFUSED CUSTOMER"}));
    }

    // A job of ten changed values against a controller that answers every request 300 ms
    // late: the call waits as long as its ten writes take and is answered Good, the
    // controller holding the job and the history booking each value.
    void slowControllerTakesAWholeJob()
    {
        auto store = h->store();
        // The ten variables a job writes. Each one gets a changed value below, and the last check
        // expects one new history line for each.
        const char* names[] = {"OrderIDCode", "WhareName", "WhareIDCode", "MSAlrPrdRch", "SCntGodPrd",
                               "SCntGodLot",  "SHLCycT",   "SLLCycT",     "MoldIDCode",  "RSMldCav"};
        QList<int> booked;
        for (const char* name : names)
            booked << PageHarness::historyLinesOf(QString::fromLatin1(name)).size();
        // The job's flag is the opposite of MSAlrPrdRch, so this is the value that the variable
        // should have afterwards; the job is given its negation.
        const bool stopAtEnd = !store->getValueAsBool("MSAlrPrdRch");
        // The numbers are built from the present ones so that they differ for sure: 17 more parts,
        // 7 more per box, and cavities as the remainder by 200 plus 2, which turns 8 into 10 and
        // 201 into 3.
        const Job job{"SLOW-JOB", "Slow lot", "Slow customer", "SLOW-RECIPE", "Slow set", {"Slow resin"},
                      {"Slow article"}, {"SLOW-ART"}, !stopAtEnd, quint64(store->getValueAsInt("SCntGodPrd") + 17),
                      quint64(store->getValueAsInt("SCntGodLot") + 7), 30000.0, "SLOW-MOULD",
                      quint32(store->getValueAsInt("RSMldCav") % 200 + 2)};
        auto args = jobArgs(job);
        // Ten writes at 300 ms each take at least three seconds, and the client must not give up
        // before the server answers. The longer timeout stays set for the shared client.
        UA_Client_getConfig(client->handle())->timeout = 60000;
        h->controller()->setAnswerDelay(300);
        const UA_StatusCode rc = client->call(ns5(5015), ns5(7006), args);
        // Switched off before the checks, so the controller answers at normal speed again whatever
        // they find.
        h->controller()->setAnswerDelay(0);
        clearArgs(args);
        QVERIFY2(rc == UA_STATUSCODE_GOOD, UA_StatusCode_name(rc));
        QCOMPARE(QString::fromStdString(h->controllerCString("OrderIDCode")), QString("SLOW-JOB"));
        QCOMPARE(QString::fromStdString(h->controllerCString("WhareName")), QString("Slow article"));
        QCOMPARE(QString::fromStdString(h->controllerCString("WhareIDCode")), QString("SLOW-ART"));
        QCOMPARE(QString::fromStdString(h->controllerCString("MoldIDCode")), QString("SLOW-MOULD"));
        QCOMPARE(h->controllerInt("MSAlrPrdRch"), stopAtEnd ? 1 : 0);
        QCOMPARE(h->controllerInt("SCntGodPrd"), int(job.parts));
        QCOMPARE(h->controllerInt("SCntGodLot"), int(job.boxParts));
        // 30 s expected give 31.500 s and 28.500 s, 5 percent to either side.
        QCOMPARE(h->controllerInt("SHLCycT"), 31500);
        QCOMPARE(h->controllerInt("SLLCycT"), 28500);
        QCOMPARE(h->controllerInt("RSMldCav"), int(job.cavities));
        for (int i = 0; i < int(std::size(names)); ++i)
            QVERIFY2(PageHarness::historyLinesOf(QString::fromLatin1(names[i])).size() == booked.at(i) + 1, names[i]);
    }

    void activeJobSetsThePlcAndThePage()
    {
        auto store = h->store();
        // Limits of 21.000 s and 15.000 s; the job expects 20 s (20000 ms): 21 s stays, 19 s is set.
        store->setValue("SHLCycT", 21000);
        store->setValue("SLLCycT", 15000);
        // The customer name and the mould id are empty on purpose, and the product list has an
        // empty text in the middle. Their effects differ: the mould id is cleared, and the gap in
        // the product list is kept.
        Job j{"JOB-A", "Desc", "", "RECIPE-9", "Dataset", {"PP", "ABS"}, {"P1", "", "P3"}, {"D1"}, true,
              4000000ull, 50, 20000.0, "", 6};
        auto args = jobArgs(j);
        QCOMPARE(client->call(ns5(5015), ns5(7006), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(cstr(store, ("OrderIDCode")), QString("JOB-A"));
        // Joined with commas, with the empty middle text still in its place. The material list is
        // treated differently: the job list test below sends an empty material and gets PP,ABS.
        QCOMPARE(cstr(store, ("WhareName")), QString("P1,,P3"));
        QCOMPARE(cstr(store, ("WhareIDCode")), QString("D1"));
        QCOMPARE(cstr(store, ("MoldIDCode")), QString(""));
        // Index 1 is PP-H in the choices of the variable, found for a job whose first material is
        // PP.
        QCOMPARE(store->getValueAsInt("SelResinType"), 1);
        QCOMPARE(store->getValueAsBool("MSAlrPrdRch"), false);
        QCOMPARE(store->getValueAsInt("SCntGodPrd"), 4000000);
        QCOMPARE(store->getValueAsInt("SCntGodLot"), 50);
        QCOMPARE(store->getValueAsInt("RSMldCav"), 6);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 21000);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 19000);
        QCOMPARE(client->value(ns5(6036)).toULongLong(), 4000000ull);
        QCOMPARE(client->value(ns5(6034)).toString(), QString("JOB-A"));
        // The mean of the two limits again: (21000 + 19000) / 2.
        QCOMPARE(client->value(ns5(6095)).toDouble(), 20000.0);
        QTRY_COMPARE(productionLabel("material")->text(), QString("Material: PP,ABS"));
        QTRY_COMPARE(productionLabel("lotIDCode")->text(), QString("JobDescription: Desc"));
        QTRY_COMPARE(productionLabel("productionDatasetDescription")->text(),
                     QString("ProductionDatasetDescription: Dataset"));
        QTRY_COMPARE(PanelState::currentMould, QString("RECIPE-9"));
        // The flag is down again once the call is answered and the page has its texts.
        QVERIFY(!PanelState::method_active.load());
    }

    // A burst of calls (a client may send anything) costs the GUI one run of the hand-over:
    // the production page and the current mould show the last call's values. The calls of
    // the burst change labels only: the controller holds their values after the first, so
    // they are answered without the GUI (a write is answered once the controller took it).
    void activeJobBurstIsOneGuiRun()
    {
        // Only the texts depend on i. The name, the product, the counts and the cavities are the
        // same in each call, which keeps the controller out of the burst.
        auto job = [](int i) {
            return Job{QStringLiteral("BURST"), QStringLiteral("Desc %1").arg(i), QStringLiteral("Cust %1").arg(i),
                       QStringLiteral("RECIPE-%1").arg(i), QStringLiteral("Dataset %1").arg(i), {"PP"}, {"P"}, {"D"},
                       true, 100, 10, 0.0, "", 2};
        };
        {
            auto args = jobArgs(job(-1));
            QCOMPARE(client->call(ns5(5015), ns5(7006), args), UA_STATUSCODE_GOOD);
            clearArgs(args);
        }
        // Delivers what the first call queued, so that the counter starts with nothing pending.
        QCoreApplication::processEvents();
        GuiRunCounter runs;
        for (int i = 0; i < 200; ++i) {
            auto args = jobArgs(job(i));
            // Held keeps the client from running the GUI's events while it waits. The hand-overs
            // of all 200 calls therefore meet an event loop that stands still until the line after
            // the loop.
            const UA_StatusCode rc = client->call(ns5(5015), ns5(7006), args, nullptr, UaClient::Events::Held);
            clearArgs(args);
            QCOMPARE(rc, UA_STATUSCODE_GOOD);
        }
        QCoreApplication::processEvents();
        // The server thread must not queue a new run while one is pending; the pending run takes
        // the latest values, which is why the labels show number 199.
        QCOMPARE(runs.count, 1);
        QCOMPARE(productionLabel("lotIDCode")->text(), QString("JobDescription: Desc 199"));
        QCOMPARE(productionLabel("customerName")->text(), QString("Cust 199"));
        QCOMPARE(productionLabel("productionDatasetDescription")->text(),
                 QString("ProductionDatasetDescription: Dataset 199"));
        QCOMPARE(PanelState::currentMould, QString("RECIPE-199"));
        QCOMPARE(cstr(h->store(), "OrderIDCode"), QString("BURST"));
    }

    void sendCyclicJobListWritesTheFirstJob()
    {
        // A list entry has no stop flag of its own here: the file's StopOrder is expected to be
        // true along with this variable.
        h->store()->setValue("MSAlrPrdRch", true);
        // Two entries go out, and the second must leave no trace: one file is expected in the
        // folder.
        UA_CyclicJobListElementType jobs[2];
        for (auto& e : jobs)
            UA_CyclicJobListElementType_init(&e);
        jobs[0].jobName = UA_STRING_ALLOC("JL1");
        jobs[0].customerName = UA_STRING_ALLOC("");
        jobs[0].mouldId = UA_STRING_ALLOC("MO\"1");
        jobs[0].plannedStart = 0;
        jobs[0].nominalParts = 300;
        jobs[0].expectedCycleTime = 20000.0;
        jobs[0].numCavities = 2;
        // The empty text in the middle is left out when the materials are joined for the file,
        // which gives PP,ABS.
        UA_String material[3] = {UA_STRING_ALLOC("PP"), UA_STRING_ALLOC(""), UA_STRING_ALLOC("ABS")};
        jobs[0].material = material;
        jobs[0].materialSize = 3;
        jobs[1].jobName = UA_STRING_ALLOC("JL2");
        UA_Variant list;
        UA_Variant_init(&list);
        UA_Variant_setArrayCopy(&list, jobs, 2, &UA_TYPES_PLASTICS[UA_TYPES_PLASTICS_CYCLICJOBLISTELEMENTTYPE]);
        // The array lives on the stack and was lent to the structure, so it is taken out before
        // the clear call, which would otherwise free it. The variant has a deep copy by then.
        jobs[0].material = nullptr;
        jobs[0].materialSize = 0;
        for (auto& s : material)
            UA_String_clear(&s);
        for (auto& e : jobs)
            UA_CyclicJobListElementType_clear(&e);
        QCOMPARE(client->call(ns5(5014), ns5(7016), {list}), UA_STATUSCODE_GOOD);
        UA_Variant_clear(&list);

        // A planned start of 0 is the OPC UA epoch, the first day of 1601, which lies 11644473600
        // seconds before 1970. Hence the minus sign in both the name and the Date member.
        const QString path = m_jobs.filePath("JL1_-11644473600.json");
        QVERIFY(QFile::exists(path));
        QCOMPARE(QDir(m_jobs.path()).entryList(QDir::Files).size(), 1);
        const QByteArray text = readFile(path);
        const QJsonObject doc = QJsonDocument::fromJson(text).object();
        // The customer here is the CustomerID of the database, 55. The job's customer name would
        // be a separate member, and it is absent because the name is empty.
        QCOMPARE(doc.value("Customer").toString(), QString("55"));
        QCOMPARE(doc.value("Date").toDouble(), -11644473600.0);
        const QJsonObject vars = doc.value("Variables").toObject();
        // The job names no dataset, so the recipe members are left out altogether.
        QVERIFY(!vars.contains("RecipesName"));
        QCOMPARE(vars.value("StopOrder").toString(), QString("true"));
        const QJsonObject extra = doc.value("ExtraDataSet").toObject();
        QCOMPARE(extra.value("S_material").toString(), QString("PP,ABS"));
        QVERIFY(!extra.contains("S_customerName"));
        QCOMPARE(extra.value("MoldIDCode").toString(), QString("MO\"1"));
        // 20000 ms are 20 s, and 5 percent more are 21 s: the file counts in seconds although the
        // method takes milliseconds.
        QCOMPARE(extra.value("SHLCycT").toDouble(), 21.0);
        QFile::remove(path);
    }

    void productionDatasetList()
    {
        // The recipe page's folder: the program's folder + "/recipes", not the working folder.
        QDir app(m_appDir.path());
        // The inner folder holds a recipe too, which must not be listed: the search does not go
        // into sub-folders. Of the others, b.mould shows that the case of the extension does not
        // matter, and c.SETUP that other kinds are left out.
        QVERIFY(app.mkpath("recipes/old"));
        for (const char* name : {"recipes/a.MOULD", "recipes/b.mould", "recipes/c.SETUP", "recipes/old/d.MOULD"}) {
            QFile f(app.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QDir work(h->dir());
        QVERIFY(work.mkpath("recipes"));
        // A recipe in the working folder that would turn up in the answer if the server looked
        // there.
        QFile decoy(work.filePath("recipes/working.MOULD"));
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        std::vector<UA_Variant> args = {stringVar(""), stringVar("")};
        QVariantList out;
        QCOMPARE(client->call(ns5(5022), ns5(7022), args, &out), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(out.size(), 1);
        QStringList names = out.first().toStringList();
        // The order of the folder listing is not part of what is checked.
        names.sort();
        QCOMPARE(names, (QStringList{"a.MOULD", "b.mould"}));
    }

    void panelValuesArePushed()
    {
        // Limits set before the fields exist: a bound field pushes each change it sees.
        h->store()->setValue("SHLCycT", 10500);
        h->store()->setValue("SLLCycT", 9500);
        auto* prodField = new Mivo::Widgets::EditInteger;
        prodField->setVariableName("SCntGodPrd");
        auto* cavField = new Mivo::Widgets::EditInteger;
        cavField->setVariableName("RSMldCav");
        auto* highField = new Mivo::Widgets::EditInteger;
        highField->setVariableName("SHLCycT");
        auto* order = new Mivo::Widgets::EditCString;
        order->setVariableName("OrderIDCode");
        for (QWidget* w : {static_cast<QWidget*>(prodField), static_cast<QWidget*>(cavField),
                           static_cast<QWidget*>(highField), static_cast<QWidget*>(order)})
            h->adopt(w, false);
        using IntSlot = void (formCtrlSOptions::*)(int);
        using TextSlot = void (formCtrlSOptions::*)(QString);
        // All three fields share one slot that gets a bare number, so the slot has to tell from
        // the sending field's variable which node is meant. The cast picks one of the two
        // overloads.
        for (auto* f : {prodField, cavField, highField})
            connect(f, &Mivo::Widgets::EditInteger::integerVariableValueChanged, page,
                    static_cast<IntSlot>(&formCtrlSOptions::update_UA_var));
        connect(order, &Mivo::Widgets::EditCString::stringVariableValueChanged, page,
                static_cast<TextSlot>(&formCtrlSOptions::update_UA_var));
        // Here the test object plays the page that announces a new recipe. Its text arrives at the
        // dataset name node, as the last check shows.
        connect(this, &TestOpcUaServer::recipeChanged, page, static_cast<TextSlot>(&formCtrlSOptions::update_UA_var));

        // The slots hand the writes to the server thread: the values arrive shortly after. The
        // panel's own values go no further than the nodes (nothing comes back to the store).
        const int parts = h->store()->getValueAsInt("SCntGodPrd");
        // The signal is emitted by hand and the store is not touched, so the node and the store
        // hold different numbers afterwards. That makes a value coming back from the node visible.
        emit prodField->integerVariableValueChanged(5000);
        QTRY_COMPARE(client->value(ns5(6036)).toULongLong(), quint64(5000));
        QCOMPARE(h->store()->getValueAsInt("SCntGodPrd"), parts);
        emit cavField->integerVariableValueChanged(4);
        QTRY_COMPARE(client->value(ns5(6098)).toULongLong(), quint64(4));
        // The mean of 10.500 s and 9.500 s, in ms; the limits stay as they are.
        emit highField->integerVariableValueChanged(10500);
        QTRY_COMPARE(client->value(ns5(6095)).toDouble(), 10000.0);
        QCOMPARE(h->store()->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(h->store()->getValueAsInt("SLLCycT"), 9500);
        // A high limit raised to 12 s pushes 10750 ms; the server leaves both limits as the
        // panel has them (only a client's ExpectedCycleTime sets them).
        h->store()->setValue("SHLCycT", 12000);
        emit highField->integerVariableValueChanged(12000);
        // (12000 + 9500) / 2 = 10750. Treated like a client's write, this would set limits of 5
        // percent around 10750 ms, so the checks after the wait look for exactly that.
        QTRY_COMPARE(client->value(ns5(6095)).toDouble(), 10750.0);
        QTest::qWait(300);
        QCOMPARE(h->store()->getValueAsInt("SHLCycT"), 12000);
        QCOMPARE(h->store()->getValueAsInt("SLLCycT"), 9500);

        const QString longCode(120, QChar('x'));
        emit order->stringVariableValueChanged(longCode);
        // A text from the panel is cut to 99 characters for the node, whereas a client's text that
        // is too long is refused.
        QTRY_COMPARE(client->value(ns5(6034)).toStringList(), QStringList{QString(99, QChar('x'))});
        emit recipeChanged("ABC");
        QTRY_COMPARE(client->value(ns5(6039)).toStringList(), QStringList{"ABC"});
    }

    void jobListRequestRaisesOneEvent()
    {
        // The library's default settings do here; the events are then fetched by the loop further
        // down.
        UA_CreateSubscriptionResponse sub = UA_Client_Subscriptions_create(
            client->handle(), UA_CreateSubscriptionRequest_default(), nullptr, nullptr, nullptr);
        QCOMPARE(sub.responseHeader.serviceResult, UA_STATUSCODE_GOOD);
        UA_MonitoredItemCreateRequest item;
        UA_MonitoredItemCreateRequest_init(&item);
        item.itemToMonitor.nodeId = UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER);
        item.itemToMonitor.attributeId = UA_ATTRIBUTEID_EVENTNOTIFIER;
        item.monitoringMode = UA_MONITORINGMODE_REPORTING;
        UA_EventFilter filter;
        UA_EventFilter_init(&filter);
        // This order decides the positions of the fields in onEvent.
        const char* names[4] = {"Severity", "SourceName", "Message", "EventType"};
        UA_SimpleAttributeOperand select[4];
        UA_QualifiedName paths[4];
        for (int i = 0; i < 4; ++i) {
            UA_SimpleAttributeOperand_init(&select[i]);
            select[i].typeDefinitionId = UA_NODEID_NUMERIC(0, UA_NS0ID_BASEEVENTTYPE);
            // The name is borrowed and not copied, so neither it nor the select clauses are
            // cleared afterwards. They are local arrays and have to stay valid until the monitored
            // item has been created.
            paths[i] = UA_QUALIFIEDNAME(0, const_cast<char*>(names[i]));
            select[i].browsePath = &paths[i];
            select[i].browsePathSize = 1;
            select[i].attributeId = UA_ATTRIBUTEID_VALUE;
        }
        filter.selectClauses = select;
        filter.selectClausesSize = 4;
        item.requestedParameters.filter.encoding = UA_EXTENSIONOBJECT_DECODED;
        item.requestedParameters.filter.content.decoded.data = &filter;
        item.requestedParameters.filter.content.decoded.type = &UA_TYPES[UA_TYPES_EVENTFILTER];
        EventSeen seen;
        // The address of seen is kept by the client library, so the subscription is deleted before
        // the function ends.
        UA_MonitoredItemCreateResult created = UA_Client_MonitoredItems_createEvent(
            client->handle(), sub.subscriptionId, UA_TIMESTAMPSTORETURN_BOTH, item, &seen, onEvent, nullptr);
        QCOMPARE(created.statusCode, UA_STATUSCODE_GOOD);

        // Raised after the monitored item exists, since an event is not kept for later
        // subscribers.
        page->joblist_request_event();
        QVERIFY(PageHarness::waitUntil([&] {
            // Callbacks are delivered from within this call; without it the count would stay at 0.
            UA_Client_run_iterate(client->handle(), 20);
            return seen.count > 0;
        }, 20000));
        QCOMPARE(seen.count, 1);
        QCOMPARE(seen.severity, quint64(100));
        QCOMPARE(seen.sourceName, QString("Jobs"));
        QCOMPARE(seen.message, QString("en-US|The operator has requested a call of SendCyclicJobList"));
        QCOMPARE(seen.typeNs, UA_UInt16(3));
        QCOMPARE(seen.typeId, UA_UInt32(1028));
        UA_Client_Subscriptions_deleteSingle(client->handle(), sub.subscriptionId);
        UA_CreateSubscriptionResponse_clear(&sub);
        UA_MonitoredItemCreateResult_clear(&created);
    }

    // With trust on first use, an unknown client certificate is trusted and kept in the
    // trust folder; without it (the main server) the same certificate is refused. One that
    // the security policies refuse (a 1024-bit key) is neither trusted nor kept.
    // A client that calls as soon as the server takes it in finds the methods' behaviour:
    // the callbacks are in place before the server serves anyone (here the GUI thread runs
    // no event meanwhile).
    void methodsWorkRightAfterStart()
    {
        auto store = h->store();
        // Starts at 0, so that the 1 read at the end comes from this call and not from an earlier
        // test.
        store->setValue("HMI_ReqPrdRes", 0);
        const int second = quietPort();
        auto* other = h->build<formCtrlSOptions>();
        startOn(other, second);
        QVERIFY(other->worker());
        UaClient early(security("mes", "mes-pw"));
        QElapsedTimer waited;
        waited.start();
        UA_StatusCode rc = UA_STATUSCODE_BADNOTCONNECTED;
        // The server needs a while to listen, so the connection is tried every 20 ms for up to a
        // minute. The wait sleeps instead of running events, which would let the GUI thread help
        // the server along.
        while ((rc = early.connect(second)) != UA_STATUSCODE_GOOD && waited.elapsed() < 60000)
            QThread::msleep(20);
        QCOMPARE(rc, UA_STATUSCODE_GOOD);
        rc = early.call(ns5(5016), ns5(7009), {});
        QVERIFY2(rc == UA_STATUSCODE_GOOD, UA_StatusCode_name(rc));
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 1);
        QCOMPARE(early.attribute(ns5(7009), UA_ATTRIBUTEID_USEREXECUTABLE), QVariant(true));
        other->on_pbStopOPC_released();
    }

    // A server stopped while a method call waits for the controller ends without waiting
    // for it: the call is answered BadShutdown, the server's worker ends.
    void stopWhileACallWaits()
    {
        auto store = h->store();
        const int second = quietPort();
        auto* other = h->build<formCtrlSOptions>();
        startOn(other, second);
        QVERIFY(other->worker());
        UaClient caller(security("mes", "mes-pw"));
        QVERIFY(PageHarness::waitUntil([&] { return caller.connect(second) == UA_STATUSCODE_GOOD; }, 60000));
        // Waits until the method is executable for this user, so that the call below gets as far
        // as the controller.
        QVERIFY(PageHarness::waitUntil([&] {
            return caller.attribute(ns5(7006), UA_ATTRIBUTEID_USEREXECUTABLE) == QVariant(true);
        }, 20000));
        const int cavities = store->getValueAsInt("RSMldCav");
        // The controller answers the job's write busy: it is sent again while the call waits.
        ControllerSim::PlcSimServer::Refusal busy;
        // Limited to the registers of RSMldCav, so the job's other values can be taken and the
        // call is left waiting for this one.
        busy.kind = ControllerSim::PlcSimServer::Refusal::Writes;
        for (const auto& p : store->remotePoints())
            if (p.index == store->indexOf("RSMldCav")) {
                busy.address = p.address;
                busy.count = p.nRegisters;
            }
        const int rule = h->controller()->addRefusal(busy);
        Job j{"STOPJOB", "D", "C", "R", "PD", {"PP"}, {"X"}, {"Y"}, false, 10, 10, 0.0, "M", quint32(cavities + 1)};
        auto args = jobArgs(j);
        std::atomic<bool> done{false};
        UA_StatusCode rc = UA_STATUSCODE_GOOD;
        // The call blocks until it is answered, so it runs in a thread of its own while this one
        // stops the server. Held is needed because the GUI's events must be run by the GUI thread
        // and not from here.
        std::thread call([&] {
            rc = caller.call(ns5(5015), ns5(7006), args, nullptr, UaClient::Events::Held);
            done = true;
        });
        // The results are kept in variables and checked after the join: a failing check in between
        // would destroy a running thread object, which ends the program.
        const bool waiting = PageHarness::waitUntil([&] { return store->writePending(store->indexOf("RSMldCav")); });
        other->on_pbStopOPC_released();
        const bool answered = PageHarness::waitUntil([&] { return done.load(); }, 20000);
        const bool ended = PageHarness::waitUntil([&] { return !other->worker(); }, 20000);
        call.join();
        clearArgs(args);
        h->controller()->removeRefusal(rule);
        // The store may still have the refused write on its way. It has to be settled before the
        // next test uses the same variable.
        QVERIFY(PageHarness::writesAnswered(*store, 20000));
        QVERIFY(waiting);
        QVERIFY(answered);
        QVERIFY(ended);
        QVERIFY2(rc == UA_STATUSCODE_BADSHUTDOWN, UA_StatusCode_name(rc));
        // Started again, the server takes the port and its callers.
        startOn(other, second);
        UaClient again(security("mes", "mes-pw"));
        QVERIFY(PageHarness::waitUntil([&] { return again.connect(second) == UA_STATUSCODE_GOOD; }, 60000));
        other->on_pbStopOPC_released();
    }

    void trustOnFirstUse()
    {
        QByteArray certificate;
        // One certificate for both servers, so the setting is the only thing that decides whether
        // it gets in.
        const UaClient::Security s = stranger(&certificate);
        QVERIFY(!certificate.isEmpty());
        {
            UaClient refused(s);
            QVERIFY(refused.connect(port) != UA_STATUSCODE_GOOD);
        }
        const int second = quietPort();
        QSettings settings("Solvane Soft", "presscon");
        settings.setValue(OpcUa::ServerSettings::kPort, second);
        // The setting is there just for the start of the second server and removed directly
        // afterwards; the main server never sees it.
        settings.setValue(OpcUa::ServerSettings::kTrustOnFirstUse, true);
        auto* other = h->build<formCtrlSOptions>();
        PageHarness::click(other->findChild<QPushButton*>("pushButton"));
        settings.setValue(OpcUa::ServerSettings::kPort, port);
        settings.remove(OpcUa::ServerSettings::kTrustOnFirstUse);
        QVERIFY(PageHarness::waitUntil(
            [other] { return other->findChild<QLabel*>("eu77_log")->text().startsWith("Server OPC UA Status"); }, 60000));
        // Listed before any client of this server has tried to connect, to notice a certificate
        // that was kept although its owner was refused.
        const QStringList before = QDir(h->filePath("opcua/trusted")).entryList(QDir::Files);
        for (const char* policy : {UaClient::kBasic256Sha256, UaClient::kAes128}) {
            QByteArray weakCertificate;
            UaClient::Security weak = stranger(&weakCertificate, 1024);
            QVERIFY(!weakCertificate.isEmpty());
            weak.policy = policy;
            UaClient refused(weak);
            QVERIFY(refused.connect(second) != UA_STATUSCODE_GOOD);
            QCOMPARE(QDir(h->filePath("opcua/trusted")).entryList(QDir::Files), before);
        }
        UaClient first(s);
        QCOMPARE(first.connect(second), UA_STATUSCODE_GOOD);
        // The kept file is named after the SHA-1 hash of the certificate in hex, so the same
        // certificate always maps to the same file.
        const QString kept = QCryptographicHash::hash(certificate, QCryptographicHash::Sha1).toHex() + ".der";
        QVERIFY(!before.contains(kept));
        QCOMPARE(readFile(h->filePath("opcua/trusted/" + kept)), certificate);
        PageHarness::click(other->findChild<QPushButton*>("pbStopOPC"));
    }

    // Runs last: stop, restart at once (the old worker's late end leaves the page alone).
    void stopAndRestart()
    {
        auto* start = page->findChild<QPushButton*>("pushButton");
        auto* stop = page->findChild<QPushButton*>("pbStopOPC");
        // The clients leave first (connections the server closes keep its port a while).
        client.reset();
        anon.reset();
        PageHarness::click(stop);
        QCOMPARE(eu77Log(), QString("Server OPC UA Stopped"));
        QVERIFY(start->isVisible() && !stop->isVisible());
        QVERIFY(!page->worker());
        // The worker pointer is gone at once, but the server ends in its own thread. A new probe
        // is made each time until the port no longer answers.
        QVERIFY(PageHarness::waitUntil([this] {
            UaClient probe;
            return probe.connect(port) != UA_STATUSCODE_GOOD;
        }, 20000));
        // Stop with nothing started changes only the page.
        PageHarness::click(stop);
        QCOMPARE(eu77Log(), QString("Server OPC UA Stopped"));

        PageHarness::click(start);
        topc_ua_eu77* first = page->worker();
        QVERIFY(first);
        // Both slots run back to back with no event in between, so the old worker's end is still
        // to be reported when the new one has been started.
        page->on_pbStopOPC_released();
        page->on_pushButton_released();
        QVERIFY(page->worker());
        // The new server waits for the old one to end, and takes the port over the
        // connections the old one closed (the kernel keeps them for a minute).
        QVERIFY(waitServing());
        QCOMPARE(eu77Log(), QString("Server OPC UA Status Good\n"));
        QVERIFY(stop->isVisible() && !start->isVisible());
        UaClient again;
        QVERIFY(PageHarness::waitUntil([&] { return again.connect(port) == UA_STATUSCODE_GOOD; }, 20000));
        // Values written by clients before do not survive a restart.
        QCOMPARE(again.value(ns5(6067)).toULongLong(), quint64(0));
        // The certificate of the first start is used again, and the user still gets in.
        QCOMPARE(readFile(h->filePath("opcua/server_cert.der")), m_serverCertificate);
        UaClient user(security("mes", "mes-pw"));
        QVERIFY(PageHarness::waitUntil([&] { return user.connect(port) == UA_STATUSCODE_GOOD; }, 20000));
        // Right after the start the write may be refused until the callbacks are in place, so it
        // is repeated until it is answered Good.
        QVERIFY(PageHarness::waitUntil([&] {
            return user.writeString(ns5(6034), "AFTER-RESTART") == UA_STATUSCODE_GOOD;
        }, 20000));
        QCOMPARE(cstr(h->store(), "OrderIDCode"), QString("AFTER-RESTART"));
    }

    // A port that another OPC UA server holds (one that allows address reuse itself): the
    // worker ends without a result and the page shows it stopped.
    void portInUse()
    {
        const int taken = quietPort();
        UA_ServerConfig config;
        // The library's set-up function expects a zeroed structure and would take leftover bytes
        // for existing settings.
        std::memset(&config, 0, sizeof(config));
        QCOMPARE(UA_ServerConfig_setMinimal(&config, UA_UInt16(taken), nullptr), UA_STATUSCODE_GOOD);
        config.tcpReuseAddr = true;
        UA_Server* blocker = UA_Server_newWithConfig(&config);
        QVERIFY(blocker);
        // From here on the port is bound and listening, before the page tries to start its own
        // server on it.
        QCOMPARE(UA_Server_run_startup(blocker), UA_STATUSCODE_GOOD);
        QSettings("Solvane Soft", "presscon").setValue(OpcUa::ServerSettings::kPort, taken);
        auto* second = h->build<formCtrlSOptions>();
        PageHarness::click(second->findChild<QPushButton*>("pushButton"));
        QVERIFY(second->worker());
        // The page lets go of the worker when it ends, so a null pointer is the sign that the
        // failed start has been noticed.
        QVERIFY(PageHarness::waitUntil([second] { return !second->worker(); }, 60000));
        QCOMPARE(second->findChild<QLabel*>("eu77_log")->text(), QString("Server OPC UA Stopped"));
        QVERIFY(second->findChild<QPushButton*>("pushButton")->isVisible());
        QSettings("Solvane Soft", "presscon").setValue(OpcUa::ServerSettings::kPort, port);
        // Shut down before it is deleted, which closes the listening socket properly.
        UA_Server_run_shutdown(blocker);
        UA_Server_delete(blocker);
    }

signals:
    // Emitted by panelValuesArePushed in place of a real page's signal; the single text parameter
    // has to match the slot it is connected to.
    void recipeChanged(QString name);
};

// The pages and fields are widgets, so this main function creates a full application object, which
// the queued calls to the GUI also need.
QTEST_MAIN(TestOpcUaServer)
#include "tst_opcuaserver.moc"
