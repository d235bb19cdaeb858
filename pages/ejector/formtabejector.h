#pragma once
// Ejector tab page: options and force limits, air blows and vacuum valve, robot interface,
// conveyor and ejector motor information. Beside its bound widgets it copies the force
// limits into the force steps once the controller's values are read, keeps the two
// opening-start choices exclusive, confirms a change of the vacuum enable, passes the
// stay-in-front click on and adapts the layout to the ejector's hardware configuration each
// time it is shown.
#include <QMessageBox>
#include <QTabWidget>
#include <QVector>

#include <memory>

namespace Mivo {
class DataStore;
}

namespace Ui {
class formTabEjector;
}

class formTabEjector : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabEjector(QWidget* parent = nullptr);
    ~formTabEjector() override;

signals:
    void emitStayInFront();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void forceFfwTorque(int value);
    void forceFbwTorque(int value);
    void stayInFront();
    void duplicateNotSel(bool checked);
    void changeAirBlowSelection(int mode);
    void checkConfirm();

private:
    // Pressure or torque read-outs, as HwCfgEj says.
    void applyForceSource();
    // The operator's new force limit (the limit field's step 2) becomes the first three steps
    // of both families and their fourth step 0, in one batch through the write gate. A
    // limit from the controller or a recipe comes with the machine's own steps.
    void writeForceSteps(int first, int second, int value, int limitIndex);
    void prepareConfirmBox();

    Ui::formTabEjector* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    int idxTrqEjFw0 = -1;
    int idxTrqEjPFw0 = -1;
    int idxTrqEjBw0 = -1;
    int idxTrqEjPBw0 = -1;
    QMessageBox confirmBox;
};
