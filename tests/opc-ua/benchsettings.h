#pragma once
// The OPC UA benchmarks' settings: a store of their own (in `dir`) that points the server at
// a free loopback port. Returns the port.
#include "opcuavalues.h"

#include <QHostAddress>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

inline int benchServerSettings(const QTemporaryDir& dir)
{
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    int port = 0;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        port = s.serverPort();
    }
    QSettings s("Solvane Soft", "presscon");
    s.setValue(OpcUa::ServerSettings::kPort, port);
    s.setValue(OpcUa::ServerSettings::kListenHost, "127.0.0.1");
    return port;
}
