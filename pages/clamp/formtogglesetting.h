#pragma once
// Toggle setting page: the linkage geometry of the clamp's toggle, the two test conversions
// between mould and cross-head positions, and the machine-model selector that writes a
// whole machine preset to the controller.
#include <QFrame>

#include <memory>
#include <vector>

class QTimer;
class toastwidget;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class formToggleSetting;
}

class formToggleSetting : public QFrame {
    Q_OBJECT

public:
    explicit formToggleSetting(QWidget* parent = nullptr);
    ~formToggleSetting() override;

    // Machine presets: 9 models x 31 values, in the order they are written.
    static constexpr int kModels = 9;
    static constexpr int kPresetValues = 31;
    static const int kPresets[kModels][kPresetValues];
    // The 22 variables written by name after the nine geometry values.
    static const char* const kPresetNames[kPresetValues - 9];
    // The clamp sequence variables read again from the controller after a preset.
    static constexpr int kSequenceCount = 39;
    static const char* const kClampSequence[kSequenceCount];

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void updateFormula(int val);
    void updateLabels(int val);
    void m2chFormula(int val);
    void ch2mFormula(int val);
    void reloadToggleDatas(int val);
    void closeToast();
    // The operator picked an entry of the machine-model selector.
    void machineModelChosen(int comboIndex);

private:
    void reloadClampSequences();
    // The nine geometry edits, in the record's reading order.
    std::vector<Mivo::Widgets::EditInteger*> geometryEdits() const;
    // Puts the machine model back to what it was before a preset that was not written.
    void putModelBack();
    // Both conversions from the stored test positions and the present geometry.
    void showConversions();

    std::shared_ptr<Mivo::DataStore> dataStore;
    toastwidget* toast = nullptr;
    bool formulaReady = false;
    Ui::formToggleSetting* ui;
    QTimer* toastTimer = nullptr;
    bool writingPreset = false; // the nine geometry values are being written
    int modelBeforePick = 0;    // MachineModel as the machine held it before the operator's pick
};
