#pragma once
// Machine stop reasons page: the reason list, a stop-time panel of placeholders, the defect
// row and the reason grid. A pure form.
#include <QFrame>

namespace Ui {
class formStopMachine;
}

class formStopMachine : public QFrame {
    Q_OBJECT

public:
    explicit formStopMachine(QWidget* parent = nullptr);
    ~formStopMachine() override;

private:
    Ui::formStopMachine* ui;
};
