#pragma once
// Machine information page: model, tonnage, screw, dates, type, id and customer; the
// machine picture by type, the web-browser setting and the remote-assistance button. Hands
// the MES machine id, the serial number and the machine size to the rest of the panel.
#include <QFrame>
#include <QString>

namespace Ui {
class engineerMachineInfo;
}

class engineerMachineInfo : public QFrame {
    Q_OBJECT

public:
    explicit engineerMachineInfo(QWidget* parent = nullptr);
    ~engineerMachineInfo() override;

    // Emits changeMachinTonScrew with the texts the size fields show now.
    void emitMachineSize();
    // The picture resource for a machine-type text.
    static QString machineImage(const QString& machineType);
    // "IMM_MES_" + type + "_" + id, cut to at most `maxBytes` of whole UTF-8 characters.
    static QByteArray composeMesMachineId(const QString& machineType, const QString& id, int maxBytes = 99);
    QString shownImage() const { return m_image; }
    // The serial number is open only at its edit level (the engineer's), wherever it is
    // edited: below it the field is locked, and a touch on it says why.
    void applyLocks();

signals:
    void changeMachinTonScrew(QString tonnage, QString screw);
    // The operator asks for remote assistance; the main window runs its one copy.
    void remoteAssistanceRequested();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void changeValue();
    void changeMachineImage(QString machineType);
    void teamviewerLauncher();
    void machine_ser_num_changed(QString id);

private:
    int serialLevel() const;

    Ui::engineerMachineInfo* ui;
    QString m_image;
};
