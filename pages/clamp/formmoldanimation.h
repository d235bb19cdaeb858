#pragma once
// Mould animation page: a picture of the clamp that follows the actual mould position in 29
// stages, with the mould opening and closing times, the position and the clamp force. Its
// graph button is connected by the main window.
#include <QFrame>

#include <memory>

class QPushButton;
class QTimer;

namespace Mivo {
class DataStore;
}

namespace Ui {
class formMoldAnimation;
}

class formMoldAnimation : public QFrame {
    Q_OBJECT

public:
    explicit formMoldAnimation(QWidget* parent = nullptr);
    ~formMoldAnimation() override;

    QPushButton* pbGraphMold = nullptr;

    // The picture (1 to 29) for a mould position and the machine's clamp stroke, both in
    // hundredths of a millimetre; 0 when there is no stroke to relate the position to.
    static int pictureFor(int position, int stroke);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void showTime();

private:
    Ui::formMoldAnimation* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    QTimer* timer = nullptr;
    int shownPicture = 0;
};
