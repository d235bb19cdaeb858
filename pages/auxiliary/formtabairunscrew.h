#pragma once
// Tab page of the air blows and the vacuum valve, the two unscrewing cores and the speed and
// pressure of the four core pulls. Its own code serves the air-blow tab: one position field
// per air blow as its mode needs, and a confirmation before the vacuum-valve enable changes.
#include <QMessageBox>
#include <QTabWidget>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formTabAirUnscrew;
}

class formTabAirUnscrew : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabAirUnscrew(QWidget* parent = nullptr);
    ~formTabAirUnscrew() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void changeAirBlowSelection(int value);
    void checkConfirm();

private:
    struct AirBlowFields {
        QWidget* mould;
        QWidget* injection;
        QWidget* ejector;
    };
    AirBlowFields airBlow(int index) const;
    static void applyMode(const AirBlowFields& fields, int mode);

    Ui::formTabAirUnscrew* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    QMessageBox msgBox;
};
