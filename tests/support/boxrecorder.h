#pragma once
// Records every message box the code under test runs through ModalBox and answers it with
// `answer` (Ok unless a test says otherwise; kReturnKey: Return pressed on the box shown).
#include "modalbox.h"
#include "returnkey.h"

#include <QList>
#include <QMessageBox>
#include <QString>

namespace PressconTest {

class BoxRecorder {
public:
    struct Box {
        QString text;
        QString informativeText;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        Qt::WindowFlags flags;
    };

    BoxRecorder()
    {
        ModalBox::setHandler([this](QMessageBox& box) {
            boxes.append({box.text(), box.informativeText(), box.icon(), box.standardButtons(),
                          box.windowFlags()});
            return answer == kReturnKey ? answerWithReturn(box) : answer;
        });
    }
    ~BoxRecorder() { ModalBox::setHandler({}); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    QString lastInformativeText() const
    {
        return boxes.isEmpty() ? QString() : boxes.last().informativeText;
    }
    void clear() { boxes.clear(); }

    QList<Box> boxes;
    int answer = QMessageBox::Ok;
};

} // namespace PressconTest
