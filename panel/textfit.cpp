#include "textfit.h"

#include "comboboxlabel.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace TextFit {

QString shownText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

} // namespace TextFit

namespace {

using TextFit::shownText;


int g_fitting = 0; // fits under way (their own font changes are not news)

const char* const kBaseFont = "presscon_fitBaseFont"; // the font the form gave
const char* const kSetFont = "presscon_fitSetFont";   // the font the fit gave
const char* const kFitKey = "presscon_fitKey";        // text and size last fitted
const char* const kWrapped = "presscon_fitWrapped";   // the fit wrapped the label's lines
const char* const kBaseSheet = "presscon_fitBaseSheet"; // the form's own sheet of the widget
const char* const kGivenSheet = "presscon_fitGivenSheet"; // the sheet the fit gave it

bool isCaption(const QWidget* w)
{
    // A message box grows to its texts: its own geometry is not fixed.
    if (qobject_cast<const QMessageBox*>(w->window()))
        return false;
    if (qobject_cast<const QTabBar*>(w) || qobject_cast<const QCheckBox*>(w)
        || qobject_cast<const QRadioButton*>(w) || qobject_cast<const QPushButton*>(w))
        return true;
    // A choice list shows its entries like captions (an editable one shows what is typed).
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return !combo->isEditable();
    // A bound label shows the controller's value: its widget keeps its own fit. A unit is
    // a caption, whichever widget gives it, and so is the text of a value label the form
    // binds to no variable.
    if (!qobject_cast<const QLabel*>(w))
        return false;
    auto* bound = dynamic_cast<const Mivo::Widgets::BoundWidget*>(w);
    return !bound || !bound->isBound() || qobject_cast<const Mivo::Widgets::UnitLabel*>(w);
}

// The protected style-option maker of QComboBox.
struct ComboOptions : QComboBox {
    using QComboBox::initStyleOption;
};

// The part of the widget that can be seen, in its own coordinates: its rectangle clipped by
// every ancestor up to its window or the content of a scroll area (which scrolls).
QRect seenRect(const QWidget* w)
{
    QRect seen = w->rect();
    QPoint offset;
    const QWidget* child = w;
    for (const QWidget* a = w->parentWidget(); a; a = a->parentWidget()) {
        if (child->isWindow())
            break;
        if (qobject_cast<const QAbstractScrollArea*>(a->parentWidget())
            && a == static_cast<const QAbstractScrollArea*>(a->parentWidget())->viewport())
            break;
        offset += child->pos();
        seen &= a->rect().translated(-offset);
        child = a;
    }
    return seen;
}

// Whether the span [left, left + width) of a line lies in `room` (a pixel of slack).
bool spanInside(int left, int width, const QRect& room)
{
    return left >= room.left() && left + width <= room.right() + 1;
}

// Horizontal place of a line of `width` in `rect` by alignment.
int lineLeft(const QRect& rect, Qt::Alignment align, int width, Qt::LayoutDirection dir)
{
    const Qt::Alignment h = QStyle::visualAlignment(dir, align) & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        return rect.right() + 1 - width;
    if (h & Qt::AlignHCenter)
        return rect.left() + (rect.width() - width) / 2;
    return rect.left();
}

// Plain lines: each placed by alignment as the painter places it, blanks and all (a
// right-aligned line that ends in a blank stands a blank's width off the edge), its ink
// (between its leading and trailing blanks) inside `room`; all lines within the height.
bool linesFit(const QFontMetrics& fm, const QString& text, const QRect& rect, Qt::Alignment align,
              Qt::LayoutDirection dir, const QRect& room)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    const int flags = int(QStyle::visualAlignment(dir, align) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter
        | Qt::TextSingleLine;
    for (const QString& whole : lines) {
        int end = whole.size();
        while (end > 0 && whole.at(end - 1).isSpace())
            --end;
        if (end == 0)
            continue;
        int lead = 0;
        while (lead < end && whole.at(lead).isSpace())
            ++lead;
        const QRect placed = fm.boundingRect(rect, flags, whole);
        const int left = placed.left() + (lead ? fm.horizontalAdvance(whole.left(lead)) : 0);
        const int right = placed.left() + fm.horizontalAdvance(whole.left(end)) - 1;
        if (left < room.left() || right > room.right())
            return false;
    }
    QStringList kept = lines;
    while (kept.size() > 1 && kept.last().trimmed().isEmpty())
        kept.removeLast();
    const int height = fm.boundingRect(rect, flags & ~int(Qt::TextSingleLine), kept.join(QLatin1Char('\n'))).height();
    return height <= std::min(rect.height(), room.height()) + 2;
}

// Where a label's text lies in its own coordinates.
QRect labelInk(const QLabel* label)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty())
        return QRect();
    const QFontMetrics fm(label->font());
    const QRect cr = label->contentsRect();
    return fm.boundingRect(cr, int(QStyle::visualAlignment(label->layoutDirection(), label->alignment())), text);
}

