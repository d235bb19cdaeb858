// The whole panel as an operator sees it, in each of its five languages: every page of the main
// window in the layout the key that opens it gives (the side menu and its sub-page keys, the
// home menu's keys, the keys on pages that lead to others, as an operator and as an engineer;
// the profile pages again with their most and their fewest steps), scrolled as the page is
// first seen; every tab of every page (the page itself first), the dialogs the pages open and
// the message boxes they show (each opened the way the panel opens it), each shown in turn. On
// every screen: no text is cut - captions, column captions, the values and units the
// controller's widgets show, the text of a closed choice list on every entry it may show and
// every entry of its list opened - by its own widget, by the frames that hold it, by the side
// of the page as it is first seen, by a widget drawn over it or by the edge its scroll area
// reaches; no picture, lamp, field or separator line runs through a text, and no page scrolls
// sideways into empty space or, unless its form is drawn wider on purpose, to what its form
// parks beyond the page area; every text reads at 4.5:1 against what is behind it, in its
// form's colour or the panel's (check boxes ticked and not, the chosen entry of an open list,
// the figures of the fields, the placeholders of empty fields and the memo's hint); the
// figures of the job report, at the widest its variables hold, stand clear of their cells'
// sides; no bar's fill edge runs through its text at any fill; headings are drawn at their
// form's size and the captions of a row or column in one size (a point apart at most); no
// text is still the source text where the language has a translation, no text an operator
// reads (captions, values, every entry of a list, table cells, placeholders, boxes) holds a
// word of another language beyond the kept ones, a box grows to its texts and names its
// buttons as they read, the Chinese panel draws every Chinese character in the Chinese font,
// and the fonts draw every character. A picture of each screen goes to
// screens/walk_<language>_<page>[_<tab>].png (a page walked again in another layout adds its
// height), of each box to walk_<language>_box_<name>.png. Apart from the languages: every
// unit label and every caption that names a unit shows the unit of the field beside it, and
// no field shows another unit than the unit system's, in each unit system.
#include "listentries.h"
#include "mainwindowfixture.h"
#include "pagewalk.h"
#include "walklanguage.h"

#include "dialogmaintenance.h"
#include "formalarmdialog.h"
#include "formempty.h"
#include "formhome.h"
#include "formmodhistory.h"
#include "formpiecehistory.h"
#include "formprodcounter.h"
#include "formtabproducounter.h"
#include "formuserlogin.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "processvalues.h"
#include "panellook.h"
#include "comboboxlabel.h"
#include "programstart.h"
#include "textedit.h"
#include "textfit.h"
#include "writeticket.h"
#include "tinputvalue.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>
#include <mivo/widgets/valuefit.h>

#include <displayunit.h>
#include <displayunitmanager.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QStyleOptionProgressBar>
#include <QPropertyAnimation>
#include <QRadioButton>
#include <QRawFont>
#include <QScrollArea>
#include <QScrollBar>
#include <QTreeView>
#include <QRegularExpression>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

#include <cmath>
#include <limits>
#include <functional>
#include <memory>
#include <numeric>

using namespace ShellTest;
using PressconTest::PageHarness;

namespace {

const char* const kLanguages[5] = {"English", "Korean", "Chinese", "German", "Italian"};
// A language's walk runs in parts, side by side: each part walks the pages of its share of the
// keys (the keys before it pressed only, so that every page is walked where the whole walk met
// it first), the first part also the pages no key opens, the dialogs and the message boxes.
constexpr int kWalkParts = PRESSCON_WALK_PARTS;
const char* const kTsFiles[5] = {"eng.ts", "kor.ts", "chn.ts", "ger.ts", "ita.ts"};

// Captions still cut at the smallest font, each with the reason it is accepted. The key is
// "page/object" (any language) or "page/object@language".
const QHash<QString, QString> kAcceptedCuts = {
    // Every language: the form itself.
    {QStringLiteral("formProdCounter/label_2"),
     QStringLiteral("the form stacks the production counter frame over the running-time header band; the "
                    "300 px page has no room to show the band without covering the startup-cycles row")},
};

// Pictures drawn under texts on purpose, with the reason ("window/object").
const QHash<QString, QString> kGroundPictures = {
    {QStringLiteral("dialogMaintenance/lbFiligrana"),
     QStringLiteral("the sheet's watermark: the printed sheet carries its figures over it")},
};

// Words an operator reads in another language than the panel's, kept with the reason. A word
// is written in lower case, "word@Language" keeps it in that language only.
struct KeptWords {
    const char* words;
    const char* reason;
};
const KeptWords kKeptWordList[] = {
    {"pp ps pe pa abs san ca pom pmma pc pvc hpvc spvc tpe pbt gf",
     "plastics by their ISO abbreviations (PP, PA66 GF30, ...), written so in every language"},
    {"kevra tavisk iox llexec teamviewer telegram clavora pellora kavim zp qt app",
     "names of products, machines (ZP4000, ZP-HMI, KAVIM-HMI), drives, boards and services (the JSON App)"},
    {"mpa mm cm kg bar ton nm wh watt rpm rev pls ms msec",
     "unit symbols, written so in every language: MPa, mm, Kg/cm2, bar, ton, Nm, Wh, Watt, rpm, "
     "revolutions, encoder pulses (Pls), ms"},
    {"ai ao pt pdo pwm iso pdf png csv json fw mh dac can cpu usb plc hmi spc opc ua ip vnc id",
     "abbreviations written so in every language: analog inputs and outputs AI 1 to AI 10 and AO1, PT100 "
     "sensors, the CANopen PDO and CAN bus, PWM, ISO, the PDF, PNG, CSV and JSON files, firmware (FW) "
     "versions, mould-heating zones MH1 to MH8, the DAC, CPU, USB, PLC and HMI, SPC, OPC UA, IP, VNC and ID"},
    {"kp ti td tf", "the symbols of the heating controller's parameters KP, TI, TD and TF"},
    {"ldi ldo", "the controller's logical inputs and outputs, named LDI 36, LDO 19 as in its I/O list"},
    {"cr cw sw ffe",
     "the CR monitor's name and the control and status words (CW, SW) it shows, and the FFE drive boards, "
     "named so on the controller"},
    {"mould setup", "recipe types: the extensions of the recipe files (.MOULD, .SETUP)"},
    {"enter esc", "the keypad's keycaps"},
    {"min max", "the keypad's limit marks min= and max=, and minutes (min) beside a duration"},
    {"service root", "names of the built-in accounts, signed in with as they are written"},
    {"textlabel", "the register-test result of the user graphics page, before its first read"},
    {"on@Korean off@Korean", "ON and OFF, as the machine's switches read in Korean panels (glossary)"},
    {"ok@German ok@Italian",
     "OK, which German and Italian write as English does: Qt's OK button, a drive that is ready (ANTRIEB OK)"},
    {"information@German animation@German digital@German export@German linear@German spline@German "
     "bot@German token@German analog@German motor@German monitor@German system@German server@German "
     "filter@German test@German text@German name@German version@German timer@German trigger@German "
     "offset@German extrusion@German interpolation@German gateway@German cursor@German "
     "administrator@German plugin@German plugins@German slave@German abnormal@German bit@German",
     "German words written as in English"},
    {"temp@German param@German prop@German var@German ver@German post@German",
     "German short forms written as in English: Soll-Temp., Appl.-Param., Prop.-Ventil, Var.-Name, Ver., "
     "Post-Trigger"},
    {"spline@Italian auto@Italian area@Italian gas@Italian standard@Italian semi@Italian multi@Italian "
     "pre@Italian post@Italian no@Italian info@Italian",
     "Italian words written as in English"},
    {"sec@Italian temp@Italian interm@Italian dos@Italian man@Italian appl@Italian var@Italian ver@Italian "
     "prop@Italian",
     "Italian short forms: sec. (secondi), temp., interm., dos., man., appl., var., ver., prop."},
    {"time@Italian out@Italian timer@Italian stop@Italian home@Italian reset@Italian autoreset@Italian "
     "robot@Italian test@Italian encoder@Italian offset@Italian hardware@Italian hw@Italian slave@Italian "
     "trigger@Italian feed@Italian forward@Italian zoom@Italian web@Italian browser@Italian login@Italian "
     "token@Italian bot@Italian subnet@Italian mask@Italian gateway@Italian",
     "English words Italian machine and computer language uses as its own (time-out, timer, reset, "
     "encoder, feed-forward, subnet mask, ...)"},
};
QHash<QString, QString> keptWords()
{
    QHash<QString, QString> out;
    for (const KeptWords& k : kKeptWordList)
        for (const QString& w : QString::fromLatin1(k.words).split(QLatin1Char(' ')))
            out.insert(w, QLatin1String(k.reason));
    return out;
}
const QHash<QString, QString> kKeptWords = keptWords();

// Forms drawn wider than the page area on purpose: their pages scroll sideways to what they
// place beyond it (any other page shows only the area the main window gives it), with the reason.
const QHash<QString, QString> kWiderForms = {
    {QStringLiteral("formEnergy"),
     QStringLiteral("the production figure \"Total machine consumption\" and the phases' times stand right of "
                    "the phase table, x 760 to 1088")},
    {QStringLiteral("formTabRamps"),
     QStringLiteral("the closing ramps 0 to 4 and the point-count selectors stand right of the ramp panels, x 700 "
                    "to 1018")},
};

// Texts coloured by the forms whose contrast is accepted, with the reason.
const QHash<QString, QString> kAcceptedContrast = {
    {QStringLiteral("formTabRamps/label_84@Chinese"),
     QStringLiteral("white on its frame's blue-to-grey gradient: the short caption stands where the ground is "
                    "mid-tone (3.9:1), where no text colour reaches 4.5:1 on both ends")},
    {QStringLiteral("formTabRamps/label_86@Chinese"),
     QStringLiteral("as label_84: the same gradient frame")},
};

// Unit labels and captions that show another unit than the field beside them, each reviewed,
// with the reason ("page/object").
const QString kTraceUnit = QStringLiteral(
    "the unit of a trace channel's scaled figures (mm/s, MPa or Kg/cm2, mm, Nm, rpm), which the page works out "
    "from the drive's figures in those units: it names the trace's unit, not that of the sample time beside it");
const QString kSheetColumnUnit = QStringLiteral(
    "the unit over one of the job report sheet's ejector columns, its figures under it; the back pressure's field "
    "stands in its row; shell.jobreportunits checks it against its column's figures");
const QHash<QString, QString> kReviewedUnits = {
    {QStringLiteral("formGage/mivoUnitLabel_6"),
     QStringLiteral("the unit of the injection pressure gauge, which is drawn, not a bound field: the page "
                    "converts the pressure into this label's unit for the gauge")},
    {QStringLiteral("TFormGraphIni/Label61"),
     QStringLiteral("the unit of the injection graph's pressure scale, drawn from the drive's nominal pressure: MPa, "
                    "Kg/cm2 in the unit system that gives that pressure in Kg/cm2; no field's")},
    {QStringLiteral("formUserGraphics/labelUnit1"), kTraceUnit},
    {QStringLiteral("formUserGraphics/labelUnit2"), kTraceUnit},
    {QStringLiteral("formUserGraphics/labelUnit3"), kTraceUnit},
    {QStringLiteral("formUserGraphics/labelUnit4"), kTraceUnit},
    {QStringLiteral("dialogMaintenance/label_59"), kSheetColumnUnit},
    {QStringLiteral("dialogMaintenance/label_48"), kSheetColumnUnit},
    {QStringLiteral("dialogMaintenance/label_55"), kSheetColumnUnit},
    {QStringLiteral("dialogMaintenance/labelImpReal_4"),
     QStringLiteral("the job report sheet's heading of the second hot-runner group, the heater boards' channels read "
                    "out in \u00B0C; the field nearest its row is the first group's; shell.jobreportunits checks "
                    "it against its own channels")},
};

// The profiles' step counts: their most and their fewest.
struct StepCount {
    const char* name;
    int most, fewest;
};
const StepCount kSteps[] = {
    {"NPSpdClCl", 4, 2}, {"NPSpdClOp", 4, 0}, {"NPSpdInjFl", 9, 0}, {"NPTrqInjH", 10, 1},
    {"NPSpdDos", 9, 0},  {"NPTrqDos", 9, 0},  {"NPSpdEjFw", 2, 0},  {"NPSpdEjBw", 2, 0},
};

// Captions left a size below the others of their row or column, with the reason.
const QString kSheetSpeedUnit = QStringLiteral(
    "the job report sheet's speed unit: \"(mm/s)\" stands in a 41 px cell of the printed sheet's grid, between "
    "figure cells, a size below the sheet's other units");
const QHash<QString, QString> kAcceptedSizes = {
    {QStringLiteral("dialogMaintenance/label_28"), kSheetSpeedUnit},
    {QStringLiteral("dialogMaintenance/label_60"), kSheetSpeedUnit},
    {QStringLiteral("dialogMaintenance/label_65"), kSheetSpeedUnit},
};

QString compiledFile(int language)
{
    const QString name = QFileInfo(ProgramStart::translationFile(language)).fileName();
    return QStringLiteral(PRESSCON_SCREENS_DIR "/../translations/") + name;
}

// A text as compared with the translation files: mnemonics gone, blanks folded.
QString plain(const QString& text)
{
    return withoutMnemonics(text).simplified();
}

// Source text -> every finished translation of it, from one translation file.
QHash<QString, QSet<QString>> readTranslations(const QString& path)
{
    QHash<QString, QSet<QString>> out;
    for (const TranslationMessage& m : readMessages(path)) {
        const QString source = plain(m.source);
        const QString text = plain(m.translation);
        if (m.finished && !text.isEmpty() && !source.isEmpty())
            out[source] << text;
    }
    return out;
}

// WCAG relative luminance and contrast ratio.
double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// One text a widget shows: where its ink lies (window coordinates), the room its widget
// gives it, and the font it is drawn in.
struct ShownText {
    QWidget* widget;
    QString text;
    QRect ink;  // window coordinates
    QRect room; // window coordinates: the widget's contents for the text
    QFont font;
    QString where; // "page/object" or "page/object tab N"
};

QRect toWindow(const QWidget* w, const QRect& r, const QWidget* window)
{
    return r.translated(w->mapTo(window, QPoint(0, 0)));
}

// The rectangle of `text` placed in `room` by `flags`: what QPainter::drawText covers.
QRect inkRect(const QFontMetrics& fm, const QRect& room, int flags, const QString& text)
{
    // The painter places each line with its blanks (a right-aligned line that ends in a blank
    // stands a blank's width off the edge); the blanks at a line's end show nothing.
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    QRect ink = fm.boundingRect(room, flags, text);
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!(flags & Qt::TextWordWrap)) {
        const int lineFlags = (flags & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine;
        int left = std::numeric_limits<int>::max();
        int right = std::numeric_limits<int>::min();
        for (const QString& line : lines) {
            QString shown = line;
            shown.remove(trailing);
            if (shown.isEmpty())
                continue;
            const QRect placed = fm.boundingRect(room, lineFlags, line);
            left = std::min(left, placed.left());
            right = std::max(right, placed.left() + fm.horizontalAdvance(shown) - 1);
        }
        if (left <= right) {
            ink.setLeft(left);
            ink.setRight(right);
        }
    }
    // Empty last lines are placed but show nothing.
    while (lines.size() > 1 && lines.last().trimmed().isEmpty()) {
        lines.removeLast();
        ink.setBottom(ink.bottom() - fm.lineSpacing());
    }
    return ink;
}

QList<ShownText> shownTexts(QWidget* w, const QWidget* window, const QWidget* page)
{
    QList<ShownText> out;
    const QString where = pathName(w, page);
    auto add = [&](const QString& text, const QRect& ink, const QRect& room, const QFont& font, const QString& at) {
        out << ShownText {w, text, toWindow(w, ink, window), toWindow(w, room, window), font, at};
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        const QString text = label->text();
        if (text.trimmed().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
            return out;
        const QFontMetrics fm(label->font());
        QRect cr = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                  -label->margin());
        const int indent = label->indent() < 0 && label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2
                                                                          : label->indent();
        if (indent > 0) {
            if (label->alignment() & Qt::AlignLeft)
                cr.setLeft(cr.left() + indent);
            if (label->alignment() & Qt::AlignRight)
                cr.setRight(cr.right() - indent);
        }
        const int align = int(QStyle::visualAlignment(label->layoutDirection(), label->alignment()));
        const bool rich = label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        if (rich) {
            QTextDocument doc;
            doc.setDocumentMargin(0);
            doc.setDefaultFont(label->font());
            doc.setHtml(text);
            if (label->wordWrap())
                doc.setTextWidth(cr.width());
            const QSize size(int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth())),
                             int(std::ceil(doc.size().height())));
            add(doc.toPlainText(), QStyle::alignedRect(Qt::LeftToRight, Qt::Alignment(align), size, cr), cr,
                label->font(), where);
            return out;
        }
        add(text, inkRect(fm, cr, align | (label->wordWrap() ? int(Qt::TextWordWrap) : 0), text), cr, label->font(),
            where);
        return out;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        const QString text = withoutMnemonics(button->text());
        if (text.trimmed().isEmpty())
            return out;
        const QFontMetrics fm(button->font());
        QStyleOptionButton opt;
        QRect r;
        int align = Qt::AlignLeft | Qt::AlignVCenter;
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            static_cast<CheckOptions*>(check)->initStyleOption(&opt);
            r = w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, w);
        } else if (qobject_cast<QRadioButton*>(w)) {
            opt.initFrom(w);
            opt.text = button->text();
            r = w->style()->subElementRect(QStyle::SE_RadioButtonContents, &opt, w);
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            static_cast<ButtonOptions*>(push)->initStyleOption(&opt);
            r = w->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, w) & w->rect();
            align = Qt::AlignCenter;
            // A style sheet may set the text to one side.
            static const QRegularExpression side(QStringLiteral("text-align\\s*:\\s*(left|right)"));
            const QRegularExpressionMatch m = side.match(w->styleSheet());
            if (m.hasMatch())
                align = (m.captured(1) == QLatin1String("left") ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
            if (!button->icon().isNull())
                r.adjust((button->iconSize().width() + 4) / 2, 0, -(button->iconSize().width() + 4) / 2, 0);
        } else {
            return out; // tool buttons show pictures
        }
        if (!qobject_cast<QPushButton*>(w) && !button->icon().isNull())
            r.setLeft(r.left() + button->iconSize().width() + 4);
        align = int(QStyle::visualAlignment(w->layoutDirection(), Qt::Alignment(align)));
        add(text, inkRect(fm, r, align, align & Qt::AlignHCenter ? text.trimmed() : text), r, button->font(), where);
        return out;
    }
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
        const QFontMetrics fm(bar->font());
        const QString owner = pathName(bar->parentWidget() ? bar->parentWidget() : bar, page);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QString text = withoutMnemonics(bar->tabText(i)).trimmed();
            if (text.isEmpty())
                continue;
            QStyleOptionTab opt;
            static_cast<TabOptions*>(bar)->initStyleOption(&opt, i);
            QRect r = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
            if (!r.isValid())
                r = bar->tabRect(i);
            add(text, inkRect(fm, r, Qt::AlignCenter, text), r, bar->font(), owner + QStringLiteral(" tab %1").arg(i));
        }
    }
    return out;
}

