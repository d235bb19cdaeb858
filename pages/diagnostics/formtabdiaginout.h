#pragma once
// Digital I/O diagnostics page: the 96 inputs and 96 outputs as LEDs beside their point
// numbers and the function assigned to each point (SDINPnn / SDOUTnn). A click on a
// function label by a user above level 3 opens a small editor that assigns another
// function through the editor variables tmpSDINP / tmpSDOUT.
#include <QTabWidget>

#include <array>
#include <memory>

class QDialogButtonBox;
class QFrame;
class QLabel;

namespace Mivo {
class DataStore;
namespace Widgets {
class ComboBox;
class Label;
}
}

namespace Ui {
class formTabDiagInOut;
}

class formTabDiagInOut : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabDiagInOut(QWidget* parent = nullptr);
    ~formTabDiagInOut() override;

public slots:
    void showEditDiagIO(Mivo::Widgets::Label* label, int index);
    void okModifyIO();
    void abortModifyIO();

private:
    static constexpr int kPoints = 96;
    // Users above this level may reassign points.
    static constexpr int kEditLevel = 3;

    std::shared_ptr<Mivo::DataStore> store;
    std::array<Mivo::Widgets::Label*, kPoints> inputLabels{};
    std::array<Mivo::Widgets::Label*, kPoints> outputLabels{};
    int editIndex = -1;    // store index of the assignment open in the editor, -1 none
    bool editInput = false; // the editor is open for an input point
    QFrame* editFrame = nullptr;
    QLabel* editLabelInput = nullptr;
    QLabel* editLabelOutput = nullptr;
    Mivo::Widgets::ComboBox* editCBIn = nullptr;
    Mivo::Widgets::ComboBox* editCBOut = nullptr;
    QDialogButtonBox* editButtonBox = nullptr;
    Ui::formTabDiagInOut* ui;
};