// The line a separator frame draws across the middle of its rectangle (its coordinates), or
// an empty rectangle for any other widget.
QRect separatorLine(const QWidget* w)
{
    auto* frame = qobject_cast<const QFrame*>(w);
    if (!frame || (frame->frameShape() != QFrame::HLine && frame->frameShape() != QFrame::VLine))
        return QRect();
    const int thick = std::max(2, frame->lineWidth() + frame->midLineWidth() * 2);
    const QRect r = frame->rect();
    if (frame->frameShape() == QFrame::HLine)
        return QRect(0, r.center().y() - thick / 2, r.width(), thick);
    return QRect(r.center().x() - thick / 2, 0, thick, r.height());
}

// The room of a caption less what the widgets stacked above it in its parent put over it
// (a unit beside a long caption, a field drawn across its end), the fields drawn under it
// and the separator lines that run across its row.
QRect freeOfNeighbours(const QWidget* w, QRect room)
{
    const QWidget* parent = w->parentWidget();
    if (!parent || w->isWindow())
        return room;
    const QObjectList& siblings = parent->children();
    const int middle = room.center().y();
    const int self = siblings.indexOf(const_cast<QWidget*>(w));
    for (int i = 0; self >= 0 && i < siblings.size(); ++i) {
        if (i == self || !siblings.at(i)->isWidgetType())
            continue;
        auto* s = static_cast<const QWidget*>(siblings.at(i));
        if (s->isHidden() || s->isWindow())
            continue;
        QRect over;
        // A separator line runs through a caption and a caption runs into a field whether
        // drawn before or after it; other neighbours cover it only when drawn after it.
        const QRect line = separatorLine(s);
        const bool field = qobject_cast<const QLineEdit*>(s) || qobject_cast<const QComboBox*>(s)
            || qobject_cast<const QAbstractButton*>(s) || qobject_cast<const QAbstractSpinBox*>(s);
        if (!line.isEmpty())
            over = line;
        else if (i < self && !field)
            continue;
        else if (auto* label = qobject_cast<const QLabel*>(s)) {
            if (label->pixmap(Qt::ReturnByValue).isNull()) {
                // A label's lines lie within their own height above or below its rectangle:
                // one that so far misses the caption's middle row puts no text over it (a row
                // of captions is not measured against every other row).
                const QFontMetrics fm = label->fontMetrics();
                const int reach = (label->text().count(QLatin1Char('\n')) + 1) * fm.lineSpacing() + fm.height();
                const int row = middle + w->y();
                if (s->y() - reach > row || s->y() + s->height() + reach < row)
                    continue;
                over = labelInk(label);
            } else {
                over = label->rect();
            }
        } else if (field || qobject_cast<const QProgressBar*>(s) || qobject_cast<const Mivo::Widgets::LED*>(s))
            over = s->rect(); // a lamp takes its place whether lit now or not
        if (over.isEmpty())
            continue;
        over.translate(s->pos() - w->pos());
        // A line counts across the rows the caption's letters cover, anything else across
        // its middle row.
        const int reach = line.isEmpty() ? 0 : w->fontMetrics().ascent() / 2;
        if (over.top() > middle + reach || over.bottom() < middle - reach || !over.intersects(room))
            continue;
        if (over.left() > room.left() + room.width() / 4)
            room.setRight(std::min(room.right(), over.left() - 1));
        else if (over.right() < room.right() - room.width() / 4)
            room.setLeft(std::max(room.left(), over.right() + 1));
    }
    return room;
}