// The part of `w` that can be seen (window coordinates): clipped by every ancestor up to
// the window or the content of a scroll area (which the operator scrolls).
QRect seenRect(const QWidget* w, const QWidget* window)
{
    QRect seen = toWindow(w, w->rect(), window);
    const QWidget* child = w;
    for (const QWidget* a = w->parentWidget(); a && !child->isWindow(); a = a->parentWidget()) {
        auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a)
            break;
        seen &= toWindow(a, a->rect(), window);
        child = a;
    }
    return seen;
}

// The part of `w` on the screen now (window coordinates): clipped by every ancestor.
QRect visibleRect(const QWidget* w, const QWidget* window)
{
    QRect seen = toWindow(w, w->rect(), window);
    for (const QWidget* a = w->parentWidget(); a && !w->isWindow(); a = a->parentWidget()) {
        seen &= toWindow(a, a->rect(), window);
        if (a->isWindow())
            break;
    }
    return seen;
}

bool paintsOver(const QWidget* w)
{
    if (w->autoFillBackground())
        return true;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QProgressBar*>(w)
        || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractScrollArea*>(w)
        || qobject_cast<const QTabBar*>(w))
        return true;
    // A background the style sheet paints: a colour Qt reads (an rgb() of four values, as
    // some forms write, is not one), not transparent.
    static const QRegularExpression background(QStringLiteral("(^|[;{\\s])background(-color)?\\s*:\\s*([^;}]*)"));
    static const QRegularExpression function(QStringLiteral("^(rgba?)\\(([^)]*)\\)"));
    auto it = background.globalMatch(w->styleSheet());
    while (it.hasNext()) {
        const QString value = it.next().captured(3).trimmed();
        if (value.isEmpty() || value.startsWith(QLatin1String("transparent")) || value.startsWith(QLatin1String("none")))
            continue;
        const QRegularExpressionMatch f = function.match(value);
        if (f.hasMatch()) {
            const QStringList args = f.captured(2).split(QLatin1Char(','));
            const bool rgba = f.captured(1) == QLatin1String("rgba");
            bool numbers = true;
            for (const QString& a : args) {
                bool ok = false;
                a.trimmed().toDouble(&ok);
                numbers = numbers && ok;
            }
            // A veil of little alpha leaves the text under it readable.
            if (!numbers || args.size() != (rgba ? 4 : 3) || (rgba && args.last().trimmed().toDouble() < 128.0))
                continue;
        }
        return true;
    }
    return false;
}

bool drawsPicture(const QWidget* w);

// What is drawn over `w` by the widgets stacked above it or above one of its ancestors.
void coveringRects(const QWidget* s, const QWidget* window, QList<QPair<QRect, QString>>& out)
{
    if (!s->isVisible() || s->isWindow())
        return;
    if (auto* label = qobject_cast<const QLabel*>(s)) {
        for (const ShownText& t : shownTexts(const_cast<QLabel*>(label), window, nullptr))
            out << qMakePair(t.ink & seenRect(s, window), s->objectName());
        if (!label->pixmap(Qt::ReturnByValue).isNull() || paintsOver(s) || drawsPicture(s))
            out << qMakePair(seenRect(s, window), s->objectName());
        return;
    }
    if (drawsPicture(s)) {
        out << qMakePair(seenRect(s, window), s->objectName());
        return;
    }
    if (auto* frame = qobject_cast<const QFrame*>(s)) {
        // A separator covers only its line, across the middle of its rectangle.
        const QFrame::Shape shape = frame->frameShape();
        if (shape == QFrame::HLine || shape == QFrame::VLine) {
            const int thick = std::max(1, frame->lineWidth() + frame->midLineWidth() * 2);
            QRect line = frame->rect();
            if (shape == QFrame::HLine)
                line = QRect(0, line.center().y() - thick / 2, line.width(), thick);
            else
                line = QRect(line.center().x() - thick / 2, 0, thick, line.height());
            out << qMakePair(toWindow(s, line, window) & seenRect(s, window), s->objectName());
            return;
        }
    }
    if (paintsOver(s)) {
        out << qMakePair(seenRect(s, window), s->objectName());
        return;
    }
    for (QObject* c : s->children())
        if (c->isWidgetType())
            coveringRects(static_cast<QWidget*>(c), window, out);
}

QList<QPair<QRect, QString>> coveredBy(const QWidget* w, const QWidget* window)
{
    QList<QPair<QRect, QString>> out;
    const QWidget* child = w;
    for (const QWidget* a = w->parentWidget(); a && !child->isWindow(); a = a->parentWidget()) {
        const QObjectList& siblings = a->children();
        for (int i = siblings.indexOf(const_cast<QWidget*>(child)) + 1; i > 0 && i < siblings.size(); ++i)
            if (siblings.at(i)->isWidgetType())
                coveringRects(static_cast<QWidget*>(siblings.at(i)), window, out);
        auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a)
            break;
        child = a;
    }
    return out;
}

bool colouredByForm(const QWidget* w)
{
    static const QRegularExpression colour(QStringLiteral("(^|[;{\\s])color\\s*:"));
    for (const QWidget* a = w; a; a = a->parentWidget())
        if (a->styleSheet().contains(colour))
            return true;
    return false;
}

// The contrast of a text against what lies behind it: the background is read in a ring of
// three pixels around the text's rectangle (the text itself is not in it), its median
// luminance standing for a gradient; the text's colour is the one its widget draws with, or
// without a known one (tab captions, which the style sheet colours as it draws them) the
// pixel of the text farthest from the background. The widget's colour counts as drawn when
// the text's pixels run from the ground toward it: smoothing blends a thin stroke (a "1"
// at 11 pt) with the ground, so that few of its pixels, or none, show the colour itself;
// such a text reads as drawn, by the pixel of it farthest from the ground, when that is
// nearer than its colour.
double inkContrast(const QImage& image, const QRect& rect, const QRect& seen, const QColor& text = QColor(),
                   double* background = nullptr)
{
    const QRect inner = rect & image.rect() & seen;
    const QRect outer = rect.adjusted(-3, -3, 3, 3) & image.rect() & seen;
    if (inner.width() < 2 || inner.height() < 2)
        return 21.0;
    QVector<QPair<double, QRgb>> ring;
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!inner.contains(x, y))
                ring << qMakePair(luminance(image.pixel(x, y)), image.pixel(x, y));
    if (ring.isEmpty())
        return 21.0;
    std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end(),
                     [](const QPair<double, QRgb>& a, const QPair<double, QRgb>& b) { return a.first < b.first; });
    const double back = ring.at(ring.size() / 2).first;
    const QRgb ground = ring.at(ring.size() / 2).second;
    if (background)
        *background = back;
    auto ratio = [back](double l) { return (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05); };
    // From the ground toward the text's colour, as far as the pixel gets (1 at the colour),
    // or -1 for a pixel off that way.
    const double toward[3] = {double(text.red() - qRed(ground)), double(text.green() - qGreen(ground)),
                              double(text.blue() - qBlue(ground))};
    const double length2 = toward[0] * toward[0] + toward[1] * toward[1] + toward[2] * toward[2];
    auto along = [&](QRgb p) {
        const double d[3] = {double(qRed(p) - qRed(ground)), double(qGreen(p) - qGreen(ground)),
                             double(qBlue(p) - qBlue(ground))};
        if (length2 < 1.0)
            return -1.0;
        const double t = (d[0] * toward[0] + d[1] * toward[1] + d[2] * toward[2]) / length2;
        double off = 0.0;
        for (int i = 0; i < 3; ++i)
            off += (d[i] - t * toward[i]) * (d[i] - t * toward[i]);
        return off < 20.0 * 20.0 ? t : -1.0;
    };
    double best = 1.0;
    bool drawn = false; // the widget's colour is among the text's pixels, or its blends reach halfway to it
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            best = std::max(best, ratio(luminance(p)));
            if (text.isValid()
                && (std::abs(qRed(p) - text.red()) + std::abs(qGreen(p) - text.green())
                            + std::abs(qBlue(p) - text.blue()) < 24
                    || along(p) >= 0.5))
                drawn = true;
        }
    // A colour the widget declares but that is not found among the text's pixels means the
    // text is drawn elsewhere or in another colour: nothing to judge here.
    if (text.isValid())
        return drawn ? std::min(ratio(luminance(text.rgb())), best) : 21.0;
    return best;
}

// Characters the fonts cannot draw (the glyph 0 of the font that would draw them).
QString missingGlyphs(const QString& text, const QFont& font)
{
    QString shown = text;
    shown.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    QTextLayout layout(shown, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QVector<quint32> glyphs = run.glyphIndexes();
        if (glyphs.contains(0u)) {
            // Which characters: those the run's font does not hold.
            const QRawFont raw = run.rawFont();
            for (uint c : shown.toUcs4())
                if (!QChar::isSpace(c) && !raw.supportsCharacter(c) && !missing.contains(QString::fromUcs4(&c, 1)))
                    missing += QString::fromUcs4(&c, 1);
            if (missing.isEmpty())
                missing = QStringLiteral("?");
        }
    }
    // The font the widget asks for, as the brief check of a whole string.
    const QFontMetrics fm(font);
    Q_UNUSED(fm);
    return missing;
}

// ---- what is drawn where: pictures, lamps and lines beside the texts -----------------------

// A widget that draws a picture: a label showing one, a lamp, or a widget whose own sheet
// names an image.
bool drawsPicture(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            return true;
    if (auto* led = qobject_cast<const Mivo::Widgets::LED*>(w))
        return !led->choices().isEmpty();
    static const QRegularExpression image(QStringLiteral("(^|[;{\\s])(background-image|border-image|image)\\s*:\\s*url"));
    return w->styleSheet().contains(image);
}

// The line a separator frame draws across the middle of its rectangle (window coordinates),
// or an empty rectangle for any other widget.
QRect separatorLine(const QWidget* w, const QWidget* window)
{
    auto* frame = qobject_cast<const QFrame*>(w);
    if (!frame || (frame->frameShape() != QFrame::HLine && frame->frameShape() != QFrame::VLine))
        return QRect();
    const int thick = std::max(1, frame->lineWidth() + frame->midLineWidth() * 2);
    QRect line = frame->rect();
    if (frame->frameShape() == QFrame::HLine)
        line = QRect(0, line.center().y() - thick / 2, line.width(), thick);
    else
        line = QRect(line.center().x() - thick / 2, 0, thick, line.height());
    return toWindow(w, line, window);
}

