#include "opcuacallbacks.h"

#include "jobfile.h"
#include "opcuaasynccalls.h"
#include "opcuaservercontext.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "panelstate.h"
#include "processlauncher.h"
#include "processvalues.h"
#include "settingsfile.h"
#include "shellsettings.h"
#include "systempaths.h"
#include "writegate.h"

#include <open62541/plugin/log_stdout.h>
#include <open62541/types_plastics_generated.h>

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QElapsedTimer>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <QHash>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::shared_ptr<Mivo::DataStore> store()
{
    return PanelState::opcUaDataStore;
}

QString uaText(const UA_String& s)
{
    if (!s.data || s.length == 0)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char*>(s.data), int(s.length));
}

QStringList uaTexts(const UA_Variant& v)
{
    QStringList out;
    if (v.type != &UA_TYPES[UA_TYPES_STRING])
        return out;
    const auto* s = static_cast<const UA_String*>(v.data);
    if (UA_Variant_isScalar(&v))
        return {uaText(*s)};
    for (size_t i = 0; i < v.arrayLength; ++i)
        out << uaText(s[i]);
    return out;
}

template <class T>
UA_StatusCode writeScalar(UA_Server* server, const UA_NodeId& id, T value, int type)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setScalar(&v, &value, &UA_TYPES[type]);
    return UA_Server_writeValue(server, id, v);
}

int accessLevel()
{
    return __atomic_load_n(&PanelState::currentAccessLevel, __ATOMIC_RELAXED);
}

quint64 unixTimeNow()
{
    return quint64(QDateTime::currentSecsSinceEpoch());
}

// Start of the server code's use in this run, written before the good-parts line.
const QDateTime kStartTime = QDateTime::currentDateTime();

// Every PLC access of the callbacks goes through the shared store, which guards itself.
int plcInt(const char* name)
{
    auto s = store();
    return s ? s->getValueAsInt(name) : 0;
}

void logPrevGoodParts(quint64 now, quint64 before)
{
    const QString start = kStartTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    qDebug().noquote() << start + QStringLiteral("Contapezzi OPCUA= %1 valore precedente= %2").arg(now).arg(before);
}

quint64 previousGoodParts = 0; // touched by the server thread only

// A client's value of an ActiveJob property, written to the controller through the write
// gate: GOOD, or the status of the refusal.
UA_StatusCode storeClientValue(UA_Server* server, const UA_NodeId* sessionId, UA_UInt32 id, const UA_Variant& v);

// A client's text as the log shows it: long texts cut, with their length.
QString logged(const QString& text)
{
    constexpr int kShown = 64;
    if (text.size() <= kShown)
        return text;
    return text.left(kShown) + QStringLiteral("... (%1 bytes)").arg(text.toUtf8().size());
}

// The user of a client session, for the write gate: its name and level (an unknown session
// has level 0 and writes nothing). A call the worker runs comes as the server's own
// session: its caller was noted as it came in.
WriteGate::Who clientWho(UA_Server* server, const UA_NodeId* sessionId)
{
    if (const OpcUaAsyncCalls::Call* call = OpcUaAsyncCalls::current())
        return call->caller.who;
    WriteGate::Who who;
    who.origin = WriteGate::Origin::OpcUa;
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    who.user = context ? context->sessionUser(sessionId) : QString();
    if (who.user.isEmpty())
        who.user = QStringLiteral("client");
    who.level = context ? std::max(0, context->sessionLevel(sessionId)) : 0;
    return who;
}

// The status a client gets for a write the gate refused.
UA_StatusCode statusOf(const WriteGate::Result& r)
{
    switch (r.why) {
    case WriteGate::Refusal::None:
        return UA_STATUSCODE_GOOD;
    case WriteGate::Refusal::Level:
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    case WriteGate::Refusal::Link:
        return UA_STATUSCODE_BADNOCOMMUNICATION;
    case WriteGate::Refusal::ReadOnly:
        return UA_STATUSCODE_BADNOTWRITABLE;
    case WriteGate::Refusal::Unknown:
        return UA_STATUSCODE_BADINTERNALERROR;
    case WriteGate::Refusal::Value:
        break;
    }
    return UA_STATUSCODE_BADOUTOFRANGE;
}

// How long a node write waits in the server's thread for the controller: the request under
// way, then its own answer (it is not sent again).
int nodeWriteWaitMs(Mivo::DataStore& s)
{
    return 2 * s.connector().responseTimeout() + 1000;
}

// The writer of a method call's `writes` values. They go out one after the other, after the
// request under way, each answered within the link's response time: each may take that long
// to go out, and is sent again for as long when refused for a moment.
WriteGate::Who callWriter(UA_Server* server, const UA_NodeId* sessionId, Mivo::DataStore& s, size_t writes)
{
    WriteGate::Who who = clientWho(server, sessionId);
    who.retryMs = int(writes + 1) * s.connector().responseTimeout();
    return who;
}

// How long a method call waits (outside the server's thread) for the controller to take its
// writes: as long as they may take to go out, and one answer more.
int callWaitMs(Mivo::DataStore& s, const WriteGate::Result& r)
{
    return (int(r.tickets.size()) + 2) * s.connector().responseTimeout() + 1000;
}

// Waits for the fate of the result's writes; a call the worker runs stops waiting when the
// server stops (Pending).
Mivo::WriteTicket::Fate awaitTaken(const WriteGate::Result& r, int ms, int* exception)
{
    const OpcUaAsyncCalls::Call* call = OpcUaAsyncCalls::current();
    if (!call)
        return WriteGate::waitTaken(r, ms, exception);
    constexpr int kSliceMs = 20;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int left = ms - int(waited.elapsed());
        const Mivo::WriteTicket::Fate fate = WriteGate::waitTaken(r, std::max(0, std::min(kSliceMs, left)), exception);
        if (fate != Mivo::WriteTicket::Fate::Pending || left <= 0 || call->stopping->load())
            return fate;
    }
}

// A write the gate took is answered Good only once the controller took it: waited for at
// most `waitMs`.
UA_StatusCode takenStatus(Mivo::DataStore& s, const WriteGate::Result& r, int waitMs)
{
    if (!r.ok)
        return statusOf(r);
    int exception = 0;
    const Mivo::WriteTicket::Fate fate = awaitTaken(r, waitMs, &exception);
    const OpcUaAsyncCalls::Call* call = OpcUaAsyncCalls::current();
    if (fate == Mivo::WriteTicket::Fate::Pending && call && call->stopping->load())
        return UA_STATUSCODE_BADSHUTDOWN;
    switch (fate) {
    case Mivo::WriteTicket::Fate::Taken:
        return UA_STATUSCODE_GOOD;
    case Mivo::WriteTicket::Fate::Busy:
        return UA_STATUSCODE_BADRESOURCEUNAVAILABLE;
    case Mivo::WriteTicket::Fate::Refused:
        return exception == 3 ? UA_STATUSCODE_BADOUTOFRANGE : UA_STATUSCODE_BADNOTWRITABLE;
    default: // lost with the link, no answer in time, or another write took its place
        return UA_STATUSCODE_BADCOMMUNICATIONERROR;
    }
}

// A request of a method (1 into the variable): answered once the controller took it.
UA_StatusCode requestTaken(UA_Server* server, const UA_NodeId* sessionId, Mivo::DataStore& s, const char* name)
{
    const WriteGate::Result r = WriteGate::request(s, name, 1, callWriter(server, sessionId, s, 1));
    return takenStatus(s, r, callWaitMs(s, r));
}

// A text longer than the controller's string variable can hold.
bool tooLongFor(const Mivo::DataStore& s, const char* name, const QString& text)
{
    const int index = s.indexOf(name);
    if (index < 0)
        return false;
    const Mivo::VariableDescr d = s.getDescriptionCopy(index);
    return d.isCString() && text.toUtf8().size() > d.cStringLength() - 1;
}

