#pragma once
// Energy page: per phase of the moulding cycle the last and previous cycle's consumption, the
// hourly consumption and the share of the cycle; the cycle totals and the five-cycle average;
// the production figures with the throughput, the order and machine totals and the energy per
// gram; and, when switched on, the readings of the external three-phase energy meter.
//
// Once per machine cycle (a change of the cycle counter RvPrdMCyCnt) refreshKWH works the
// figures out, shows them, writes them to the controller's variables and keeps the
// process-wide values of energyvalues.h.
#include <QFrame>
#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QProgressBar;

namespace Mivo {
class DataStore;
class VariableBlock;
class VariableDescr;
namespace Widgets {
class CheckBox;
class Label;
}
}

class formEnergy : public QFrame {
    Q_OBJECT
public:
    static constexpr int kSlots = 18;

    explicit formEnergy(QWidget* parent = nullptr);
    ~formEnergy() override;

    // Material throughput of the latest cycle (kg/h).
    float throughput() const { return m_throughput; }
    // The text the cycle total showed before the latest refresh ("0.0" until the first).
    QString prevCycleTotalText = QStringLiteral("0.0");
    // The external meter's variable block (may be empty).
    std::shared_ptr<Mivo::VariableBlock> meterBlock() const { return m_meterBlock; }

public slots:
    // The per-cycle computation; `counter` is the new value of RvPrdMCyCnt.
    void refreshKWH(int counter);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A change of the cycle counter: a cycle when the counter moved on by one or restarted
    // at 0, or after its first value has been seen; the first value read after the start or
    // after the link came back is only the starting point.
    void cycleCounterChanged(int counter);
    void buildForm();
    void applyMeterRefresh(bool logChange);
    double labelNumber(const char* name) const;

    std::shared_ptr<Mivo::DataStore> m_store;
    std::shared_ptr<Mivo::VariableDescr> m_meterDescr;
    std::shared_ptr<Mivo::VariableBlock> m_meterBlock;

    // Per phase slot (0 to 17): share bar, hourly label, store indexes of the "Last" and
    // "Prev." variables, and the latest cycle's values of the computed slots.
    QProgressBar* m_bar[kSlots] = {};
    QLabel* m_hourly[kSlots] = {};
    int m_lastIndex[kSlots];
    int m_prevIndex[kSlots];
    int m_last[kSlots] = {};
    int m_prev[kSlots] = {};
    float m_hourlyValue[kSlots] = {};
    float m_throughput = 0;

    Mivo::Widgets::Label* m_counter = nullptr;
    int m_lastCounter = 0;
    bool m_counterSeen = false;
    Mivo::Widgets::CheckBox* m_meterCheck = nullptr;
    QFrame* m_meterFrame = nullptr;
};
