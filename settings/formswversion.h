#pragma once
// Software version page: description, release date, model name and version of the panel,
// the controller's components, the drives, the I/O board and the plug-in libraries. The
// controller and drive versions are a block of 44 consecutive integer variables starting at
// VerMnFwPlc, joined into version texts on every show and on "Refresh".
#include <QFrame>

#include <memory>

class QLabel;
class QShowEvent;

namespace Mivo {
class DataStore;
}

namespace Ui {
class formSwVersion;
}

class formSwVersion : public QFrame {
    Q_OBJECT

public:
    explicit formSwVersion(QWidget* parent = nullptr);
    ~formSwVersion() override;

    // Number of variables in the version block.
    static constexpr int kVersionCount = 44;

    // Written once by the creator: the panel's own version and the plug-in line.
    QLabel* labelVer0 = nullptr;
    QLabel* labelVer12 = nullptr;

public slots:
    void pbRefreshClicked();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateVersionLabels();

    Ui::formSwVersion* ui;
    std::shared_ptr<Mivo::DataStore> store;
};
