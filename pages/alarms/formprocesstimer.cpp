/*
 * Builds a page of process limits from two constant tables, one for monitored values with lower
 * and upper limits and one for waste counters. buildForm() walks each table once and makes the
 * widgets of a row, bound to variables by name; null entries in a row decide which parts are left
 * out or drawn differently. Nothing is compared or polled here, as the bound widgets deal with the
 * values themselves. Once the form stands, the constructor looks up the two cycle-time fields by
 * the object names in the first table row, so table and constructor must agree.
 */
#include "formprocesstimer.h"

#include "pageform.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include "displayunit.h"

#include <QLabel>

#include <string>

using namespace PageForm;
using Mivo::Widgets::CheckBox;
using Mivo::Widgets::EditInteger;
using Mivo::Widgets::Label;

namespace {

// One line of the limit table. Nearly all members are plain strings filled in by position, so two
// swapped entries still compile but bind a widget to the wrong variable. The strings are literals,
// and nothing has to free them.
struct LimitRow {
    // Measured from the top of the body panel, also for rows that get a band of their own.
    int y;
    const char* frame;          // nullptr: the row lies on the body
    const char* check;
    const char* enable;
    // Marked for translation in the table and translated only when the row is built. The context
    // in the marks must equal the class name, or tr() does not find the text.
    const char* caption;
    const char* low;            // nullptr: no lower limit
    // Read only when low is set, and then it must not be null, since it is compared as a
    // std::string. The same holds for highVar and high.
    const char* lowVar;
    const char* actual;
    const char* actualVar;
    const char* high;           // nullptr: no upper limit
    const char* highVar;
    const char* unitLabel;
    const char* unitText;       // nullptr: a unit label bound to the actual value, in its unit
};

// Table order sets the alternation of the row colours as well as the order of creation. The rows
// are 30 pixels apart and the last one, at 310, ends at 337, so little room is left before the
// first waste row at 350.
const LimitRow kLimitRows[] = {
    {40, "frame_8", "MSMntCycTChk", "MSMntPar00", QT_TRANSLATE_NOOP("formProcessTimer", "Cycle Time"),
     "mivoEditInteger_6", "SLLCycT", "actPos_7", "RvPrdCycT", "mivoEditInteger_5", "SHLCycT", "label_17", QT_TRANSLATE_NOOP("formProcessTimer", "sec.")},
    {70, "frame_13", "MSMntInjTChk", "MSMntPar01", QT_TRANSLATE_NOOP("formProcessTimer", "Injection Time"),
     "mivoEditInteger_8", "SLLInjT", "actPos_8", "RvPrdInjT", "mivoEditInteger_7", "SHLInjT", "label_18", QT_TRANSLATE_NOOP("formProcessTimer", "sec.")},
    {100, "frame_9", "MSMntDosTChk", "MSMntPar02", QT_TRANSLATE_NOOP("formProcessTimer", "Dosing Time"),
     "mivoEditInteger_10", "SLLDosT", "actPos_9", "RvPrdDosT", "mivoEditInteger_9", "SHLDosT", "label_19", QT_TRANSLATE_NOOP("formProcessTimer", "sec.")},
    {130, "frame_16", "MSMntDosPosChk", "MSMntPar03", QT_TRANSLATE_NOOP("formProcessTimer", "Dosing Position"),
     "mivoEditInteger_12", "SLLDosP", "actPos_10", "RvPrdDosP", "mivoEditInteger_11", "SHLDosP", "label_20", nullptr},
    {160, "frame_10", "MSMntClOpTChk_2", "MSMntPar04", QT_TRANSLATE_NOOP("formProcessTimer", "Mold Closing Time"),
     "mivoEditInteger_14", "SLLClsT", "actPos_11", "RvPrdClsT", "mivoEditInteger_13", "SHLClsT", "label_21", QT_TRANSLATE_NOOP("formProcessTimer", "sec.")},
    {190, "frame_15", "MSMntClOpTChk", "MSMntPar05", QT_TRANSLATE_NOOP("formProcessTimer", "Mold Open Time"),
     "mivoEditInteger_16", "SLLOpnT", "actPos_12", "RvPrdOpnT", "mivoEditInteger_15", "SHLOpnT", "label_22", QT_TRANSLATE_NOOP("formProcessTimer", "sec.")},
    {220, "frame_11", "MSMntClOPosChk", "MSMntPar06", QT_TRANSLATE_NOOP("formProcessTimer", "Mold Open Position"),
     "mivoEditInteger_18", "SLLOpnP", "actPos_13", "RvPrdOpnP", "mivoEditInteger_17", "SHLOpnP", "label_30", nullptr},
    {250, "frame_14", "MSMntClOpTChk_4", "MSEnbCshAlr", QT_TRANSLATE_NOOP("formProcessTimer", "Minimum Cushion Remaining"),
     "CushMin", "RQMinCushion", "actPos_6", "RvPrdHldMinPos", nullptr, nullptr, "label_31", nullptr},
    {280, "frame_12", "MSMntClOpTChk_3", "MSMaxCush", QT_TRANSLATE_NOOP("formProcessTimer", "Selection Max Cushion For Alarm"),
     nullptr, nullptr, "actPos_5", "RvPrdHldMaxPos", "CushMax", "RQMaxCushion", "label_32", nullptr},
    {310, nullptr, "MSMntInjTChk_2", "MSMntPar07", QT_TRANSLATE_NOOP("formProcessTimer", "Injection Switchover pressure"),
     "mivoEditInteger_20", "SLLInjSwPrs", "actPos_15", "RvPrdHldStrPrs", "mivoEditInteger_19", "SHLInjSwPrs",
     "mivoUnitLabel_5", nullptr},
};

// Simpler than a limit row: a caption, one setting and one actual value, placed straight on the
// body without band, check box or unit.
struct WasteRow {
    int y;
    const char* caption;
    const char* captionText;
    int captionWidth;
    const char* setting;
    const char* settingVar;
    const char* actual;
    const char* actualVar;
};

const WasteRow kWasteRows[] = {
    {350, "label_28", QT_TRANSLATE_NOOP("formProcessTimer", "Startup cycles"), 260, "CushMin_5", "SStartupCC",
     "mivoLbWaste_3", "RvStartupCC"},
    {380, "label_16", QT_TRANSLATE_NOOP("formProcessTimer", "Max Waste Pieces in the last 100 cycles"), 261, "CushMin_3",
     "SMaxLstHWst", "actPos_14", "RvPrdLstHWst"},
    {410, "label_27", QT_TRANSLATE_NOOP("formProcessTimer", "Max consecutive Waste Pieces"), 261, "CushMin_4", "SMaxCnsWst",
     "mivoLbWaste_2", "RvCntCnsWst"},
};

} // namespace