// A client's text that reaches no controller variable (a label, the current mould, a job
// file) longer than the server's text nodes hold.
bool tooLongText(const QString& text)
{
    return text.size() > OpcUa::kNodeTextBytes || text.toUtf8().size() > OpcUa::kNodeTextBytes;
}
bool anyTooLongText(std::initializer_list<QString> texts)
{
    return std::any_of(texts.begin(), texts.end(), tooLongText);
}

// A label of the production page that a client's text sets: its object name and its text.
struct JobLabel {
    QString objectName;
    QString text;
};

// The label a text node sets (customer name, job description, material, data set
// description); none for the other nodes.
bool labelOfNode(UA_UInt32 id, const QString& text, JobLabel& label)
{
    switch (id) {
    case 6032:
        label = {QStringLiteral("customerName"), text};
        return true;
    case 6033:
        label = {QStringLiteral("lotIDCode"), text};
        return true;
    case 6035:
        label = {QStringLiteral("material"), QStringLiteral("Material: ") + text};
        return true;
    case 6038:
        label = {QStringLiteral("productionDatasetDescription"), QStringLiteral("ProductionDatasetDescription: ") + text};
        return true;
    default:
        return false;
    }
}

// The labels are kept for the next start before the page shows them: labels that cannot be
// stored (a full disk) are not taken, and the client is told so.
UA_StatusCode storeLabels(const QList<JobLabel>& labels)
{
    QVariantMap values;
    for (const JobLabel& l : labels)
        values.insert(SettingsFile::jobLabelKey(l.objectName), l.text);
    if (values.isEmpty() || SettingsFile::store(values))
        return UA_STATUSCODE_GOOD;
    qWarning() << "OPC UA: the job labels were not stored; the client's texts are refused";
    return UA_STATUSCODE_BADRESOURCEUNAVAILABLE;
}

void showLabels(const QList<JobLabel>& labels)
{
    for (const JobLabel& l : labels)
        OpcUa::setProductionLabel(l.objectName, l.text);
}

// Method calls change the machine: a client session needs a user of the write level. The
// call service lets every session through to the callback, so that the others are told
// BadUserAccessDenied; their UserExecutable attribute reads false.
bool mayCall(UA_Server* server, const UA_NodeId* sessionId)
{
    if (const OpcUaAsyncCalls::Call* call = OpcUaAsyncCalls::current())
        return call->caller.mayCall;
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    return context && (!context->isClientSession(sessionId) || context->mayChange(sessionId));
}

// The active data set rule: index and decimals from the node's description.
UA_StatusCode readDataSetProperty(UA_Server* server, const UA_NodeId& node)
{
    UA_LocalizedText description;
    UA_LocalizedText_init(&description);
    UA_StatusCode status = UA_Server_readDescription(server, node, &description);
    if (status != UA_STATUSCODE_GOOD) {
        UA_LocalizedText_clear(&description);
        return status;
    }
    const QString text = uaText(description.text);
    UA_LocalizedText_clear(&description);
    bool ok = false;
    const int index = text.left(5).toInt(&ok, 10);
    auto s = store();
    if (!ok || index <= 0 || !s || unsigned(index) >= s->getNVariables())
        return status;
    const std::shared_ptr<Mivo::VariableDescr> ptr = s->getDescriptionPtr(index);
    if (!ptr)
        return status;
    const Mivo::VariableDescr descr = s->getDescriptionCopy(index);
    if (descr.kind == Mivo::PLC_BOOL)
        return writeScalar<UA_Boolean>(server, node, s->getValueAsBool(index), UA_TYPES_BOOLEAN);
    bool decOk = false;
    const int d = text.mid(7, 1).toInt(&decOk, 10);
    double v = s->getValueAsFloat(index);
    if (d != 0 && decOk && descr.kind != 8)
        v /= std::pow(10.0, d);
    return writeScalar<UA_Double>(server, node, v, UA_TYPES_DOUBLE);
}

struct CycleLimits {
    bool highChanged = false;
    bool lowChanged = false;
    int high = 0;
    int low = 0;
};

// high/low := the limits' raw values for v milliseconds x factor, rounded; changed when
// more than 2 away from the PLC's limits.
CycleLimits cycleLimits(double v, double highFactor, double lowFactor, const char* logTail)
{
    CycleLimits r;
    auto s = store();
    if (!s)
        return r;
    r.high = OpcUa::roundHalfEven(OpcUa::cycleLimitRaw(*s, "SHLCycT", v * highFactor));
    const int oldHigh = plcInt("SHLCycT");
    if (std::abs(qint64(r.high) - oldHigh) > 2) {
        r.highChanged = true;
        qDebug() << "afterWriteTime:" << v << " iperc=" << r.high << " oldv=" << oldHigh << logTail;
    }
    r.low = OpcUa::roundHalfEven(OpcUa::cycleLimitRaw(*s, "SLLCycT", v * lowFactor));
    const int oldLow = plcInt("SLLCycT");
    if (std::abs(qint64(r.low) - oldLow) > 2) {
        r.lowChanged = true;
        qDebug() << "afterWriteTime:" << v << " iperc=" << r.low << " oldv=" << oldLow << logTail;
    }
    return r;
}

// A raw value that the named 32-bit variable can take: within its limits in force.
bool fitsVariable(const Mivo::DataStore& s, const char* name, double raw, double lowest, double highest)
{
    if (!std::isfinite(raw) || raw < lowest || raw > highest)
        return false;
    const int index = s.indexOf(name);
    if (index < 0)
        return true;
    if (s.hasLowerLimit(index) && raw < s.lowerLimit(index).asDouble())
        return false;
    if (s.hasUpperLimit(index) && raw > s.upperLimit(index).asDouble())
        return false;
    return true;
}

bool fitsCount(const Mivo::DataStore& s, const char* name, double value)
{
    return fitsVariable(s, name, value, 0.0, double(std::numeric_limits<quint32>::max()));
}

// An expected cycle time (ms) that the two cycle-time limits can take.
bool fitsCycleTime(const Mivo::DataStore& s, double ms)
{
    if (!std::isfinite(ms) || ms < 0)
        return false;
    const double top = double(std::numeric_limits<qint32>::max());
    return fitsVariable(s, "SHLCycT", std::nearbyint(OpcUa::cycleLimitRaw(s, "SHLCycT", ms * 1.05)), 0, top)
        && fitsVariable(s, "SLLCycT", std::nearbyint(OpcUa::cycleLimitRaw(s, "SLLCycT", ms * 0.95)), 0, top);
}

// The numbers of a job (SetCyclicJobData, SendCyclicJobList) that the panel can take.
UA_StatusCode checkJobNumbers(UA_UInt64 parts, UA_UInt64 boxParts, double cycleTime, UA_UInt32 cavities)
{
    auto s = store();
    if (!std::isfinite(cycleTime) || cycleTime < 0 || parts > std::numeric_limits<quint32>::max()
        || boxParts > std::numeric_limits<quint32>::max())
        return UA_STATUSCODE_BADOUTOFRANGE;
    if (s && (!fitsCount(*s, "SCntGodPrd", double(parts)) || !fitsCount(*s, "SCntGodLot", double(boxParts))
              || !fitsCount(*s, "RSMldCav", double(cavities)) || (cycleTime > 0 && !fitsCycleTime(*s, cycleTime))))
        return UA_STATUSCODE_BADOUTOFRANGE;
    return UA_STATUSCODE_GOOD;
}

