#pragma once
// Runs the panel's modal message boxes: the one path by which a box is shown. Tests install
// a handler that records each box and answers it, so that no box ever waits for a hand that
// is not there. Whoever shows something over the panel (the numeric keypad) learns that a box
// opens and whether one is open, so that a box is never hidden under it. A key held under the
// box stops as it opens (PushButton::releaseHeldKeys): the box takes its release.
//
// A question belongs to the session that asked it: when the session ends (a log-out, by key
// or automatic), answerAllNo() answers every open box "No" at once, whatever is pressed on it
// later, and tells the panel's other modal dialogs (the file choosers) to close unchosen.
#include <QMessageBox>
#include <QObject>

#include <functional>

class QDialog;

class ModalBoxNotifier : public QObject {
    Q_OBJECT
signals:
    // A box is about to be shown (or handed to the test handler).
    void opening();
    // The session ended: every open question is answered "No".
    void answeringNo();
};

class ModalBox {
public:
    // Receives the box as it would be shown and returns the pressed button
    // (a QMessageBox::StandardButton).
    using Handler = std::function<int(QMessageBox& box)>;

    // Shows the box modally and returns the pressed button, or hands it to the handler;
    // QMessageBox::No for a box that answerAllNo() answered meanwhile.
    static int exec(QMessageBox& box);

    // Answers every open box "No" and closes the dialogs that follow answeringNo().
    static void answerAllNo();
    // The dialog is rejected when the open questions are answered "No".
    static void rejectWhenAnsweredNo(QDialog* dialog);

    // Installs a handler (tests); an empty handler restores the real boxes.
    static void setHandler(Handler handler);
    static bool hasHandler();

    // True while a box is shown (exec has not returned yet).
    static bool isOpen();
    static ModalBoxNotifier* notifier();
};
