#pragma once
// Injection animation page: the injection unit with the zone temperatures, the screw sliding
// with the actual injection position and turning while the screw doses, the position,
// dosing speed and times, and the two graph buttons.
#include <QFrame>

#include <memory>

class QMovie;
class QPushButton;
class QTimer;

namespace Mivo {
class DataStore;
namespace Widgets {
class Label;
}
}

namespace Ui {
class formInjAnimation;
}

class formInjAnimation : public QFrame {
    Q_OBJECT

public:
    explicit formInjAnimation(QWidget* parent = nullptr);
    ~formInjAnimation() override;

    // Left edge of the screw picture (card pixels) for a position between the two limits,
    // all raw store values (hundredths of a millimetre).
    static int screwX(int position, int injectionLimit, int suckBackLimit);

    QPushButton* pbGraphInj = nullptr;
    QPushButton* pbGraphFullInj = nullptr;
    QMovie* screwMovie = nullptr;
    Mivo::Widgets::Label* injPos_2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void showTime();

private:
    void pauseHiddenMovie();
    void readLimits();
    void placeScrew();

    std::shared_ptr<Mivo::DataStore> store;
    float injLimit = 0.0f;
    float sbkLimit = 0.0f;
    float injPosition = 0.0f;
    float lastPosition = 0.0f;
    float strokeScale = 0.0f;
    int screwOffset = 0;
    Ui::formInjAnimation* ui;
    QTimer* refreshTimer = nullptr;
};
