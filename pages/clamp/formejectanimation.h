#pragma once
// Ejector animation page: the ejector of the open mould in one of seven positions, chosen by
// the controller's ejector step, beside the ejector position and the two cycle times.
#include <QFrame>

#include <memory>

class QTimer;

namespace Mivo {
class DataStore;
}

namespace Ui {
class formEjectAnimation;
}

class formEjectAnimation : public QFrame {
    Q_OBJECT

public:
    explicit formEjectAnimation(QWidget* parent = nullptr);
    ~formEjectAnimation() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void showTime();

private:
    Ui::formEjectAnimation* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    int stepIndex = -1;
    int lastStep = -1;
    QTimer* timer = nullptr;
};
