#pragma once
// A short one-line notice laid over the owner's content. The owner creates it hidden, sets
// the text, shows it and hides it again (usually from a 2000 ms timer of its own).
#include <QWidget>

namespace Ui {
class toastwidget;
}

class toastwidget : public QWidget {
    Q_OBJECT

public:
    explicit toastwidget(QWidget* parent = nullptr);
    ~toastwidget() override;

    void setMessage(const QString& text);

private:
    Ui::toastwidget* ui;
};
