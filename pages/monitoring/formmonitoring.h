#pragma once
// Production summary: the machine's picture, chosen by the machine type, beside the
// production time (the order's, in hours and minutes), the cycle time and the order's cycle
// count.
#include <QFrame>
#include <QString>

#include <memory>

class QLabel;
class QShowEvent;
namespace Mivo {
class DataStore;
}

class formMonitoring : public QFrame {
    Q_OBJECT
public:
    explicit formMonitoring(QWidget* parent = nullptr);
    ~formMonitoring() override;

    // Resource path of the picture last set on labelPressa.
    QString machinePicture() const { return m_picture; }

    static QString pictureFor(int machineType);
    // "h:mm h" of a production time in minutes.
    static QString productionTimeText(int minutes);

public slots:
    void changeMachineImage(QString tonnage, QString screw);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildForm();
    void setPicture(const QString& path);

    QLabel* m_labelPressa = nullptr;
    QLabel* m_productionTime = nullptr;
    std::shared_ptr<Mivo::DataStore> m_store;
    QString m_picture;
};