// What a widget draws that a text beside it may meet: a picture, a lamp (drawn whenever its
// value matches, so all of its place counts), a separator line, or a box an operator uses.
struct Drawn {
    enum Kind { Picture, Lamp, Line, Box };
    Kind kind;
    QRect rect; // window coordinates, clipped to what can be seen
    const QWidget* widget;
};

// A box an operator uses (a bar, whose legend may stand on it, is not one).
bool isBox(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w)
        || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPushButton*>(w);
}

// What `s` and the widgets it holds draw.
void collectDrawn(const QWidget* s, const QWidget* window, QList<Drawn>& out)
{
    if (!s->isVisible() || s->isWindow())
        return;
    const QRect line = separatorLine(s, window);
    if (!line.isEmpty()) {
        out << Drawn {Drawn::Line, line & seenRect(s, window), s};
        return;
    }
    if (qobject_cast<const Mivo::Widgets::LED*>(s)) {
        if (drawsPicture(s))
            out << Drawn {Drawn::Lamp, seenRect(s, window), s};
        return;
    }
    if (isBox(s)) {
        out << Drawn {Drawn::Box, seenRect(s, window), s};
        return;
    }
    if (drawsPicture(s))
        out << Drawn {Drawn::Picture, seenRect(s, window), s};
    for (QObject* c : s->children())
        if (c->isWidgetType())
            collectDrawn(static_cast<QWidget*>(c), window, out);
}

// What is drawn before `w` (under it) or, with `over`, after it: its ancestors' earlier
// (later) children, up to the window or the content of a scroll area. The ancestors
// themselves are the ground the text stands on.
QList<Drawn> drawnBeside(const QWidget* w, const QWidget* window, bool over)
{
    QList<Drawn> out;
    const QWidget* child = w;
    for (const QWidget* a = w->parentWidget(); a && !child->isWindow(); a = a->parentWidget()) {
        // What a widget that paints its own ground lies over is hidden under it.
        if (!over && paintsOver(child))
            break;
        const QObjectList& siblings = a->children();
        const int at = siblings.indexOf(const_cast<QWidget*>(child));
        for (int i = over ? at + 1 : 0; i >= 0 && i < (over ? siblings.size() : at); ++i)
            if (siblings.at(i)->isWidgetType())
                collectDrawn(static_cast<QWidget*>(siblings.at(i)), window, out);
        auto* area = qobject_cast<const QAbstractScrollArea*>(a->parentWidget());
        if (area && area->viewport() == a)
            break;
        child = a;
    }
    return out;
}

// Whether a picture drawn under a text shows marks across it: drawn alone, the picture's
// pixels in the text's place (and what lies behind where it draws nothing, read on the
// screen around the text) differ by 1.5:1 or more - an edge or a detail of the picture runs
// through the text. A plain ground under the whole text, or a faint watermark, does not.
bool pictureMarks(const QWidget* picture, const QRect& glyphs, const QImage& screen, const QWidget* window)
{
    const QPoint at = picture->mapTo(window, QPoint(0, 0));
    // Drawn once per screen.
    static QHash<const QWidget*, QImage> drawnAlone;
    static const QImage* drawnFor = nullptr;
    if (drawnFor != &screen || screen.cacheKey() != drawnAlone.value(nullptr).cacheKey()) {
        drawnAlone.clear();
        drawnAlone.insert(nullptr, screen);
        drawnFor = &screen;
    }
    if (!drawnAlone.contains(picture)) {
        QImage image(picture->size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const_cast<QWidget*>(picture)->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        drawnAlone.insert(picture, image);
    }
    const QImage alone = drawnAlone.value(picture);
    const auto drawn = [&](int x, int y) {
        const QPoint p = QPoint(x, y) - at;
        return alone.rect().contains(p) && qAlpha(alone.pixel(p)) > 128;
    };
    const QRect inner = glyphs & QRect(at, picture->size()) & screen.rect();
    if (inner.isEmpty())
        return false;
    QVector<double> behind;
    const QRect outer = glyphs.adjusted(-3, -3, 3, 3) & screen.rect();
    for (int y = outer.top(); y <= outer.bottom(); ++y)
        for (int x = outer.left(); x <= outer.right(); ++x)
            if (!glyphs.contains(x, y) && !drawn(x, y))
                behind << luminance(screen.pixel(x, y));
    double lo = 2.0, hi = -1.0;
    if (!behind.isEmpty()) {
        std::nth_element(behind.begin(), behind.begin() + behind.size() / 2, behind.end());
        lo = hi = behind.at(behind.size() / 2);
    }
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (drawn(x, y)) {
                const double l = luminance(qUnpremultiply(alone.pixel(QPoint(x, y) - at)));
                lo = std::min(lo, l);
                hi = std::max(hi, l);
            }
    return hi >= lo && (hi + 0.05) / (lo + 0.05) >= 1.5;
}

// The rows the glyphs of a one-line plain text cover (window coordinates): its drawn box
// `ink` narrowed to the outlines' top and bottom. Other texts: `ink` itself.
QRect glyphRows(const ShownText& t, bool plainLine)
{
    if (!plainLine || t.text.contains(QLatin1Char('\n')))
        return t.ink;
    const QFontMetrics fm(t.font);
    const QRect tight = fm.tightBoundingRect(t.text.trimmed());
    if (tight.isEmpty())
        return t.ink;
    const int baseline = t.ink.top() + fm.ascent();
    return QRect(t.ink.left(), baseline + tight.top(), t.ink.width(), tight.height());
}

// Whether a widget shows its text on one line as plain text.
bool plainLine(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return !label->wordWrap() && label->textFormat() != Qt::RichText
            && !(label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    return true;
}

// The text a closed combo box shows for entry `index`, where its style draws it (an empty
// text for an editable box: its line edit shows it).
ShownText comboText(QComboBox* combo, const QWidget* window, const QWidget* page, int index)
{
    const QString text = combo->isEditable() ? QString() : combo->itemText(index);
    const ComboBoxLabel::Placement at = ComboBoxLabel::of(combo, index);
    const QFontMetrics fm(combo->font());
    QRect ink;
    // The room runs from where the text starts to the edge it is drawn within.
    const QRect room(at.textLeft, at.clip.top(), std::max(0, at.clip.right() - at.textLeft + 1), at.clip.height());
    if (at.drawn && !text.isEmpty()) {
        const QRect line(at.textLeft, at.clip.top(), std::max(1, fm.horizontalAdvance(text)), at.clip.height());
        ink = inkRect(fm, line, Qt::AlignLeft | Qt::AlignVCenter, text);
    }
    return ShownText {combo, text, toWindow(combo, ink, window), toWindow(combo, room, window), combo->font(),
                      pathName(combo, page)};
}

// The text a closed combo box shows now.
ShownText comboText(QComboBox* combo, const QWidget* window, const QWidget* page)
{
    return comboText(combo, window, page, combo->currentIndex());
}

struct EditOptions : QLineEdit {
    using QLineEdit::initStyleOption;
};
struct BarOptions : QProgressBar {
    using QProgressBar::initStyleOption;
};

// The fill levels (in percent of its range) at which a bar's fill edge runs through its
// text: at each level from 5 % to 95 % the bar is drawn (what it shows only, nothing is
// written), and the ground just above its text must read as the ground just below it, column
// by column (the fill's colours change across the bar): by 1.5:1 or more apart, the edge runs
// between them, through the digits.
QList<int> levelsCrossingBarText(QProgressBar* bar)
{
    QList<int> crossing;
    const QString text = bar->text();
    if (!bar->isTextVisible() || text.trimmed().isEmpty() || bar->maximum() <= bar->minimum())
        return crossing;
    const int was = bar->value();
    for (int level = 5; level <= 95; level += 5) {
        bar->setValue(bar->minimum() + int(qint64(bar->maximum() - bar->minimum()) * level / 100));
        QStyleOptionProgressBar opt;
        static_cast<BarOptions*>(bar)->initStyleOption(&opt);
        const QRect label = bar->style()->subElementRect(QStyle::SE_ProgressBarLabel, &opt, bar);
        const QRect ink = QFontMetrics(bar->font()).tightBoundingRect(text).translated(
            QFontMetrics(bar->font()).boundingRect(label, Qt::AlignCenter | Qt::TextSingleLine, text).topLeft()
            + QPoint(0, QFontMetrics(bar->font()).ascent()));
        const QImage image = bar->grab().toImage();
        const int above = ink.top() - 1;
        const int below = ink.bottom() + 1;
        if (above < 0 || below >= image.height())
            continue;
        for (int x = std::max(0, ink.left()); x <= std::min(image.width() - 1, ink.right()); ++x) {
            const double a = luminance(image.pixel(x, above));
            const double b = luminance(image.pixel(x, below));
            if ((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= 1.5) {
                crossing << level;
                break;
            }
        }
    }
    bar->setValue(was);
    return crossing;
}

// The text a line edit shows (a field's figure, a spin box's, an entry), where it draws it.
ShownText editText(QLineEdit* edit, const QWidget* window, const QWidget* page)
{
    const QString text = edit->displayText();
    QStyleOptionFrame opt;
    static_cast<EditOptions*>(edit)->initStyleOption(&opt);
    // The contents less the text margins and the edit's own two pixels aside, one above and below.
    const QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit)
                           .marginsRemoved(edit->textMargins())
                           .adjusted(2, 1, -2, -1);
    Qt::Alignment align = QStyle::visualAlignment(edit->layoutDirection(), edit->alignment());
    if (!(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    const QRect ink =
        text.trimmed().isEmpty() ? QRect() : inkRect(QFontMetrics(edit->font()), room, int(align), text) & room;
    return ShownText {edit, text, toWindow(edit, ink, window), toWindow(edit, room, window), edit->font(),
                      pathName(edit, page)};
}

// The placeholder an empty line edit shows, where it draws it (an empty text when it shows
// none).
ShownText placeholderShown(QLineEdit* edit, const QWidget* window, const QWidget* page)
{
    ShownText t = editText(edit, window, page);
    t.text = edit->text().isEmpty() ? edit->placeholderText() : QString();
    Qt::Alignment align = QStyle::visualAlignment(edit->layoutDirection(), edit->alignment());
    if (!(align & Qt::AlignVertical_Mask))
        align |= Qt::AlignVCenter;
    const QRect room = t.room.translated(-edit->mapTo(window, QPoint(0, 0)));
    t.ink = t.text.trimmed().isEmpty()
        ? QRect()
        : toWindow(edit, inkRect(QFontMetrics(edit->font()), room, int(align), t.text) & room, window);
    return t;
}

// The hint a text editor of the panel shows while it is empty (its first line), where it
// draws it; an empty text when it shows its operator's text.
ShownText hintShown(TextEdit* editor, const QWidget* window, const QWidget* page)
{
    ShownText t {editor, QString(), QRect(), QRect(), editor->font(), pathName(editor, page)};
    const QTextBlock block = editor->document()->firstBlock();
    if (editor->hint().isEmpty() || editor->toPlainText() != editor->hint() || !block.layout()
        || block.layout()->lineCount() == 0)
        return t;
    const QPointF at = editor->document()->documentLayout()->blockBoundingRect(block).topLeft()
        - QPointF(editor->horizontalScrollBar()->value(), editor->verticalScrollBar()->value());
    const QRect line = block.layout()->lineAt(0).naturalTextRect().translated(at).toAlignedRect();
    t.text = block.text();
    t.ink = toWindow(editor->viewport(), line, window);
    t.room = toWindow(editor->viewport(), editor->viewport()->rect(), window);
    return t;
}

// The colour a widget draws its text in: a line edit's is the palette's text colour.
QColor textColour(const QWidget* w)
{
    if (qobject_cast<const QTabBar*>(w))
        return QColor(); // the style sheet colours the tabs as it draws them
    return w->palette().color(qobject_cast<const QLineEdit*>(w) ? QPalette::Text : w->foregroundRole());
}

// What the visible widgets under `content` that hold no visible widget need of it, in its
// coordinates: a caption as far as its text goes (not the rest of its box), any other widget
// its rectangle. A frame or caption that shows nothing of its own (an empty row frame) and
// separator lines need nothing.
QRect leafReach(const QWidget* content)
{
    QRect reach;
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (w->isHidden() || w->isWindow() || !separatorLine(w, content).isEmpty())
            continue;
        bool leaf = true;
        for (const QObject* c : w->children())
            if (c->isWidgetType() && !static_cast<const QWidget*>(c)->isHidden()
                && !static_cast<const QWidget*>(c)->isWindow())
                leaf = false;
        bool shown = true;
        for (const QWidget* a = w; a && a != content; a = a->parentWidget())
            shown = shown && !a->isHidden();
        if (!leaf || !shown)
            continue;
        const QMetaObject* type = w->metaObject();
        if (type == &QFrame::staticMetaObject || type == &QWidget::staticMetaObject)
            continue;
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->pixmap(Qt::ReturnByValue).isNull() && !label->movie()) {
            for (const ShownText& t : shownTexts(label, content, nullptr))
                reach |= t.ink;
            continue;
        }
        reach |= QRect(w->mapTo(content, QPoint(0, 0)), w->size());
    }
    return reach;
}

// The size in pixels a caption draws its text in with `font`: a rich text's largest part.
int drawnPixels(const QWidget* w, const QFont& font)
{
    auto* label = qobject_cast<const QLabel*>(w);
    const bool rich = label
        && (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())));
    if (!rich)
        return QFontInfo(font).pixelSize();
    QTextDocument doc;
    doc.setDefaultFont(font);
    doc.setHtml(label->text());
    int largest = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (!it.fragment().text().trimmed().isEmpty())
                largest = std::max(largest, QFontInfo(it.fragment().charFormat().font().resolve(font)).pixelSize());
    return largest > 0 ? largest : QFontInfo(font).pixelSize();
}

} // namespace

class TestPanelWalk : public QObject {
    Q_OBJECT

