#include "opcuavalues.h"

#include "panelstate.h"
#include "processvalues.h"

#include <QDebug>
#include <QSettings>

namespace PanelState {
std::shared_ptr<Mivo::DataStore> opcUaDataStore;
std::atomic<bool> method_active{false};
QString industryServerUrl;
std::atomic<float> spcCycleAverage{0.0f};
UA_NodeId jobListEventType = {0, UA_NODEIDTYPE_NUMERIC, {0}};
} // namespace PanelState

namespace OpcUa {

const char* const ServerSettings::kPort = "opcua/port";
const char* const ServerSettings::kListenHost = "opcua/listenHost";
const char* const ServerSettings::kInstanceUriBase = "opcua/instanceUriBase";
const char* const ServerSettings::kWriteLevel = "opcua/writeLevel";
const char* const ServerSettings::kTrustOnFirstUse = "opcua/trustOnFirstUse";
const char* const kSecurityFolder = "opcua";

QString ServerSettings::instanceUri() const
{
    QString base = instanceUriBase;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/EuromapInstances/");
}

ServerSettings ServerSettings::load()
{
    QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    ServerSettings r;
    bool ok = false;
    // A port setting that is no port is said, with the port the server takes instead.
    const QVariant port = s.value(QLatin1String(kPort));
    if (port.isValid()) {
        const int number = port.toInt(&ok);
        if (ok && number > 0 && number < 65536)
            r.port = quint16(number);
        else
            qWarning().noquote() << QStringLiteral("%1: \"%2\" is no port (1 to 65535): the server uses port %3")
                                        .arg(QLatin1String(kPort), port.toString())
                                        .arg(r.port);
    }
    r.listenHost = s.value(QLatin1String(kListenHost)).toString();
    r.instanceUriBase = s.value(QLatin1String(kInstanceUriBase),
                                QStringLiteral("http://www.solvanesoft.com")).toString();
    const int level = s.value(QLatin1String(kWriteLevel), 3).toInt(&ok);
    r.writeLevel = (ok && level >= 1) ? level : 3;
    r.trustOnFirstUse = s.value(QLatin1String(kTrustOnFirstUse), false).toBool();
    return r;
}

int machineModeFromStatus(int flags)
{
    if (flags & PanelState::StatusAlarm)
        return 0;
    if (flags & PanelState::StatusManual)
        return 3;
    if (flags & PanelState::StatusSetup)
        return 4;
    if (flags & PanelState::StatusAutomatic)
        return 1;
    if (flags & PanelState::StatusSemiAutomatic)
        return 2;
    return 5;
}

int currentStatusFlags()
{
    return __atomic_load_n(&PanelState::statusFlags, __ATOMIC_RELAXED);
}

QByteArray utf8Limited(const QString& text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    int cut = maxBytes;
    // Back up over continuation bytes so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

} // namespace OpcUa
