/*
 * Lays out machine function switches in two panels side by side and keeps one of them, the
 * rotary-table check box, enabled in step with the machine status. The constructor builds the
 * widgets and creates a timer but does not start it. Showing the page refreshes the check box and
 * starts the timer, hiding it stops the timer, and each tick calls showTime(), which polls
 * PanelState::statusFlags. A change of mode can therefore take about 100 ms to reach the screen.
 */
#include "formfunctionset.h"

#include "clamppictures.h"
#include "pageform.h"
#include "processvalues.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>
#include <QTimer>

using namespace PageForm;
using Mivo::Widgets::CheckBox;
using Mivo::Widgets::EditInteger;

formFunctionSet::formFunctionSet(QWidget* parent)
    : QFrame(parent)
{
    // Kept ahead of buildForm, whose style sheet for the photocell box names the arrow picture.
    initClampPictures(); // the combo box arrow
    buildForm();
    // The frame owns the timer and deletes it with itself. It stays idle until the first show
    // event.
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("refreshTimer"));
    connect(m_timer, &QTimer::timeout, this, &formFunctionSet::showTime);
}

formFunctionSet::~formFunctionSet() = default;

void formFunctionSet::showEvent(QShowEvent* event)
{
    // The rule holds from the moment the page shows, not from the first tick.
    showTime();
    // Starting a timer that already runs only restarts its interval, so repeated show events do
    // not add up.
    m_timer->start(100);
    QFrame::showEvent(event);
}

void formFunctionSet::hideEvent(QHideEvent* event)
{
    // A hidden page does no polling. The check box keeps its last state meanwhile, and showEvent
    // corrects it before the next use.
    m_timer->stop();
    QFrame::hideEvent(event);
}

// Masks out a single bit, so other status bits have no influence: flags 0x6 enable the box, flags
// 0x4 disable it. Only the enabled state changes, not the tick. mivoCBTable must already exist,
// which buildForm sees to before the timer is created.
void formFunctionSet::showTime()
{
    mivoCBTable->setEnabled((PanelState::statusFlags & PanelState::StatusManual) != 0);
}

