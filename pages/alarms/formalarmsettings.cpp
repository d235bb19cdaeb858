/*
 * Builds a fixed-size frame of alarm options in code and guards its start-cycle button by access
 * level. Most controls are tied to a variable by name through the PageForm helpers, so buildForm
 * holds only geometry, style and names. The constructor has to run buildForm first, because the
 * hiding and the event filter that follow work on widgets it creates. After that the only code
 * that runs here is the filter, which asks startCycleAllowed() again at each press on the button.
 */
#include "formalarmsettings.h"

#include "pageform.h"
#include "panelstate.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/pushbutton.h>

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

using namespace PageForm;
using Mivo::Widgets::CheckBox;
using Mivo::Widgets::EditInteger;
using Mivo::Widgets::Label;

formAlarmSettings::formAlarmSettings(QWidget* parent)
    : QFrame(parent)
{
    buildForm();
    // buildForm keeps no pointer to this box, so it is looked up by object name. findChild
    // searches all levels, which matters since the box is a child of the inner panel. The name
    // must stay equal to the one in buildForm, or the lookup gives null.
    findChild<CheckBox*>(QStringLiteral("mivoCheckBox_5"))->hide();
    // An explicit hide outlasts the showing of the page: button and caption stay hidden until
    // other code shows them.
    comStartCycle->hide();
    labelStartCycle->hide();
    // The level is checked again at the press itself: a button still shown after a
    // log-out does not start the cycle.
    comStartCycle->installEventFilter(this);
}

// Reads the level anew on each call, so a log-in or log-out counts at once. The bound is
// exclusive: 98 is refused, 99 is accepted.
bool formAlarmSettings::startCycleAllowed()
{
    return PanelState::currentAccessLevel > 98;
}

// Returning true ends the event before the button sees it, so a refused press never begins a
// click. Other event types, such as painting, go on to the base class and the button still looks
// normal.
bool formAlarmSettings::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == comStartCycle && !startCycleAllowed()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt delivers the second press of a quick pair as a double click instead of a press, so it
        // needs its own case.
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            return true;
        default:
            break;
        }
    }
    return QFrame::eventFilter(watched, event);
}

formAlarmSettings::~formAlarmSettings() = default;

