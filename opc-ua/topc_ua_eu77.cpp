#include "topc_ua_eu77.h"

#include "euromapinstances.h"
#include "opcuavalues.h"

#include "datastore.h"

#include <open62541/namespace_di_generated.h>
#include <open62541/namespace_imm2mes_generated.h>
#include <open62541/namespace_plastics_generated.h>
#include <open62541/plugin/log_stdout.h>
#include <open62541/server_config_default.h>

#include <QDebug>
#include <QThread>

#include <cstdio>
#include <vector>

namespace {

// Texts written into nodes go through a 128-byte working buffer: at most 127 bytes.
constexpr int kTextBytes = 127;

std::shared_ptr<Mivo::DataStore> store()
{
    return PanelState::opcUaDataStore;
}

int storeInt(const char* name)
{
    auto s = store();
    return s ? s->getValueAsInt(name) : 0;
}

QString storeCString(const char* name)
{
    auto s = store();
    return s ? QString::fromUtf8(s->getCString(name).c_str()) : QString();
}

QString storeString(const char* name)
{
    auto s = store();
    return s ? QString::fromStdString(s->getValueAsString(name)) : QString();
}

UA_StatusCode writeStrings(UA_Server* server, UA_UInt32 id, const QStringList& texts)
{
    std::vector<QByteArray> bytes;
    for (const QString& t : texts)
        bytes.push_back(OpcUa::utf8Limited(t, kTextBytes));
    std::vector<UA_String> strings(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        strings[i].length = size_t(bytes[i].size());
        strings[i].data = reinterpret_cast<UA_Byte*>(bytes[i].data());
    }
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setArray(&v, strings.data(), strings.size(), &UA_TYPES[UA_TYPES_STRING]);
    return UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, id), v);
}

template <class T>
UA_StatusCode writeScalar(UA_Server* server, UA_UInt32 id, T value, int type)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setScalar(&v, &value, &UA_TYPES[type]);
    return UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, id), v);
}

} // namespace

topc_ua_eu77::topc_ua_eu77(QObject* parent)
    : QObject(parent)
{
    std::fputs("OPC-UA-Worker create\n", stdout);
    std::fflush(stdout);
}

topc_ua_eu77::~topc_ua_eu77()
{
    running = false;
    resultSent = false;
    QMutexLocker locker(&m_slot->lock);
    if (server) {
        UA_Server_delete(server);
        server = nullptr;
    }
}

void topc_ua_eu77::stop()
{
    running = false;
}

void topc_ua_eu77::process()
{
    resultSent = false;
    qDebug() << "Start OPC requested";

    QMutexLocker locker(&m_slot->lock);
    server = UA_Server_new();
    UA_ServerConfig* config = UA_Server_getConfig(server);
    UA_ServerConfig_setMinimalCustomBuffer(config, options.port, nullptr, 0, 0);
    if (!options.listenHost.isEmpty()) {
        const QByteArray url = QStringLiteral("opc.tcp://%1:%2").arg(options.listenHost).arg(options.port).toUtf8();
        UA_Array_delete(config->serverUrls, config->serverUrlsSize, &UA_TYPES[UA_TYPES_STRING]);
        config->serverUrls = static_cast<UA_String*>(UA_Array_new(1, &UA_TYPES[UA_TYPES_STRING]));
        config->serverUrlsSize = 1;
        config->serverUrls[0] = UA_STRING_ALLOC(url.constData());
    }

    struct Model {
        UA_StatusCode (*load)(UA_Server*);
        const char* failure;
    };
    const Model models[] = {
        {namespace_di_generated, "Adding the DI namespace failed. Please check previous error output."},
        {namespace_plastics_generated,
         "Adding the PlasticsRubber/GeneralTypes namespace failed. Please check previous error output."},
        {namespace_imm2mes_generated,
         "Adding the PlasticsRubber/IMM2MES namespace failed. Please check previous error output."},
        {nullptr, "Adding the Euromap instance namespace failed. Please check previous error output."},
    };
    EuromapInstanceOptions instanceOptions;
    instanceOptions.namespaceUri = options.instanceUri.toStdString();
    instanceOptions.machineId = OpcUa::utf8Limited(options.machineId, 99).toStdString();
    for (const Model& m : models) {
        const UA_StatusCode rc = m.load ? m.load(server) : addEuromapInstancesNamespace(server, instanceOptions);
        if (rc != UA_STATUSCODE_GOOD) {
            UA_LOG_ERROR(UA_Log_Stdout, UA_LOGCATEGORY_SERVER, "%s", m.failure);
            UA_Server_delete(server);
            server = nullptr;
            locker.unlock();
            emit resultFailure(UA_STATUSCODE_BADUNEXPECTEDERROR);
            emit finished();
            return;
        }
    }

    addActiveDataSet(server);
    qDebug() << "Starting OPC without error, so far......";

    UA_StatusCode status = UA_Server_run_startup(server);
    if (status != UA_STATUSCODE_GOOD)
        running = false;
    status = writeInitialValues();
    locker.unlock();

    while (running) {
        {
            QMutexLocker step(&m_slot->lock);
            UA_Server_run_iterate(server, true);
        }
        // Let a waiting GUI-thread user have the lock before the next step.
        while (m_slot->waiting.load() > 0)
            QThread::yieldCurrentThread();
        if (!resultSent) {
            resultSent = true;
            emit resultReady(status);
        }
    }

    resultSent = false;
    locker.relock();
    UA_Server_run_shutdown(server);
    UA_Server_delete(server);
    server = nullptr;
    locker.unlock();
    qDebug() << "OPC server deleted";
    emit finished();
}