bool labelFits(const QLabel* label)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty())
        return true;
    if (!label->pixmap(Qt::ReturnByValue).isNull())
        return true;
    const QFontMetrics fm(label->font());
    QRect cr = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                              -label->margin());
    const Qt::Alignment align = label->alignment();
    const int indent = label->indent() < 0 && label->frameWidth() > 0
        ? fm.horizontalAdvance(QLatin1Char('x')) / 2
        : label->indent();
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            cr.setLeft(cr.left() + indent);
        if (align & Qt::AlignRight)
            cr.setRight(cr.right() - indent);
    }
    const QRect room = freeOfNeighbours(label, cr & seenRect(label));
    if (room.isEmpty())
        return true; // nothing of it can be seen: not a caption of this screen
    const bool rich = label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(label->font());
        doc.setHtml(text);
        if (label->wordWrap())
            doc.setTextWidth(room.width());
        const int width = int(std::ceil(label->wordWrap() ? doc.size().width() : doc.idealWidth()));
        const int height = int(std::ceil(doc.size().height()));
        return width <= room.width() + 1 && height <= room.height() + 2;
    }
    if (label->wordWrap()) {
        const QRect need = fm.boundingRect(QRect(0, 0, cr.width(), 100000),
                                           int(align) | Qt::TextWordWrap, text);
        return need.width() <= room.width() + 1 && need.height() <= room.height() + 2;
    }
    return linesFit(fm, text, cr, align, label->layoutDirection(), room);
}

bool checkFits(const QAbstractButton* box, QStyle::SubElement element)
{
    const QString text = shownText(box->text());
    if (text.trimmed().isEmpty())
        return true;
    QStyleOptionButton opt;
    opt.initFrom(box);
    opt.text = box->text();
    opt.icon = box->icon();
    opt.iconSize = box->iconSize();
    QRect r = box->style()->subElementRect(element, &opt, box);
    if (!box->icon().isNull())
        r.setLeft(r.left() + box->iconSize().width() + 4);
    const QRect room = freeOfNeighbours(box, r & seenRect(box));
    if (room.isEmpty())
        return true;
    return linesFit(QFontMetrics(box->font()), text, r, Qt::AlignLeft | Qt::AlignVCenter,
                    box->layoutDirection(), room);
}

bool buttonFits(const QPushButton* button)
{
    const QString text = shownText(button->text());
    if (text.trimmed().isEmpty())
        return true;
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    if (button->menu())
        opt.features |= QStyleOptionButton::HasMenu;
    opt.text = button->text();
    opt.icon = button->icon();
    opt.iconSize = button->iconSize();
    QRect r = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    r &= button->rect();
    if (!button->icon().isNull()) // icon and text are centred together
        r.adjust((button->iconSize().width() + 4) / 2, 0, -(button->iconSize().width() + 4) / 2, 0);
    const QRect room = freeOfNeighbours(button, r & seenRect(button));
    if (room.isEmpty())
        return true;
    // Centred lines: a line wider than the contents overflows on both sides.
    const QFontMetrics fm(button->font());
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        const int width = fm.horizontalAdvance(line);
        if (!spanInside(lineLeft(r, Qt::AlignHCenter, width, Qt::LeftToRight), width, room))
            return false;
    }
    return true;
}

