#pragma once
// Control and status word monitor: the control word sent to the injection, dosing, clamp
// and ejector drives and the status word each returns, bit 15 on the left to bit 0 on the
// right. Live only while shown: a show connects the eight bound words and redraws every
// row from the store, a hide drops the connections.
#include <QFrame>
#include <QString>

#include <memory>

class QLabel;

namespace Mivo {
class DataStore;
}
namespace Ui {
class formCRMonitor;
}

class formCRMonitor : public QFrame {
    Q_OBJECT

public:
    static constexpr int kRows = 8;

    explicit formCRMonitor(QWidget* parent = nullptr);
    ~formCRMonitor() override;

    // Writes the low 16 bits of word into the bit-row label of row (0 .. 7).
    void formatWordBits(int row, int word);
    // The bit-row text of a word: bits 15 .. 0 as 0/1 in groups of four.
    static QString wordBitsText(int word);

public slots:
    // Redraws the row of the bound label that sent the change (its name's last digit).
    void refreshStatusWord(int value);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Ui::formCRMonitor* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QLabel* rowLabels[kRows] = {};
};
