#pragma once
// The blank page: an empty light-grey frame that holds a page-stack position of its own.
#include <QFrame>

namespace Ui {
class formEmpty;
}

class formEmpty : public QFrame {
    Q_OBJECT

public:
    explicit formEmpty(QWidget* parent = nullptr);
    ~formEmpty() override;

private:
    Ui::formEmpty* ui;
};
