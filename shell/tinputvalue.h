#pragma once
// The numeric keypad: the one dialog through which every bound numeric field is edited.
// The main window fills it for the focused field (limits, current value, variable, information
// line), calls mySelectAll() and shows it. Enter writes and closes, Accept writes and stays,
// paste writes the last written text; each write that changes the value appends its
// modification-history line (the controller's old value, the value stored) 200 ms later, or
// once the controller took the write when it takes longer (none when it does not take it),
// and emits fieldModified(). A text is written only when it is a number within the shown limits
// that the write gate takes (WriteGate); a refusal is shown in the dialog. The dialog closes by itself 5 s after it was shown or after its last key
// (the first showing after construction waits for the first key), but never while it holds
// an entry the operator typed and has not written; closing never writes. After it closed by
// itself, touches that follow for a moment (and the rest of a touch begun then, until the
// finger is lifted) reach no widget: a touch meant for a key lands on nothing under it.
#include <QDialog>
#include <QQueue>

#include <functional>
#include <memory>

#include "modhistorylog.h"
#include "writegate.h"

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
    // How long touches reach nothing after the dialog closed by itself (1000 ms).
    int touchGuardInterval() const { return m_touchGuardInterval; }
    void setTouchGuardInterval(int ms) { m_touchGuardInterval = ms; }
    // True while touches are held back after the dialog closed by itself.
    bool holdsTouches() const { return m_touchGuard.active; }
    // The message shown when a write was refused ("" when none).
    QString notice() const;
    // Writes whose history line is still to come.
    int pendingHistoryLines() const { return m_pending.size(); }
    // A key of a keyboard typed while the keypad is shown, at it or at the field behind it:
    // the keypad key of that shortcut acts as touched (Return is Enter), any other key
    // closes the keypad, a modifier alone does nothing.
    void takeKey(const QKeyEvent* event);
    // Shift, Control, Alt and the lock keys: part of the key that follows.
    static bool isModifierKey(int key);
    // While `locked` holds (the sign-in overlay is up) the keypad takes no entry: a key
    // closes it without writing.
    void setLocked(std::function<bool()> locked) { m_locked = std::move(locked); }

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
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void closeByItself();

private:
    void specialKey(QPushButton* key);
    // The keypad key a typed key stands for; null when none.
    QPushButton* keyFor(const QKeyEvent* event) const;
    // Runs the close timer again unless an entry is pending or the first showing waits for
    // a key.
    void restartCloseTimer();
    void endTouchGuard();
    void enableAllKeys();
    void updateKeyEnabling();
    bool writeText(const QString& text);
    bool valueAllowed(const QString& text, QString* why) const;
    void showNotice(const QString& text);
    void clearNotice();
    static double limitOf(const QLabel* label);

    // True when a key closes the keypad unused.
    bool closedWhileLocked();

    std::shared_ptr<Mivo::DataStore> m_store;
    std::function<bool()> m_locked;
    std::unique_ptr<QKeyEvent> m_lastKeyEvent;
    bool m_firstShow = true;
    QQueue<ModHistoryLog::Entry> m_pending;
    QQueue<WriteGate::BookingPtr> m_pendingBookings; // booked once the controller took each
    QTimer* m_closeTimer = nullptr;
    int m_closeInterval = 5000;
    int m_touchGuardInterval = 1000;
    bool m_waitsForKey = false;   // the first showing: no time-out until a key is used
    bool m_entryPending = false;  // the entry holds what the operator typed, not yet written
    struct TouchGuard {
        bool active = false;      // touches are held back
        bool touchDown = false;   // a touch that began while held back is still down
        QTimer* timer = nullptr;
    } m_touchGuard;
    Ui::TInputValue* ui = nullptr;
    bool m_editingStarted = false;
};
