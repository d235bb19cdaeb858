#include "modalbox.h"

#include <mivo/widgets/pushbutton.h>

namespace {
ModalBox::Handler& handler()
{
    static ModalBox::Handler h;
    return h;
}

int openBoxes = 0;

struct OpenBox {
    OpenBox() { ++openBoxes; }
    ~OpenBox() { --openBoxes; }
};
} // namespace

int ModalBox::exec(QMessageBox& box)
{
    OpenBox open;
    // The box takes the release from a key held under it: the key stops now.
    Mivo::Widgets::PushButton::releaseHeldKeys();
    emit notifier()->opening();
    if (handler())
        return handler()(box);
    return box.exec();
}

void ModalBox::setHandler(Handler h)
{
    handler() = std::move(h);
}

bool ModalBox::hasHandler()
{
    return static_cast<bool>(handler());
}

bool ModalBox::isOpen()
{
    return openBoxes > 0;
}

ModalBoxNotifier* ModalBox::notifier()
{
    static ModalBoxNotifier n;
    return &n;
}
