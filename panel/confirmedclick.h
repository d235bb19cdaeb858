#pragma once
// A check button that changes only after a question: a touch that ends on the button, Space
// (or Select) let go on it while it has the focus, or its shortcut (what would be its click)
// does not toggle it but calls `ask`, which decides. On a yes, `ask`
// emits the button's clicked() with the new state and leaves the tick to the button: a
// bound check box writes first and ticks only once the store holds the value, so a refused
// write shows nothing. A touch that slides off the button asks nothing and changes nothing.
#include <QObject>

#include <functional>

class QAbstractButton;

class ConfirmedClick : public QObject {
    Q_OBJECT

public:
    static void install(QAbstractButton* button, std::function<void()> ask);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ConfirmedClick(QAbstractButton* button, std::function<void()> ask);

    QAbstractButton* m_button;
    std::function<void()> m_ask;
    bool m_resetting = false;
};
