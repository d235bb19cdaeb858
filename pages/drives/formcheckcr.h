#pragma once
// Coil and register watch page: 24 LEDs (Digital) and 16 value labels (Analog), each
// driven by an address field bound to a PLC variable of its own (DbgAddCoil01..24,
// DbgAddReg01..16). When a field's value changes, and with the address the controller holds
// at the start, the LED or label of that field is bound to the remote variable with that
// Modbus address (the lowest store index wins); from then on the widget library keeps it up
// to date. No link, timer or file of its own.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formCheckCR;
}

class formCheckCR : public QFrame {
    Q_OBJECT

public:
    static constexpr int kCoilFields = 24;
    static constexpr int kFields = 40;

    explicit formCheckCR(QWidget* parent = nullptr);
    ~formCheckCR() override;

public slots:
    // value: the new value of the address field that sent the signal; a direct call (no
    // sender) changes nothing.
    void addressChanged(int value);

private:
    // Binds the LED or label of `field` (mivoEI<n>) to the remote variable at `address`.
    void bindToAddress(const QObject* field, int address);

    Ui::formCheckCR* ui;
    std::shared_ptr<Mivo::DataStore> store;
};
