#pragma once
// All-function page: the machine's 108 optional functions on two tabs, each a numbered
// check box bound to its enable bit (or to the shared placeholder of functions not offered).
#include <QTabWidget>

namespace Ui {
class formAllFunction;
}

class formAllFunction : public QTabWidget {
    Q_OBJECT

public:
    explicit formAllFunction(QWidget* parent = nullptr);
    ~formAllFunction() override;

private:
    Ui::formAllFunction* ui;
};
