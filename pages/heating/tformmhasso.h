#pragma once
// Mould heater boards page: the heating zones of up to eight heater boards, four zones to a
// board, shown four boards at a time. The page publishes the number of fitted boards and
// switches the controller refresh of the zones' read-out blocks by that number and the
// mould heating switch.
#include <QFrame>

#include <memory>

class QLabel;

namespace Mivo {
class DataStore;
class VariableBlock;
}

namespace Ui {
class TFormMHAsso;
}

namespace PanelState {
// Number of fitted heater boards (value of I_RSCCASSO), kept by the heater boards page at
// its construction and at every show; 0 at program start.
extern int heaterBoardAssociation;
}

class TFormMHAsso : public QFrame {
    Q_OBJECT

public:
    static constexpr int kZones = 32;
    // Sets the control modes RSMTEZ6 to RSMTEZ13 of the mould heating zones to 0 through the
    // write gate (the boards' zones take them over).
    static void resetMouldZoneModes(Mivo::DataStore& store);

    explicit TFormMHAsso(QWidget* parent = nullptr);
    ~TFormMHAsso() override;

    // Store index of zone k's operative-state read-out (controller address 5000 + 4k) and of
    // its alarms/diagnostic read-out (5001 + 4k); -1 where the database has none.
    int stateReadoutIndex[kZones];
    int alarmReadoutIndex[kZones];
    int boardCount = 0;
    // Association diagnostics; the main window's refresh cycle fills and shows it.
    QLabel* debugLabel = nullptr;

    int currentCardPage() const { return cardPage; }

public slots:
    void browseAssoCards();
    void assoSelChanged(int index);
    // The mould heating switch's value changed (the operator's choice resets the zone modes).
    void mouldSwitchChanged(int value);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    enum class Occasion { Construction, Show };

    void readBoardCount();
    void readReadoutTables();
    void updateReadoutCount();
    void switchBlocks(Occasion occasion);
    void setBlocks(int first, int second);
    int firstPeriod() const;
    void applyFrameVisibility();
    QFrame* boardFrame(int board) const;

    Ui::TFormMHAsso* ui;
    int cardPage = 0;
    bool moldSwitchOn = false;
    std::shared_ptr<Mivo::DataStore> dataStore;
    std::shared_ptr<Mivo::VariableBlock> firstReadoutBlock;
    std::shared_ptr<Mivo::VariableBlock> secondReadoutBlock;
};
