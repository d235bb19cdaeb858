#pragma once
// Engineer function-enable page: the all-function lists under the engineer's own name, so
// that its texts keep translations of their own.
#include <QTabWidget>

namespace Ui {
class formEngSetting;
}

class formEngSetting : public QTabWidget {
    Q_OBJECT

public:
    explicit formEngSetting(QWidget* parent = nullptr);
    ~formEngSetting() override;

private:
    Ui::formEngSetting* ui;
};
