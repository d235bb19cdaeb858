#pragma once
// Runs the panel's modal message boxes. Tests install a handler that records each box and
// answers it, so that no box ever waits for a hand that is not there.
#include <QMessageBox>

#include <functional>

class ModalBox {
public:
    // Receives the box as it would be shown and returns the pressed button
    // (a QMessageBox::StandardButton).
    using Handler = std::function<int(QMessageBox& box)>;

    // Shows the box modally and returns the pressed button, or hands it to the handler.
    static int exec(QMessageBox& box);

    // Installs a handler (tests); an empty handler restores the real boxes.
    static void setHandler(Handler handler);
    static bool hasHandler();
};