// A client's value for an ActiveJob property: the node's type, and a number the PLC
// variable behind it can take.
UA_StatusCode checkClientValue(UA_UInt32 id, const UA_Variant& v)
{
    auto s = store();
    // By kind: the server may hand over a value of a subtype (Duration for Double).
    auto is = [&v](int type) {
        return v.type && v.type->typeKind == UA_TYPES[type].typeKind && v.data && UA_Variant_isScalar(&v);
    };
    switch (id) {
    case 6036:
    case 6097:
        if (!is(UA_TYPES_UINT64))
            return UA_STATUSCODE_BADTYPEMISMATCH;
        return s && !fitsCount(*s, id == 6036 ? "SCntGodPrd" : "SCntGodLot", double(*static_cast<const UA_UInt64*>(v.data)))
            ? UA_STATUSCODE_BADOUTOFRANGE
            : UA_STATUSCODE_GOOD;
    case 6098:
        if (!is(UA_TYPES_UINT32))
            return UA_STATUSCODE_BADTYPEMISMATCH;
        return s && !fitsCount(*s, "RSMldCav", double(*static_cast<const UA_UInt32*>(v.data)))
            ? UA_STATUSCODE_BADOUTOFRANGE
            : UA_STATUSCODE_GOOD;
    case 6095: {
        if (!is(UA_TYPES_DOUBLE))
            return UA_STATUSCODE_BADTYPEMISMATCH;
        const double ms = *static_cast<const UA_Double*>(v.data);
        // 0 is no cycle time: limits of 0 would stop the machine's cycle checks.
        if (!std::isfinite(ms) || ms <= 0)
            return UA_STATUSCODE_BADOUTOFRANGE;
        return s && !fitsCycleTime(*s, ms) ? UA_STATUSCODE_BADOUTOFRANGE : UA_STATUSCODE_GOOD;
    }
    case 6031:
        return is(UA_TYPES_BOOLEAN) ? UA_STATUSCODE_GOOD : UA_STATUSCODE_BADTYPEMISMATCH;
    default: {
        if (!v.type || v.type->typeKind != UA_DATATYPEKIND_STRING)
            return UA_STATUSCODE_BADTYPEMISMATCH;
        // A text the controller's variable cannot hold whole is refused, never cut.
        const char* variable = id == 6034 ? "OrderIDCode"
            : id == 6037                  ? "WhareIDCode"
            : id == 6040                  ? "WhareName"
            : id == 6096                  ? "MoldIDCode"
                                          : nullptr;
        if (v.data) {
            const auto* str = static_cast<const UA_String*>(v.data);
            const size_t n = UA_Variant_isScalar(&v) ? 1 : v.arrayLength;
            for (size_t i = 0; i < n; ++i) {
                // Checked by its length in bytes first: a client's megabyte is not decoded.
                if (str[i].length > size_t(4 * OpcUa::kNodeTextBytes))
                    return UA_STATUSCODE_BADOUTOFRANGE;
                const QString text = uaText(str[i]);
                if (variable ? s && tooLongFor(*s, variable, text) : tooLongText(text))
                    return UA_STATUSCODE_BADOUTOFRANGE;
            }
        }
        return UA_STATUSCODE_GOOD;
    }
    }
}

QString joinKeepingEmpty(const QStringList& items)
{
    return items.join(QLatin1Char(','));
}

QString joinSkippingEmpty(const QStringList& items)
{
    QString out;
    for (int i = 0; i < items.size(); ++i) {
        if (items.at(i).isEmpty())
            continue;
        if (i > 0)
            out += QLatin1Char(',');
        out += items.at(i);
    }
    return out;
}

void logArrayLine(const UA_Variant& v)
{
    const auto* s = static_cast<const UA_String*>(v.data);
    for (size_t i = 0; i < v.arrayLength; ++i) {
        const void* first = v.arrayLength > 0 ? s[0].data : nullptr;
        const void* second = v.arrayLength > 1 ? s[1].data : nullptr;
        qDebug().noquote() << QString::asprintf("mstr[0]=%p mstr[1]=%p arrayDim=%d arrayDimS=%d arrayLen=%d", first,
                                                second, int(reinterpret_cast<quintptr>(v.arrayDimensions) & 0x7fffffff),
                                                int(v.arrayDimensionsSize), int(v.arrayLength));
    }
}

QString machineModel()
{
    auto s = store();
    QByteArray bytes = s ? QByteArray::fromStdString(s->getCString("MIMachModel")) : QByteArray();
    bytes.replace('\0', QByteArray());
    return QString::fromUtf8(bytes);
}

QString jobFolder()
{
    return SystemPaths::get(SystemPaths::WebJsonFolder);
}

// The job's file in the job folder. A job name that gives no plain file name is the
// client's fault; a file that could not be written is the panel's: neither is Good.
UA_StatusCode writeJobFile(const JobFileData& job)
{
    if (JobFile::fileName(job).isEmpty()) {
        qDebug() << "job file: no file name for the job" << logged(job.jobName);
        return UA_STATUSCODE_BADINVALIDARGUMENT;
    }
    if (!JobFile::write(jobFolder(), job))
        return UA_STATUSCODE_BADRESOURCEUNAVAILABLE;
    return UA_STATUSCODE_GOOD;
}

// Copies of a call's arguments, for what is done with them once the call has returned.
std::shared_ptr<std::vector<UA_Variant>> copiedArguments(const UA_Variant* input, size_t n)
{
    auto* copies = new std::vector<UA_Variant>(n);
    for (size_t i = 0; i < n; ++i)
        UA_Variant_copy(&input[i], &copies->at(i));
    return std::shared_ptr<std::vector<UA_Variant>>(copies, [](std::vector<UA_Variant>* v) {
        for (UA_Variant& a : *v)
            UA_Variant_clear(&a);
        delete v;
    });
}

// Work on the server's nodes: done at once in the server thread; a call the worker runs has
// it done by the server thread before its answer goes out.
void inServerThread(UA_Server* server, std::function<void(UA_Server*)> work)
{
    if (OpcUaAsyncCalls::Call* call = OpcUaAsyncCalls::current())
        call->then = std::move(work);
    else
        work(server);
}

