#pragma once
// Ejector tab page: options and force limits, air blows and vacuum valve, robot interface,
// conveyor and ejector motor information. Beside its bound widgets it copies the force
// limits into the force steps, keeps the two opening-start choices exclusive, confirms a
// change of the vacuum enable, passes the stay-in-front click on and adapts the layout to
// the ejector's hardware configuration each time it is shown.
#include <QMessageBox>
#include <QTabWidget>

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
    // Writes value to the first three steps of both families and 0 to their fourth step.
    void writeForceSteps(int first, int second, int value);
    void prepareConfirmBox();

    Ui::formTabEjector* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    int idxTrqEjFw0 = -1;
    int idxTrqEjPFw0 = -1;
    int idxTrqEjBw0 = -1;
    int idxTrqEjPBw0 = -1;
    QMessageBox confirmBox;
};
