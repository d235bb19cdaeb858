// The OPC UA server as an MES sees it: started from the options page on a free loopback
// port, browsed, read, written and called by a real open62541 client, with the data store
// (and the controller stand-in behind it) on the other side.
#include "formctrlsoptions.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "machineidentity.h"
#include "pageharness.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"
#include "shellsettings.h"
#include "systempaths.h"
#include "mivo/widgets/editcstring.h"
#include "mivo/widgets/editinteger.h"

#include "uaclient.h"

#include <open62541/client_subscriptions.h>
#include <open62541/types_plastics_generated_handling.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

const char* kDb = R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var Ip_Addr_CIM{1..4} int default=1
var NM_Addr_CIM{1..4} int default=255
var Gw_Addr_CIM{1..4} int default=1
var EnIpAddrCIM bool default=0
var MAuEnOpcUa bool default=0
var ConvUnitSel int default=0 choices="Metric|Imperial|Metric Kg/cm2"
var SUrlI40Addr string
var DosUnitSel int default=0 choices="mm|g"
var RSMldCav int default=-1
var SCntGodPrd int default=-1
var SCntGodLot int default=100
var RvPrdPcsG int default=3
var SHLCycT int default=2100
var SLLCycT int default=1900
var OrderIDCode cstring len=128 default="ORD1"
var WhareName cstring default="Widget"
var WhareIDCode cstring default="W-1"
var MoldIDCode cstring default="M-1"
var SelResinType int default=0 choices="ABS|PP-H|PC"
var MICustName cstring default="Cust"
var MIMachIDNum cstring default="SN42"
var MIMachModel cstring default="M1"
var IDJsonApp int default=7
var CustomerID int default=55
var RvPrdTCycT int remote=plc addr=100
var RvPrdLotPcs int default=12
var RvPrdPcsW int default=-1
var RvPrdMCyCnt int default=77
var MSAlrPrdRch bool default=1
var HMI_ReqPrdRes int default=0
var AlrPr2_X0F bool default=0
var PosClOp int dec=2 remote=plc addr=110 recipe=MOULD default=12.34 descr="Clamp open position"
var LocalMould int dec=2 recipe=MOULD default=1.00
var EnergyKWh real default=2.5
var FlagWatt bool default=1 access=1
var Weight4hour int default=1
)";

UA_NodeId ns5(UA_UInt32 id) { return UA_NODEID_NUMERIC(5, id); }

// A C string variable's text (the store gives its bytes up to the length).
QString cstr(const std::shared_ptr<Mivo::DataStore>& store, const char* name)
{
    return QString::fromUtf8(store->getCString(name).c_str());
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

UA_Variant stringVar(const QString& text)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_String s = UA_STRING_ALLOC(text.toUtf8().constData());
    UA_Variant_setScalarCopy(&v, &s, &UA_TYPES[UA_TYPES_STRING]);
    UA_String_clear(&s);
    return v;
}

UA_Variant stringsVar(const QStringList& texts)
{
    std::vector<UA_String> items;
    for (const QString& t : texts)
        items.push_back(UA_STRING_ALLOC(t.toUtf8().constData()));
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setArrayCopy(&v, items.data(), items.size(), &UA_TYPES[UA_TYPES_STRING]);
    for (UA_String& s : items)
        UA_String_clear(&s);
    return v;
}

template <class T>
UA_Variant scalarVar(T value, int type)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setScalarCopy(&v, &value, &UA_TYPES[type]);
    return v;
}

struct Job {
    QString name, description, customer, dataset, datasetDescription;
    QStringList material, product, productDescription;
    bool continueAtEnd = false;
    quint64 parts = 0, boxParts = 0;
    double cycleTime = 0;
    QString mould;
    quint32 cavities = 0;
};

