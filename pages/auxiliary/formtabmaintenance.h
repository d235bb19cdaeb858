#pragma once
// Maintenance page: grease and oil lubrication, the maintenance-check reminders and the
// screen-capture settings. The page only enables and disables its widgets; the main window
// runs the reminders and the capture cycle from the store indices kept here.
#include <QTabWidget>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formTabMaintenance;
}

class formTabMaintenance : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabMaintenance(QWidget* parent = nullptr);
    ~formTabMaintenance() override;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void checkPswLevel(int value);
    void captureEnable(bool state);
    void maintenanceEnable(bool state);
    void selectPageChange(int num);

private:
    std::shared_ptr<Mivo::DataStore> dataStore;
    // The lubrication tabs enabled as the hardware configuration says.
    void applyLubricationTabs();

public:
    // Store indices of the screen-capture variables, read by the main window.
    int scrCaptEnableIndex = -1;
    int scrCaptModeIndex = -1;
    int scrCaptSchedIndex = -1;
    int scrCaptKindIndex = -1;
    int scrCaptPage1Index = -1;
    int scrCaptPage2Index = -1;
    int scrCaptPage3Index = -1;

private:
    Ui::formTabMaintenance* ui;
};
