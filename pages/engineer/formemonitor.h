#pragma once
// Engineer monitoring page: its title bar only.
#include <QFrame>

namespace Ui {
class formEMonitor;
}

class formEMonitor : public QFrame {
    Q_OBJECT

public:
    explicit formEMonitor(QWidget* parent = nullptr);
    ~formEMonitor() override;

private:
    Ui::formEMonitor* ui;
};