void formAlarmSettings::buildForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("formAlarmSettings"));
    resize(1248, 739);
    setFrameShape(QFrame::NoFrame);
    // The #formAlarmSettings selector limits the background to this frame. Without it the child
    // frames and labels would take the colour too, and with another object name the rule would no
    // longer match.
    setStyleSheet(QStringLiteral("QFrame#formAlarmSettings { background-color: rgb(238, 238, 238); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 10, 678, 30);
    bar->setMinimumWidth(678);
    bar->setMaximumWidth(683);
    titleText(bar, "labelTitle", tr("Alarm Option"), 10, 0, 191, 27);

    // The panel starts at y 40, where the title bar ends (10 + 30). Only its lower corners are
    // rounded, so the two read as one box.
    QFrame* frame = panel(this, "frame", 10, 40, 678, 241, QStringLiteral("rgb(249, 251, 252)"),
                          QStringLiteral("border-bottom-left-radius: 10px; border-bottom-right-radius: 10px;"));

    auto check = [frame](const char* name, const char* variable, const QString& text, int x, int y, int w,
                         const QString& family) {
        auto* c = bound<CheckBox>(frame, name, variable, x, y, w, 27);
        c->setText(text);
        c->setFont(pageFont(family, 10, true));
        c->setStyleSheet(checkBoxStyle());
        c->setCursor(Qt::PointingHandCursor);
        return c;
    };
    auto display = [frame](const char* name, const char* variable, int x, int y, int w, const QString& family) {
        auto* l = bound<Label>(frame, name, variable, x, y, w, 27);
        l->setFont(pageFont(family, 10, true));
        l->setStyleSheet(valueStyle());
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    check("mivoCheckBox_16", "MSEnbNghAlr", tr("Unmanned operation selection"), 20, 10, 261, koreanFamily());
    display("mivoLabel_13", "ETDNghAlr", 280, 10, 55, latinFamily());
    auto* nightDelay = bound<EditInteger>(frame, "mivoEd6", "STDNghAlr", 340, 10, 64, 27);
    nightDelay->setFont(pageFont(latinFamily(), 10, true));
    nightDelay->setStyleSheet(fieldStyle());
    // The sample text is for a field without a variable; a bound field is left alone so that its
    // value is not overwritten.
    if (!nightDelay->isBound())
        nightDelay->setText(tr("20.00"));
    auto* minutes = label(frame, "label", tr("(min)"), 414, 10, 36, 27);
    minutes->setFont(pageFont(latinFamily(), 10));
    minutes->setStyleSheet(captionStyle());

    check("MSOpClPrtmivoCheckBox", "MSOpClPrt", tr("Enable Opening after mold Protection"), 20, 40, 400, latinFamily());
    CheckBox* residual = check("mivoCheckBox_5", "TEMPVALUEBOOL",
                               tr("Stop ejector when find error about residual quantity"), 20, 70, 400, koreanFamily());
    // The box is made inert in three ways: disabled, not checkable and out of the focus order. The
    // constructor then hides it as well.
    residual->setEnabled(false);
    residual->setCheckable(false);
    residual->setFocusPolicy(Qt::NoFocus);
    residual->setStyleSheet(QStringLiteral("QCheckBox, QCheckBox:disabled { color: rgb(180, 180, 180); border: none; }"));
    check("mivoCheckBox_4", "SInjMaxTe", tr("Injection during over high tolerance"), 20, 100, 400, koreanFamily());

    auto* buzzer = label(frame, "label11_3", tr("Set Delay Buzzer Alarms"), 46, 138, 161, 27);
    buzzer->setFont(pageFont(koreanFamily(), 10, true));
    buzzer->setStyleSheet(captionStyle());
    Label* buzzerActual = display("mivoLabel_11", "ETDBzrAlr", 206, 138, 51, koreanFamily());
    if (!buzzerActual->isBound())
        buzzerActual->setText(tr("0.00"));
    auto* buzzerSet = bound<EditInteger>(frame, "mivoEdScrCaptSched_2", "STDBzrAlr", 262, 138, 64, 27);
    buzzerSet->setFont(pageFont(koreanFamily(), 10, true));
    buzzerSet->setStyleSheet(fieldStyle());
    // This delay can be read here but not edited, and without focus the keyboard skips it.
    buzzerSet->setEnabled(false);
    buzzerSet->setFocusPolicy(Qt::NoFocus);
    if (!buzzerSet->isBound())
        buzzerSet->setText(tr("999.00"));
    auto* seconds = label(frame, "label11_7", tr("(sec)"), 336, 138, 41, 27);
    seconds->setFont(pageFont(koreanFamily(), 10));
    seconds->setStyleSheet(captionStyle());

    labelStartCycle = label(frame, "labelStartCycle", tr("Start Cycle"), 570, 70, 80, 31);
    labelStartCycle->setAlignment(Qt::AlignCenter);
    comStartCycle = bound<Mivo::Widgets::PushButton>(frame, "comStartCycle", "HMI_ReqStrCyc", 580, 100, 61, 61);
    comStartCycle->setFlat(true);
    comStartCycle->setIcon(QIcon(QStringLiteral(":/ProcessStartMiddleBtnOff.png")));
    comStartCycle->setIconSize(QSize(130, 72));
    comStartCycle->setMaximumSize(140, 100);
    comStartCycle->setStyleSheet(QString());
    // Changing a copy of the button's own font alters the size alone and keeps the family.
    QFont startFont = comStartCycle->font();
    startFont.setPointSize(9);
    comStartCycle->setFont(startFont);
    comStartCycle->setEmitInterval(2000);

    // Made with place() instead of bound(), so it carries no variable; whoever owns the page has
    // to connect its click.
    historyModification = place<QPushButton>(frame, "historyModification", 570, 190, 91, 41);
    historyModification->setText(tr("Modification\nHistory"));
    historyModification->setFont(pageFont(koreanFamily(), 9));
    historyModification->setStyleSheet(buttonStyle(3));
}