UA_StatusCode setCyclicJobData(UA_Server* server, const UA_NodeId* sessionId, bool active, const UA_Variant* input)
{
    auto s = store();
    const UA_StatusCode checked = checkJobNumbers(*static_cast<const UA_UInt64*>(input[9].data),
                                                  *static_cast<const UA_UInt64*>(input[10].data),
                                                  *static_cast<const UA_Double*>(input[11].data),
                                                  *static_cast<const UA_UInt32*>(input[13].data));
    if (checked != UA_STATUSCODE_GOOD)
        return checked;
    const QString jobName = uaText(*static_cast<const UA_String*>(input[0].data));
    const QString jobDescription = uaText(*static_cast<const UA_String*>(input[1].data));
    const QString customerName = uaText(*static_cast<const UA_String*>(input[2].data));
    const QString datasetName = uaText(*static_cast<const UA_String*>(input[3].data));
    const QString datasetDescription = uaText(*static_cast<const UA_String*>(input[4].data));
    const QStringList material = uaTexts(input[5]);
    const QStringList productName = uaTexts(input[6]);
    const QStringList productDescription = uaTexts(input[7]);
    const bool continueAtJobEnd = *static_cast<const UA_Boolean*>(input[8].data);
    const quint32 nominalParts = quint32(*static_cast<const UA_UInt64*>(input[9].data));
    const quint32 nominalBoxParts = quint32(*static_cast<const UA_UInt64*>(input[10].data));
    const double expectedCycleTime = *static_cast<const UA_Double*>(input[11].data);
    const QString mouldId = uaText(*static_cast<const UA_String*>(input[12].data));
    const quint32 cavities = *static_cast<const UA_UInt32*>(input[13].data);
    auto logText = [](const char* prefix, const QString& t) {
        qDebug() << prefix << logged(t) << " len=" << t.toUtf8().size();
    };
    logArrayLine(input[5]);
    // A text the controller cannot hold whole is refused, never cut, and so is a label's or
    // a job file's text longer than the server's text nodes hold.
    if (s && (tooLongFor(*s, "OrderIDCode", jobName) || tooLongFor(*s, "MoldIDCode", mouldId)
              || tooLongFor(*s, "WhareName", joinKeepingEmpty(productName))
              || tooLongFor(*s, "WhareIDCode", joinKeepingEmpty(productDescription))))
        return UA_STATUSCODE_BADOUTOFRANGE;
    if (anyTooLongText({jobName, jobDescription, customerName, datasetName, datasetDescription, mouldId,
                        joinKeepingEmpty(material), joinKeepingEmpty(productName), joinKeepingEmpty(productDescription)}))
        return UA_STATUSCODE_BADOUTOFRANGE;

    if (!active) {
        JobFileData job;
        job.jobName = jobName;
        job.customer = customerName;
        job.machineModel = machineModel();
        job.machineId = s ? s->getValueAsInt("IDJsonApp") : 0;
        job.date = QString::number(unixTimeNow());
        job.recipesName = datasetName;
        job.stop = !continueAtJobEnd;
        job.orderPieces = nominalParts;
        job.lotPieces = nominalBoxParts;
        job.lotIdCode = jobDescription;
        job.datasetDescription = datasetDescription;
        job.material = joinKeepingEmpty(material);
        if (expectedCycleTime > 0) {
            const CycleLimits limits = cycleLimits(expectedCycleTime, 1.05, 0.95, "");
            job.withHigh = limits.highChanged;
            job.high = expectedCycleTime * 1.05 / 1000.0;
            job.withLow = limits.lowChanged;
            job.low = expectedCycleTime * 0.95 / 1000.0;
        }
        job.mouldId = mouldId;
        job.cavities = cavities;
        return writeJobFile(job);
    }
    // The job's controller values, in one batch through the write gate: a refusal changes
    // nothing, neither the controller nor the nodes.
    WriteGate::Batch values;
    if (!jobName.isEmpty())
        values.setText("OrderIDCode", jobName.toStdString());
    if (!material.isEmpty() && s && s->getDescriptionPtr("SelResinType")) {
        const Mivo::VariableDescr resin = s->getDescriptionCopy("SelResinType");
        for (const auto& choice : resin.choices) {
            const QString text = QString::fromStdString(choice.text);
            if (text.contains(material.first())) {
                qDebug() << " founded " << text;
                values.set(resin.index, choice.value.asDouble());
                break;
            }
        }
    }
    if (!productName.isEmpty())
        values.setText("WhareName", joinKeepingEmpty(productName).toStdString());
    if (!productDescription.isEmpty())
        values.setText("WhareIDCode", joinKeepingEmpty(productDescription).toStdString());
    values.set("MSAlrPrdRch", continueAtJobEnd ? 0 : 1);
    values.set("SCntGodPrd", nominalParts);
    values.set("SCntGodLot", nominalBoxParts);
    if (expectedCycleTime > 0) {
        const CycleLimits limits = cycleLimits(expectedCycleTime, 1.05, 0.95, "");
        if (limits.highChanged)
            values.set("SHLCycT", limits.high);
        if (limits.lowChanged)
            values.set("SLLCycT", limits.low);
    }
    values.setText("MoldIDCode", mouldId.toStdString());
    values.set("RSMldCav", cavities);
    // The job's labels of the production page.
    QList<JobLabel> labels;
    if (!jobDescription.isEmpty())
        labels.append({QStringLiteral("lotIDCode"), QStringLiteral("JobDescription: ") + jobDescription});
    if (!customerName.isEmpty())
        labels.append({QStringLiteral("customerName"), customerName});
    labels.append({QStringLiteral("productionDatasetDescription"),
                   QStringLiteral("ProductionDatasetDescription: ") + datasetDescription});
    if (!material.isEmpty())
        labels.append({QStringLiteral("material"), QStringLiteral("Material: ") + joinKeepingEmpty(material)});
    // The job is written first; only once the controller took all of it are its labels
    // stored and shown: a refused job changes nothing, the stored labels included. Labels
    // that cannot be stored (a full disk) are answered BadResourceUnavailable.
    if (s) {
        const WriteGate::Result written
            = WriteGate::write(*s, values, callWriter(server, sessionId, *s, values.changes.size()));
        const UA_StatusCode taken = takenStatus(*s, written, callWaitMs(*s, written));
        if (taken != UA_STATUSCODE_GOOD)
            return taken;
    }
    const UA_StatusCode stored = storeLabels(labels);
    if (stored != UA_STATUSCODE_GOOD)
        return stored;
    showLabels(labels);
    OpcUa::setCurrentMould(datasetName);
    logText("onMethodCalling JobName value=", jobName);
    logText("onMethodCalling JobDescription value=", jobDescription);
    logText("onMethodCalling CustomerNAme value=", customerName);
    logText("onMethodCalling ProductionDatasetName value=", datasetName);
    logText("onMethodCalling ProductionDatasetDescription value=", datasetDescription);

    // The ActiveJob properties that take the method's values (checked above): node and
    // argument.
    std::vector<std::pair<UA_UInt32, int>> properties;
    auto take = [&properties](bool given, UA_UInt32 id, int argument) {
        if (given)
            properties.push_back({id, argument});
    };
    take(!jobName.isEmpty(), 6034, 0);
    take(!jobDescription.isEmpty(), 6033, 1);
    take(!customerName.isEmpty(), 6032, 2);
    take(!datasetName.isEmpty(), 6039, 3);
    take(!datasetDescription.isEmpty(), 6038, 4);
    take(!material.isEmpty() && !material.first().isEmpty(), 6035, 5);
    take(!productName.isEmpty() && !productName.first().isEmpty(), 6040, 6);
    take(!productDescription.isEmpty() && !productDescription.first().isEmpty(), 6037, 7);
    take(true, 6036, 9);
    take(true, 6097, 10);
    take(expectedCycleTime > 0, 6095, 11);
    take(!mouldId.isEmpty(), 6096, 12);
    take(true, 6098, 13);
    std::shared_ptr<std::vector<UA_Variant>> arguments = copiedArguments(input, 14);
    inServerThread(server, [properties, arguments](UA_Server* server) {
        OpcUaServerContext* context = OpcUaServerContext::of(server);
        PanelState::method_active = true;
        if (context)
            context->internalWrite = true;
        for (const auto& p : properties)
            UA_Server_writeValue(server, UA_NODEID_NUMERIC(5, p.first), arguments->at(size_t(p.second)));
        if (context)
            context->internalWrite = false;
        PanelState::method_active = false;
    });
    return UA_STATUSCODE_GOOD;
}

bool isCyclicJobElement(const UA_DataType* type)
{
    const UA_DataType* element = &UA_TYPES_PLASTICS[UA_TYPES_PLASTICS_CYCLICJOBLISTELEMENTTYPE];
    return type && UA_NodeId_equal(&type->typeId, &element->typeId);
}

