#pragma once
// Product counter page: the counters and set-points of the running job, five confirmed
// reset requests, the production times in hours and minutes and the target message.
#include <QFrame>
#include <QMessageBox>

#include <memory>

namespace Ui {
class formProdCounter;
}
namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
class Label;
}
}
class QTimer;

class formProdCounter : public QFrame {
    Q_OBJECT

public:
    explicit formProdCounter(QWidget* parent = nullptr);
    ~formProdCounter() override;

    QMessageBox messageBox;
    Mivo::Widgets::EditInteger* cavitiesEdit = nullptr;
    Mivo::Widgets::EditInteger* orderTargetEdit = nullptr;
    Mivo::Widgets::Label* goodPiecesLabel = nullptr;
    Mivo::Widgets::EditInteger* lotTargetEdit = nullptr;

signals:
    void resetCounterPressed();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

protected slots:
    void resetCounters();
    void refreshCounters();
    void targetComplete();

private:
    void enableCavities();
    void prepareBox();

    Ui::formProdCounter* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* refreshTimer = nullptr;
    bool boxOpen = false;
};