    int m_language = 0;
    int m_part = 1; // the part of the walk running, counted from 1
    bool m_walking = true; // false: what shows now is another part's, not checked
    formGeneral* w = nullptr;
    QHash<QString, QSet<QString>> m_translations;
    QSet<QString> m_cut, m_contrast, m_source, m_glyphs;
    QSet<QString> m_emptyScroll; // scroll areas that scroll on into empty space
    QSet<QString> m_beyondArea;  // widgets a page scrolls sideways to beyond its area
    QSet<QComboBox*> m_listsOpened;
    QImage m_screen; // the screen being checked
    QSet<QString> m_contrastData; // "where<TAB>colour<TAB>background luminance<TAB>ratio"
    QSet<QWidget*> m_seenWidgets;
    QSet<QWidget*> m_walkedPages;
    QSet<QString> m_walkedLayouts; // page, place and size
    int m_screens = 0;
    // The operator's language: its words and the others', what is not in it.
    LanguageWords m_words;
    QSet<QString> m_notInLanguage;
    QSet<QString> m_otherFont; // Chinese characters drawn from another font than the Chinese one
    QSet<QString> m_lowPoint;  // decimal points drawn below the line, where a comma goes
    QSet<QString> m_crowded;   // figures that reach their cell's side
    QSet<QString> m_barTexts;  // bar texts a fill's edge runs through
    QSet<QString> m_smallHeadings; // headings drawn smaller than their form sets them
    QSet<QString> m_mixedSizes;    // rows and columns of captions drawn in more than one size
    QSet<QString> m_smallLines;    // warning lines drawn smaller than their form sets them
    // The pages' own message boxes: the one opened now, the answer it gets, those seen.
    QString m_boxName;
    int m_boxAnswer = QMessageBox::Ok;
    QStringList m_boxesSeen;
    QSet<QString> m_boxFaults;

    QString tag() const { return QString::fromLatin1(kLanguages[m_language]); }

    bool keptWord(const QString& word) const
    {
        return kKeptWords.contains(word) || kKeptWords.contains(word + QLatin1Char('@') + tag());
    }

    bool accepted(const QHash<QString, QString>& table, const QString& key) const
    {
        const QString object = key.section(QLatin1Char(' '), 0, 0);
        return table.contains(key) || table.contains(object) || table.contains(object + QLatin1Char('@') + tag())
            || table.contains(key + QLatin1Char('@') + tag());
    }

    struct Contrast {
        QWidget* widget;
        ShownText text;
        QString line;
        QColor colour = QColor(); // drawn in, where it is not its widget's text colour
    };

    // Measures the texts of `pending` that are wholly on the screen in `image` and drops them
    // from the list.
    void measureContrast(QList<Contrast>& pending, const QImage& image, QWidget* window)
    {
        for (int i = pending.size() - 1; i >= 0; --i) {
            const Contrast& c = pending.at(i);
            QWidget* x = c.widget;
            QList<ShownText> now = shownTexts(x, window, nullptr);
            if (auto* combo = qobject_cast<QComboBox*>(x))
                now << comboText(combo, window, nullptr);
            if (auto* edit = qobject_cast<QLineEdit*>(x))
                now << editText(edit, window, nullptr) << placeholderShown(edit, window, nullptr);
            if (auto* editor = dynamic_cast<TextEdit*>(x))
                now << hintShown(editor, window, nullptr);
            QRect ink;
            for (const ShownText& t : now)
                if (t.text == c.text.text)
                    ink = t.ink;
            const QRect visible = visibleRect(x, window);
            if (ink.isEmpty() || !visible.contains(ink.adjusted(1, 1, -1, -1)))
                continue;
            const QColor colour = c.colour.isValid() ? c.colour : textColour(x);
            double back = 0.0;
            const double ratio = inkContrast(image, ink, visible, colour, &back);
            if (ratio < 4.5) {
                m_contrast << c.line + QStringLiteral(" (%1:1)").arg(ratio, 0, 'f', 1);
                m_contrastData << QStringLiteral("%1\t%2\t%3\t%4").arg(c.line.section(QLatin1Char(':'), 0, 0),
                                                                       colour.isValid() ? colour.name() : QString())
                                      .arg(back, 0, 'f', 4).arg(ratio, 0, 'f', 2);
            }
            pending.removeAt(i);
        }
    }

    // (a) A text that is not whole: wider or higher than its room, cut by the frames that hold
    // it, under a
    // widget drawn over it, or crossed by a picture, lamp or separator line drawn under or over
    // it (a picture that holds the whole text is the ground it stands on).
    void noteCut(QWidget* x, const ShownText& t, const QString& line, QWidget* window)
    {
        if (accepted(kAcceptedCuts, t.where))
            return;
        const QRect seen = seenRect(x, window);
        // A pixel of slack on either side: the fringe of the glyphs' smoothing.
        const bool ownRoom = t.ink.width() <= t.room.width() + 2 && t.ink.height() <= t.room.height() + 3;
        const QRect inside = t.ink.adjusted(1, 1, -1, -1);
        const bool clipped = !(seen.contains(inside.topLeft()) && seen.contains(inside.bottomRight()));
        const QRect glyphs = glyphRows(t, plainLine(x));
        if (!ownRoom) {
            m_cut << line + QStringLiteral(" (needs %1x%2, has %3x%4)").arg(t.ink.width()).arg(t.ink.height())
                                .arg(t.room.width()).arg(t.room.height());
            return;
        }
        if (clipped) {
            m_cut << line + QStringLiteral(" (clipped by its frame)");
            return;
        }
        // As the page is first seen (its scroll areas at their start), no text is cut at its
        // side: a word cut there reads as another ("Motortemperatu"). A line cut at the bottom
        // of a page that scrolls down shows that the page goes on.
        // The page's edge takes the glyphs' fringe too: a text within two pixels of it is cut.
        const QRect shown = visibleRect(x, window);
        const bool leftEdge = shown.left() > seen.left() && t.ink.left() - 2 < shown.left();
        const bool rightEdge = shown.right() < seen.right() && t.ink.right() + 2 > shown.right();
        if (!(shown & inside).isEmpty() && (leftEdge || rightEdge)) {
            m_cut << line + QStringLiteral(" (cut at the side of the page as it is first seen)");
            return;
        }
        QString over;
        for (const auto& cover : coveredBy(x, window)) {
            const QRect hit = cover.first & inside;
            if (hit == inside)
                return; // wholly hidden: not a caption of this screen
            if (hit.width() > 2 && hit.height() > 2 && over.isEmpty())
                over = cover.second;
        }
        if (!over.isEmpty()) {
            m_cut << line + QStringLiteral(" (under %1)").arg(over);
            return;
        }
        // A label that draws a picture of its own sheet behind its text.
        if (qobject_cast<QLabel*>(x) && drawsPicture(x)) {
            m_cut << line + QStringLiteral(" (over its own picture)");
            return;
        }
        for (const Drawn& d : drawnBeside(x, window, false)) {
            const QRect hit = d.rect & glyphs;
            if (hit.isEmpty())
                continue;
            const QString name = d.widget->objectName();
            if (d.kind == Drawn::Line) {
                if (hit.height() > 2 || hit.width() > 2) {
                    m_cut << line + QStringLiteral(" (crossed by the line %1)").arg(name);
                    return;
                }
            } else if (hit.width() > 2 && hit.height() > 2) {
                if (d.kind == Drawn::Lamp) {
                    m_cut << line + QStringLiteral(" (over the lamp %1)").arg(name);
                    return;
                }
                if (d.kind == Drawn::Box && pictureMarks(d.widget, glyphs, m_screen, window)) {
                    m_cut << line + QStringLiteral(" (over the widget %1)").arg(name);
                    return;
                }
                const QString picture = d.widget->window()->objectName() + QLatin1Char('/') + name;
                if (d.kind == Drawn::Picture && !kGroundPictures.contains(picture)
                    && pictureMarks(d.widget, glyphs, m_screen, window)) {
                    m_cut << line + QStringLiteral(" (over the picture %1)").arg(name);
                    return;
                }
            }
        }
        for (const Drawn& d : drawnBeside(x, window, true)) {
            const QRect hit = d.rect & glyphs;
            if (d.kind == Drawn::Line && !hit.isEmpty() && (hit.height() > 2 || hit.width() > 2)) {
                m_cut << line + QStringLiteral(" (crossed by the line %1)").arg(d.widget->objectName());
                return;
            }
        }
    }

    // A value or unit the controller's widgets show: whole (a number too wide for its field
    // shows the marker instead, by design) and readable like a caption.
    void checkValueLabel(QLabel* label, QWidget* page, QWidget* window, QList<Contrast>& pending)
    {
        auto* fit = label->findChild<Mivo::Widgets::ValueFit*>(QString(), Qt::FindDirectChildrenOnly);
        const bool marker = fit && fit->marked();
        for (const ShownText& t : shownTexts(label, window, page)) {
            if ((t.ink & seenRect(label, window)).isEmpty())
                continue;
            const QString line = QStringLiteral("%1: \"%2\"").arg(t.where, QString(t.text).replace('\n', "\\n"));
            if (!marker)
                noteCut(label, t, line, window);
            if (label->isEnabled() && !accepted(kAcceptedContrast, t.where))
                pending << Contrast {label, t, line};
        }
    }

    // A combo box: the text it shows closed, and its list opened: every entry whole, the
    // current one readable.
    void checkComboBox(QComboBox* combo, QWidget* page, QWidget* window, QList<Contrast>& pending)
    {
        const ShownText t = comboText(combo, window, page);
        if (!t.text.trimmed().isEmpty() && !(t.ink & seenRect(combo, window)).isEmpty()) {
            const QString line = QStringLiteral("%1: \"%2\"").arg(t.where, t.text);
            noteCut(combo, t, line, window);
            if (combo->isEnabled() && !accepted(kAcceptedContrast, t.where))
                pending << Contrast {combo, t, line};
        }
        // Closed on any other entry, the box shows it in the same place.
        for (int i = 0; i < combo->count(); ++i) {
            if (i == combo->currentIndex() || accepted(kAcceptedCuts, t.where))
                continue;
            const ShownText e = comboText(combo, window, page, i);
            if (e.text.trimmed().isEmpty() || (e.ink & seenRect(combo, window)).isEmpty())
                continue;
            if (e.ink.width() > e.room.width() + 2)
                m_cut << QStringLiteral("%1: \"%2\" (closed on this entry: needs %3 px, has %4 px)")
                             .arg(e.where, e.text).arg(e.ink.width()).arg(e.room.width());
        }
        if (!combo->isEnabled() || combo->count() == 0 || m_listsOpened.contains(combo))
            return;
        m_listsOpened << combo;
        combo->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView* view = combo->view();
        QWidget* popup = view->window();
        const QString where = pathName(combo, page) + QStringLiteral(" list");
        auto* list = qobject_cast<QListView*>(view);
        for (int row = 0; row < combo->count(); ++row) {
            const QString text = combo->itemText(row);
            if ((list && list->isRowHidden(row)) || text.trimmed().isEmpty() || accepted(kAcceptedCuts, where))
                continue;
            const QModelIndex index = combo->model()->index(row, combo->modelColumn(), combo->rootModelIndex());
            if (PressconTest::listEntryCut(view, index))
                m_cut << QStringLiteral("%1: \"%2\" (cut in the list %3 px wide)").arg(where, text).arg(view->viewport()->width());
        }
        const QModelIndex current = combo->model()->index(combo->currentIndex(), combo->modelColumn(), combo->rootModelIndex());
        if (current.isValid() && !accepted(kAcceptedContrast, where)) {
            const QRect item = view->visualRect(current).translated(view->viewport()->mapTo(popup, QPoint(0, 0)));
            const double ratio = inkContrast(popup->grab().toImage(), item.adjusted(3, 3, -3, -3), popup->rect());
            if (ratio < 4.5)
                m_contrast << QStringLiteral("%1: \"%2\" (the current entry, %3:1)").arg(where, combo->currentText())
                                  .arg(ratio, 0, 'f', 1);
        }
        combo->hidePopup();
        QCoreApplication::processEvents();
    }

