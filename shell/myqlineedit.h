#pragma once
// A line edit that reports every mouse press (the login fields open the on-screen keyboard).
#include <QLineEdit>

class myQLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit myQLineEdit(QWidget* parent = nullptr);

signals:
    void mouseClicked();

protected slots:
    void mousePressEvent(QMouseEvent* event) override;
};