UA_StatusCode sendCyclicJobList(const UA_Variant& list)
{
    const UA_CyclicJobListElementType* e = nullptr;
    if (isCyclicJobElement(list.type) && list.data && list.data != UA_EMPTY_ARRAY_SENTINEL
        && (UA_Variant_isScalar(&list) || list.arrayLength > 0)) {
        e = static_cast<const UA_CyclicJobListElementType*>(list.data);
    } else if (list.type == &UA_TYPES[UA_TYPES_EXTENSIONOBJECT] && list.arrayLength > 0) {
        const auto* eo = static_cast<const UA_ExtensionObject*>(list.data);
        if (eo->encoding >= UA_EXTENSIONOBJECT_DECODED && isCyclicJobElement(eo->content.decoded.type))
            e = static_cast<const UA_CyclicJobListElementType*>(eo->content.decoded.data);
    }
    if (!e) {
        qDebug() << "SendCyclicJobList: empty job list";
        return UA_STATUSCODE_GOOD;
    }
    const UA_StatusCode checked = checkJobNumbers(e->nominalParts, e->nominalBoxParts, e->expectedCycleTime,
                                                  e->numCavities);
    if (checked != UA_STATUSCODE_GOOD)
        return checked;
    auto s = store();
    auto texts = [](const UA_String* items, size_t n) {
        QStringList out;
        for (size_t i = 0; i < n; ++i)
            out << uaText(items[i]);
        return out;
    };
    const QString productNames = joinSkippingEmpty(texts(e->productName, e->productNameSize));
    const QString productDescriptions = joinSkippingEmpty(texts(e->productDescription, e->productDescriptionSize));
    JobFileData job;
    job.jobName = uaText(e->jobName);
    job.customer = QString::number(s ? s->getValueAsInt("CustomerID") : 0);
    job.machineModel = machineModel();
    job.machineId = s ? s->getValueAsInt("IDJsonApp") : 0;
    job.date = QString::number(qint64(UA_DateTime_toUnixTime(e->plannedStart)));
    job.recipesName = uaText(e->productionDatasetName);
    job.withRecipe = !job.recipesName.isEmpty();
    job.stop = s ? s->getValueAsBool("MSAlrPrdRch") : false;
    job.orderPieces = quint32(e->nominalParts);
    job.lotPieces = quint32(e->nominalBoxParts);
    job.lotIdCode = uaText(e->jobDescription);
    job.datasetDescription = uaText(e->productionDatasetDescription);
    job.material = joinSkippingEmpty(texts(e->material, e->materialSize));
    job.customerName = uaText(e->customerName);
    job.withCustomerName = !job.customerName.isEmpty();
    job.withHigh = job.withLow = e->expectedCycleTime > 0;
    job.high = e->expectedCycleTime * 1.05 / 1000.0;
    job.low = e->expectedCycleTime * 0.95 / 1000.0;
    job.mouldId = uaText(e->mouldId);
    job.withMouldId = !job.mouldId.isEmpty();
    job.cavities = e->numCavities;
    // The job's texts go into a job file, then into the controller and the production page
    // when the job is loaded: each as long as its place holds, or the job is refused.
    if (s && (tooLongFor(*s, "OrderIDCode", job.jobName) || tooLongFor(*s, "MoldIDCode", job.mouldId)))
        return UA_STATUSCODE_BADOUTOFRANGE;
    if (anyTooLongText({job.jobName, job.mouldId, job.recipesName, job.lotIdCode, job.datasetDescription,
                        job.customerName, job.material, productNames, productDescriptions}))
        return UA_STATUSCODE_BADOUTOFRANGE;
    qDebug() << job.jobName << job.lotIdCode << job.recipesName << job.datasetDescription << job.material
             << productNames << productDescriptions << job.orderPieces;
    return writeJobFile(job);
}

UA_StatusCode productionDatasetList(UA_Server* server, UA_Variant* output, size_t outputSize)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context || context->recipesFolder.isEmpty())
        return UA_STATUSCODE_GOOD;
    QDir folder(context->recipesFolder);
    QStringList names;
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& fi : entries)
        if (fi.fileName().endsWith(QLatin1String(".MOULD"), Qt::CaseInsensitive))
            names << fi.fileName();
    if (names.isEmpty() || outputSize < 1)
        return UA_STATUSCODE_GOOD;
    std::vector<QByteArray> bytes;
    for (const QString& n : names)
        bytes.push_back(n.toUtf8());
    std::vector<UA_String> strings(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        strings[i].length = size_t(bytes[i].size());
        strings[i].data = reinterpret_cast<UA_Byte*>(bytes[i].data());
    }
    return UA_Variant_setArrayCopy(&output[0], strings.data(), strings.size(), &UA_TYPES[UA_TYPES_STRING]);
}

} // namespace

namespace {

// What the callbacks hand to the GUI thread (production page labels, the current mould):
// the latest text of each, applied by one queued run however many calls came meanwhile, so
// that a burst of calls costs the GUI one run.
struct GuiHandOver {
    std::mutex lock;
    QHash<QString, QString> labels;
    QString mould;
    bool mouldSet = false;
    bool scheduled = false;

    void scheduleLocked()
    {
        if (scheduled)
            return;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        scheduled = true;
        QMetaObject::invokeMethod(app, [this] { run(); }, Qt::QueuedConnection);
    }

    void run()
    {
        QHash<QString, QString> texts;
        QString name;
        bool setMould = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            texts.swap(labels);
            name = mould;
            setMould = mouldSet;
            mouldSet = false;
            scheduled = false;
        }
        if (setMould)
            PanelState::currentMould = name;
        if (texts.isEmpty())
            return;
        // The production page shows each label and has it stored (its setJobLabel).
        const auto widgets = QApplication::allWidgets();
        for (QWidget* w : widgets) {
            if (qstrcmp(w->metaObject()->className(), "formTabProducounter") != 0
                && w->objectName() != QLatin1String("formTabProducounter"))
                continue;
            const bool stores = w->metaObject()->indexOfMethod("setJobLabel(QString,QString)") >= 0;
            for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
                if (stores)
                    QMetaObject::invokeMethod(w, "setJobLabel", Q_ARG(QString, it.key()), Q_ARG(QString, it.value()));
                else if (auto* label = w->findChild<QLabel*>(it.key()))
                    label->setText(it.value());
            }
            return;
        }
    }
};

GuiHandOver& guiHandOver()
{
    static GuiHandOver h;
    return h;
}

} // namespace

namespace OpcUa {

int roundHalfEven(double v)
{
    if (!std::isfinite(v))
        return 0;
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(v);
    std::fesetround(saved);
    if (r > double(std::numeric_limits<int>::max()))
        r = double(std::numeric_limits<int>::max());
    if (r < double(std::numeric_limits<int>::min()))
        r = double(std::numeric_limits<int>::min());
    return int(r);
}

QString dateArgument(UA_DateTime t)
{
    const UA_DateTimeStruct d = UA_DateTime_toStruct(t);
    if (d.year < 0 || d.year > 9999)
        return QString();
    const QString text = QString::asprintf("%02d%02d%02d%02d%04d.%02d", int(d.month), int(d.day), int(d.hour),
                                           int(d.min), int(d.year), int(d.sec));
    static const QRegularExpression form(QStringLiteral("^\\d{12}\\.\\d{2}$"));
    return form.match(text).hasMatch() ? text : QString();
}

double cycleLimitRaw(const Mivo::DataStore& store, const char* name, double ms)
{
    const int index = store.indexOf(name);
    const int decimals = index < 0 ? 3 : store.getDescriptionCopy(index).decimals;
    return ms * std::pow(10.0, decimals) / 1000.0;
}

double cycleLimitMs(const Mivo::DataStore& store, const char* name, double raw)
{
    const int index = store.indexOf(name);
    const int decimals = index < 0 ? 3 : store.getDescriptionCopy(index).decimals;
    return raw * 1000.0 / std::pow(10.0, decimals);
}

double expectedCycleTimeMs()
{
    auto s = store();
    if (!s)
        return 0.0;
    return (cycleLimitMs(*s, "SHLCycT", s->getValueAsInt("SHLCycT")) + cycleLimitMs(*s, "SLLCycT", s->getValueAsInt("SLLCycT")))
        / 2.0;
}

UA_StatusCode attachJobProperty(UA_Server* server, UA_UInt32 id)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context)
        return UA_STATUSCODE_BADINTERNALERROR;
    const UA_NodeId node = UA_NODEID_NUMERIC(5, id);
    UA_Variant current;
    UA_Variant_init(&current);
    UA_StatusCode rc = UA_Server_readValue(server, node, &current);
    if (rc != UA_STATUSCODE_GOOD)
        return rc;
    context->setHeldValue(id, current);
    UA_Variant_clear(&current);
    UA_DataSource source;
    source.read = readJobProperty;
    source.write = writeJobProperty;
    rc = UA_Server_setVariableNode_dataSource(server, node, source);
    if (rc == UA_STATUSCODE_GOOD)
        context->writableNodes.insert(id);
    return rc;
}