    // The column captions of a table: each whole in its section, as the header draws it (a
    // caption too wide for its section is shortened with dots). A row header grows to its
    // captions.
    void checkHeader(QHeaderView* header, QWidget* page)
    {
        QAbstractItemModel* model = header->model();
        if (!model)
            return;
        const QString where = pathName(header->parentWidget() ? header->parentWidget() : header, page);
        QStyle* style = header->style();
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            const QString text = model->headerData(logical, Qt::Horizontal).toString();
            if (header->isSectionHidden(logical) || text.trimmed().isEmpty())
                continue;
            QStyleOptionHeader opt;
            opt.initFrom(header);
            opt.section = logical;
            opt.text = text;
            opt.textAlignment = header->defaultAlignment();
            const int position = header->sectionViewportPosition(logical);
            opt.rect = QRect(position, 0, header->sectionSize(logical), header->height());
            if (!header->viewport()->rect().contains(opt.rect.center()))
                continue;
            const QRect room = style->subElementRect(QStyle::SE_HeaderLabel, &opt, header);
            const int margin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            QFont font = header->font();
            const QVariant own = model->headerData(logical, Qt::Horizontal, Qt::FontRole);
            if (own.canConvert<QFont>())
                font = own.value<QFont>();
            const QFontMetrics fm(font);
            const int width = linesWidth(fm, text, Qt::AlignHCenter);
            const int height = fm.lineSpacing() * (text.count(QLatin1Char('\n')) + 1);
            if (width > room.width() - margin || height > room.height() + 2)
                m_cut << QStringLiteral("%1 header %2: \"%3\" (needs %4x%5, has %6x%7)")
                             .arg(where).arg(logical).arg(QString(text).replace('\n', "\\n"))
                             .arg(width).arg(height).arg(room.width() - margin).arg(room.height());
        }
    }

    // Check boxes and other buttons the forms colour: readable ticked and not ticked (a sheet
    // may colour a ticked box otherwise, which the widget's palette does not tell). Each state
    // is read on the screen; the other one is shown only, as a page's own setter shows it:
    // nothing is written.
    void measureStates(const QList<QAbstractButton*>& buttons, QWidget* page, QWidget* window)
    {
        const auto measure = [&](QAbstractButton* b) {
            QCoreApplication::processEvents();
            const QRect visible = visibleRect(b, window);
            // Only the part around the button is drawn: the contrast reads a ring about the text.
            const QRect around = visible.adjusted(-4, -4, 4, 4) & window->rect();
            const QImage image = window->grab(around).toImage();
            for (const ShownText& t : shownTexts(b, window, page)) {
                if (!visible.contains(t.ink.adjusted(1, 1, -1, -1)) || accepted(kAcceptedContrast, t.where))
                    continue;
                const double ratio = inkContrast(image, t.ink.translated(-around.topLeft()),
                                                 visible.translated(-around.topLeft()));
                if (ratio < 4.5)
                    m_contrast << QStringLiteral("%1: \"%2\" (%3, %4:1)")
                                      .arg(t.where, t.text, b->isChecked() ? QStringLiteral("ticked") : QStringLiteral("not ticked"))
                                      .arg(ratio, 0, 'f', 1);
            }
        };
        for (QAbstractButton* b : buttons) {
            if (!b->isVisible())
                continue;
            PageScroller::reveal(b);
            measure(b);
            const bool was = b->isChecked();
            {
                const QSignalBlocker block(b);
                b->setChecked(!was);
            }
            if (b->isChecked() != was) {
                measure(b);
                const QSignalBlocker block(b);
                b->setChecked(was);
            }
        }
        for (QScrollArea* a : window->findChildren<QScrollArea*>()) {
            a->horizontalScrollBar()->setValue(0);
            a->verticalScrollBar()->setValue(0);
        }
        QCoreApplication::processEvents();
    }

    // Scroll areas: every text can be brought wholly into view (none lies beyond the edge the
    // area scrolls to), a page scrolls only as far as what its widgets show reaches, not on
    // into empty space (an empty frame, the blank rest of a caption's box), and sideways only
    // where its form is drawn wider on purpose: the fields a form parks beyond the page area
    // are not scrolled to.
    void checkScrollAreas(QWidget* root, QWidget* page, QWidget* window)
    {
        QList<QScrollArea*> areas = root->findChildren<QScrollArea*>();
        if (auto* self = qobject_cast<QScrollArea*>(root))
            areas.prepend(self);
        for (QScrollArea* area : areas) {
            QWidget* content = area->widget();
            if (!area->isVisible() || !content)
                continue;
            if (page && area->objectName() == QLatin1String("pageScrollArea")
                && !kWiderForms.contains(page->objectName()))
                for (const QString& beyond : shownOnlySideways(area))
                    m_beyondArea << page->objectName() + QLatin1Char(' ') + beyond;
            const int hMax = area->horizontalScrollBar()->maximum();
            const int vMax = area->verticalScrollBar()->maximum();
            const QSize viewport = area->viewport()->size();
            const QString name = pathName(area, page);
            // Sideways only: the walk shows every page in the stacks' smallest heights, where
            // a page meant for a taller area scrolls down over its own ground.
            const QRect leaves = leafReach(content);
            const int emptyRight = hMax > 0 ? std::min(hMax, content->width() - leaves.right() - 1) : 0;
            if (emptyRight > 40 && !accepted(kAcceptedCuts, name))
                m_emptyScroll << QStringLiteral("%1: scrolls %2 px sideways into empty space (content %3 px wide, "
                                                "what its widgets show reaches %4 px)")
                                     .arg(name).arg(emptyRight).arg(content->width()).arg(leaves.right() + 1);
            const QPoint origin = content->mapTo(window, QPoint(0, 0));
            const QRect reach(0, 0, hMax + viewport.width(), vMax + viewport.height());
            for (QWidget* x : content->findChildren<QWidget*>()) {
                if (!x->isVisible())
                    continue;
                QScrollArea* nearest = nullptr;
                for (QWidget* a = x->parentWidget(); a && !nearest; a = a->parentWidget())
                    if (auto* s = qobject_cast<QScrollArea*>(a->parentWidget()); s && s->viewport() == a)
                        nearest = s;
                if (nearest != area)
                    continue;
                QList<ShownText> texts = shownTexts(x, window, page);
                if (auto* combo = qobject_cast<QComboBox*>(x))
                    texts << comboText(combo, window, page);
                for (const ShownText& t : texts) {
                    if (t.text.trimmed().isEmpty() || (t.ink & seenRect(x, window)).isEmpty()
                        || accepted(kAcceptedCuts, t.where))
                        continue;
                    if (!reach.contains(t.ink.translated(-origin).adjusted(1, 1, -1, -1)))
                        m_cut << QStringLiteral("%1: \"%2\" (beyond the edge its scroll area reaches)")
                                     .arg(t.where, QString(t.text).replace('\n', "\\n"));
                }
            }
        }
    }

    // What `x` shows to be read, in the panel's language: no word of another language (a word
    // only the sources or the other translations use), and no source text whose translation
    // exists (the texts the caption check does not read: values, every entry of a list,
    // table cells, placeholders, editors).
    void checkLanguage(QWidget* x, QWidget* page)
    {
        const bool value = dynamic_cast<Mivo::Widgets::BoundWidget*>(x) != nullptr;
        const bool caption = !value
            && (qobject_cast<QLabel*>(x) || qobject_cast<QCheckBox*>(x) || qobject_cast<QRadioButton*>(x)
                || qobject_cast<QPushButton*>(x) || qobject_cast<QTabBar*>(x) || qobject_cast<QGroupBox*>(x));
        QString where = pathName(x, page);
        if (x->objectName().isEmpty())
            where += QLatin1String(x->metaObject()->className());
        for (const ReadText& t : readTexts(x)) {
            QString text = t.text;
            if (qobject_cast<QAbstractButton*>(x))
                text = withoutMnemonics(text);
            const QString line = QStringLiteral("%1%2: \"%3\"").arg(where, t.where, QString(text).replace('\n', "\\n"));
            QStringList foreign;
            for (const QString& word : m_words.foreignIn(text))
                if (!keptWord(word))
                    foreign << word;
            if (!foreign.isEmpty())
                m_notInLanguage << line + QStringLiteral(" (%1)").arg(foreign.join(QStringLiteral(", ")));
            // One look for a figure: the point of "60.00" reads as the keypad, the gauges and
            // the tables draw it, never as a comma, on every panel. A number in a word
            // ("I4.0"), a version or a date is no figure.
            static const QRegularExpression decimal(QStringLiteral("(^|[^\\w.])\\d+\\.\\d+(?![\\w.])"));
            if (decimal.match(text).hasMatch() && pointBelowLine(x->font()))
                m_lowPoint << line + QStringLiteral(" (%1)").arg(QFontInfo(x->font()).family());
            if (m_language == 2) {
                QStringList other = hanFromOtherFonts(text, x->font(), PanelLook::chineseFamily());
                other.removeDuplicates();
                if (!other.isEmpty())
                    m_otherFont << line + QStringLiteral(" (%1)").arg(other.join(QStringLiteral(", ")));
            }
            auto* combo = qobject_cast<QComboBox*>(x);
            if (caption || (combo && t.text == combo->currentText()))
                continue; // the caption check reads it
            const QString p = plain(text);
            const auto found = m_translations.constFind(p);
            if (found != m_translations.constEnd() && !found->contains(p))
                m_notInLanguage << line + QStringLiteral(" (translated: \"%1\")").arg(found->values().value(0));
        }
    }

    // Headings and the captions of a row or column read in one size. A heading (a bold label
    // its form sets at 12 pt or more; a bound widget's label is a field's caption) is drawn at
    // its form's size, a point less at most. The captions of one class a page shows in a row
    // (same top and height on the screen) or a column (same left edge and height), whatever
    // their widths, their frames and the fonts their forms give them, are drawn within a point
    // of each other where the fit made one smaller: two pixels apart is more, unless the
    // forms set them so far apart and neither is drawn two pixels below its form's size. A
    // translation too long for its place is written shorter (the glossary's short forms), not
    // smaller.
    void checkSizes(const QList<QWidget*>& widgets, QWidget* page, QWidget* window)
    {
        struct Caption {
            QWidget* widget;
            QString text;
            int drawn;    // pixels
            int designed; // pixels, in its form's font
            QRect at;     // on the screen
        };
        QHash<QString, QList<Caption>> kinds; // class
        for (QWidget* x : widgets) {
            if (!x->isVisible() || !x->parentWidget() || x->isWindow() || (!page && pageOf(x, w)))
                continue;
            auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(x);
            const bool caption = qobject_cast<QLabel*>(x)
                ? !bound || !bound->isBound() || qobject_cast<Mivo::Widgets::UnitLabel*>(x)
                : qobject_cast<QCheckBox*>(x) || qobject_cast<QRadioButton*>(x);
            if (!caption)
                continue;
            const QList<ShownText> texts = shownTexts(x, window, page);
            if (texts.isEmpty() || (texts.first().ink & seenRect(x, window)).isEmpty())
                continue;
            const QString where = pathName(x, page);
            if (accepted(kAcceptedSizes, where))
                continue;
            const QFont designed = TextFit::designedFont(x);
            const int designedPixels = drawnPixels(x, designed);
            const Caption c {x, plain(texts.first().text), drawnPixels(x, x->font()), designedPixels,
                             QRect(x->mapTo(window, QPoint(0, 0)), x->size())};
            if (x->metaObject() == &QLabel::staticMetaObject && designed.bold() && designed.pointSizeF() >= 12.0
                && designedPixels - c.drawn >= 2)
                m_smallHeadings << QStringLiteral("%1: \"%2\" %3 px (its form's %4 px)")
                                       .arg(where, c.text).arg(c.drawn).arg(designedPixels);
            kinds[QLatin1String(x->metaObject()->className())] << c;
        }
        for (const QList<Caption>& captions : qAsConst(kinds)) {
            for (const bool row : {true, false}) {
                QVector<int> group(captions.size());
                std::iota(group.begin(), group.end(), 0);
                std::function<int(int)> root = [&](int i) { return group[i] == i ? i : group[i] = root(group[i]); };
                for (int i = 0; i < captions.size(); ++i)
                    for (int j = i + 1; j < captions.size(); ++j) {
                        const QRect a = captions[i].at;
                        const QRect b = captions[j].at;
                        const bool lined = std::abs(a.height() - b.height()) <= 1
                            && (row ? std::abs(a.top() - b.top()) <= 1 : std::abs(a.left() - b.left()) <= 1);
                        if (lined)
                            group[root(i)] = root(j);
                    }
                QHash<int, QList<int>> lines;
                for (int i = 0; i < captions.size(); ++i)
                    lines[root(i)] << i;
                for (const QList<int>& members : qAsConst(lines)) {
                    // The smallest of those the fit made two pixels smaller, against the largest.
                    int least = std::numeric_limits<int>::max();
                    int most = 0;
                    for (int i : members) {
                        if (captions[i].designed - captions[i].drawn >= 2)
                            least = std::min(least, captions[i].drawn);
                        most = std::max(most, captions[i].drawn);
                    }
                    if (least == std::numeric_limits<int>::max() || most - least < 2)
                        continue;
                    QStringList parts;
                    for (int i : members)
                        if (captions[i].drawn == least || captions[i].drawn == most)
                            parts << QStringLiteral("%1 \"%2\" %3 px")
                                         .arg(pathName(captions[i].widget, page), captions[i].text)
                                         .arg(captions[i].drawn);
                    parts.sort();
                    m_mixedSizes << (row ? QStringLiteral("row: ") : QStringLiteral("column: "))
                            + parts.join(QStringLiteral(", "));
                }
            }
        }
    }

    // Every check on what `root` shows now; `page` names the findings.
    void check(QWidget* root, QWidget* page, QWidget* window, const QString& picture)
    {
        if (!m_walking)
            return;
        QCoreApplication::processEvents();
        const QImage image = window->grab().toImage();
        m_screen = image;
        QList<QWidget*> widgets {root};
        widgets += root->findChildren<QWidget*>();
        QList<Contrast> pending;
        QList<QAbstractButton*> checkables;
        for (QWidget* x : widgets) {
            if (!x->isVisible())
                continue;
            // The main window alone: its header, menus and overlays, not its pages.
            if (!page && pageOf(x, w))
                continue;
            checkLanguage(x, page);
            if (dynamic_cast<Mivo::Widgets::BoundWidget*>(x) && qobject_cast<QLabel*>(x)) {
                checkValueLabel(static_cast<QLabel*>(x), page, window, pending);
                continue;
            }
            m_seenWidgets << x;
            if (auto* combo = qobject_cast<QComboBox*>(x))
                checkComboBox(combo, page, window, pending);
            // A field's figure: readable in the colour its form gives it.
            if (auto* edit = qobject_cast<QLineEdit*>(x)) {
                const ShownText t = editText(edit, window, page);
                if (!t.text.trimmed().isEmpty() && edit->isEnabled() && !(t.ink & seenRect(edit, window)).isEmpty()
                    && !accepted(kAcceptedContrast, t.where))
                    pending << Contrast {edit, t, QStringLiteral("%1: \"%2\"").arg(t.where, t.text)};
                // Its placeholder while it is empty, in the colour it is drawn in.
                const ShownText p = placeholderShown(edit, window, page);
                if (!p.text.trimmed().isEmpty() && edit->isEnabled() && !(p.ink & seenRect(edit, window)).isEmpty()
                    && !accepted(kAcceptedContrast, p.where))
                    pending << Contrast {edit, p, QStringLiteral("%1: \"%2\" (placeholder)").arg(p.where, p.text),
                                         edit->palette().color(QPalette::PlaceholderText)};
            }
            // A text editor's hint while it is empty, in the colour it is written in.
            if (auto* editor = dynamic_cast<TextEdit*>(x)) {
                const ShownText h = hintShown(editor, window, page);
                QTextCursor first(editor->document()->firstBlock());
                first.movePosition(QTextCursor::NextCharacter);
                if (!h.text.trimmed().isEmpty() && editor->isEnabled() && !accepted(kAcceptedContrast, h.where))
                    pending << Contrast {editor, h, QStringLiteral("%1: \"%2\" (hint)").arg(h.where, h.text),
                                         first.charFormat().foreground().color()};
            }
            if (auto* header = qobject_cast<QHeaderView*>(x); header && header->orientation() == Qt::Horizontal)
                checkHeader(header, page);
            if (auto* bar = qobject_cast<QProgressBar*>(x)) {
                const QList<int> levels = levelsCrossingBarText(bar);
                if (!levels.isEmpty())
                    m_barTexts << QStringLiteral("%1: \"%2\" (the fill's edge through it at %3 %)")
                                      .arg(pathName(bar, page), bar->text(), QString::number(levels.first()));
            }
            if (auto* button = qobject_cast<QAbstractButton*>(x);
                button && button->isCheckable() && button->isEnabled() && colouredByForm(button))
                checkables << button;
            for (const ShownText& t : shownTexts(x, window, page)) {
                const QRect seen = seenRect(x, window);
                if ((t.ink & seen).isEmpty())
                    continue; // parked out of sight, or scrolled away with its tab bar's tabs
                const QString line = QStringLiteral("%1: \"%2\"").arg(t.where, QString(t.text).replace('\n', "\\n"));
                // (a) cut: by its own room, its ancestors or what lies over or under it.
                noteCut(x, t, line, window);
                // (b) contrast, where the text is on the screen: in the colour its form gives it
                // or the panel's, over whatever ground it stands on.
                if (x->isEnabled() && !accepted(kAcceptedContrast, t.where))
                    pending << Contrast {x, t, line};
                // (c) still the source text where a translation exists.
                const QString p = plain(t.text);
                const auto found = m_translations.constFind(p);
                if (found != m_translations.constEnd() && !found->contains(p))
                    m_source << line + QStringLiteral(" (translated: \"%1\")").arg(found->values().value(0));
                // (d) glyphs.
                const QString missing = missingGlyphs(t.text, t.font);
                if (!missing.isEmpty())
                    m_glyphs << line + QStringLiteral(" (no glyph for \"%1\")").arg(missing);
            }
            // Combo boxes and group boxes: language and glyphs of what they show.
            QString other;
            if (auto* combo = qobject_cast<QComboBox*>(x))
                other = combo->currentText();
            else if (auto* group = qobject_cast<QGroupBox*>(x))
                other = group->title();
            if (!other.trimmed().isEmpty()) {
                const QString p = plain(other);
                const auto found = m_translations.constFind(p);
                if (found != m_translations.constEnd() && !found->contains(p))
                    m_source << pathName(x, page) + QStringLiteral(": \"%1\"").arg(other);
                const QString missing = missingGlyphs(other, x->font());
                if (!missing.isEmpty())
                    m_glyphs << pathName(x, page) + QStringLiteral(": \"%1\" (no glyph for \"%2\")").arg(other, missing);
            }
        }
        // Contrast: read on the screen, the page scrolled through so that every text comes
        // into view once.
        QList<QScrollArea*> areas;
        for (QScrollArea* a : root->findChildren<QScrollArea*>())
            if (a->isVisible() && a->objectName() == QLatin1String("pageScrollArea"))
                areas << a;
        measureContrast(pending, image, window);
        for (QScrollArea* area : areas) {
            QScrollBar* hb = area->horizontalScrollBar();
            QScrollBar* vb = area->verticalScrollBar();
            const int hStep = std::max(20, area->viewport()->width() - 20);
            const int vStep = std::max(20, area->viewport()->height() - 20);
            for (int v = 0; v <= vb->maximum(); v += vStep) {
                for (int h = 0; h <= hb->maximum(); h += hStep) {
                    if (v == 0 && h == 0)
                        continue;
                    hb->setValue(h);
                    vb->setValue(v);
                    QCoreApplication::processEvents();
                    measureContrast(pending, window->grab().toImage(), window);
                }
            }
            hb->setValue(0);
            vb->setValue(0);
        }
        measureStates(checkables, page, window);
        checkScrollAreas(root, page, window);
        checkSizes(widgets, page, window);
        PageHarness::saveScreen(window, QStringLiteral("walk_%1_%2").arg(tag(), picture));
        ++m_screens;
    }


    // ---- The pages' own message boxes ------------------------------------------------

    // A box as the panel shows it: checked like a page (cut, contrast, language, glyphs),
    // its buttons named in its texts as they read, its picture saved.
    void inspectBox(QMessageBox& box)
    {
        const QString name = m_boxName + (m_boxesSeen.contains(m_boxName) ? QStringLiteral("_again") : QString());
        box.show();
        box.raise();
        QCoreApplication::processEvents();
        check(&box, &box, &box, QStringLiteral("box_") + name);
        for (const QString& word : m_words.foreignIn(box.windowTitle()))
            if (!keptWord(word))
                m_notInLanguage << QStringLiteral("box %1 title: \"%2\" (%3)").arg(name, box.windowTitle(), word);
        checkButtonNames(box, name);
        // Grown to its texts: none of them made smaller to fit the box.
        for (QWidget* c : box.findChildren<QWidget*>())
            if ((qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)) && c->isVisible()
                && c->font().pointSizeF() < box.font().pointSizeF())
                m_boxFaults << QStringLiteral("box %1: %2 drawn at %3 pt, the box's font is %4 pt")
                                   .arg(name, c->objectName()).arg(c->font().pointSizeF()).arg(box.font().pointSizeF());
        m_boxesSeen << m_boxName;
        box.hide();
    }

    // A text that tells the operator which button to press names it as the button reads:
    // "Ja", "Sì", "예(Y)", "확인", not "Yes" or "Ok".
    void checkButtonNames(const QMessageBox& box, const QString& name)
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]+"));
        const QString text = plainOf(box.text()) + QLatin1Char(' ') + plainOf(box.informativeText());
        const QList<QPair<QMessageBox::StandardButton, QString>> english = {
            {QMessageBox::Yes, QStringLiteral("yes")}, {QMessageBox::No, QStringLiteral("no")},
            {QMessageBox::Ok, QStringLiteral("ok")}, {QMessageBox::Cancel, QStringLiteral("cancel")}};
        for (const auto& b : english) {
            const QAbstractButton* button = box.button(b.first);
            if (!button)
                continue;
            const QString shown = withoutMnemonics(button->text());
            // Written as the button reads, letter case too ("Ok" beside "OK" is not its name).
            for (auto it = word.globalMatch(text); it.hasNext();) {
                const QString said = it.next().captured(0);
                if (said.toLower() == b.second && said != shown)
                    m_boxFaults << QStringLiteral("box %1: names the button \"%2\", which reads \"%3\"")
                                       .arg(name, said, shown);
            }
        }
    }

    // Opens one box through what the panel does; the box gets `answer`.
    void openBox(const QString& name, int answer, const std::function<void()>& action)
    {
        m_boxName = name;
        m_boxAnswer = answer;
        const int before = m_boxesSeen.size();
        action();
        // A box some work sends when it is done (the page capture's writer thread).
        PageHarness::waitUntil([&] { return m_boxesSeen.size() > before; }, 10000);
        if (m_boxesSeen.size() == before)
            m_boxFaults << QStringLiteral("box %1: not shown").arg(name);
    }

    static void showPage(QWidget* page)
    {
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget()))
            stack->setCurrentWidget(page);
        QCoreApplication::processEvents();
    }

    template <class T>
    static T* child(QWidget* parent, const char* name)
    {
        T* found = parent ? parent->findChild<T*>(QLatin1String(name)) : nullptr;
        if (!found)
            qWarning("walk: no %s", name);
        return found;
    }

    // Every message box the pages show an operator, each opened the way the panel opens it.
    // Figures of the value labels and fields under `root` that reach a side of their cell
    // (within its border): each keeps a pixel clear on either side at least, so that the
    // figures of neighbouring cells never run together ("188.88188.88").
    void checkFiguresClear(QWidget* root, QWidget* window)
    {
        for (QWidget* x : root->findChildren<QWidget*>()) {
            if (!x->isVisible() || !figureField(x) || qobject_cast<Mivo::Widgets::ProgressBar*>(x))
                continue;
            auto* fit = x->findChild<Mivo::Widgets::ValueFit*>(QString(), Qt::FindDirectChildrenOnly);
            if (fit && fit->marked())
                continue;
            QRect cell;
            QList<ShownText> texts;
            if (auto* label = qobject_cast<QLabel*>(x)) {
                cell = toWindow(x, label->contentsRect(), window);
                texts = shownTexts(x, window, root);
            } else if (auto* edit = qobject_cast<QLineEdit*>(x)) {
                QStyleOptionFrame opt;
                static_cast<EditOptions*>(edit)->initStyleOption(&opt);
                cell = toWindow(x, edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit), window);
                texts << editText(edit, window, root);
            }
            for (const ShownText& t : texts) {
                if (t.text.trimmed().isEmpty() || t.text.contains(QLatin1Char('\n')))
                    continue;
                if (t.ink.left() < cell.left() + 1 || t.ink.right() > cell.right() - 1)
                    m_crowded << QStringLiteral("%1: \"%2\" (%3 px in a cell of %4 px)")
                                     .arg(t.where, t.text).arg(t.ink.width()).arg(cell.width());
            }
        }
    }

    // The job report with the widest figures its variables may hold, each at its upper
    // limit: checked like a page, and its figures clear of their cells' sides.
    void walkWidestFigures(QWidget* report)
    {
        Mivo::DataStore& store = *w->dataStore;
        QHash<int, Mivo::VariableValue> before;
        for (QWidget* x : report->findChildren<QWidget*>()) {
            Mivo::Widgets::BoundWidget* field = figureField(x);
            if (!field || before.contains(field->variableIndex()))
                continue;
            const int index = field->variableIndex();
            const Mivo::VariableDescr d = store.getDescription(index);
            if (!d.choices.empty() || d.isStringKind() || d.isCString() || !store.hasUpperLimit(index))
                continue;
            before.insert(index, store.getValue(index));
            store.setValue(index, store.upperLimit(index));
        }
        report->show();
        QCoreApplication::processEvents();
        check(report, report, report->window(), QStringLiteral("jobReport_widest"));
        checkFiguresClear(report, report->window());
        report->hide();
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            store.setValue(it.key(), it.value());
    }

    void walkMessageBoxes(MainWindowFixture& f)
    {
        ModalBox::setHandler([this](QMessageBox& box) {
            inspectBox(box);
            return m_boxAnswer;
        });
        auto restore = qScopeGuard([] { ModalBox::setHandler([](QMessageBox&) { return int(QMessageBox::Ok); }); });
        Mivo::DataStore& store = *w->dataStore;
        auto signedIn = [&] {
            PanelState::currentAccessLevel = 100;
            store.accessLevel(100);
        };

        openBox(QStringLiteral("wrongPassword"), QMessageBox::Ok, [&] {
            w->loginOverlay->show();
            w->loginOverlay->userField->setText(QStringLiteral("nobody"));
            w->loginOverlay->passwordField->setText(QStringLiteral("not-the-password"));
            w->loginAccessReq();
            w->loginOverlay->hide();
        });
        signedIn();

        // The job report with the date its clock writes.
        QWidget* report = w->jobReportDialog;
        report->show();
        f.cycle();
        check(report, report, report->window(), QStringLiteral("jobReport_clock"));
        report->hide();
        walkWidestFigures(report);

        openBox(QStringLiteral("languageQuestion"), QMessageBox::No, [&] {
            PanelState::shownLanguage = m_language;
            store.setValue("Language", (m_language + 1) % 5);
            PanelState::languageChangePending = true;
            f.cycle();
        });

        openBox(QStringLiteral("shutdownQuestion"), QMessageBox::No, [&] {
            const bool development = PanelState::developmentInstall;
            PanelState::developmentInstall = false;
            w->comShutdownPressed();
            PanelState::developmentInstall = development;
        });

        openBox(QStringLiteral("printScreenCycleQuestion"), QMessageBox::No, [&] {
            store.setValue("ScrCaptEnable", 1);
            w->comPrintScreenReq();
            store.setValue("ScrCaptEnable", 0);
        });
        openBox(QStringLiteral("pageCapture"), QMessageBox::Ok, [&] {
            store.setValue("ScrCaptKind", 0);
            w->comPrintScreenReq();
        });

        // The stand-by notice: a box of its own, shown without a modal loop.
        m_boxName = QStringLiteral("standbyNotice");
        w->standbyBox.hide();
        if (f.harness->setControllerBool("AlrPr4_X19", true)
            && PageHarness::waitUntil([&] { return store.getValueAsBool("AlrPr4_X19"); })) {
            w->timer1min();
            if (w->standbyBox.isVisible())
                inspectBox(w->standbyBox);
        }
        if (!m_boxesSeen.contains(m_boxName))
            m_boxFaults << QStringLiteral("box standbyNotice: not shown");
        f.harness->setControllerBool("AlrPr4_X19", false);

        QWidget* users = w->userManagerPage;
        showPage(users);
        openBox(QStringLiteral("userExists"), QMessageBox::Ok, [&] {
            auto* name = child<QLineEdit>(users, "leNewUserName");
            auto* password = child<QLineEdit>(users, "leNewPassword");
            auto* level = child<QComboBox>(users, "cbNewLevel");
            auto* buttons = child<QDialogButtonBox>(users, "buttonBoxNewUser");
            if (!name || !password || !level || !buttons)
                return;
            for (int i = 0; i < 2; ++i) { // the second time the name exists
                name->setText(QStringLiteral("walker"));
                password->setText(QStringLiteral("walker-pw"));
                level->setCurrentIndex(1);
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }
        });

        showPage(w->modHistoryPage);
        openBox(QStringLiteral("historyExport"), QMessageBox::Ok, [&] {
            if (auto* b = child<QPushButton>(w->modHistoryPage, "historyAlarms"))
                QTest::mouseClick(b, Qt::LeftButton);
        });

        QWidget* pieces = w->findChild<formPieceHistory*>();
        if (pieces) {
            showPage(pieces);
            openBox(QStringLiteral("spcExport"), QMessageBox::Ok, [&] {
                if (auto* b = child<QPushButton>(pieces, "pbExport"))
                    QTest::mouseClick(b, Qt::LeftButton);
            });
        }

        QWidget* counter = w->findChild<formProdCounter*>();
        if (counter) {
            showPage(counter);
            openBox(QStringLiteral("resetCounters"), QMessageBox::No, [&] {
                if (auto* b = counter->findChild<QPushButton*>())
                    QTest::mouseClick(b, Qt::LeftButton);
            });
        }

        // The count correction, twice: the box grows to its text at its second use too.
        showPage(w->tabProducounter);
        for (int use = 0; use < 2; ++use) {
            openBox(QStringLiteral("countCorrection"), QMessageBox::No, [&] {
                store.setValue("RvPrdPcsG", use ? 4 : 400000);
                store.setValue("RvPrdPcsW", use ? 2 : 20000);
                store.setValue("RealGood", use ? 4123456 : 401);
                store.setValue("RealTrash", use ? 2123456 : 25);
                if (auto* b = child<QPushButton>(w->tabProducounter, "pbConfirmReal"))
                    QTest::mouseClick(b, Qt::LeftButton);
            });
        }

        // The recipe page with one recipe of the working folder chosen.
        QWidget* recipes = w->recipesPage;
        w->menuChoosedPage(QStringLiteral("menuRecipes0")); // the mould recipes
        QCoreApplication::processEvents();
        auto* list = child<QTreeView>(recipes, "treeViewCF");
        if (list && PageHarness::waitUntil([&] { return list->model()->rowCount(list->rootIndex()) > 0; }, 10000)) {
            const QModelIndex first = list->model()->index(0, 0, list->rootIndex());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            check(recipes, recipes, w, QStringLiteral("Recipes_chosen"));
            openBox(QStringLiteral("recipeName"), QMessageBox::Ok, [&] {
                if (auto* name = child<QLineEdit>(recipes, "recipeName"))
                    name->setText(QStringLiteral("a/b"));
                if (auto* b = child<QPushButton>(recipes, "buttonSave"))
                    QTest::mouseClick(b, Qt::LeftButton);
            });
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
            openBox(QStringLiteral("recipeDelete"), QMessageBox::No, [&] {
                if (auto* b = child<QPushButton>(recipes, "buttonDelete"))
                    QTest::mouseClick(b, Qt::LeftButton);
            });
        } else {
            m_boxFaults << QStringLiteral("recipe page: the working folder's recipe is not listed");
        }

        for (const char* page : {"formTabEjector", "formTabAirUnscrew"}) {
            QWidget* p = nullptr;
            for (QWidget* c : w->findChildren<QWidget*>())
                if (QLatin1String(c->metaObject()->className()) == QLatin1String(page))
                    p = c;
            if (!p)
                continue;
            openBox(QLatin1String(page) + QStringLiteral("_safety"), QMessageBox::No,
                    [&] { QMetaObject::invokeMethod(p, "checkConfirm"); });
        }
        signedIn();
    }

    QList<QWidget*> allPages() const { return mainWindowPages(w); }

    // Makes `tabs` and every tab widget around it show the way to it, then tab `index`.
    static void chooseTab(QTabWidget* tabs, int index)
    {
        for (QWidget* p = tabs; p; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            auto* outer = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (outer && outer->currentWidget() != p)
                outer->setCurrentWidget(p);
        }
        tabs->setCurrentIndex(index);
    }

    static QString fileName(QString name)
    {
        return name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    }

    void report(const char* what, const QSet<QString>& found, QStringList& failures)
    {
        QStringList lines = found.values();
        lines.sort();
        if (!lines.isEmpty()) {
            qInfo().noquote() << QStringLiteral("%1 in %2 (%3):\n  ").arg(QLatin1String(what), tag()).arg(lines.size())
                    + lines.join(QStringLiteral("\n  "));
            failures << QStringLiteral("%1 %2").arg(lines.size()).arg(QLatin1String(what));
        }
    }

    // ---- Keys: what opens the pages -----------------------------------------------------

    struct Key {
        QString name;
        std::function<void()> press;
        // A key on a page that changes what the page shows: the page is walked again, its
        // pictures named with this.
        QString shows = QString();
        int part = 1; // the part of the walk that walks what it opens
    };

    bool walksPart(int part) const { return m_part == part; }

    QPushButton* mainButton(const char* name) const
    {
        auto* b = w->findChild<QPushButton*>(QLatin1String(name));
        if (!b)
            qWarning("walk: no key %s", name);
        return b;
    }

    // The keys in the order an operator meets them: the side menu with the sub-page keys
    // each opens, the home menu's keys, the keys on the pages that lead to others; then the
    // engineer's side menu and its sub-page keys.
    QList<Key> keys(MainWindowFixture& f)
    {
        QList<Key> out;
        auto click = [this](const char* name) {
            return [this, name] {
                if (QPushButton* b = mainButton(name))
                    QTest::mouseClick(b, Qt::LeftButton);
            };
        };
        auto side = [&](const char* name, int subKeys = 0) {
            out << Key {QLatin1String(name), click(name)};
            static const char* const sub[5] = {"comButton20", "comButton21", "comButton22", "comButton23", "comButton24"};
            for (int i = 0; i < subKeys; ++i) {
                out << Key {QLatin1String(name), click(name)};
                out << Key {QLatin1String(name) + QLatin1Char('/') + QLatin1String(sub[i]), click(sub[i])};
            }
        };
        auto onPage = [&](const char* name) { out << Key {QLatin1String(name), click(name)}; };
        // The parts begin at these keys (about equal shares of the walk's time).
        QList<int> partStarts;
        // Operator.
        side("comButton01");
        side("comButton04");
        onPage("pbGraphMold");
        side("comButton05");
        side("comButton06");
        side("comButton06");
        side("comButton07");
        onPage("pbGraphInj");
        side("comButton07");
        onPage("pbGraphFullInj");
        side("comButton08");
        side("comButton09", 1);
        partStarts << out.size();
        side("comButton10", 4);
        side("comButton11", 4);
        side("comButton01");
        if (auto* home = w->findChild<formHome*>()) {
            // The home keys that start a program or open the job report show no page.
            const QSet<QString> noPage = {QStringLiteral("menuMonitoring2"), QStringLiteral("menuMonitoring3"),
                                          QStringLiteral("menuMonitoring4"), QStringLiteral("menuProcessControl2")};
            for (QPushButton* b : home->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^menu"))))
                if (!b->isHidden() && !noPage.contains(b->objectName()))
                    out << Key {b->objectName(), [this, name = b->objectName()] { w->menuChoosedPage(name); }};
        }
        // The mould heating with all eight heater boards associated, and its key that shows
        // the boards four at a time.
        out << Key {QStringLiteral("menuMoldHeating0 with boards"), [this, &f] {
                        QVERIFY(f.controllerInt("I_RSCCASSO", 8));
                        w->menuChoosedPage(QStringLiteral("menuMoldHeating0"));
                    }};
        for (const char* group : {"_boards5to8", "_boards1to4"})
            out << Key {QStringLiteral("pbAsso638"), click("pbAsso638"), QLatin1String(group)};
        out << Key {QStringLiteral("boards off"), [&f] { QVERIFY(f.controllerInt("I_RSCCASSO", 0)); }};
        // The profiles with their most steps, then their fewest: the step numbers each count
        // shows on the profiles' bands. The controller's own counts come back after.
        auto machine = std::make_shared<QHash<QString, int>>();
        for (const char* steps : {"_mostSteps", "_fewestSteps"}) {
            const bool most = QLatin1String(steps) == QLatin1String("_mostSteps");
            out << Key {QLatin1String(steps), [this, &f, most, machine] {
                            for (const StepCount& s : kSteps) {
                                if (!machine->contains(QLatin1String(s.name)))
                                    machine->insert(QLatin1String(s.name), w->dataStore->getValueAsInt(s.name));
                                QVERIFY2(f.controllerInt(s.name, most ? s.most : s.fewest), s.name);
                            }
                        }};
            for (const char* profile : {"comButton04", "comButton05", "comButton07", "comButton08"})
                out << Key {QLatin1String(profile), click(profile), QLatin1String(steps)};
        }
        out << Key {QStringLiteral("machine's steps"), [&f, machine] {
                        for (const StepCount& s : kSteps)
                            QVERIFY2(f.controllerInt(s.name, machine->value(QLatin1String(s.name))), s.name);
                    }};
        // Engineer.
        partStarts << out.size();
        side("comButton12");
        side("comButton04", 5);
        side("comButton05", 1);
        side("comButton06");
        side("comButton07");
        side("comButton08", 4);
        side("comButton09", 1);
        side("comButton10", 1);
        out << Key {QStringLiteral("comButton10"), click("comButton10")};
        out << Key {QStringLiteral("comButton10/comButton22"), click("comButton22")};
        side("comButton11", 4);
        side("comButton01");
        side("comButton12");
        for (int i = 0; i < out.size(); ++i)
            out[i].part = 1 + int(std::count_if(partStarts.begin(), partStarts.end(), [i](int start) { return start <= i; }));
        return out;
    }

    // Presses `key`, lets the sub-page bar finish sliding and close, and walks every page
    // the stacks show that was not yet walked in its place and size (in another part than
    // the key's, only notes it as walked).
    void pressAndWalk(const Key& key)
    {
        key.press();
        finishSlide();
        // A side key that opens the sub-page bar: it closes at the operator's next touch.
        w->comSubBtnPressed();
        finishSlide();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // scroll areas installed as the pages showed
        for (QWidget* first : {w->topPages.value(0), w->middlePages.value(0), w->bottomPages.value(0)}) {
            auto* stack = first ? qobject_cast<QStackedWidget*>(first->parentWidget()) : nullptr;
            if (!stack || !stack->isVisible() || !stack->currentWidget())
                continue;
            QWidget* page = stack->currentWidget();
            const QRect place(page->mapTo(w, QPoint(0, 0)), page->size());
            const QString layout = QStringLiteral("%1 %2,%3 %4x%5").arg(quintptr(page)).arg(place.x()).arg(place.y())
                                       .arg(place.width()).arg(place.height());
            if (m_walkedLayouts.contains(layout) && (key.shows.isEmpty() || !m_walkedPages.contains(page)))
                continue;
            m_walkedLayouts << layout;
            QString name = fileName(page->objectName().isEmpty() ? QString::fromLatin1(page->metaObject()->className())
                                                                 : page->objectName());
            if (!key.shows.isEmpty())
                name += key.shows;
            else if (m_walkedPages.contains(page))
                name += QStringLiteral("_%1").arg(place.height());
            m_walkedPages << page;
            if (walksPart(key.part))
                walkPage(page, name);
        }
    }

    void finishSlide()
    {
        QPropertyAnimation* slide = w->subButtonSlide;
        if (slide && slide->state() == QAbstractAnimation::Running)
            slide->setCurrentTime(slide->totalDuration());
        QCoreApplication::processEvents();
    }

    // Shows the page itself, then every tab of every tab widget on it, and looks at each:
    // `look` gets what the screen's picture adds to the page's name ("" for the page itself).
    static void eachScreenOf(QWidget* page, const std::function<void(const QString& suffix)>& look)
    {
        look(QString());
        QList<QTabWidget*> tabWidgets = page->findChildren<QTabWidget*>();
        if (auto* self = qobject_cast<QTabWidget*>(page))
            tabWidgets.prepend(self);
        for (QTabWidget* tabs : tabWidgets) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                chooseTab(tabs, i);
                look(QLatin1Char('_') + fileName(tabs->objectName()) + QLatin1Char('_') + QString::number(i));
            }
            tabs->setCurrentIndex(was);
        }
    }

    void walkPage(QWidget* page, const QString& name)
    {
        eachScreenOf(page, [&](const QString& suffix) { check(page, page, w, name + suffix); });
    }

    // The units of the engine's unit table a text names, each once: a unit symbol standing as
    // a word of its own ("(mm/s)", "Actual (°C)", "mm"). "in" is an English word too: it
    // names the inch only standing alone or in brackets.
    static QStringList unitsNamedIn(const QString& text)
    {
        QStringList units;
        static const QRegularExpression token(QStringLiteral("[\\p{L}\\p{N}\u00B0/]+"));
        auto it = token.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString unit = m.captured();
            if (!Mivo::DisplayUnitManager::Instance()->isKnown(unit.toStdString()) || units.contains(unit))
                continue;
            if (unit.startsWith(QLatin1String("in"))) {
                const QString before = text.left(m.capturedStart()).trimmed();
                const QString after = text.mid(m.capturedEnd()).trimmed();
                const bool opens = before.isEmpty() || before.endsWith(QLatin1Char('(')) || before.endsWith(QLatin1Char('['));
                const bool closes = after.isEmpty() || after.startsWith(QLatin1Char(')')) || after.startsWith(QLatin1Char(']'));
                if (!opens || !closes)
                    continue;
            }
            units << unit;
        }
        return units;
    }

    // The fields shown now under `root` whose variable's unit converts but who show another
    // unit than the unit system's (a unit fixed by the form or the page):
    // "page/object (variable): shown in X, the unit system's Y".
    QStringList pinnedUnits(QWidget* root, QWidget* page)
    {
        QStringList wrong;
        for (QWidget* x : root->findChildren<QWidget*>()) {
            Mivo::Widgets::BoundWidget* field = figureField(x);
            if (!field || (!page && pageOf(x, w)))
                continue;
            QWidget* area = pageOf(x, w) ? pageOf(x, w) : root;
            if (!shownOnPage(x, area) || !x->isVisibleTo(root->window()))
                continue;
            const auto native = field->nativeUnitPtr();
            const auto system = native ? Mivo::DisplayUnitManager::GetDefaultDisplayUnit(native->kind()) : nullptr;
            // A unit fixed to none shows the variable's own.
            const auto shown = field->hasExplicitDisplayUnit() && field->displayUnit().isEmpty() ? native
                                                                                                : field->displayUnitPtr();
            if (!system || native->kind() == Mivo::UNIT_NONE || shown == system)
                continue;
            const QString where = pathName(x, page);
            if (!kReviewedUnits.contains(where))
                wrong << QStringLiteral("%1 (%2): shown in \"%3\", the unit system's \"%4\"")
                             .arg(where, field->variableName(), QString::fromStdString(shown ? shown->name() : std::string()),
                                  QString::fromStdString(system->name()));
        }
        return wrong;
    }

    // The texts an operator reads as captions under `root`, shown now: plain labels, the
    // texts of check boxes and buttons, group box titles and table headers. A table header
    // stands for its whole table.
    QList<QPair<QWidget*, QString>> shownCaptions(QWidget* root, QWidget* page)
    {
        QList<QPair<QWidget*, QString>> out;
        for (QWidget* x : root->findChildren<QWidget*>()) {
            if (!page && pageOf(x, w))
                continue;
            QWidget* area = pageOf(x, w) ? pageOf(x, w) : root;
            if (!shownOnPage(x, area) || !x->isVisibleTo(root->window()))
                continue;
            auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(x);
            QString text;
            if (auto* label = qobject_cast<QLabel*>(x)) {
                // Unit labels have their own check; a bound label shows a value.
                if (qobject_cast<Mivo::Widgets::UnitLabel*>(x) || (bound && bound->variableIndex() >= 0))
                    continue;
                text = label->text();
                if (Qt::mightBeRichText(text))
                    text = QTextDocumentFragment::fromHtml(text).toPlainText();
            } else if (auto* button = qobject_cast<QAbstractButton*>(x)) {
                text = button->text();
            } else if (auto* group = qobject_cast<QGroupBox*>(x)) {
                text = group->title();
            } else if (auto* header = qobject_cast<QHeaderView*>(x)) {
                if (!header->model())
                    continue;
                QStringList sections;
                for (int i = 0; i < header->count(); ++i)
                    if (!header->isSectionHidden(i))
                        sections << header->model()->headerData(i, header->orientation()).toString();
                text = sections.join(QLatin1Char('|'));
            }
            if (!text.trimmed().isEmpty())
                out << qMakePair(x, text);
        }
        return out;
    }

    // The unit labels shown now under `root` (`page` names them) that show another unit than
    // the field they stand beside, or stand beside none, and the captions that name another
    // unit than the field they stand beside or head: "page/object (variable): ...".
    QStringList unitsOtherThanFields(QWidget* root, QWidget* page, int& pairs)
    {
        QStringList wrong = pinnedUnits(root, page);
        for (const auto& caption : shownCaptions(root, page)) {
            const QStringList named = unitsNamedIn(caption.second);
            if (named.isEmpty())
                continue;
            QWidget* x = caption.first;
            QWidget* area = pageOf(x, w) ? pageOf(x, w) : root;
            const QString where = pathName(x, page);
            const QString text = QString(caption.second).replace(QLatin1Char('\n'), QLatin1String("\\n"));
            if (kReviewedUnits.contains(where))
                continue;
            QWidget* field = fieldOfUnit(x, area);
            if (!field) {
                wrong << QStringLiteral("%1: \"%2\" beside no field").arg(where, text);
                continue;
            }
            ++pairs;
            // The field shows its variable unconverted: the caption says in what.
            const QString expected = figureField(field)->displayUnit();
            if (expected.isEmpty())
                continue;
            if (named != QStringList {expected})
                wrong << QStringLiteral("%1: \"%2\" beside %3 (%4, \"%5\")")
                             .arg(where, text, field->objectName(), figureField(field)->variableName(), expected);
        }
        for (auto* unit : root->findChildren<Mivo::Widgets::UnitLabel*>()) {
            if (!page && pageOf(unit, w))
                continue; // the main window alone: not its pages
            QWidget* area = pageOf(unit, w) ? pageOf(unit, w) : root;
            // An unbound label without a text shows nothing.
            if (!shownOnPage(unit, area) || !unit->isVisibleTo(root->window())
                || (!unit->isBound() && unit->text().trimmed().isEmpty()))
                continue;
            const QString where = pathName(unit, page);
            if (kReviewedUnits.contains(where))
                continue;
            QWidget* field = fieldOfUnit(unit, area);
            if (!field) {
                wrong << QStringLiteral("%1 (%2): \"%3\" beside no field").arg(where, unit->variableName(), unit->text());
                continue;
            }
            ++pairs;
            // A fixed text names the unit of a field whose variable has none.
            const QString expected = figureField(field)->displayUnit();
            if (!unit->isBound() && expected.isEmpty())
                continue;
            if (shownUnit(unit) != expected)
                wrong << QStringLiteral("%1 (%2): \"%3\" beside %4 (%5, \"%6\")")
                             .arg(where, unit->variableName(), unit->text(), field->objectName(),
                                  figureField(field)->variableName(), expected);
        }
        return wrong;
    }

