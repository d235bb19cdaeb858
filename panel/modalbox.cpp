#include "modalbox.h"

namespace {
ModalBox::Handler& handler()
{
    static ModalBox::Handler h;
    return h;
}
} // namespace

int ModalBox::exec(QMessageBox& box)
{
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