bool tabBarFits(QTabBar* bar)
{
    if (auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget())) {
        // The tab widget lays its bar out again for the bar's present font.
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(tabs, &request);
    }
    const QRect room = bar->rect() & seenRect(bar);
    if (room.isEmpty() || bar->count() == 0)
        return true;
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        const QRect tab = bar->tabRect(i);
        // Every tab within the bar: with more tabs than room the bar scrolls them and
        // hides some behind its scroll buttons.
        if (tab.left() < room.left() - 1 || tab.right() > room.right() + 1 || tab.bottom() > room.bottom() + 1)
            return false;
        const QString text = shownText(bar->tabText(i)).trimmed();
        if (text.isEmpty())
            continue;
        QStyleOptionTab opt;
        opt.initFrom(bar);
        opt.rect = tab;
        opt.text = bar->tabText(i);
        opt.shape = bar->shape();
        opt.icon = bar->tabIcon(i);
        opt.iconSize = bar->iconSize();
        QRect r = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
        if (!r.isValid())
            r = tab;
        const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast
            || bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
        const int width = fm.horizontalAdvance(text);
        if (width > (vertical ? r.height() : r.width()) + 1)
            return false;
    }
    return true;
}

// A choice list fits when every entry fits where the closed box draws it: the font does
// not change with the choice.
bool comboFits(QComboBox* combo)
{
    QStyleOptionComboBox opt;
    static_cast<ComboOptions*>(combo)->initStyleOption(&opt);
    const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    const QRect seen = seenRect(combo);
    const QFontMetrics fm(combo->font());
    for (int i = 0; i < combo->count(); ++i) {
        const ComboBoxLabel::Placement at = ComboBoxLabel::of(combo, i);
        if (!at.drawn)
            continue;
        const QRect room = at.clip & seen;
        if (room.isEmpty())
            return true;
        const QRect line(at.textLeft, field.top(), std::max(1, at.clip.right() - at.textLeft + 1), field.height());
        if (!linesFit(fm, combo->itemText(i), line, Qt::AlignLeft | Qt::AlignVCenter, Qt::LeftToRight, room & line))
            return false;
    }
    return true;
}

QFont baseFont(const QWidget* w)
{
    const QVariant base = w->property(kBaseFont);
    return base.isValid() ? base.value<QFont>() : w->font();
}

QString fitKey(const QWidget* w)
{
    QString text;
    if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* bar = qobject_cast<const QTabBar*>(w))
        for (int i = 0; i < bar->count(); ++i)
            text += bar->tabText(i) + QLatin1Char('\t');
    else if (auto* combo = qobject_cast<const QComboBox*>(w))
        for (int i = 0; i < combo->count(); ++i)
            text += combo->itemText(i) + QLatin1Char('\t');
    // Asked at every paint of a caption: built without format strings.
    QString key = text;
    key.reserve(text.size() + 96);
    key += QLatin1Char('\n');
    for (const QWidget* a = w; a && !a->isWindow(); a = a->parentWidget()) {
        for (int v : {a->x(), a->y(), a->width(), a->height()}) {
            key += QString::number(v);
            key += QLatin1Char(',');
        }
        key += QLatin1Char(';');
    }
    return key + baseFont(w).key();
}

// A font `steps` half points below `base` (pixel fonts in pixels of the same size).
QFont smaller(const QFont& base, int steps, const QWidget* w)
{
    QFont f = base;
    if (base.pointSizeF() > 0) {
        f.setPointSizeF(std::max(TextFit::kFloorPointSize, base.pointSizeF() - 0.5 * steps));
    } else {
        const double perPoint = w->logicalDpiY() / 72.0;
        const int floorPx = int(std::ceil(TextFit::kFloorPointSize * perPoint));
        f.setPixelSize(std::max(floorPx, base.pixelSize() - int(std::lround(0.5 * steps * perPoint))));
    }
    return f;
}

bool atFloor(const QFont& f, const QWidget* w)
{
    if (f.pointSizeF() > 0)
        return f.pointSizeF() <= TextFit::kFloorPointSize + 0.01;
    return f.pixelSize() <= int(std::ceil(TextFit::kFloorPointSize * w->logicalDpiY() / 72.0));
}