std::vector<UA_Variant> jobArgs(const Job& j)
{
    return {stringVar(j.name), stringVar(j.description), stringVar(j.customer), stringVar(j.dataset),
            stringVar(j.datasetDescription), stringsVar(j.material), stringsVar(j.product),
            stringsVar(j.productDescription), scalarVar<UA_Boolean>(j.continueAtEnd, UA_TYPES_BOOLEAN),
            scalarVar<UA_UInt64>(j.parts, UA_TYPES_UINT64), scalarVar<UA_UInt64>(j.boxParts, UA_TYPES_UINT64),
            scalarVar<UA_Double>(j.cycleTime, UA_TYPES_DOUBLE), stringVar(j.mould),
            scalarVar<UA_UInt32>(j.cavities, UA_TYPES_UINT32)};
}

void clearArgs(std::vector<UA_Variant>& args)
{
    for (UA_Variant& v : args)
        UA_Variant_clear(&v);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct EventSeen {
    int count = 0;
    quint64 severity = 0;
    QString sourceName;
    QString message;
    UA_UInt16 typeNs = 0;
    UA_UInt32 typeId = 0;
};

void onEvent(UA_Client*, UA_UInt32, void*, UA_UInt32, void* context, size_t nFields, UA_Variant* fields)
{
    auto* seen = static_cast<EventSeen*>(context);
    ++seen->count;
    if (nFields < 4)
        return;
    seen->severity = UaClient::toQt(fields[0]).toULongLong();
    seen->sourceName = UaClient::toQt(fields[1]).toString();
    seen->message = UaClient::toQt(fields[2]).toString();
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
    QTemporaryDir m_jobs;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
    std::unique_ptr<PageHarness> h;
    formCtrlSOptions* page = nullptr;
    QWidget* production = nullptr;
    std::unique_ptr<UaClient> client;
    int port = 0;

    QLabel* productionLabel(const char* name) { return production->findChild<QLabel*>(name); }
    QString eu77Log() { return page->findChild<QLabel*>("eu77_log")->text(); }
    bool waitServing() { return PageHarness::waitUntil([this] { return eu77Log().startsWith("Server OPC UA Status"); }, 60000); }

private slots:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        port = freePort();
        {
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

        // Stand-ins of the pages whose widgets give the start texts and take the job labels.
        production = new QWidget;
        production->setObjectName("formTabProducounter");
        auto* resin = new QComboBox(production);
        resin->setObjectName("mivoComboBox");
        resin->addItems({"ABS", "PP-H"});
        resin->setCurrentIndex(1);
        for (const char* name : {"customerName", "lotIDCode", "material", "productionDatasetDescription"}) {
            auto* l = new QLabel(production);
            l->setObjectName(name);
        }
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
        for (auto [name, text] : {std::pair{"labelVer0", "1.2.3"}, std::pair{"labelVer3", "4.5.6"}}) {
            auto* l = new QLabel(text, versions);
            l->setObjectName(name);
        }
        h->adopt(versions, false);
        PanelState::currentMould = "MOULD-A";
        qstrcpy(PanelState::mesMachineId, "IMM_MES_Test_42");
        PanelState::statusFlags = 0;

        page = h->build<formCtrlSOptions>();
        auto* start = page->findChild<QPushButton*>("pushButton");
        QVERIFY(start->isVisible());
        PageHarness::click(start);
        QVERIFY(page->worker());
        QVERIFY(page->findChild<QPushButton*>("pbStopOPC")->isVisible());
        QVERIFY(waitServing());
        QCOMPARE(eu77Log(), QString("Server OPC UA Status Good\n"));
        client = std::make_unique<UaClient>();
        QCOMPARE(client->connect(port), UA_STATUSCODE_GOOD);
        PageHarness::saveScreen(page, "formCtrlSOptions");
    }

    void cleanupTestCase()
    {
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

    void machineInterfaceIsBrowsable()
    {
        bool found = false;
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
        QTest::newRow("NumCavities from -1") << 6098 << QVariant(quint64(4294967295u));
        QTest::newRow("NominalParts from -1") << 6036 << QVariant(quint64(~quint64(0)));
        QTest::newRow("NominalBoxParts") << 6097 << QVariant(quint64(100));
        QTest::newRow("ExpectedCycleTime") << 6095 << QVariant(2.0);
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
        QVERIFY(h->setControllerInt("RvPrdTCycT", 1234));
        QVERIFY(h->waitForStoreInt("RvPrdTCycT", 1234));
        QVERIFY(qAbs(client->value(ns5(6049)).toDouble() - 1.234) < 1e-9);
        QCOMPARE(client->value(ns5(6043)).toULongLong(), ~quint64(0));
        QCOMPARE(client->value(ns5(6107)).toULongLong(), quint64(77));
        QCOMPARE(client->value(ns5(6102)).toULongLong(), quint64(12));
        QCOMPARE(client->value(ns5(6045)).toULongLong(), quint64(3));
        PanelState::spcCycleAverage = 12.5f;
        QCOMPARE(client->value(ns5(6099)).toDouble(), 12.5);
        h->store()->setValue("RvPrdMCyCnt", 78);
        QCOMPARE(client->value(ns5(6107)).toULongLong(), quint64(78));
    }

    void machineMode_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("mode");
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
        PanelState::statusFlags = flags;
        QCOMPARE(client->value(ns5(6027)).toLongLong(), qint64(mode));
        PanelState::statusFlags = 0;
    }

    void activeDataSet()
    {
        auto store = h->store();
        const int posIndex = store->indexOf("PosClOp");
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * posIndex))).toDouble(), 12.34);
        QVERIFY(h->setControllerInt("PosClOp", 5678));
        QVERIFY(h->waitForStoreInt("PosClOp", 5678));
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * posIndex))).toDouble(), 56.78);
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf("EnergyKWh")))).toDouble(), 2.5);
        QCOMPARE(client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf("RvPrdMCyCnt")))).toDouble(), 78.0);
        const UA_NodeId watt = ns5(UA_UInt32(10000 + 2 * store->indexOf("FlagWatt")));
        QCOMPARE(client->value(watt), QVariant(true));
        // Read-only for clients (access 1); local MOULD variables and other names are not published.
        QVERIFY(client->write<UA_Boolean>(watt, false, UA_TYPES_BOOLEAN) != UA_STATUSCODE_GOOD);
        for (const char* name : {"LocalMould", "Weight4hour", "SHLCycT"}) {
            UA_StatusCode rc = UA_STATUSCODE_GOOD;
            client->value(ns5(UA_UInt32(10000 + 2 * store->indexOf(name))), &rc);
            QCOMPARE(rc, UA_STATUSCODE_BADNODEIDUNKNOWN);
        }
        UA_LocalizedText d;
        QCOMPARE(UA_Client_readDescriptionAttribute(client->handle(), ns5(UA_UInt32(10000 + 2 * posIndex)), &d),
                 UA_STATUSCODE_GOOD);
        QCOMPARE(UaClient::text(d.text),
                 QString("%1-(2)-Clamp open position").arg(posIndex, 5, 10, QChar('0')));
        UA_LocalizedText_clear(&d);
    }

    void clientWritesReachThePlc()
    {
        auto store = h->store();
        QCOMPARE(client->writeString(ns5(6034), "J-77"), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(store, ("OrderIDCode")), QString("J-77"));
        QCOMPARE(client->write<UA_UInt64>(ns5(6036), 5000000000ull, UA_TYPES_UINT64), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SCntGodPrd"), 705032704);
        QCOMPARE(client->write<UA_UInt32>(ns5(6098), 8, UA_TYPES_UINT32), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("RSMldCav"), 8);
        QCOMPARE(client->write<UA_Boolean>(ns5(6031), true, UA_TYPES_BOOLEAN), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsBool("MSAlrPrdRch"), false);
        QCOMPARE(client->writeStrings(ns5(6040), {"P1", "P2"}), UA_STATUSCODE_GOOD);
        QCOMPARE(cstr(store, ("WhareName")), QString("P1"));
        QCOMPARE(client->write<UA_Double>(ns5(6095), 10.0, UA_TYPES_DOUBLE), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 9500);
        // Both within 2 of the new targets: nothing changes.
        QCOMPARE(client->write<UA_Double>(ns5(6095), 10.001, UA_TYPES_DOUBLE), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 9500);
        // Labels of the production page and the current mould, in the GUI thread.
        QCOMPARE(client->writeString(ns5(6032), "ACME"), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(productionLabel("customerName")->text(), QString("ACME"));
        QCOMPARE(client->writeString(ns5(6032), ""), UA_STATUSCODE_GOOD);
        QCOMPARE(client->writeStrings(ns5(6035), {"PC"}), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(productionLabel("material")->text(), QString("Material: PC"));
        QCOMPARE(productionLabel("customerName")->text(), QString("ACME"));
        QCOMPARE(client->writeString(ns5(6039), "RX"), UA_STATUSCODE_GOOD);
        QTRY_COMPARE(PanelState::currentMould, QString("RX"));
        // Read-only job in preparation texts; its numbers keep what a client writes.
        QVERIFY(client->writeString(ns5(6062), "nope") != UA_STATUSCODE_GOOD);
        QCOMPARE(client->write<UA_UInt32>(ns5(6067), 9, UA_TYPES_UINT32), UA_STATUSCODE_GOOD);
        QCOMPARE(client->value(ns5(6067)).toULongLong(), quint64(9));
        QCOMPARE(store->getValueAsInt("RSMldCav"), 8);
        QVERIFY(client->write<UA_UInt64>(ns5(6107), 1, UA_TYPES_UINT64) != UA_STATUSCODE_GOOD);
    }

    void resetAndStopMethods()
    {
        auto store = h->store();
        QCOMPARE(client->call(ns5(5016), ns5(7009), {}), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 1);
        QCOMPARE(client->call(ns5(5016), ns5(7011), {}), UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsBool("AlrPr2_X0F"), true);
        // Methods without behaviour reach no code of the panel.
        store->setValue("HMI_ReqPrdRes", 0);
        QVERIFY(client->call(ns5(5016), ns5(7010), {}) != UA_STATUSCODE_GOOD);
        QCOMPARE(store->getValueAsInt("HMI_ReqPrdRes"), 0);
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
        UA_TimeZoneDataType tz{60, false};
        std::vector<UA_Variant> args = {scalarVar<UA_DateTime>(UA_DateTime_fromStruct(d), UA_TYPES_DATETIME),
                                        scalarVar(tz, UA_TYPES_TIMEZONEDATATYPE)};
        QCOMPARE(client->call(ns5(5003), ns5(7001), args), UA_STATUSCODE_GOOD);
        const auto dates = m_launcher->callsOf("sudo");
        QVERIFY(!dates.isEmpty());
        QCOMPARE(dates.first().arguments, (QStringList{"-S", "date", "030514072024.09"}));
        QCOMPARE(dates.first().input, QByteArray("pw-test\n"));
        QTRY_COMPARE(m_launcher->callsOf("sudo").size(), 2);
        const auto hw = m_launcher->callsOf("sudo").at(1);
        QCOMPARE(hw.mode, RecordingProcessLauncher::Mode::Start);
        QCOMPARE(hw.arguments, (QStringList{"-S", "--", SystemPaths::get(SystemPaths::HwClock), "--systohc"}));
        QCOMPARE(hw.input, QByteArray("pw-test\n"));
        clearArgs(args);

        // A year that does not fit the date program's form is refused and runs nothing.
        m_launcher->clear();
        d.year = 10000;
        args = {scalarVar<UA_DateTime>(UA_DateTime_fromStruct(d), UA_TYPES_DATETIME),
                scalarVar(tz, UA_TYPES_TIMEZONEDATATYPE)};
        QCOMPARE(client->call(ns5(5003), ns5(7001), args), UA_STATUSCODE_BADINVALIDARGUMENT);
        QVERIFY(m_launcher->calls().isEmpty());
        clearArgs(args);
    }

    void jobInPreparationWritesAJobFile()
    {
        auto store = h->store();
        store->setValue("SHLCycT", 1000);
        store->setValue("SLLCycT", 1000);
        Job j{"J1", "D", "C", "R1", "PD", {"PP"}, {"X"}, {"Y"}, false, 1000, 100, 30.5, "M7", 4};
        auto args = jobArgs(j);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(client->call(ns5(5020), ns5(7015), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        const QStringList files = QDir(m_jobs.path()).entryList({"J1_*.json"}, QDir::Files);
        QCOMPARE(files.size(), 1);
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
        // A job name with a folder separator gives no file, and the call still succeeds.
        j.name = "../escape";
        args = jobArgs(j);
        QCOMPARE(client->call(ns5(5020), ns5(7015), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(QDir(m_jobs.path()).entryList(QDir::Files).size(), 1);
        QVERIFY(QDir(m_jobs.path()).entryList({"*escape*"}, QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot).isEmpty());
        QFile::remove(m_jobs.filePath(files.first()));
    }

    void activeJobSetsThePlcAndThePage()
    {
        auto store = h->store();
        store->setValue("SHLCycT", 21);
        store->setValue("SLLCycT", 15);
        Job j{"JOB-A", "Desc", "", "RECIPE-9", "Dataset", {"PP", "ABS"}, {"P1", "", "P3"}, {"D1"}, true,
              4294967297ull, 50, 20.0, "", 6};
        auto args = jobArgs(j);
        QCOMPARE(client->call(ns5(5015), ns5(7006), args), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(cstr(store, ("OrderIDCode")), QString("JOB-A"));
        QCOMPARE(cstr(store, ("WhareName")), QString("P1,,P3"));
        QCOMPARE(cstr(store, ("WhareIDCode")), QString("D1"));
        QCOMPARE(cstr(store, ("MoldIDCode")), QString(""));
        QCOMPARE(store->getValueAsInt("SelResinType"), 1);
        QCOMPARE(store->getValueAsBool("MSAlrPrdRch"), false);
        QCOMPARE(store->getValueAsInt("SCntGodPrd"), 1);
        QCOMPARE(store->getValueAsInt("SCntGodLot"), 50);
        QCOMPARE(store->getValueAsInt("RSMldCav"), 6);
        QCOMPARE(store->getValueAsInt("SHLCycT"), 21);
        QCOMPARE(store->getValueAsInt("SLLCycT"), 19);
        QCOMPARE(client->value(ns5(6036)).toULongLong(), 4294967297ull);
        QCOMPARE(client->value(ns5(6034)).toString(), QString("JOB-A"));
        QCOMPARE(client->value(ns5(6095)).toDouble(), 20.0);
        QTRY_COMPARE(productionLabel("material")->text(), QString("Material: PP,ABS"));
        QTRY_COMPARE(productionLabel("lotIDCode")->text(), QString("JobDescription: Desc"));
        QTRY_COMPARE(productionLabel("productionDatasetDescription")->text(),
                     QString("ProductionDatasetDescription: Dataset"));
        QTRY_COMPARE(PanelState::currentMould, QString("RECIPE-9"));
        QVERIFY(!PanelState::method_active.load());
    }

    void sendCyclicJobListWritesTheFirstJob()
    {
        h->store()->setValue("MSAlrPrdRch", true);
        UA_CyclicJobListElementType jobs[2];
        for (auto& e : jobs)
            UA_CyclicJobListElementType_init(&e);
        jobs[0].jobName = UA_STRING_ALLOC("JL1");
        jobs[0].customerName = UA_STRING_ALLOC("");
        jobs[0].mouldId = UA_STRING_ALLOC("MO\"1");
        jobs[0].plannedStart = 0;
        jobs[0].nominalParts = 300;
        jobs[0].expectedCycleTime = 20.0;
        jobs[0].numCavities = 2;
        UA_String material[3] = {UA_STRING_ALLOC("PP"), UA_STRING_ALLOC(""), UA_STRING_ALLOC("ABS")};
        jobs[0].material = material;
        jobs[0].materialSize = 3;
        jobs[1].jobName = UA_STRING_ALLOC("JL2");
        UA_Variant list;
        UA_Variant_init(&list);
        UA_Variant_setArrayCopy(&list, jobs, 2, &UA_TYPES_PLASTICS[UA_TYPES_PLASTICS_CYCLICJOBLISTELEMENTTYPE]);
        jobs[0].material = nullptr;
        jobs[0].materialSize = 0;
        for (auto& s : material)
            UA_String_clear(&s);
        for (auto& e : jobs)
            UA_CyclicJobListElementType_clear(&e);
        QCOMPARE(client->call(ns5(5014), ns5(7016), {list}), UA_STATUSCODE_GOOD);
        UA_Variant_clear(&list);

        const QString path = m_jobs.filePath("JL1_-11644473600.json");
        QVERIFY(QFile::exists(path));
        QCOMPARE(QDir(m_jobs.path()).entryList(QDir::Files).size(), 1);
        const QByteArray text = readFile(path);
        const QJsonObject doc = QJsonDocument::fromJson(text).object();
        QCOMPARE(doc.value("Customer").toString(), QString("55"));
        QCOMPARE(doc.value("Date").toDouble(), -11644473600.0);
        const QJsonObject vars = doc.value("Variables").toObject();
        QVERIFY(!vars.contains("RecipesName"));
        QCOMPARE(vars.value("StopOrder").toString(), QString("true"));
        const QJsonObject extra = doc.value("ExtraDataSet").toObject();
        QCOMPARE(extra.value("S_material").toString(), QString("PP,ABS"));
        QVERIFY(!extra.contains("S_customerName"));
        QCOMPARE(extra.value("MoldIDCode").toString(), QString("MO\"1"));
        QCOMPARE(extra.value("SHLCycT").toDouble(), 21.0);
        QFile::remove(path);
    }

    void productionDatasetList()
    {
        QDir work(h->dir());
        QVERIFY(work.mkpath("recipes/old"));
        for (const char* name : {"recipes/a.MOULD", "recipes/b.mould", "recipes/c.SETUP", "recipes/old/d.MOULD"}) {
            QFile f(work.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        std::vector<UA_Variant> args = {stringVar(""), stringVar("")};
        QVariantList out;
        QCOMPARE(client->call(ns5(5022), ns5(7022), args, &out), UA_STATUSCODE_GOOD);
        clearArgs(args);
        QCOMPARE(out.size(), 1);
        QStringList names = out.first().toStringList();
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
        for (auto* f : {prodField, cavField, highField})
            connect(f, &Mivo::Widgets::EditInteger::integerVariableValueChanged, page,
                    static_cast<IntSlot>(&formCtrlSOptions::update_UA_var));
        connect(order, &Mivo::Widgets::EditCString::stringVariableValueChanged, page,
                static_cast<TextSlot>(&formCtrlSOptions::update_UA_var));
        connect(this, &TestOpcUaServer::recipeChanged, page, static_cast<TextSlot>(&formCtrlSOptions::update_UA_var));

        emit prodField->integerVariableValueChanged(5000);
        QCOMPARE(client->value(ns5(6036)).toULongLong(), quint64(5000));
        QCOMPARE(h->store()->getValueAsInt("SCntGodPrd"), 5000);
        emit cavField->integerVariableValueChanged(4);
        QCOMPARE(client->value(ns5(6098)).toULongLong(), quint64(4));
        emit highField->integerVariableValueChanged(10500);
        QCOMPARE(client->value(ns5(6095)).toDouble(), 10.0);
        QCOMPARE(h->store()->getValueAsInt("SHLCycT"), 10500);
        QCOMPARE(h->store()->getValueAsInt("SLLCycT"), 9500);

        const QString longCode(120, QChar('x'));
        emit order->stringVariableValueChanged(longCode);
        QCOMPARE(client->value(ns5(6034)).toStringList(), QStringList{QString(99, QChar('x'))});
        emit recipeChanged("ABC");
        QCOMPARE(client->value(ns5(6039)).toStringList(), QStringList{"ABC"});
        QTRY_COMPARE(PanelState::currentMould, QString("ABC"));
    }

    void jobListRequestRaisesOneEvent()
    {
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
        const char* names[4] = {"Severity", "SourceName", "Message", "EventType"};
        UA_SimpleAttributeOperand select[4];
        UA_QualifiedName paths[4];
        for (int i = 0; i < 4; ++i) {
            UA_SimpleAttributeOperand_init(&select[i]);
            select[i].typeDefinitionId = UA_NODEID_NUMERIC(0, UA_NS0ID_BASEEVENTTYPE);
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
        UA_MonitoredItemCreateResult created = UA_Client_MonitoredItems_createEvent(
            client->handle(), sub.subscriptionId, UA_TIMESTAMPSTORETURN_BOTH, item, &seen, onEvent, nullptr);
        QCOMPARE(created.statusCode, UA_STATUSCODE_GOOD);

        page->joblist_request_event();
        QVERIFY(PageHarness::waitUntil([&] {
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

    // Runs last: stop, restart at once (the old worker's late end leaves the page alone).
    void stopAndRestart()
    {
        auto* start = page->findChild<QPushButton*>("pushButton");
        auto* stop = page->findChild<QPushButton*>("pbStopOPC");
        PageHarness::click(stop);
        QCOMPARE(eu77Log(), QString("Server OPC UA Stopped"));
        QVERIFY(start->isVisible() && !stop->isVisible());
        QVERIFY(!page->worker());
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
        page->on_pbStopOPC_released();
        page->on_pushButton_released();
        QVERIFY(page->worker());
        QVERIFY(waitServing());
        QCOMPARE(eu77Log(), QString("Server OPC UA Status Good\n"));
        QVERIFY(stop->isVisible() && !start->isVisible());
        UaClient again;
        QVERIFY(PageHarness::waitUntil([&] { return again.connect(port) == UA_STATUSCODE_GOOD; }, 20000));
        // Values written by clients before do not survive a restart.
        QCOMPARE(again.value(ns5(6067)).toULongLong(), quint64(0));
    }

    // A port already in use: the worker ends without a result and the page shows it stopped.
    void portInUse()
    {
        QTcpServer blocker;
        QVERIFY(blocker.listen(QHostAddress::LocalHost, 0));
        QSettings("Solvane Soft", "presscon").setValue(OpcUa::ServerSettings::kPort, blocker.serverPort());
        auto* second = h->build<formCtrlSOptions>();
        PageHarness::click(second->findChild<QPushButton*>("pushButton"));
        QVERIFY(second->worker());
        QVERIFY(PageHarness::waitUntil([second] { return !second->worker(); }, 60000));
        QCOMPARE(second->findChild<QLabel*>("eu77_log")->text(), QString("Server OPC UA Stopped"));
        QVERIFY(second->findChild<QPushButton*>("pushButton")->isVisible());
        QSettings("Solvane Soft", "presscon").setValue(OpcUa::ServerSettings::kPort, port);
    }

signals:
    void recipeChanged(QString name);
};

QTEST_MAIN(TestOpcUaServer)
#include "tst_opcuaserver.moc"