void setProductionLabel(const QString& objectName, const QString& text)
{
    GuiHandOver& h = guiHandOver();
    std::lock_guard<std::mutex> lock(h.lock);
    h.labels.insert(objectName, text);
    h.scheduleLocked();
}

void setCurrentMould(const QString& name)
{
    GuiHandOver& h = guiHandOver();
    std::lock_guard<std::mutex> lock(h.lock);
    h.mould = name;
    h.mouldSet = true;
    h.scheduleLocked();
}

} // namespace OpcUa

namespace {

// Guards the job-list event type, kept from one server to the next.
std::mutex& jobListEventTypeLock()
{
    static std::mutex lock;
    return lock;
}

// The answer of a method without behaviour (published not executable).
UA_StatusCode notExecutable(UA_Server*, const UA_NodeId*, void*, const UA_NodeId*, void*, const UA_NodeId*, void*,
                            size_t, const UA_Variant*, size_t, UA_Variant*)
{
    return UA_STATUSCODE_BADNOTEXECUTABLE;
}

struct MethodNode {
    UA_NodeId id;
    bool withCallback;
};

void collectMethod(void* found, const UA_Node* node)
{
    if (node->head.nodeClass != UA_NODECLASS_METHOD)
        return;
    MethodNode m{UA_NODEID_NULL, node->methodNode.method != nullptr};
    if (UA_NodeId_copy(&node->head.nodeId, &m.id) == UA_STATUSCODE_GOOD)
        static_cast<std::vector<MethodNode>*>(found)->push_back(m);
}

} // namespace

namespace OpcUa {

void registerCallbacks(UA_Server* server)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    const char* kValue = "UA_Server_setVariableNode_valueCallback %1";
    struct Row {
        UA_UInt32 id;
        char kind; // 'r' read, 'w' write, 'm' reset/stop/time method, 'j' job method
        const char* log;
        // A method that waits (for the controller to take its writes, for the clock to be
        // set): it runs outside the server thread (opcuaasynccalls.h).
        bool waits = false;
    };
    const Row rows[] = {
        {6049, 'r', kValue}, {6099, 'r', kValue}, {6027, 'r', kValue}, {6045, 'r', kValue},
        {6102, 'r', kValue}, {6043, 'r', kValue}, {6107, 'r', kValue},
        {6033, 'w', kValue}, {6034, 'w', kValue}, {6035, 'w', kValue}, {6039, 'w', kValue},
        {6096, 'w', kValue}, {6040, 'w', kValue}, {6037, 'w', kValue}, {6038, 'w', kValue},
        {6036, 'w', kValue}, {6097, 'w', kValue}, {6098, 'w', kValue}, {6095, 'w', kValue},
        {6031, 'w', "UA_Server_setVariableNode_valueCallback ContinueAtJobEnd %1"},
        {6032, 'w', "UA_Server_setVariableNode_valueCallback CUstomerName %1"},
        {7009, 'm', kValue, true},
        {7022, 'j', "onMethodCaling1 callback %1"},
        {7006, 'j', "onMethodCalling2 callback %1", true},
        {7015, 'j', "JobInPreparation.setCyclicJobData callback %1"},
        {7016, 'j', "JobInPreparation.sendCyclicJobData callback %1"},
        {7011, 'm', "UA_Server_StopAtCycleEnd %1", true},
        {7001, 'm', "SetMachineTime %1", true},
    };
    for (const Row& row : rows) {
        const UA_NodeId node = UA_NODEID_NUMERIC(5, row.id);
        UA_StatusCode rc;
        if (row.kind == 'r') {
            UA_ValueCallback callback;
            callback.onRead = beforeReadTime;
            callback.onWrite = nullptr;
            rc = UA_Server_setVariableNode_valueCallback(server, node, callback);
        } else if (row.kind == 'w') {
            rc = attachJobProperty(server, row.id);
        } else {
            rc = UA_Server_setMethodNodeCallback(server, node, row.kind == 'm' ? onResetJobCounters : onMethodCalling);
            if (rc == UA_STATUSCODE_GOOD && row.waits)
                rc = UA_Server_setMethodNodeAsync(server, node, true);
            if (rc == UA_STATUSCODE_GOOD && context)
                context->callableMethods.insert(row.id);
        }
        qDebug().noquote() << QString::fromLatin1(row.log).arg(QString::fromLatin1(UA_StatusCode_name(rc)));
    }
    UA_NodeId eventType;
    const UA_StatusCode rc = UA_Server_readNodeId(server, UA_NODEID_NUMERIC(3, 1028), &eventType);
    if (rc == UA_STATUSCODE_GOOD) {
        std::lock_guard<std::mutex> lock(jobListEventTypeLock());
        UA_NodeId_clear(&PanelState::jobListEventType);
        PanelState::jobListEventType = eventType;
    }
    qDebug().noquote() << QStringLiteral("UA_Server_readNodeId StatusCode %1").arg(QString::fromLatin1(UA_StatusCode_name(rc)));
}

OpcUaAsyncCalls::Caller incomingCaller(UA_Server* server)
{
    OpcUaAsyncCalls::Caller caller;
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    UA_NodeId session;
    if (!context || !context->sessionOfCurrentConnection(&session)) {
        caller.who.origin = WriteGate::Origin::OpcUa;
        caller.who.level = 0;
        qDebug() << "OPC UA: a method call whose session is not known is refused";
        return caller;
    }
    caller.mayCall = mayCall(server, &session);
    caller.who = clientWho(server, &session);
    UA_NodeId_clear(&session);
    return caller;
}

void copyJobListEventType(UA_NodeId* type)
{
    std::lock_guard<std::mutex> lock(jobListEventTypeLock());
    UA_NodeId_copy(&PanelState::jobListEventType, type);
}

int retireUncallableMethods(UA_Server* server)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    // Collected first: the server is not called back into while its nodes are walked.
    std::vector<MethodNode> found;
    UA_Nodestore& nodes = UA_Server_getConfig(server)->nodestore;
    nodes.iterate(nodes.context, collectMethod, &found);
    int retired = 0;
    for (MethodNode& m : found) {
        if (!(context && context->isCallable(&m.id))) {
            // Without a callback the server would answer BadInternalError.
            if (UA_Server_writeExecutable(server, m.id, false) == UA_STATUSCODE_GOOD
                && (m.withCallback || UA_Server_setMethodNodeCallback(server, m.id, notExecutable) == UA_STATUSCODE_GOOD))
                ++retired;
        }
        UA_NodeId_clear(&m.id);
    }
    return retired;
}

} // namespace OpcUa

