#pragma once
// Answers a message box as an operator with a keyboard does: the box is shown as the panel
// shows it and Return is pressed on the widget that has the focus in it (the box itself when
// none has). What the box then returns is the answer, the button Return chose.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QtTest>

namespace PressconTest {

// The answer a box recorder gives for "press Return".
constexpr int kReturnKey = -2;

inline int answerWithReturn(QMessageBox& box)
{
    QPointer<QMessageBox> shown(&box);
    QTimer::singleShot(0, &box, [shown] {
        if (!shown || !shown->isVisible())
            return;
        QWidget* target = QApplication::focusWidget();
        if (!target || target->window() != shown)
            target = shown;
        QTest::keyClick(target, Qt::Key_Return);
    });
    // A box that Return does not close is closed unanswered: no test waits for a hand.
    QTimer unanswered;
    unanswered.setSingleShot(true);
    QObject::connect(&unanswered, &QTimer::timeout, &box, [shown] {
        if (shown && shown->isVisible())
            shown->done(QMessageBox::NoButton);
    });
    unanswered.start(30000);
    return box.exec();
}

} // namespace PressconTest