// A style sheet that names a font outranks setFont: such a widget gets the size through a
// rule of its own added to its sheet (the form's sheet is kept apart and restored).
void giveFont(QWidget* w, const QFont& f)
{
    // The sheet is the fit's own only while it is the one the fit gave; a sheet the page or
    // a translation set since is the form's.
    const QVariant given = w->property(kGivenSheet);
    if (given.isValid()) {
        if (w->styleSheet() == given.toString())
            w->setStyleSheet(w->property(kBaseSheet).toString());
        w->setProperty(kGivenSheet, QVariant());
    }
    if (w->font() != f)
        w->setFont(f);
    const bool took = f.pointSizeF() > 0 ? std::abs(w->font().pointSizeF() - f.pointSizeF()) < 0.01
                                         : w->font().pixelSize() == f.pixelSize();
    if (!took && !w->objectName().isEmpty()) {
        w->setProperty(kBaseSheet, w->styleSheet());
        const QString size = f.pointSizeF() > 0 ? QStringLiteral("%1pt").arg(f.pointSizeF())
                                                : QStringLiteral("%1px").arg(f.pixelSize());
        const QString own = w->styleSheet();
        // A sheet of bare declarations (no selector) takes one more declaration; a sheet of
        // rules takes a rule of the widget's own.
        if (own.contains(QLatin1Char('{')))
            w->setStyleSheet(own + QStringLiteral("\nQWidget#%1 { font-size: %2; }").arg(w->objectName(), size));
        else
            w->setStyleSheet(own.trimmed() + (own.trimmed().endsWith(QLatin1Char(';')) || own.trimmed().isEmpty() ? QString() : QStringLiteral(";"))
                             + QStringLiteral(" font-size: %1;").arg(size));
        w->setProperty(kGivenSheet, w->styleSheet());
    }
    w->setProperty(kSetFont, w->font());
}

QString captionText(const QWidget* w)
{
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return shownText(button->text());
    if (auto* bar = qobject_cast<const QTabBar*>(w)) {
        QStringList texts;
        for (int i = 0; i < bar->count(); ++i)
            texts << shownText(bar->tabText(i)).trimmed();
        return texts.join(QLatin1String(" | "));
    }
    if (auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts.join(QLatin1String(" | "));
    }
    return QString();
}

class FitFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Resize:
            if (watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (!m_busy && isCaption(w) && (event->type() == QEvent::Show || w->isVisible()))
                    fitOnce(w);
                // A page or tab shown in its stack has its final size now: what it holds that
                // was shown before (and scrolled away, so it does not paint) is fitted too.
                if (event->type() == QEvent::Show && qobject_cast<QStackedWidget*>(w->parentWidget())) {
                    QPointer<QWidget> page = w;
                    QTimer::singleShot(0, this, [this, page] {
                        if (!page || !page->isVisible())
                            return;
                        for (QWidget* c : page->findChildren<QWidget*>())
                            if (isCaption(c) && c->isVisible())
                                fitOnce(c);
                    });
                }
            }
            break;
        case QEvent::Paint:
            // A caption whose text, size or place changed since it was fitted (a page set its
            // text, or the frames holding it got their size after it was shown) is fitted
            // before it paints.
            if (!m_busy && watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (isCaption(w))
                    fitOnce(w);
            }
            break;
        case QEvent::FontChange:
            // A font that reaches the caption from its parents (or a sheet) after it was
            // fitted: fitted anew from that font.
            if (!m_busy && g_fitting == 0 && watched->isWidgetType()) {
                auto* w = static_cast<QWidget*>(watched);
                if (isCaption(w) && w->property(kFitKey).isValid()) {
                    w->setProperty(kFitKey, QVariant());
                    if (w->isVisible())
                        fitOnce(w);
                }
            }
            break;
        case QEvent::LanguageChange:
            // The widgets take their new texts after this event: fit once all have.
            if (watched->isWidgetType() && !m_pending) {
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    for (QWidget* top : QApplication::topLevelWidgets())
                        TextFit::fitAll(top);
                });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void fitOnce(QWidget* w)
    {
        const QString key = fitKey(w);
        if (w->property(kFitKey).toString() == key)
            return;
        // Nothing of it can be seen yet (a tab or page not laid out): fitted when it paints.
        if (seenRect(w).isEmpty())
            return;
        m_busy = true;
        TextFit::fitWidget(w);
        m_busy = false;
        w->setProperty(kFitKey, fitKey(w));
    }

    bool m_busy = false;
    bool m_pending = false;
};

} // namespace

