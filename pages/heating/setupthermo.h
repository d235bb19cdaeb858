#pragma once
// Heater set-up page: control modes, set temperatures, P-I-D and auto-tuning values of the
// fourteen heater zones (two tabs), thermocouple alarm thresholds and heater powers, and the
// linearisation of the seventeen temperature inputs. Lowering the maximum zone temperature,
// from any source and whether the page is shown or not, lowers every remote variable bounded
// by it that lies above, each with a history line.
#include <QFrame>

#include <memory>

class QTabWidget;

namespace Ui {
class SetupThermo;
}
namespace Mivo {
class DataStore;
}

class SetupThermo : public QFrame {
    Q_OBJECT

public:
    explicit SetupThermo(QWidget* parent = nullptr);
    ~SetupThermo() override;

    // The main window opens the page at one of its four tabs through this.
    QTabWidget* tabWidget = nullptr;

private slots:
    void minMaxRefAdj(int newValue);

private:
    Ui::SetupThermo* ui;
    std::shared_ptr<Mivo::DataStore> store;
};
