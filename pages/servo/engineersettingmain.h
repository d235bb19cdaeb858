#pragma once
// Engineer main settings: machine strokes, speeds and torques of every axis and three
// single maxima. Keeps the limit positions at stroke + 200, the maximum holding pressure at
// 0.8 x the maximum injection pressure, and lowers variables bounded by a lowered maximum.
// Those writes wait for the controller's values and leave values already in step alone;
// each write leaves a modification-history line.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerSettingMain;
}

class engineerSettingMain : public QFrame {
    Q_OBJECT

public:
    explicit engineerSettingMain(QWidget* parent = nullptr);
    ~engineerSettingMain() override;

public slots:
    void StrokeChange();
    // Lowers every remote variable whose maximum refers to the sender's variable and that
    // lies above the sender's value (newValue), both compared in their own decimals.
    void minMaxRefAdj(int newValue);
    void setHoldPres();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::shared_ptr<Mivo::DataStore> store;
    Ui::engineerSettingMain* ui;
    bool firstShown = false;
};
