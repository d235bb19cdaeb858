/*
 * Lays out three boxes of values from constant tables: mould with ejector, heat, and injection
 * with dosing. A table row gives the object names of its widgets and the store variables bound to
 * them, and buildForm turns the rows into captions, values and units through local lambdas on top
 * of the PageForm helpers. No code here copies values or runs a timer; the labels are bound to
 * their variables as they are made. Once everything exists, the constructor links the heat box's
 * unit label to the nozzle value, finding both by object name.
 */
#include "formmonitoringtimer.h"

#include "pageform.h"

#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>

using namespace PageForm;
using Mivo::Widgets::Label;
using Mivo::Widgets::UnitLabel;

namespace {

// One line of a "Before" and "Curr." comparison. The single unit label is bound to the "Before"
// variable and stands for both columns.
struct CompareRow {
    const char* captionName;
    const char* caption;
    const char* unitName; // nullptr: a time row without unit label
    const char* before;
    const char* beforeVar;
    const char* current;
    const char* currentVar;
};

// Listed from top to bottom. compareBox gets a bare pointer and reads exactly five rows, so a row
// added or removed here needs its loop changed too. The context string must stay equal to the
// class name, or tr() will not find the translation.
const CompareRow kMoldRows[] = {
    {"label_3", QT_TRANSLATE_NOOP("formMonitoringTimer", "Mold position"), "mivoUnitLabel_2", "mivoLabel_2", "RPvCOpnP",
     "mivoLabel_4", "RvPrdOpnP"},
    {"label_8", QT_TRANSLATE_NOOP("formMonitoringTimer", "Mold closing time (sec)"), nullptr, "mivoLabel_5", "RPvCClsT",
     "mivoLabel_6", "RvPrdClsT"},
    {"label_9", QT_TRANSLATE_NOOP("formMonitoringTimer", "Mold opening time (sec)"), nullptr, "mivoLabel_7", "RPvCOpnT",
     "mivoLabel_8", "RvPrdOpnT"},
    {"label_4", QT_TRANSLATE_NOOP("formMonitoringTimer", "Eject position"), "mivoUnitLabel_5", "mivoLabel", "RPvCFwEjP",
     "mivoLabel_9", "RvPrdFwEjP"},
    {"label_5", QT_TRANSLATE_NOOP("formMonitoringTimer", "Eject time (sec)"), nullptr, "mivoLabel_3", "RPvCEjT", "mivoLabel_10",
     "RvPrdEjT"},
};

// Bound by the same five-row rule as the mould table. The names mivoLabel_13 and mivoLabel_23 are
// looked up again at the end of buildForm.
const CompareRow kInjectRows[] = {
    {"label_22", QT_TRANSLATE_NOOP("formMonitoringTimer", "Screw position"), "mivoUnitLabel_3", "mivoLabel_13", "RPvCDosP",
     "mivoLabel_27", "RvPrdDosP"},
    {"label_13", QT_TRANSLATE_NOOP("formMonitoringTimer", "Cushion"), "mivoUnitLabel_4", "mivoLabel_23", "RPvCHldMinPos",
     "mivoLabel_21", "RvPrdHldMinPos"},
    {"label_20", QT_TRANSLATE_NOOP("formMonitoringTimer", "Cooling time (sec)"), nullptr, "mivoLabel_24", "RPvCTCoolT",
     "mivoLabel_19", "RvTCoolT"},
    {"label_21", QT_TRANSLATE_NOOP("formMonitoringTimer", "Injection time (sec)"), nullptr, "mivoLabel_16", "RPvCInjT",
     "mivoLabel_25", "RvPrdInjT"},
    {"label_17", QT_TRANSLATE_NOOP("formMonitoringTimer", "Dosing time (sec)"), nullptr, "mivoLabel_20", "RPvCDosT",
     "mivoLabel_26", "RvPrdDosT"},
};

// A temperature line has one value and no unit of its own; the box's title line carries one unit
// label for all of them.
struct HeatRow {
    const char* captionName;
    const char* caption;
    const char* value;
    const char* variable;
};

// Six rows, as many as the heat loop reads and as kRowTops has entries. The constructor finds the
// first row's value by its name mivoLabel_11.
const HeatRow kHeatRows[] = {
    {"label_16", QT_TRANSLATE_NOOP("formMonitoringTimer", "Nozzle"), "mivoLabel_11", "RvPrdTeZ0"},
    {"label_10", QT_TRANSLATE_NOOP("formMonitoringTimer", "H.1"), "mivoLabel_17", "RvPrdTeZ1"},
    {"label_14", QT_TRANSLATE_NOOP("formMonitoringTimer", "H.2"), "mivoLabel_18", "RvPrdTeZ2"},
    {"label_15", QT_TRANSLATE_NOOP("formMonitoringTimer", "H.3"), "mivoLabel_12", "RvPrdTeZ3"},
    {"label_11", QT_TRANSLATE_NOOP("formMonitoringTimer", "H.4"), "mivoLabel_14", "RvPrdTeZ4"},
    {"label_12", QT_TRANSLATE_NOOP("formMonitoringTimer", "H.5"), "mivoLabel_15", "RvPrdTeZ5"},
};

// Top edges of the rows inside a box. The comparison boxes use the first five and the heat box all
// six. Rows are 27 high, so the first ends at 57, before the next starts at 60.
const int kRowTops[] = {30, 60, 90, 120, 150, 181};

} // namespace

