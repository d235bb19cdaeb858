#pragma once
// The numeric keypad: the one dialog through which every bound numeric field is edited.
// The main window fills it for the focused field (limits, current value, variable, information
// line), calls mySelectAll() and shows it. Enter writes and closes, Accept writes and stays,
// paste writes the last written text; each write that changes the value appends its
// modification-history line (the controller's old value, the value stored) 200 ms later and
// emits fieldModified(). A text is written only when it is a number within the shown limits
// that the write gate takes (WriteGate); a refusal is shown in the dialog. The dialog closes by itself 5 s after it was shown or after its last key
// (the first showing after construction waits for the first key); closing never writes.
#include <QDialog>
#include <QQueue>

#include <memory>

#include "modhistorylog.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class TInputValue;
}

class TInputValue : public QDialog {
    Q_OBJECT

public:
    explicit TInputValue(QWidget* parent = nullptr);
    ~TInputValue() override;

    // Set by the main window before it shows the dialog.
    float minimum = 0.0f;
    float maximum = 0.0f;
    float currentValue = 0.0f;

    QLabel* labelMin = nullptr;
    QLabel* labelMax = nullptr;
    Mivo::Widgets::EditInteger* mivoEditOldVal = nullptr;
    QLabel* labelAct = nullptr;
    QLineEdit* lineEditSet = nullptr;
    QLabel* labelTitolo = nullptr;

    // The close time-out (5000 ms); tests shorten it.
    int closeInterval() const { return m_closeInterval; }
    void setCloseInterval(int ms) { m_closeInterval = ms; }
    QTimer* closeTimer() const { return m_closeTimer; }
    // The message shown when a write was refused ("" when none).
    QString notice() const;
    // Writes whose history line is still to come.
    int pendingHistoryLines() const { return m_pending.size(); }

signals:
    void myTabPressed(QKeyEvent* event);
    void fieldModified(QString line);

public slots:
    void enableMoveKeyPad();
    void numKeyPressed();
    void specialKeyPressed();
    void mySelectAll();
    void addModify();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void specialKey(QPushButton* key);
    void enableAllKeys();
    void updateKeyEnabling();
    bool writeText(const QString& text);
    bool valueAllowed(const QString& text, QString* why) const;
    void showNotice(const QString& text);
    void clearNotice();
    static double limitOf(const QLabel* label);

    std::shared_ptr<Mivo::DataStore> m_store;
    std::unique_ptr<QKeyEvent> m_lastKeyEvent;
    bool m_firstShow = true;
    QQueue<ModHistoryLog::Entry> m_pending;
    QTimer* m_closeTimer = nullptr;
    int m_closeInterval = 5000;
    Ui::TInputValue* ui = nullptr;
    bool m_editingStarted = false;
};