formProcessTimer::formProcessTimer(QWidget* parent)
    : QFrame(parent)
{
    buildForm();
    // Possible only after buildForm(). The fields lie two levels down, in a band on the body,
    // which the recursive search of findChild covers. Number 6 is the lower limit and number 5 the
    // upper, as in the first table row; a name changed there alone leaves a null pointer here.
    cycleTimeLowField = findChild<EditInteger*>(QStringLiteral("mivoEditInteger_6"));
    cycleTimeHighField = findChild<EditInteger*>(QStringLiteral("mivoEditInteger_5"));
}

formProcessTimer::~formProcessTimer() = default;

void formProcessTimer::buildForm()
{
    setObjectName(QStringLiteral("formProcessTimer"));
    resize(742, 605);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QFrame#formProcessTimer { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 10, 678, 30);
    bar->setFont(pageFont(koreanFamily(), 10));
    titleText(bar, "label_42", tr("<html><head/><body><p>Process Time</p></body></html>"), 10, 0, 151, 25, koreanFamily());

    auto* header = place<QFrame>(this, "KorvelinFrame_2", 10, 43, 678, 20);
    header->setFont(pageFont(koreanFamily(), 10));
    header->setStyleSheet(QStringLiteral("QFrame#KorvelinFrame_2 { background-color: rgba(230, 230, 230, 230);"
                                         " border: 1px solid rgba(210, 210, 210, 255); }"));
    // The word is marked with QT_TR_NOOP by the caller and translated here. The surrounding markup
    // is a translatable text of its own, so its translation must keep the %1 or the word is lost.
    auto heading = [header](const char* name, const char* word, int x, int w, bool centred) {
        auto* l = label(header, name,
                        tr("<html><head/><body><p><span style=\" font-size:10pt;\">%1</span></p></body></html>")
                            .arg(tr(word)),
                        x, 0, w, 20);
        l->setStyleSheet(captionStyle());
        l->setAlignment(centred ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
    };
    heading("label_43", QT_TR_NOOP("Alarm"), 10, 60, false);
    heading("label_44", QT_TR_NOOP("Name"), 76, 150, false);
    // The columns line up with the fields below: header and body both start at x 10, and a band
    // lies 1 pixel inside the body, so a field at 270 in its band appears under the heading at
    // 271.
    heading("label_47", QT_TR_NOOP("Low"), 271, 64, true);
    heading("label_45", QT_TR_NOOP("Actual"), 351, 64, true);
    heading("label_46", QT_TR_NOOP("High"), 431, 64, true);

    QFrame* body = panel(this, "frame_2", 10, 67, 678, 450, QStringLiteral("rgb(243, 245, 246)"),
                         QStringLiteral("border-bottom-left-radius: 10px; border-bottom-right-radius: 10px;"));
    body->setFont(pageFont(koreanFamily(), 10));

    // Each check box of this page comes from here and so starts disabled; nothing in this class
    // enables it again.
    auto check = [](QWidget* parent, const char* name, const char* variable, const QString& text, int x, int y, int w) {
        auto* c = bound<CheckBox>(parent, name, variable, x, y, w, 27);
        c->setText(text);
        c->setFont(pageFont(latinFamily(), 10));
        c->setStyleSheet(checkBoxStyle());
        c->setCursor(Qt::PointingHandCursor);
        c->setEnabled(false);
        return c;
    };
    // Without rightAligned the field keeps the alignment it was created with.
    auto field = [](QWidget* parent, const char* name, const char* variable, int x, int y, bool rightAligned) {
        auto* f = bound<EditInteger>(parent, name, variable, x, y, 64, 27);
        f->setFont(pageFont(latinFamily(), 10, true));
        f->setStyleSheet(fieldStyle());
        if (rightAligned)
            f->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return f;
    };
    auto actual = [](QWidget* parent, const char* name, const char* variable, int x, int y) {
        auto* l = bound<Label>(parent, name, variable, x, y, 64, 27);
        l->setFont(pageFont(latinFamily(), 10, true));
        l->setStyleSheet(valueStyle());
        l->setAlignment(Qt::AlignCenter);
        return l;
    };

    check(body, "MSMntClOpTChk_6", "MSMainMntP", tr("Main enable/disable"), 11, 10, 250);

    // Flips only on rows with a band. The nine banded rows begin and end with white, and the last
    // row, without a band, shows the grey of the body, so the pattern carries on.
    bool white = true;
    for (const LimitRow& r : kLimitRows) {
        QWidget* row = body;
        int y = r.y;
        // Child positions count from the parent. For the row at 70 the band sits at 70 and its
        // controls at 0 inside it. Keeping y at 70 would put them below the 30-pixel band, where
        // they would be clipped away.
        if (r.frame) {
            row = band(body, r.frame, 1, r.y, 675, 30,
                       white ? QStringLiteral("white") : QStringLiteral("rgb(243, 245, 246)"));
            row->setFont(pageFont(latinFamily(), 10));
            white = !white;
            y = 0;
        }
        check(row, r.check, r.enable, tr(r.caption), 10, y, 250);
        if (r.low) {
            // Building a std::string makes this a comparison of text; == on two char pointers
            // would compare addresses. The minimum cushion is the one lower limit that is
            // right-aligned and disabled.
            EditInteger* low = field(row, r.low, r.lowVar, 270, y, r.lowVar == std::string("RQMinCushion"));
            if (r.lowVar == std::string("RQMinCushion"))
                low->setEnabled(false);
        }
        Label* value = actual(row, r.actual, r.actualVar, 350, y);
        // Picks out the two cushion rows by object name, so a new name in the table has to be
        // repeated here.
        if (r.actual == std::string("actPos_5") || r.actual == std::string("actPos_6"))
            value->setDescriptionAppend(false);
        if (r.high)
            field(row, r.high, r.highVar, 430, y, r.highVar == std::string("RQMaxCushion"));
        // The time rows carry a fixed text. The three positions and cushions with a lower limit,
        // the maximum cushion and the switchover pressure have none and take their unit from the
        // actual value's variable.
        if (r.unitText) {
            auto* unit = label(row, r.unitLabel, tr(r.unitText), 570, y, 30, 27);
            unit->setFont(pageFont(koreanFamily(), 10));
            unit->setStyleSheet(captionStyle());
            unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            // A length's unit (mm, in) in the size of the fixed units, a pressure's longer one
            // smaller; both end where the fixed units end.
            auto* unit = bound<Mivo::Widgets::UnitLabel>(row, r.unitLabel, r.actualVar, 550, y, 51, 27);
            // The pointer can be null, and such a row then gets the wider label with the small
            // font. The kind is asked once, while the page is built, so a later change of kind
            // would not alter the layout.
            const auto native = unit->nativeUnitPtr();
            if (native && native->kind() == Mivo::UNIT_LENGTH) {
                // Replaces the place given at creation: the label shrinks from 51 to 30 pixels and
                // moves right from 550 to 570, the column of the fixed units.
                unit->setGeometry(570, y, 30, 27);
                unit->setFont(pageFont(koreanFamily(), 10));
                unit->setStyleSheet(captionStyle());
            } else {
                unit->setFont(pageFont(latinFamily(), 8));
                unit->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
            }
            unit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }

    // These rows have no band, so y is used as it stands in the table.
    for (const WasteRow& r : kWasteRows) {
        auto* caption = label(body, r.caption, tr(r.captionText), 10, r.y, r.captionWidth, 27);
        caption->setFont(pageFont(koreanFamily(), 10));
        caption->setStyleSheet(captionStyle());
        EditInteger* setting = field(body, r.setting, r.settingVar, 270, r.y, true);
        // The limits for waste and start-up are shown here but cannot be typed in.
        setting->setEnabled(false);
        Label* value = actual(body, r.actual, r.actualVar, 350, r.y);
        if (r.actual == std::string("actPos_14"))
            value->setDescriptionAppend(false);
    }
    // Shares the line of the waste limit at 380: the actual value there ends at 414 (350 + 64),
    // and this box starts at 420.
    check(body, "MSMntClOpTChk_5", "MSStpCWstP", tr("Stop Cycle by Waste Pieces"), 420, 380, 250);

    // The last two boxes belong to the page itself, as the body ends at y 517 (67 + 450) and would
    // clip them. Their x of 20 equals the body's 10 plus the 10 used inside it, which keeps them
    // in line with the waste captions above.
    check(this, "MSMntClOpTChk_7", "MSEjeEnQA", tr("Ejector enable in quality alarm"), 20, 520, 321);
    check(this, "MSMntClOpTChk_8", "MSSumGoodW", tr("Sum Good + Waste pieces"), 20, 550, 321);
}