formMonitoringTimer::formMonitoringTimer(QWidget* parent)
    : QFrame(parent)
{
    buildForm();
    // Must follow buildForm, which creates both widgets. The results are used directly, so these
    // names have to match the ones given there.
    findChild<UnitLabel*>(QStringLiteral("mivoUnitLabel"))
        ->setReferenceWidget(findChild<Label*>(QStringLiteral("mivoLabel_11")));
}

formMonitoringTimer::~formMonitoringTimer() = default;

void formMonitoringTimer::buildForm()
{
    setObjectName(QStringLiteral("formMonitoringTimer"));
    resize(696, 622);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("QFrame#formMonitoringTimer { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 5, 678, 25);
    titleText(bar, "label_42", tr("<html><head/><body><p>Timer</p></body></html>"), 10, 0, 181, 25, koreanFamily());

    const QString grey = QStringLiteral("color: rgb(60, 60, 60); background: transparent; border: none;");
    // Makes the common frame of a box: title, separator line and striped background. The rows are
    // added by the caller afterwards and therefore lie above the stripes.
    auto box = [this](const char* name, int x, int w, const char* titleName, const QString& title) {
        QFrame* b = panel(this, name, x, 35, w, 236, QStringLiteral("rgb(243, 245, 246)"), QStringLiteral("border-radius: 3px;"));
        auto* t = label(b, titleName, title, 10, 6, 150, 20);
        t->setFont(pageFont(latinFamily(), 11, true));
        t->setStyleSheet(QStringLiteral("color: rgb(60, 60, 60); background: transparent; border: none;"));
        // The joined name, such as "frame_2_line", is a temporary that lives until the end of this
        // statement, so its pointer is good for this call only.
        auto* line = place<QFrame>(b, (QByteArray(name) + "_line").constData(), 5, 27, w - 10, 3);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        // Shades every second row: i of 0, 1 and 2 picks the tops 30, 90 and 150, which puts the
        // stripes at 28, 88 and 148, each starting 2 above its row.
        for (int i = 0; i < 3; ++i)
            band(b, (QByteArray(name) + "_band" + QByteArray::number(i)).constData(), 1, kRowTops[i * 2] - 2, w - 2, 31);
        return b;
    };
    auto caption = [grey](QWidget* parent, const char* name, const QString& text, int x, int y, int w) {
        auto* l = label(parent, name, text, x, y, w, 27);
        l->setFont(pageFont(latinFamily(), 10));
        l->setStyleSheet(grey);
        return l;
    };
    auto header = [grey](QWidget* parent, const char* name, const QString& text, int x, int y) {
        auto* l = label(parent, name, text, x, y, 40, 16);
        l->setFont(pageFont(latinFamily(), 10));
        l->setStyleSheet(grey);
        l->setAlignment(Qt::AlignCenter);
    };
    // The flag before only selects the style; the binding works the same for both columns.
    auto value = [](QWidget* parent, const char* name, const char* variable, int x, int y, int w, bool before) {
        auto* l = bound<Label>(parent, name, variable, x, y, w, 27);
        l->setFont(pageFont(koreanFamily(), 10, true));
        l->setStyleSheet(valueStyle(before));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto unit = [](QWidget* parent, const char* name, const char* variable, int x, int y) {
        auto* u = bound<UnitLabel>(parent, name, variable, x, y, 50, 27);
        u->setFont(pageFont(latinFamily(), 10));
        u->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        u->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
        return u;
    };
    // Fills a box with five comparison lines. The column positions are parameters because the two
    // boxes that use it differ in width.
    auto compareBox = [&](QFrame* b, const CompareRow* rows, int captionW, int unitX, int beforeX, int currentX) {
        for (int i = 0; i < 5; ++i) {
            const CompareRow& r = rows[i];
            const int y = kRowTops[i];
            caption(b, r.captionName, tr(r.caption), 10, y, captionW);
            // Time rows have no unit label, as their captions already say "(sec)".
            if (r.unitName)
                unit(b, r.unitName, r.beforeVar, unitX, y);
            value(b, r.before, r.beforeVar, beforeX, y, 54, true);
            value(b, r.current, r.currentVar, currentX, y, 54, false);
        }
    };

    // The boxes stand side by side with small gaps: 10 + 297 ends at 307 before 311, 311 + 101
    // ends at 412 before 417, and 417 + 271 ends at 688 within the frame's 696.
    QFrame* mold = box("frame_2", 10, 297, "label_43",
                       tr("<html><head/><body><p><span style=\" font-size:10pt;\">Mold &amp; Eject</span></p></body></html>"));
    header(mold, "label_6", tr("Before"), 190, 4);
    header(mold, "label_7", tr("Curr."), 250, 4);
    // The columns must fit the box: the unit ends at 170, "Before" runs from 176 to 230 and
    // "Curr." from 235 to 289, inside a width of 297.
    compareBox(mold, kMoldRows, 160, 120, 176, 235);

    QFrame* heat = box("frame_3", 311, 101, "label_44",
                       tr("<html><head/><body><p><span style=\" font-size:10pt;\">Heat</span></p></body></html>"));
    // Bound to the same variable as the first heat row, the nozzle.
    auto* heatUnit = bound<UnitLabel>(heat, "mivoUnitLabel", "RvPrdTeZ0", 67, 6, 31, 20);
    heatUnit->setFont(pageFont(latinFamily(), 11));
    heatUnit->setStyleSheet(QStringLiteral("border: none; background: transparent;"));
    for (int i = 0; i < 6; ++i) {
        caption(heat, kHeatRows[i].captionName, tr(kHeatRows[i].caption), 10, kRowTops[i], 46);
        value(heat, kHeatRows[i].value, kHeatRows[i].variable, 56, kRowTops[i], 40, false);
    }

    QFrame* inject = box("frame_4", 417, 271, "label_45",
                         tr("<html><head/><body><p><span style=\" font-size:10pt;\">Inject &amp; Dosing</span></p></body></html>"));
    header(inject, "label_19", tr("Before"), 160, 6);
    header(inject, "label_18", tr("Curr."), 220, 6);
    // Has to run before the placeholder texts are set, since it creates the two labels they go to.
    compareBox(inject, kInjectRows, 140, 100, 149, 206);

    // Placeholder texts of the two "Before" values, shown until the next value arrives.
    findChild<Label*>(QStringLiteral("mivoLabel_13"))->setText(tr("0.00"));
    findChild<Label*>(QStringLiteral("mivoLabel_23"))->setText(tr("0.00"));
}