void beforeReadTime(UA_Server* server, const UA_NodeId*, void*, const UA_NodeId* nodeId, void*,
                    const UA_NumericRange*, const UA_DataValue*)
{
    if (!nodeId || !server)
        qDebug() << "beforeReadTime nodeId =" << static_cast<const void*>(nodeId) << " server=" << server;
    if (!nodeId || nodeId->namespaceIndex == 0 || !server || nodeId->identifierType != UA_NODEIDTYPE_NUMERIC)
        return;
    const UA_UInt32 id = nodeId->identifier.numeric;
    const UA_NodeId target = UA_NODEID_NUMERIC(5, id);
    auto s = store();
    auto counter = [&s](const char* name) { return UA_UInt64(qint64(s ? s->getValueAsInt(name) : 0)); };
    UA_StatusCode status = UA_STATUSCODE_GOOD;
    switch (id) {
    // Both are Durations, in milliseconds like ExpectedCycleTime; RvPrdTCycT holds seconds
    // with its decimals, as the cycle-time limits do.
    case 6049:
        status = writeScalar<UA_Double>(
            server, target, s ? OpcUa::cycleLimitMs(*s, "RvPrdTCycT", double(s->getValueAsFloat("RvPrdTCycT"))) : 0.0,
            UA_TYPES_DOUBLE);
        break;
    case 6099: // the cycle history's mean, in seconds
        status = writeScalar<UA_Double>(server, target, double(PanelState::spcCycleAverage.load()) * 1000.0,
                                        UA_TYPES_DOUBLE);
        break;
    case 6102:
        status = writeScalar<UA_UInt64>(server, target, counter("RvPrdLotPcs"), UA_TYPES_UINT64);
        break;
    case 6043:
        status = writeScalar<UA_UInt64>(server, target, counter("RvPrdPcsW"), UA_TYPES_UINT64);
        break;
    case 6107:
        status = writeScalar<UA_UInt64>(server, target, counter("RvPrdMCyCnt"), UA_TYPES_UINT64);
        break;
    case 6027:
        status = writeScalar<UA_Int32>(server, target, OpcUa::machineModeFromStatus(OpcUa::currentStatusFlags()),
                                       UA_TYPES_INT32);
        break;
    case 6045: {
        const UA_UInt64 now = counter("RvPrdPcsG");
        if (now != previousGoodParts)
            logPrevGoodParts(now, previousGoodParts);
        previousGoodParts = now;
        status = writeScalar<UA_UInt64>(server, target, now, UA_TYPES_UINT64);
        break;
    }
    default:
        if (id > 10000)
            status = readDataSetProperty(server, *nodeId);
        break;
    }
    if (status != UA_STATUSCODE_GOOD || accessLevel() > 98)
        qDebug().noquote() << QStringLiteral("Writing NodeId %3, %2 value to OPCUA server %1 server*=")
                                  .arg(QString::fromLatin1(UA_StatusCode_name(status)))
                                  .arg(id)
                                  .arg(nodeId->namespaceIndex)
                           << server;
}

void afterWriteTime(UA_Server*, const UA_NodeId*, void*, const UA_NodeId* nodeId, void*, const UA_NumericRange*,
                    const UA_DataValue* data)
{
    if (!nodeId || nodeId->namespaceIndex != 5 || !data || !data->hasValue
        || nodeId->identifierType != UA_NODEIDTYPE_NUMERIC)
        return;
    if (PanelState::method_active.load())
        return;
    const UA_Variant& v = data->value;
    if (!v.type || !v.data)
        return;
    if (!UA_Variant_isScalar(&v) && (v.arrayLength == 0 || v.data == UA_EMPTY_ARRAY_SENTINEL))
        return;
    const UA_UInt32 id = nodeId->identifier.numeric;
    auto s = store();
    if (!s)
        return;

    // The controller's values went through the write gate before (storeClientValue).
    if (v.type->typeKind == UA_DATATYPEKIND_UINT64) {
        if (id == 6036 || id == 6097)
            qDebug() << "afterWriteTime:" << *static_cast<const UA_UInt64*>(v.data) << " nodeid=" << id;
    } else if (v.type->typeKind == UA_DATATYPEKIND_UINT32) {
        if (id == 6098)
            qDebug() << "afterWriteTime:" << *static_cast<const UA_UInt32*>(v.data) << " nodeid=" << id;
    } else if (v.type->typeKind == UA_DATATYPEKIND_BOOLEAN) {
        if (id == 6031)
            qDebug() << "afterWriteTime:" << bool(*static_cast<const UA_Boolean*>(v.data)) << " nodeid=" << id;
    } else if (v.type->typeKind == UA_DATATYPEKIND_STRING) {
        const auto* str = static_cast<const UA_String*>(v.data);
        if (!str->data || str->length == 0)
            return;
        const QString text = uaText(*str);
        JobLabel label;
        if (labelOfNode(id, text, label))
            showLabels({label});
        else if (id == 6039)
            OpcUa::setCurrentMould(text);
        qDebug() << "afterWriteTime:" << logged(text) << " nodeid=" << id
                 << " method_active=" << PanelState::method_active.load();
    }
}

UA_StatusCode onResetJobCounters(UA_Server* server, const UA_NodeId* sessionId, void*, const UA_NodeId* methodId,
                                 void*, const UA_NodeId*, void*, size_t inputSize, const UA_Variant* input, size_t,
                                 UA_Variant*)
{
    if (!methodId || methodId->identifierType != UA_NODEIDTYPE_NUMERIC)
        return UA_STATUSCODE_BADINTERNALERROR;
    if (!mayCall(server, sessionId))
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    auto s = store();
    switch (methodId->identifier.numeric) {
    case 7009:
        qDebug() << "ResetJobCounter request";
        return s ? requestTaken(server, sessionId, *s, "HMI_ReqPrdRes") : UA_STATUSCODE_GOOD;
    case 7011:
        qDebug() << "StopAtEndCycle request setting semiautomatic state";
        return s ? requestTaken(server, sessionId, *s, "AlrPr2_X0F") : UA_STATUSCODE_GOOD;
    case 7001: {
        if (inputSize != 2 || input[0].type != &UA_TYPES[UA_TYPES_DATETIME])
            return UA_STATUSCODE_BADUNEXPECTEDERROR;
        const UA_DateTime when = *static_cast<const UA_DateTime*>(input[0].data);
        const UA_DateTimeStruct d = UA_DateTime_toStruct(when);
        UA_Int16 offset = 0;
        UA_Boolean daylight = false;
        if (input[1].type == &UA_TYPES[UA_TYPES_TIMEZONEDATATYPE] && input[1].data) {
            const auto* tz = static_cast<const UA_TimeZoneDataType*>(input[1].data);
            offset = tz->offset;
            daylight = tz->daylightSavingInOffset;
        }
        UA_LOG_INFO(UA_Log_Stdout, UA_LOGCATEGORY_USERLAND,
                    "The server date requested: %02u-%02u-%04u %02u:%02u:%02u.%03u dayl=%02u offs=%02u",
                    unsigned(d.day), unsigned(d.month), unsigned(d.year), unsigned(d.hour), unsigned(d.min),
                    unsigned(d.sec), unsigned(d.milliSec), unsigned(daylight ? 1 : 0), unsigned(qint32(offset)));
        const QString argument = OpcUa::dateArgument(when);
        if (argument.isEmpty())
            return UA_STATUSCODE_BADINVALIDARGUMENT;
        const QByteArray password = ShellSettings::sudoPassword().toUtf8() + '\n';
        // The fields are UTC: date takes them as such with -u, whatever the panel's zone.
        qDebug() << "SetMachineTime: sudo -S date -u" << argument;
        const ProcessLauncher::Result result = ProcessLauncher::instance().run(
            QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("date"), QStringLiteral("-u"), argument},
            password, 10000);
        if (!result.ok()) {
            qDebug() << "SetMachineTime: date failed, exit code" << result.exitCode;
            return UA_STATUSCODE_BADINTERNALERROR;
        }
        // hwclock is not waited for: started from the GUI thread, whose event loop feeds it.
        const QString hwclock = SystemPaths::get(SystemPaths::HwClock);
        if (QCoreApplication* app = QCoreApplication::instance()) {
            QMetaObject::invokeMethod(app, [hwclock, password] {
                QProcess* p = ProcessLauncher::instance().start(
                    QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("--"), hwclock, QStringLiteral("--systohc")},
                    QCoreApplication::instance(), password);
                if (p)
                    QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p,
                                     &QObject::deleteLater);
            }, Qt::QueuedConnection);
        }
        return UA_STATUSCODE_GOOD;
    }
    default:
        return UA_STATUSCODE_GOOD;
    }
}

