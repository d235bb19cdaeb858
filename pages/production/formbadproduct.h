#pragma once
// Bad product page: ten defect counters with their total, a reset of all ten and a memo
// kept in "badProductMemo.txt".
#include <QFrame>

#include <memory>

namespace Ui {
class formBadProduct;
}
namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}
class QTimer;
class TextEdit;

class formBadProduct : public QFrame {
    Q_OBJECT

public:
    explicit formBadProduct(QWidget* parent = nullptr);
    ~formBadProduct() override;

    TextEdit* memo() const { return memoEdit; }
    // Saves the memo now when a change still waits for the save timer.
    void savePendingMemo();

public slots:
    void saveTextEdit();
    void myRestart();
    void resetBadProduct();
    void totalBadProduct();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::formBadProduct* ui;
    QTimer* saveTimer = nullptr;
    std::shared_ptr<Mivo::DataStore> store;
    TextEdit* memoEdit = nullptr;
    Mivo::Widgets::EditInteger* counters[10] = {};
    // The memo's text as last taken (shown at the start or entered by an operator).
    QString takenMemo;
    // What a memo text stands for in the file: the hint and no text are the empty memo.
    QString memoMeaning(const QString& text) const;
};
