#pragma once
// A command button. A request (the default) acts when a touch ends on the button (clicked):
// it writes 1 to its variable and 0 one emitInterval later (500 ms by default; 0 or less:
// 500 ms), so a touch that slides off the button asks for nothing. The interval counts from
// when the controller took the 1 (a 1 it does not take in its time ends the request at the
// interval), so the controller holds the request at least that long. A hold-to-run key (a
// manual movement, property holdToRun) acts on the press: it writes 1, the same value again
// every emitInterval ms while it is held (0 or less: no repeat), and 0 when the finger slides
// off it or lifts, wherever. Disabled or unbound: no write. A button that is disabled, rebound or
// destroyed while its command is on writes 0 at once, and so does a hold-to-run key that is
// hidden, so a command never stays on.
//
// A held hold-to-run key also stops (writes 0 at once and lets go) on anything that can take
// the release from it: a box or any other window opening (Qt gives a window under a modal box
// no mouse events), its window blocked or losing activation, a press or a release that goes
// to another widget, a touch ending or cancelled, and releaseHeldKeys() (the end of a
// session). A repeat that finds no mouse button down (QGuiApplication::mouseButtons()) or
// whose write is refused stops it too: a movement never resumes by itself.
//
// The 0 that ends a command is a take-back (OperatorWrite::takeBack): the program's handler
// lets it pass at any level and keeps it over a link drop (DataStore::takeBack).
//
// Requests of one requestGroup never stand together: a request of the group that is raised
// takes back the group's request still standing first (the machine's modes), and goes out
// only once the controller has taken that take-back (DataStore::takeBackTaken); one still
// refused after kGroupWaitMs gives the request up and says so (requestNotSent).
#include "mivo/widgets/boundwidget.h"

#include <QElapsedTimer>
#include <QPushButton>

#include <memory>

class QTimer;

namespace Mivo {
class WriteTicket;
namespace Widgets {

class PushButton : public QPushButton, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
    Q_PROPERTY(bool holdToRun READ holdToRun WRITE setHoldToRun)
    Q_PROPERTY(QString requestGroup READ requestGroup WRITE setRequestGroup)
public:
    explicit PushButton(QWidget* parent = nullptr);
    ~PushButton() override;
    // The command is on (held, or a request's 1 not yet taken back).
    bool isHolding() const { return m_holding; }
    bool holdToRun() const { return m_holdToRun; }
    // Changing the kind takes back a command that is on.
    void setHoldToRun(bool hold);
    QString requestGroup() const { return m_group; }
    void setRequestGroup(const QString& group) { m_group = group; }
    // A request waiting for its group's take-back (see above).
    bool isWaiting() const { return m_waiting; }
    static constexpr int kGroupWaitMs = 2000;

    // Every held hold-to-run key stops at once: something takes the release from the
    // operator (a box opens, the session ends).
    static void releaseHeldKeys();
    // A hold-to-run key is held now: the operator is at the panel (the program's time-outs
    // count from its release).
    static bool keyHeld();

signals:
    // The request was given up, not sent: the controller had not taken the take-back of the
    // group's request before it (of the variable `owedIndex`) kGroupWaitMs after the press.
    void requestNotSent(int owedIndex);

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void unbinding() override;

private:
    void press();
    void click();
    void release();
    void letGo();
    void repeat();
    bool start();
    bool takesTheRelease(QObject* watched, QEvent* event) const;
    // A request of the group whose take-back the controller has not taken yet; null: none.
    const PushButton* groupOwed() const;
    void raise();
    // A request's time: the 0 once its interval has passed since the controller took the 1.
    void standOrEnd();
    bool m_holding = false;
    // A request's 1 until the controller took it (or did not), and since when it stands.
    std::shared_ptr<Mivo::WriteTicket> m_sent;
    QElapsedTimer m_standing;
    bool m_waiting = false;
    QElapsedTimer m_waited;
    bool m_holdToRun = false;
    QString m_group;
    QTimer* m_timer;
};

} // namespace Widgets
} // namespace Mivo