UA_StatusCode topc_ua_eu77::writeInitialValues()
{
    UA_StatusCode status = UA_STATUSCODE_GOOD;
    auto check = [&status](UA_StatusCode rc) {
        status = rc;
        if (rc != UA_STATUSCODE_GOOD)
            qDebug() << QStringLiteral("[1] Writing value to OPCUA server error=%1").arg(UA_StatusCode_name(rc));
    };
    const auto one = [](const QString& t) { return QStringList{t}; };

    check(writeScalar<UA_UInt32>(server, 6098, UA_UInt32(storeInt("RSMldCav")), UA_TYPES_UINT32));
    check(writeScalar<UA_Int32>(server, 6027, OpcUa::machineModeFromStatus(OpcUa::currentStatusFlags()),
                                UA_TYPES_INT32));
    check(writeStrings(server, 6032, one(storeCString("MICustName"))));
    check(writeStrings(server, 6033, one(startTexts.jobDescription)));
    check(writeStrings(server, 6034, one(storeCString("OrderIDCode"))));
    check(writeStrings(server, 6040, one(storeCString("WhareName"))));
    check(writeStrings(server, 6037, one(storeCString("WhareIDCode"))));
    check(writeStrings(server, 6038, one(startTexts.datasetDescription)));
    check(writeStrings(server, 6096, one(storeCString("MoldIDCode"))));
    check(writeStrings(server, 6039, one(startTexts.datasetName)));
    check(writeStrings(server, 6035, one(startTexts.materialName)));
    check(writeScalar<UA_UInt64>(server, 6036, UA_UInt64(qint64(storeInt("SCntGodPrd"))), UA_TYPES_UINT64));
    check(writeScalar<UA_UInt64>(server, 6097, UA_UInt64(qint64(storeInt("SCntGodLot"))), UA_TYPES_UINT64));
    const qint32 limits = qint32(quint32(storeInt("SHLCycT")) + quint32(storeInt("SLLCycT")));
    check(writeScalar<UA_Double>(server, 6095, limits * 0.0005, UA_TYPES_DOUBLE));
    check(writeStrings(server, 6010, one(storeString("MIMachIDNum"))));
    {
        const QByteArray text = OpcUa::utf8Limited(startTexts.machineType, kTextBytes);
        UA_LocalizedText lt;
        lt.locale = UA_STRING(const_cast<char*>("en"));
        lt.text.length = size_t(text.size());
        lt.text.data = reinterpret_cast<UA_Byte*>(const_cast<char*>(text.constData()));
        check(writeScalar<UA_LocalizedText>(server, 6009, lt, UA_TYPES_LOCALIZEDTEXT));
    }
    check(writeStrings(server, 6006, one(QStringLiteral("LogicLab3 ") + startTexts.controllerVersion)));
    check(writeStrings(server, 6083,
                       {startTexts.panelVersion, QStringLiteral("prova riga array 2"),
                        QStringLiteral("prova riga array 3")}));
    return status;
}

topc_ua_eu77* startOpcUaWorker(QThread*& thread, const OpcUaStartTexts& texts, const OpcUaServerOptions& options)
{
    thread = new QThread();
    auto* worker = new topc_ua_eu77();
    worker->startTexts = texts;
    worker->options = options;
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::started, worker, &topc_ua_eu77::process);
    QObject::connect(worker, &topc_ua_eu77::finished, thread, &QThread::quit);
    QObject::connect(worker, &topc_ua_eu77::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return worker;
}

OpcUaServerLock::OpcUaServerLock(std::shared_ptr<OpcUaServerSlot> slot)
    : m_slot(std::move(slot))
{
    if (m_slot) {
        ++m_slot->waiting;
        m_slot->lock.lock();
        --m_slot->waiting;
        m_server = m_slot->server;
    }
}

OpcUaServerLock::~OpcUaServerLock()
{
    if (m_slot)
        m_slot->lock.unlock();
}
