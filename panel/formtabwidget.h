#pragma once
// Base of the tab pages: a 696 x 300 tab widget that can make another page of its kind.
#include <QTabWidget>

namespace Ui {
class formTabWidget;
}

class formTabWidget : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabWidget(QWidget* parent = nullptr);
    ~formTabWidget() override;

    // A new page of the same kind, child of `parent`; the base makes none.
    virtual formTabWidget* clone(QWidget* parent);

private:
    Ui::formTabWidget* ui;
};