UA_StatusCode onMethodCalling(UA_Server* server, const UA_NodeId* sessionId, void*, const UA_NodeId* methodId, void*,
                              const UA_NodeId*, void*, size_t inputSize, const UA_Variant* input, size_t outputSize,
                              UA_Variant* output)
{
    if (!methodId || methodId->identifierType != UA_NODEIDTYPE_NUMERIC)
        return UA_STATUSCODE_BADINTERNALERROR;
    if (!mayCall(server, sessionId))
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    const UA_UInt32 id = methodId->identifier.numeric;
    switch (id) {
    case 7006:
    case 7015: {
        if (inputSize != 14)
            return UA_STATUSCODE_BADUNEXPECTEDERROR;
        const bool active = id == 7006;
        qDebug() << "onMethodCalling begin methodID=" << id;
        const UA_StatusCode rc = setCyclicJobData(server, sessionId, active, input);
        qDebug() << "onMethodCalling end methodID=" << id << " argnum=" << 13;
        return rc;
    }
    case 7022:
        return productionDatasetList(server, output, outputSize) == UA_STATUSCODE_GOOD ? UA_STATUSCODE_GOOD
                                                                                      : UA_STATUSCODE_BADOUTOFMEMORY;
    case 7016:
        return inputSize > 0 ? sendCyclicJobList(input[0]) : UA_STATUSCODE_GOOD;
    default:
        return UA_STATUSCODE_GOOD;
    }
}

UA_StatusCode readJobProperty(UA_Server* server, const UA_NodeId*, void*, const UA_NodeId* nodeId, void*,
                              UA_Boolean includeSourceTimeStamp, const UA_NumericRange* range, UA_DataValue* value)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    const UA_Variant* held = context && nodeId && nodeId->identifierType == UA_NODEIDTYPE_NUMERIC
        ? context->heldValue(nodeId->identifier.numeric)
        : nullptr;
    if (!held)
        return UA_STATUSCODE_BADINTERNALERROR;
    const UA_StatusCode rc = range ? UA_Variant_copyRange(held, &value->value, *range) : UA_Variant_copy(held, &value->value);
    if (rc != UA_STATUSCODE_GOOD)
        return rc;
    value->hasValue = true;
    if (includeSourceTimeStamp) {
        value->sourceTimestamp = UA_DateTime_now();
        value->hasSourceTimestamp = true;
    }
    return UA_STATUSCODE_GOOD;
}

UA_StatusCode writeJobProperty(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                               const UA_NodeId* nodeId, void* nodeContext, const UA_NumericRange* range,
                               const UA_DataValue* data)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context || !nodeId || nodeId->identifierType != UA_NODEIDTYPE_NUMERIC)
        return UA_STATUSCODE_BADINTERNALERROR;
    if (!data || !data->hasValue)
        return UA_STATUSCODE_BADTYPEMISMATCH;
    const UA_UInt32 id = nodeId->identifier.numeric;
    UA_Variant next;
    UA_Variant_init(&next);
    UA_StatusCode rc = UA_STATUSCODE_GOOD;
    if (range) {
        const UA_Variant* held = context->heldValue(id);
        if (!held)
            return UA_STATUSCODE_BADINDEXRANGEINVALID;
        rc = UA_Variant_copy(held, &next);
        if (rc == UA_STATUSCODE_GOOD)
            rc = UA_Variant_setRangeCopy(&next, data->value.data, data->value.arrayLength, *range);
    } else {
        rc = UA_Variant_copy(&data->value, &next);
    }
    // The panel's own writes carry the store's values and go no further; a client's are
    // checked and written to the controller through the write gate first: a refusal leaves
    // the node as it was.
    const bool client = !context->internalWrite;
    if (rc == UA_STATUSCODE_GOOD && client)
        rc = checkClientValue(id, next);
    if (rc == UA_STATUSCODE_GOOD && client && !PanelState::method_active.load())
        rc = storeClientValue(server, sessionId, id, next);
    if (rc != UA_STATUSCODE_GOOD) {
        UA_Variant_clear(&next);
        return rc;
    }
    context->setHeldValue(id, next);
    if (!client) {
        UA_Variant_clear(&next);
        return UA_STATUSCODE_GOOD;
    }
    UA_DataValue written;
    UA_DataValue_init(&written);
    written.value = next;
    written.hasValue = true;
    afterWriteTime(server, sessionId, sessionContext, nodeId, nodeContext, nullptr, &written);
    UA_DataValue_clear(&written);
    return UA_STATUSCODE_GOOD;
}

namespace {

UA_StatusCode storeClientValue(UA_Server* server, const UA_NodeId* sessionId, UA_UInt32 id, const UA_Variant& v)
{
    auto s = store();
    if (!s || !v.type || !v.data)
        return UA_STATUSCODE_GOOD;
    if (!UA_Variant_isScalar(&v) && (v.arrayLength == 0 || v.data == UA_EMPTY_ARRAY_SENTINEL))
        return UA_STATUSCODE_GOOD;
    WriteGate::Batch batch;
    switch (v.type->typeKind) {
    case UA_DATATYPEKIND_UINT64: {
        const UA_UInt64 value = *static_cast<const UA_UInt64*>(v.data);
        if (id == 6036)
            batch.set("SCntGodPrd", quint32(value));
        else if (id == 6097)
            batch.set("SCntGodLot", quint32(value));
        break;
    }
    case UA_DATATYPEKIND_UINT32:
        if (id == 6098)
            batch.set("RSMldCav", *static_cast<const UA_UInt32*>(v.data));
        break;
    case UA_DATATYPEKIND_BOOLEAN:
        if (id == 6031)
            batch.set("MSAlrPrdRch", *static_cast<const UA_Boolean*>(v.data) ? 0 : 1);
        break;
    case UA_DATATYPEKIND_DOUBLE:
        // The cycle-time limits change only by a client's ExpectedCycleTime.
        if (id == 6095) {
            const double value = *static_cast<const UA_Double*>(v.data);
            const CycleLimits limits = cycleLimits(value, 1.05, 0.95, qPrintable(QStringLiteral(" nodeid= %1").arg(id)));
            if (limits.highChanged)
                batch.set("SHLCycT", limits.high);
            if (limits.lowChanged)
                batch.set("SLLCycT", limits.low);
            // One node: the controller takes both limits or neither.
            batch.asOne();
        }
        break;
    case UA_DATATYPEKIND_STRING: {
        const auto* str = static_cast<const UA_String*>(v.data);
        if (!str->data || str->length == 0)
            break;
        // A label is kept for the next start before it is taken.
        JobLabel label;
        if (labelOfNode(id, uaText(*str), label))
            return storeLabels({label});
        const std::string text = uaText(*str).toStdString();
        if (id == 6034)
            batch.setText("OrderIDCode", text);
        else if (id == 6037)
            batch.setText("WhareIDCode", text);
        else if (id == 6040)
            batch.setText("WhareName", text);
        else if (id == 6096)
            batch.setText("MoldIDCode", text);
        break;
    }
    default:
        break;
    }
    if (batch.isEmpty())
        return UA_STATUSCODE_GOOD;
    // Sent once: an answer "busy" is the client's at once (it tries again), nothing waits in the
    // server's thread for the controller to take it later.
    WriteGate::Who who = clientWho(server, sessionId);
    who.retryMs = 0;
    return takenStatus(*s, WriteGate::write(*s, batch, who), nodeWriteWaitMs(*s));
}

} // namespace