namespace TextFit {

bool fits(QWidget* w)
{
    if (auto* label = qobject_cast<QLabel*>(w))
        return labelFits(label);
    if (auto* box = qobject_cast<QCheckBox*>(w))
        return checkFits(box, QStyle::SE_CheckBoxContents);
    if (auto* radio = qobject_cast<QRadioButton*>(w))
        return checkFits(radio, QStyle::SE_RadioButtonContents);
    if (auto* button = qobject_cast<QPushButton*>(w))
        return buttonFits(button);
    if (auto* bar = qobject_cast<QTabBar*>(w))
        return tabBarFits(bar);
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return comboFits(combo);
    return true;
}

QFont designedFont(const QWidget* w)
{
    return baseFont(w);
}

bool fitWidget(QWidget* w)
{
    if (!w || !isCaption(w))
        return true;
    // The font changes the fit makes itself are not fonts that reach the caption from outside.
    ++g_fitting;
    struct Done {
        ~Done() { --g_fitting; }
    } done;
    w->ensurePolished();
    // A font the page set since the last fit is the new designed font.
    const QVariant given = w->property(kSetFont);
    if (!w->property(kBaseFont).isValid() || (given.isValid() && given.value<QFont>() != w->font()))
        w->setProperty(kBaseFont, w->font());
    const QFont base = baseFont(w);
    auto* label = qobject_cast<QLabel*>(w);
    // A label the fit wrapped starts again on one line.
    if (label && label->property(kWrapped).toBool()) {
        label->setWordWrap(false);
        label->setProperty(kWrapped, false);
    }
    // Half a point smaller at each step from `step` on: true once it fits, false at the floor.
    const auto shrinkFrom = [&](int step) {
        for (;; ++step) {
            const QFont f = smaller(base, step, w);
            giveFont(w, f);
            if (fits(w))
                return true;
            if (atFloor(f, w))
                return false;
        }
    };
    giveFont(w, base);
    if (fits(w) || shrinkFrom(1))
        return true;
    // A caption of several words in a label high enough for two lines: wrapped, from the
    // designed font down again.
    const QFont floor = smaller(base, 1000, w);
    const QFontMetrics floorMetrics(floor);
    if (label && !label->wordWrap() && label->textFormat() != Qt::RichText && !Qt::mightBeRichText(label->text())
        && label->text().trimmed().contains(QLatin1Char(' ')) && !label->text().contains(QLatin1Char('\n'))
        && floorMetrics.height() + floorMetrics.lineSpacing() <= label->contentsRect().height() + 2) {
        label->setWordWrap(true);
        label->setProperty(kWrapped, true);
        if (shrinkFrom(0))
            return true;
        label->setWordWrap(false);
        label->setProperty(kWrapped, false);
        giveFont(w, floor);
    }
    return false;
}

QStringList fitAll(QWidget* root)
{
    QStringList still;
    if (!root)
        return still;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!isCaption(w))
            continue;
        if (!fitWidget(w))
            still << w->objectName() + QStringLiteral(": ") + captionText(w);
        // What cannot be seen yet is fitted again when it paints.
        w->setProperty(kFitKey, seenRect(w).isEmpty() ? QVariant() : QVariant(fitKey(w)));
    }
    return still;
}

void install()
{
    static QPointer<QCoreApplication> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed == app)
        return;
    app->installEventFilter(new FitFilter(app));
    installed = app;
}

} // namespace TextFit
