#pragma once
// The options page: the panel's network address (with the alias address at start-up),
// unit system, dosing unit, Industry 4.0 server address, and the OPC UA server's Start and
// Stop buttons and status line. It is the GUI-side home of the server: start, stop,
// callback registration, the values pushed from other pages and the job-list event.
#include "topc_ua_eu77.h"

#include <QFrame>
#include <QList>
#include <QNetworkAddressEntry>
#include <QPointer>

#include <memory>
#include <optional>

class QThread;

namespace Ui {
class formCtrlSOptions;
}

class formCtrlSOptions : public QFrame {
    Q_OBJECT
public:
    explicit formCtrlSOptions(QWidget* parent = nullptr);
    ~formCtrlSOptions() override;

    // Starts and stop requests (automatic start, Start button, Stop button, shut-down).
    int startCount = 0;
    int stopCount = 0;

    // The worker of the started server, null when none (compare only; it deletes itself).
    topc_ua_eu77* worker() const { return m_worker; }
    // What the page shares with the held worker (its queue of server work); empty without a worker.
    std::shared_ptr<OpcUaServerSlot> serverSlot() const { return m_slot; }

    // One network interface as the address scan sees it.
    struct Interface {
        bool running = true;
        bool valid = true;
        bool loopBack = false;
        bool pointToPoint = false;
        QList<QNetworkAddressEntry> entries;
    };
    // Appends the interface list to `text` and returns the entry whose address is
    // `configured` (the whole address, not a part of a longer one).
    static std::optional<QNetworkAddressEntry> scanInterfaces(const QList<Interface>& interfaces,
                                                              const QString& configured, QString& text);
    // Four numbers 0..255 joined by ".".
    static bool isDottedIPv4(const QString& text);
    // An address the alias interface may take: a unicast IPv4 address (not 0.x.x.x,
    // loopback, multicast or reserved) with a contiguous netmask, and neither the network's
    // own address nor its broadcast address.
    static bool isUsableAlias(const QString& address, const QString& mask);
    // The entry that held the configured address when the page was built.
    std::optional<QNetworkAddressEntry> rememberedEntry() const { return m_entry; }

signals:
    void startServer();
    void stopServer();

public:
    // The start and stop buttons: connected to their clicked() (a touch that ends on them).
    void on_pushButton_released();
    void on_pbStopOPC_released();

public slots:
    void on_OPC_Stop();
    void handleResults(UA_StatusCode status);
    void opcStatusChanged();
    void changeUnit(int unitSystem);
    void psSetAddrClicked();
    void urlAddressChanged(QString text);
    void update_UA_var(int value);
    void update_UA_var(QString value);
    void joblist_request_event();

private:
    // Forgets the worker and shows the page as stopped.
    void showStopped();
    QString composedAddress(const char* prefix) const;
    void handleAliasAddress();
    void workerFinished(topc_ua_eu77* worker);
    void workerResult(topc_ua_eu77* worker, UA_StatusCode status);

    QPointer<QThread> m_thread;
    topc_ua_eu77* m_worker = nullptr;
    std::shared_ptr<OpcUaServerSlot> m_slot;
    Ui::formCtrlSOptions* ui = nullptr;
    std::optional<QNetworkAddressEntry> m_entry;
};
