#pragma once
// Settings page of one core pull. The form is drawn and bound for core pull 1; the
// constructor turns it towards core pull `type` + 1 by rewriting "Cor1" in the bound names.
#include <QFrame>
#include <QString>
#include <QStringList>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formCorePull;
}

class formCorePull : public QFrame {
    Q_OBJECT

public:
    // type 0..3: core pulls 1..4.
    formCorePull(QWidget* parent, int type);
    ~formCorePull() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The title of core pull 1: core pull or rotary table.
    void applyTitle();
    void rebindColumns();

    QString coreTag;
    QStringList* ledChoices = nullptr;
    std::shared_ptr<Mivo::DataStore> dataStore;
    Ui::formCorePull* ui = nullptr;
    int type = 0;
};
