#pragma once
// Dosing animation page: the injection unit with the screw lying still in its barrel, the
// screw position, the nozzle and barrel zone temperatures and a graph button.
#include <QFrame>

class QMovie;
class QPushButton;

namespace Ui {
class formDosingAnimation;
}

class formDosingAnimation : public QFrame {
    Q_OBJECT

public:
    explicit formDosingAnimation(QWidget* parent = nullptr);
    ~formDosingAnimation() override;

    QPushButton* pbGraphDos = nullptr;

private:
    QMovie* screwMovie = nullptr; // attached to the screw label, never started
    Ui::formDosingAnimation* ui;
};
