#include "modalbox.h"

#include <mivo/widgets/pushbutton.h>

#include <QDialog>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {
ModalBox::Handler& handler()
{
    static ModalBox::Handler h;
    return h;
}

struct OpenBox {
    QPointer<QMessageBox> box;
    bool answeredNo = false;
};

// The boxes shown now, the innermost last.
std::vector<OpenBox*>& openBoxes()
{
    static std::vector<OpenBox*> boxes;
    return boxes;
}

struct Opening {
    explicit Opening(QMessageBox& box) { entry.box = &box; openBoxes().push_back(&entry); }
    ~Opening() { openBoxes().erase(std::find(openBoxes().begin(), openBoxes().end(), &entry)); }
    OpenBox entry;
};
} // namespace

int ModalBox::exec(QMessageBox& box)
{
    Opening open(box);
    // The box takes the release from a key held under it: the key stops now.
    Mivo::Widgets::PushButton::releaseHeldKeys();
    emit notifier()->opening();
    const int answer = handler() ? handler()(box) : box.exec();
    return open.entry.answeredNo ? int(QMessageBox::No) : answer;
}

void ModalBox::answerAllNo()
{
    // Innermost first: each box's own loop ends as soon as the box inside it has returned.
    const std::vector<OpenBox*> boxes = openBoxes();
    for (auto it = boxes.rbegin(); it != boxes.rend(); ++it) {
        OpenBox* entry = *it;
        entry->answeredNo = true;
        if (entry->box && entry->box->isVisible())
            entry->box->done(QMessageBox::No);
    }
    emit notifier()->answeringNo();
}

void ModalBox::rejectWhenAnsweredNo(QDialog* dialog)
{
    QObject::connect(notifier(), &ModalBoxNotifier::answeringNo, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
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
    return !openBoxes().empty();
}

ModalBoxNotifier* ModalBox::notifier()
{
    static ModalBoxNotifier n;
    return &n;
}