private slots:
    // Every unit label of every page (each of its tabs shown in turn), dialog and overlay
    // shows the unit of the field it stands beside - in its row, under it in the column it
    // heads, or the bar it is drawn on - whether it is bound to a variable of its own,
    // follows a field or keeps a fixed text; so does every caption that names a unit of the
    // engine's table (labels, check box and button texts, group box titles, table headers);
    // and every field shows its variable in the unit system's unit. In each unit system and
    // in each of the modes that show other fields and units. In English, as the panel shows them.
    void unitsBesideFields()
    {
        MainWindowFixture f;
        const bool ready = f.setUp();
        auto cleanup = qScopeGuard([&] { f.tearDown(); });
        QVERIFY2(ready, qPrintable(f.error));
        w = f.w;
        PanelState::currentAccessLevel = 100;
        w->dataStore->accessLevel(100);
        w->applyLayout(formGeneral::PageLayout {});
        // The profiles with their most steps: every step's fields shown beside the units.
        for (const StepCount& s : kSteps)
            QVERIFY2(f.controllerInt(s.name, s.most), s.name);
        QSet<QString> wrong;
        int pairs = 0;
        const auto everyScreen = [&] {
            for (QWidget* page : allPages()) {
                showPage(page);
                eachScreenOf(page, [&](const QString&) {
                    QCoreApplication::processEvents();
                    for (const QString& line : unitsOtherThanFields(page, page, pairs))
                        wrong << line;
                });
                // The heater boards' page shows its boards four at a time: each group in turn.
                auto* browse = page->findChild<QPushButton*>(QStringLiteral("pbAsso638"));
                for (int group = 0; browse && browse->isVisibleTo(page) && group < 2; ++group) {
                    QTest::mouseClick(browse, Qt::LeftButton);
                    for (const QString& line : unitsOtherThanFields(page, page, pairs))
                        wrong << line;
                }
            }
            for (QWidget* dialog : {static_cast<QWidget*>(w->keypad), static_cast<QWidget*>(w->jobReportDialog),
                                    static_cast<QWidget*>(w->alarmDialog), static_cast<QWidget*>(w->loginOverlay)}) {
                const bool wasHidden = dialog->isHidden();
                dialog->show();
                QCoreApplication::processEvents();
                for (const QString& line : unitsOtherThanFields(dialog, dialog, pairs))
                    wrong << line;
                if (wasHidden)
                    dialog->hide();
            }
            for (const QString& line : unitsOtherThanFields(w, nullptr, pairs))
                wrong << line;
        };
        // In each unit system: the metric units, the imperial ones, the metric ones with Kg/cm2;
        // and in each the modes that show other fields, and other units beside them.
        struct Mode {
            const char* variable;
            QVector<int> values;
        };
        const Mode modes[] = {
            {"SModHlInj", {0, 2, 3, 4, 5, 7}}, // the switch-over to holding: its fields and units
            {"DosUnitSel", {1, 0}},             // the dosing in volume, in position
            {"HwCfgEj", {2, 0}},                // the ejector's force as a pressure, as a torque
            {"I_RSCCASSO", {8}},                // the mould heater boards shown
        };
        const int machineUnits = w->dataStore->getValueAsInt("ConvUnitSel");
        for (int units : {0, 1, 2}) {
            QVERIFY(f.controllerInt("ConvUnitSel", units));
            everyScreen();
            for (const Mode& m : modes) {
                const int machine = w->dataStore->getValueAsInt(m.variable);
                for (int value : m.values) {
                    QVERIFY2(f.controllerInt(m.variable, value), m.variable);
                    everyScreen();
                }
                QVERIFY2(f.controllerInt(m.variable, machine), m.variable);
            }
        }
        QVERIFY(f.controllerInt("ConvUnitSel", machineUnits));
        QVERIFY(pairs > 200);
        QStringList lines = wrong.values();
        lines.sort();
        if (!lines.isEmpty())
            qInfo().noquote() << QStringLiteral("units other than the fields' or the unit system's:\n  ") + lines.join(QStringLiteral("\n  "));
        QVERIFY2(lines.isEmpty(), qPrintable(QStringLiteral("%1 unit labels, captions or fields show another unit than their field's or the unit system's").arg(lines.size())));
    }

    void walk_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("part");
        for (int l = 0; l < 5; ++l)
            for (int part = 1; part <= kWalkParts; ++part)
                QTest::addRow("%s part %d", kLanguages[l], part) << l << part;
    }

    void walk()
    {
        QFETCH(int, language);
        QFETCH(int, part);
        m_language = language;
        m_part = part;
        m_cut.clear();
        m_contrast.clear();
        m_source.clear();
        m_glyphs.clear();
        m_contrastData.clear();
        m_seenWidgets.clear();
        m_emptyScroll.clear();
        m_beyondArea.clear();
        m_listsOpened.clear();
        m_screens = 0;
        m_translations = readTranslations(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/")
                                          + QLatin1String(kTsFiles[language]));
        QVERIFY(m_translations.size() > 1000);
        m_notInLanguage.clear();
        m_otherFont.clear();
        m_lowPoint.clear();
        m_crowded.clear();
        m_barTexts.clear();
        m_smallHeadings.clear();
        m_mixedSizes.clear();
        m_smallLines.clear();
        m_boxesSeen.clear();
        m_boxFaults.clear();
        m_words = languageWords(language, QStringLiteral(PRESSCON_SOURCE_DIR "/translations/"));
        QVERIFY(m_words.foreign.size() > 100);

        QTranslator translator;
        QVERIFY2(translator.load(compiledFile(language)), qPrintable(compiledFile(language)));
        const bool qtTranslated = ProgramStart::installQtTranslation(language);
        QCoreApplication::installTranslator(&translator);
        PanelState::currentLanguage = language;
        PanelLook::applyLanguageFonts(language);
        // The console while the panel starts and every page shows: no colour the style
        // sheets carry is refused.
        auto log = std::make_unique<LogCapture>();
        MainWindowFixture f;
        // One recipe in the working folder: the recipe page lists it with its date.
        f.prepareFolder = [](const QString& dir) {
            QDir(dir).mkpath(QStringLiteral("recipes"));
            QFile recipe(dir + QStringLiteral("/recipes/Walk.MOULD"));
            if (recipe.open(QIODevice::WriteOnly))
                recipe.write("walk\n");
        };
        const bool ready = f.setUp();
        auto cleanup = qScopeGuard([&] {
            f.tearDown();
            QCoreApplication::removeTranslator(&translator);
            ProgramStart::removeQtTranslation();
            PanelState::currentLanguage = 0;
            PanelLook::applyLanguageFonts(0);
        });
        QVERIFY2(ready, qPrintable(f.error));
        w = f.w;
        PanelState::currentAccessLevel = 100;
        w->dataStore->accessLevel(100);

        // Every page in the layout the key that opens it gives, as an operator and as an
        // engineer opens it.
        m_walkedPages.clear();
        m_walkedLayouts.clear();
        m_walking = true;
        for (const Key& key : keys(f))
            pressAndWalk(key);
        // What no key opens: the first part's.
        m_walking = walksPart(1);
        // The pages no key opens (the stacks keep them, an operator never meets them): in the
        // stacks' first layout.
        w->applyLayout(formGeneral::PageLayout {});
        for (QWidget* page : allPages()) {
            if (m_walkedPages.contains(page) || qobject_cast<formEmpty*>(page))
                continue;
            showPage(page);
            walkPage(page, fileName(page->objectName().isEmpty() ? QString::fromLatin1(page->metaObject()->className())
                                                                 : page->objectName()));
        }
        // The warning line under the header, as an alarm and as a notice.
        w->labelWarning->setStyleSheet(PanelLook::warningLineStyle(true));
        w->labelWarning->setText(QCoreApplication::translate("formGeneral", "Users file could not be loaded!"));
        check(w, nullptr, w, QStringLiteral("mainWindow"));
        w->labelWarning->setStyleSheet(PanelLook::warningLineStyle(false));
        w->labelWarning->setText(QCoreApplication::translate("CloudUploader", "JSON report restarted!!!\n").trimmed());
        check(w, nullptr, w, QStringLiteral("mainWindow_notice"));
        // And naming a command whose take-back the controller has not taken yet.
        const int cycleStart = w->dataStore->indexOf("HMI_ReqStrCyc");
        QVERIFY(cycleStart >= 0);
        // Its size as its form sets it, a point less at most, like a heading's.
        const auto lineAtItsSize = [this](const QString& what) {
            QLabel* line = w->labelWarning;
            const int designed = drawnPixels(line, TextFit::designedFont(line));
            const int drawn = drawnPixels(line, line->font());
            if (designed - drawn >= 2)
                m_smallLines << QStringLiteral("%1: \"%2\" %3 px (its form's %4 px)")
                                    .arg(what, line->text()).arg(drawn).arg(designed);
        };
        w->takeBackOwed(cycleStart, true);
        check(w, nullptr, w, QStringLiteral("mainWindow_takeBackOwed"));
        lineAtItsSize(QStringLiteral("a take-back owed"));
        w->takeBackOwed(cycleStart, false);
        // A take-back owed and a late entry at once; an entry and the follow-up a page derived
        // from it, neither taken.
        const int setUpMode = w->dataStore->indexOf("HMI_ReqSelMStp");
        const int holding = w->dataStore->indexOf("MaxHoldPrs");
        const int injection = w->dataStore->indexOf("MaxPrsSInj");
        QVERIFY(setUpMode >= 0 && holding >= 0 && injection >= 0);
        w->takeBackOwed(setUpMode, true);
        w->writeLate(holding, true);
        check(w, nullptr, w, QStringLiteral("mainWindow_owedAndLate"));
        lineAtItsSize(QStringLiteral("a take-back owed and a late entry"));
        w->takeBackOwed(setUpMode, false);
        w->writeLate(holding, false);
        w->writeNotTaken(injection, int(Mivo::WriteTicket::Fate::Refused), 2);
        w->writeNotTaken(holding, int(Mivo::WriteTicket::Fate::Refused), 2);
        check(w, nullptr, w, QStringLiteral("mainWindow_notTaken"));
        lineAtItsSize(QStringLiteral("an entry and its follow-up not taken"));
        w->refusalTimer->stop();
        w->labelWarning->clear();

        // The dialogs the pages open.
        const QList<QPair<QWidget*, QString>> dialogs = {
            {w->keypad, QStringLiteral("keypad")},
            {static_cast<QWidget*>(w->jobReportDialog), QStringLiteral("jobReport")},
            {static_cast<QWidget*>(w->alarmDialog), QStringLiteral("alarmDialog")},
            {w->loginOverlay, QStringLiteral("signIn")},
        };
        for (const auto& d : dialogs) {
            QWidget* dialog = d.first;
            QVERIFY2(dialog, qPrintable(d.second));
            const bool wasHidden = dialog->isHidden();
            dialog->show();
            dialog->raise();
            QWidget* window = dialog->window();
            check(dialog, dialog, window, d.second);
            if (wasHidden)
                dialog->hide();
        }
        // The panel's message box with Qt's standard buttons, in the language too.
        {
            QMessageBox& box = w->messageBox;
            box.setText(QCoreApplication::translate("formGeneral", "Mold"));
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
            box.show();
            check(&box, &box, &box, QStringLiteral("messageBox"));
            if (language != 0) {
                // Qt's own texts in the language ("No" is Italian too: two of three differ).
                QVERIFY(qtTranslated);
                int translated = 0;
                for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}) {
                    const QString shown = withoutMnemonics(box.button(button)->text());
                    translated += QStringList({"Yes", "No", "Cancel"}).contains(shown) ? 0 : 1;
                }
                QVERIFY2(translated >= 2, qPrintable(withoutMnemonics(box.button(QMessageBox::Yes)->text())));
            }
            box.hide();
        }

        if (m_walking)
            walkMessageBoxes(f);

        // The measurements of low contrast, for whoever mends the colours.
        if (!m_contrastData.isEmpty()) {
            QFile data(QStringLiteral(PRESSCON_SCREENS_DIR "/walk_%1_part%2_contrast.tsv").arg(tag()).arg(m_part));
            if (data.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
                QStringList lines = m_contrastData.values();
                lines.sort();
                data.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
            }
        }
        const QString console = log->text();
        log.reset();
        QVERIFY2(!console.contains(QLatin1String("QCssParser")),
                 qPrintable(console.split(QLatin1Char('\n')).filter(QStringLiteral("QCssParser")).mid(0, 5).join(QLatin1Char('\n'))));
        // More than 100 screens, each part its share.
        qInfo("%d screens walked", m_screens);
        QVERIFY(m_screens > 100 / kWalkParts);
        QStringList failures;
        report("cut texts", m_cut, failures);
        report("texts of low contrast", m_contrast, failures);
        report("texts still in the source language", m_source, failures);
        report("texts with missing glyphs", m_glyphs, failures);
        report("areas scrolling into empty space", m_emptyScroll, failures);
        report("widgets a page scrolls sideways to beyond its area", m_beyondArea, failures);
        report("texts not in the panel's language", m_notInLanguage, failures);
        report("message box faults", m_boxFaults, failures);
        report("Chinese texts drawn from another font than the Chinese one", m_otherFont, failures);
        report("decimal points drawn below the line, as a comma", m_lowPoint, failures);
        report("figures that reach their cell's side", m_crowded, failures);
        report("bar texts a fill's edge runs through", m_barTexts, failures);
        report("headings drawn smaller than their form's size", m_smallHeadings, failures);
        report("rows and columns of captions in more than one size", m_mixedSizes, failures);
        report("warning lines drawn smaller than their form's size", m_smallLines, failures);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QStringLiteral(", "))));
    }
};

QTEST_MAIN(TestPanelWalk)
#include "tst_panelwalk.moc"
