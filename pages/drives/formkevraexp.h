#pragma once
// Drive parameter explorer: one window of 50 holding registers (or 32 coils) of one
// parameter group of one servo drive, read over Modbus TCP from the drives' Modbus server
// (host and port of the remote variable RActSpdInj), each row with its value and its
// translated description. Nothing is ever written to a drive.
//
// The page of drive index 0 has a drive chooser (item index = unit identifier, 0 "OFF")
// and uses the process's shared drive link (DriveRegisterLink::shared()), which other pages
// read through too; a page of another index owns a link of its own and reads the unit
// identifier equal to its index.
//
// The page never waits on a drive: connecting and reading run in the link's worker thread.
// While a read is under way the Read button shows how many of its requests have arrived
// ("1/3"); a window that does not arrive within kReadDeadlineMs is a failed read.
#include "drivealarmtexts.h"
#include "driveparametertexts.h"
#include "driveregisterlink.h"

#include <QFrame>
#include <QString>

#include <cstdint>
#include <memory>

class QTimer;

namespace Mivo {
class DataStore;
}
namespace Ui {
class formKevraExp;
}

class formKevraExp : public QFrame {
    Q_OBJECT

public:
    // Parameter groups, the index of cbPar1.
    enum Group { GroupP, GroupC, GroupE00, GroupE100, GroupD, GroupI, GroupO00, GroupO32, GroupCount };
    static constexpr int kRows = 50;
    static constexpr int kCoilRows = 32;
    static constexpr int kRefreshMs = 500;

    formKevraExp(QWidget* parent, int driveIndex);
    // The main window's argument order.
    formKevraExp(int driveIndex, QWidget* parent) : formKevraExp(parent, driveIndex) {}
    ~formKevraExp() override;

    int drive() const { return driveIndex; }
    bool isConnected() const;
    // The link the page reads through.
    DriveRegisterLink& link() const { return *m_link; }

    // The whole window read (values and attributes) ends by this time.
    static constexpr int kReadDeadlineMs = 3000;
    // A read of the window is under way.
    bool isReading() const { return reading; }
    // A connection attempt is under way.
    bool isConnecting() const { return connecting; }

    // Descriptions of the rows (any instance serves).
    static QString describeParameterP(int index) { return DriveParameterTexts::parameterP(index); }
    static QString describeConnectionC(int index) { return DriveParameterTexts::connectionC(index); }
    static QString describeApplicationParameterE(int index)
    {
        return DriveParameterTexts::applicationParameterE(index);
    }
    static QString describeExtendedParameterE(int index) { return DriveParameterTexts::extendedParameterE(index); }
    static QString describeInternalValueD(int index) { return DriveParameterTexts::internalValueD(index); }
    static QString describeLogicalInput(int index) { return DriveParameterTexts::logicalInput(index); }
    static QString describeLogicalOutput(int index) { return DriveParameterTexts::logicalOutput(index); }
    static QString driveAlarmText(int bit) { return DriveAlarmTexts::text(bit); }

    // The value text of a register row: v as read, with the row's format word and divisor
    // when the group has attribute blocks that were read.
    static QString registerText(uint16_t v, bool haveAttributes, uint16_t format, uint16_t divisor);

public slots:
    void btnConnectReleased();
    void btnReadReleased();
    void reReadParameters(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct GroupInfo {
        bool coils;
        int base;
        int largestOffset;
        int attributeBase; // -1 without attribute blocks
        int blockSize;
        bool refresh;
    };
    static const GroupInfo kGroups[GroupCount];

    void startConnect();
    void releaseLink();
    void windowRead(int group, int offset, const DriveRegisterLink::Result& result);
    void showWindow(int group, int offset, const DriveRegisterLink::Result& result);
    void linkChanged(bool connected);
    void showFailure();
    // The 500 ms refresh of the window on or off; it runs only while the page is shown.
    void setRefresh(bool on);
    QString rowDescription(int group, int offset, int row) const;

    Ui::formKevraExp* ui;
    std::shared_ptr<Mivo::DataStore> store;
    std::unique_ptr<DriveRegisterLink> ownLink;
    DriveRegisterLink* m_link = nullptr;
    bool connected = false;
    bool connecting = false;
    bool reading = false;
    bool readAgain = false; // asked for while a read was under way
    QString readText; // the Read button's own text, shown again after a read
    QTimer* refreshTimer = nullptr;
    bool refreshOnShow = false; // the refresh was running when the page was hidden
    bool fixedDrive = false;
    int driveIndex = 0;
};