void formFunctionSet::buildForm()
{
    setObjectName(QStringLiteral("formFunctionSet"));
    resize(696, 300);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QFrame#formFunctionSet { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 10, 678, 25);
    titleText(bar, "label_42", tr("<html><head/><body><p>Functions</p></body></html>"), 10, 0, 151, 25);

    const QString panelRule = QStringLiteral("border-radius: 3px;");
    const QString panelBackground = QStringLiteral("rgb(243, 245, 246)");
    // The panels span x 10 to 346 and 352 to 688, so their outer edges meet those of the title bar
    // (10 + 678).
    QFrame* left = panel(this, "KorvelinFrame1_2", 10, 38, 336, 255, panelBackground, panelRule);
    QFrame* right = panel(this, "KorvelinFrame1_3", 352, 38, 336, 255, panelBackground, panelRule);
    left->setFont(pageFont(koreanFamily(), 10));
    right->setFont(pageFont(koreanFamily(), 10));
    // The control rows are about 25 pixels apart, and a band lies behind every second one: rows
    // 10, 60, 110, 160 and 210 get one, rows 35, 85, 135 and 185 show the panel. Moving a row
    // means moving its band too.
    const int bandRows[5] = {10, 60, 111, 160, 210};
    const char* leftBands[5] = {"frame_9", "frame_15", "frame_17", "frame_18", "frame_16"};
    const char* rightBands[5] = {"frame_10", "frame_19", "frame_21", "frame_22", "frame_20"};
    // Sibling widgets stack in order of creation. The bands come before the layers so that they
    // end up behind the controls.
    for (int i = 0; i < 5; ++i) {
        band(left, leftBands[i], 1, bandRows[i], 334, 26)->setFont(pageFont(latinFamily(), 10));
        band(right, rightBands[i], 1, bandRows[i], 334, 26)->setFont(pageFont(latinFamily(), 10));
    }
    // The elapsed time lies below the right control layer.
    auto* elapsed = bound<Mivo::Widgets::Label>(right, "mivoLabel_13", "ETDNghAlr", 270, 10, 55, 26);
    elapsed->setFont(pageFont(latinFamily(), 10, true));
    elapsed->setStyleSheet(valueStyle());
    elapsed->setAlignment(Qt::AlignCenter);

    // Each layer covers its whole panel and is transparent, so the bands and the elapsed time
    // beneath stay visible. The selector with the layer's own name keeps this style from the
    // controls placed on it.
    auto layer = [](QWidget* parent, const char* name) {
        auto* l = place<QFrame>(parent, name, 0, 0, 336, 255);
        l->setStyleSheet(QStringLiteral("QFrame#%1 { background: transparent; border: none; }").arg(QLatin1String(name)));
        l->setFont(pageFont(koreanFamily(), 10));
        return l;
    };
    QFrame* leftLayer = layer(left, "KorvelinFrame1_5");
    QFrame* rightLayer = layer(right, "KorvelinFrame1_4");

    // The default width fills the panel. Rows that share their line with an edit field pass 191
    // instead, which ends the box next to the field at x 200.
    auto check = [](QWidget* parent, const char* name, const char* variable, const QString& text, int y, int w = 325) {
        auto* c = bound<CheckBox>(parent, name, variable, 10, y, w, 25);
        c->setText(text);
        c->setFont(pageFont(koreanFamily(), 10));
        c->setStyleSheet(checkBoxStyle());
        c->setCursor(Qt::PointingHandCursor);
        return c;
    };
    check(leftLayer, "mivoCheckBox_18", "MSOpClPrt", tr("Enable Mold Opening by Mold Protection"), 10);
    check(leftLayer, "mivoCheckBox_25", "MSEj_Enb", tr("Ejector Enable"), 35);
    check(leftLayer, "mivoCheckBox_21", "MSEj_Osc", tr("Oscillation Function"), 60);
    check(leftLayer, "mivoCheckBox_20", "MSEj_StFrn", tr("Stay in Front Function"), 85);
    check(leftLayer, "mivoCheckBox_22", "MSEj_PrtFw", tr("Partially forward function"), 110);
    check(leftLayer, "mivoCheckBox_23", "MSEj_OpnT", tr("start on Mold Opening by time"), 135);
    check(leftLayer, "mivoCheckBox_24", "MSEj_OpnP", tr("start on Mold Opening by position"), 160);
    check(leftLayer, "mivoCheckBox_19", "MSEnbRob", tr("Robot connection"), 185);
    // The only check box kept in a member, because showTime() has to reach it later.
    mivoCBTable = check(leftLayer, "mivoCBTable", "MSTableCP1", tr("Core-Pull 1 as Rotary Table"), 210);

    // The placeholder appears only if the field has no variable, so it cannot cover a bound value.
    auto field = [](QWidget* parent, const char* name, const char* variable, int y, const QString& placeholder) {
        auto* f = bound<EditInteger>(parent, name, variable, 200, y, 64, 26);
        f->setFont(pageFont(latinFamily(), 10, true));
        f->setStyleSheet(fieldStyle());
        if (!f->isBound())
            f->setText(placeholder);
        return f;
    };
    // MSEnbNghAlr, STDNghAlr and ETDNghAlr are also bound in formAlarmSettings, as is MSOpClPrt.
    // Both pages work on the same variables, so a renamed variable has to be changed in both.
    check(rightLayer, "mivoCheckBox_16", "MSEnbNghAlr", tr("Unmanned selection"), 10, 191);
    field(rightLayer, "mivoEd6", "STDNghAlr", 10, tr("20.00"));
    auto* photocell = bound<Mivo::Widgets::ComboBox>(rightLayer, "mivoCB0_2", "SModPhtPcs", 10, 36, 160, 27);
    photocell->setDescription(tr("Selection Photocell Pieces Control"));
    photocell->setFont(pageFont(koreanFamily(), 10));
    // The rules replace the native look of the box, so the arrow has to be supplied as a picture.
    photocell->setStyleSheet(QStringLiteral(
        "QComboBox { border: 1px solid rgb(170, 170, 170); border-radius: 3px; color: rgb(60, 60, 60);"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 rgb(232, 232, 232)); padding-left: 4px; }"
        "QComboBox::drop-down { border: none; width: 20px; }"
        "QComboBox::down-arrow { image: url(:/arrow-down-inverted.png); }"));
    auto* photocellCaption = label(rightLayer, "label1_8", tr("Photocell"), 180, 35, 111, 27);
    photocellCaption->setFont(pageFont(latinFamily(), 10));
    photocellCaption->setStyleSheet(captionStyle());
    check(rightLayer, "mivoCheckBox_31", "SetUpEj_02", tr("Memory cleaning"), 61);
    check(rightLayer, "mivoCheckBox_15", "SEnbExtr", tr("Selection Extrusion Enable"), 86);
    check(rightLayer, "mivoCheckBox_27", "MSReCycleRo", tr("Auto-Recycle from Robot"), 111);
    check(rightLayer, "mivoCheckBox_28", "MSOpnFDrEndC", tr("Open Front Door At End Semiautomatic Cycle"), 136);
    check(rightLayer, "mivoCheckBox_29", "SOneTchDr", tr("Door One touch open"), 160);
    check(rightLayer, "mivoCheckBox_30", "MSFDrOnCyc", tr("Open/Close Door on Automatic Cycle"), 186);
    CheckBox* backPressure = check(rightLayer, "mivoCheckBox_17", "MSBPrsMDos", tr("Manual Backpressure"), 210, 191);
    backPressure->setDescriptionAppend(false);
    field(rightLayer, "mivoEd6_2", "BkPrDosMan", 210, tr("6.0"));
    // Bound to the same variable as the field beside it, so that the unit belongs to the value
    // being edited.
    auto* unit = bound<Mivo::Widgets::UnitLabel>(rightLayer, "mivoUnitLabel_5", "BkPrDosMan", 270, 210, 51, 27);
    unit->setFont(pageFont(latinFamily(), 8));
    unit->setAlignment(Qt::AlignCenter);
    unit->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
}
