#pragma once
// A check button that changes only after a question: a touch that ends on the button (what
// would be its click) does not toggle it but calls `ask`, which decides (and changes the
// button itself, emitting clicked(), when the answer is yes). A touch that slides off the
// button asks nothing and changes nothing.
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
