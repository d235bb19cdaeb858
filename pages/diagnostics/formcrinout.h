#pragma once
// Input/output LED page: one lamp per digital input and output, bound by name to the
// point's variable, with the point number below it. Pure layout: the lamps follow their
// variables by themselves.
#include <QFrame>

namespace Ui {
class formCRInOut;
}

class formCRInOut : public QFrame {
    Q_OBJECT

public:
    explicit formCRInOut(QWidget* parent = nullptr);
    ~formCRInOut() override;

private:
    Ui::formCRInOut* ui;
};
