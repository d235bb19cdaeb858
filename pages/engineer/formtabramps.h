#pragma once
// Ramps page: the speed ramps of the mould, ejector, injection, dosing and injection-unit
// movements and the mould and ejector profiles, on five tabs of bound fields. Each time the
// page is shown the first mould-closing ramp columns follow the closing speed point count.
#include <QTabWidget>

namespace Ui {
class formTabRamps;
}

class formTabRamps : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabRamps(QWidget* parent = nullptr);
    ~formTabRamps() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::formTabRamps* ui;
};
