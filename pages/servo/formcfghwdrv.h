#pragma once
// Axis hardware configuration page: the hardware variants of the axes, pumps, mould height,
// front door, core-pull reference and the mould-heater association selector, which switches
// the refresh of the two association blocks.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
class VariableBlock;
class VariableDescr;
}
namespace Ui {
class formCfgHwDrv;
}

class formCfgHwDrv : public QFrame {
    Q_OBJECT

public:
    explicit formCfgHwDrv(QWidget* parent = nullptr);
    ~formCfgHwDrv() override;

public slots:
    void assoSelChanged(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::shared_ptr<Mivo::DataStore> store;
    Ui::formCfgHwDrv* ui;
    std::shared_ptr<Mivo::VariableDescr> descr;
    std::shared_ptr<Mivo::VariableBlock> blockA;
    std::shared_ptr<Mivo::VariableBlock> blockB;
};
