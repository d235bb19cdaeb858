#pragma once
// Mould profile page: the mould closing and opening profiles step by step. It shows the step
// columns in use, numbers them, highlights the step the mould is moving through, keeps the
// profile graph on the edited direction with its position marker, and keeps the ejector's
// forward positions below a mould-open position the operator enters.
#include <QFrame>

#include <memory>

class QTimer;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class MoldClosingProfile;
}

class MoldClosingProfile : public QFrame {
    Q_OBJECT

public:
    explicit MoldClosingProfile(QWidget* parent = nullptr);
    ~MoldClosingProfile() override;

    static const char* const kActiveStyle;
    static const char* const kIdleStyle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void prfNumChanged(int n);
    void closingPrfChanged(int val);
    void openingPrfChanged(int val);
    void refreshVars();
    void showOpenTime();
    void showCloseTime();
    void showEndOpenTime();
    void showEndCloseTime();
    // The operator's new mould-open position: ejector forward positions beyond it follow.
    void checkEjectorPositions(int value);

private:
    void showClosingSteps(int n);
    void showOpeningSteps(int n);
    void numberClosingSteps(int n);
    void numberOpeningSteps(int n);
    void refreshGraph(int mode);
    void setStepActive(int pair, bool active);

    Ui::MoldClosingProfile* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    QTimer* refreshTimer = nullptr;
    int actPosIndex = -1;
    // Highlight state of the seven tracked step pairs (-1 before the first tick).
    int pairState[7] = {-1, -1, -1, -1, -1, -1, -1};
};
