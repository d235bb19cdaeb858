#include "panellook.h"

#include "textfit.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/unitlabel.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

#include <algorithm>
#include <cmath>

namespace {

// A narrow sans of the width of the forms' "Ubuntu" (Debian: fonts-dejavu-extra), then the
// plain one (fonts-dejavu-core).
const char* const kNarrowSans = "DejaVu Sans Condensed";
const char* const kPlainSans = "DejaVu Sans";

// Where the families the forms name but Debian lacks are drawn from.
QStringList sansFamilies()
{
    return {QLatin1String(kNarrowSans), QLatin1String(kPlainSans)};
}

// Check-box indicators: the pictures are drawn by the panel's picture tool (shell list).
const char* const kStyleSheet =
    "QCheckBox::indicator { width: 18px; height: 18px; }\n"
    "QCheckBox::indicator:unchecked { image: url(:/CheckBoxOff.png); }\n"
    "QCheckBox::indicator:checked { image: url(:/CheckBoxOn.png); }\n"
    "QCheckBox::indicator:indeterminate { image: url(:/CheckBoxPartly.png); }\n"
    "QCheckBox::indicator:unchecked:disabled { image: url(:/CheckBoxOffDisabled.png); }\n"
    "QCheckBox::indicator:checked:disabled { image: url(:/CheckBoxOnDisabled.png); }\n";

// The chosen entry of an open list: white on a dark blue, readable whatever colours the
// list's box has. The box draws its list's entries with its own sheet, which outranks the
// application's: the colours join the box's own sheet when its list first opens.
const char* const kListSelection = "selection-background-color: rgb(0, 90, 145); selection-color: white;";

class ListSelectionLook : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType()
            || !watched->inherits("QComboBoxPrivateContainer"))
            return false;
        auto* box = qobject_cast<QComboBox*>(static_cast<QWidget*>(watched)->parentWidget());
        if (!box)
            return false;
        const QString own = box->styleSheet();
        const QString colours = QLatin1String(kListSelection);
        if (own.contains(colours))
            return false;
        // A sheet of bare declarations takes two more; a sheet of rules a rule of the box's
        // own, after the others.
        if (own.contains(QLatin1Char('{'))) {
            const QString selector = box->objectName().isEmpty()
                ? QStringLiteral("QComboBox")
                : QStringLiteral("QComboBox#") + box->objectName();
            box->setStyleSheet(own + QLatin1Char('\n') + selector + QStringLiteral(" { ") + colours + QStringLiteral(" }"));
        } else {
            const QString trimmed = own.trimmed();
            box->setStyleSheet(trimmed + (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char(';')) ? QString() : QStringLiteral(";"))
                               + QLatin1Char(' ') + colours);
        }
        return false;
    }
};

// Every line edit's placeholder in a colour that reads on its ground, from its first show on
// (its style sheet has set its colours by then).
class PlaceholderLook : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || edit->property(kGiven).toBool())
            return false;
        edit->setProperty(kGiven, true);
        QPalette palette = edit->palette();
        const QColor colour = PanelLook::placeholderColour(edit);
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::PlaceholderText, colour);
        edit->setPalette(palette);
        return false;
    }

private:
    static constexpr const char* kGiven = "panelPlaceholderColour";
};

// WCAG relative luminance and contrast ratio.
double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const char* const kPictureFile = "pictureFile";

// `root` itself when it is a T, then every T under it.
template <typename T>
QList<T*> selfAndChildren(QWidget* root)
{
    QList<T*> found = root->findChildren<T*>();
    if (auto* self = qobject_cast<T*>(root))
        found.prepend(self);
    return found;
}

// The picture a label shows fitted to its contents rectangle when it draws it scaled and
// the picture is larger; else the picture itself.
QPixmap atShownSize(const QLabel* label, const QPixmap& picture)
{
    if (!label->hasScaledContents() || picture.isNull())
        return picture;
    const QSize shown = label->contentsRect().size() * label->devicePixelRatioF();
    if (shown.isEmpty() || (picture.width() <= shown.width() && picture.height() <= shown.height()))
        return picture;
    QPixmap fitted = picture.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    fitted.setDevicePixelRatio(label->devicePixelRatioF());
    return fitted;
}

// Gives a label its file's picture back at its first show, then goes.
class PictureOnShow : public QObject {
public:
    PictureOnShow(QLabel* label, const QString& file)
        : QObject(label)
        , m_file(file)
    {
        label->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* label = static_cast<QLabel*>(watched);
            if (!label->pixmap() && !label->movie() && label->text().isEmpty())
                label->setPixmap(atShownSize(label, QPixmap(m_file)));
            label->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QString m_file;
};

// Sets a widget's full style sheet when it shows and, if asked, the one without pictures
// again when it hides.
class SheetOnShow : public QObject {
public:
    SheetOnShow(QWidget* widget, const QString& full, const QString& bare, bool releaseOnHide)
        : QObject(widget)
        , m_full(full)
        , m_bare(bare)
        , m_release(releaseOnHide)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show && widget->styleSheet() == m_bare) {
            widget->setStyleSheet(m_full);
            if (!m_release) {
                widget->removeEventFilter(this);
                deleteLater();
            }
        } else if (event->type() == QEvent::Hide && m_release && !event->spontaneous()
                   && widget->styleSheet() == m_full) {
            widget->setStyleSheet(m_bare);
        }
        return false;
    }

private:
    QString m_full;
    QString m_bare;
    bool m_release;
};

// The Chinese panel's font (fonts-wqy-microhei): every text of the Chinese panel is drawn in
// it, Latin letters and digits too. A family beside it that has Chinese characters of its own
// (NanumGothic holds the Korean forms of many) would draw some characters of a word in its
// forms and the rest in the Chinese ones.
const char* const kChineseFamily = "WenQuanYi Micro Hei";

// The families the forms name that are not installed.
const char* const kMissingFamilies[] = {"Ubuntu", "KORVELIN R"};

// Gives widgets a language's font: their family, or the family their style sheet names,
// becomes the language's one; size and weight stay. `every`: every widget, as it is polished
// and again when a font reaches it later. Otherwise only the figures drawn in one of the
// `from` families: fields, tables and labels bound to values as they are polished, and
// any label when it is painted showing a decimal figure ("60.00", "min=0.0"); a caption
// with a number in a word ("I4.0 Server Address:") is no figure and keeps its font.
class LanguageFont : public QObject {
public:
    LanguageFont(QObject* parent, const QString& family, const QString& from, bool every)
        : QObject(parent), m_family(family), m_named(QStringLiteral("\"(%1)\"").arg(from)),
          m_from(QStringLiteral("^(%1)$").arg(from)), m_every(every)
    {
    }

    void apply(QWidget* w) const
    {
        const QString sheet = w->styleSheet();
        if (sheet.contains(m_named))
            w->setStyleSheet(QString(sheet).replace(m_named, QStringLiteral("\"%1\"").arg(m_family)));
        const QString drawnIn = QFontInfo(w->font()).family();
        if (drawnIn != m_family && (m_every || m_from.match(drawnIn).hasMatch())) {
            QFont font = w->font();
            font.setFamily(m_family);
            w->setFont(font);
        }
    }

    // Whether `w` gets the font now, on `event`.
    bool wants(QWidget* w, QEvent::Type event) const
    {
        if (event == QEvent::Polish || event == QEvent::FontChange)
            return m_every || qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) || showsValues(w);
        if (event != QEvent::Paint || m_every)
            return false;
        // A decimal number standing on its own: not part of a word, a version or a date.
        static const QRegularExpression decimal(QStringLiteral("(^|[^\\w.])\\d+\\.\\d+(?![\\w.])"));
        auto* label = qobject_cast<QLabel*>(w);
        // The family asked for (apply() reads the one drawn): a label given the font costs a
        // paint nothing more.
        return label && label->font().family() != m_family && label->text().contains(QLatin1Char('.'))
            && decimal.match(label->text()).hasMatch();
    }

    bool isFor(const QString& family) const { return family == m_family; }

    // A label bound to a controller value (a unit label is a caption).
    static bool showsValues(QWidget* w)
    {
        auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(w);
        return bound && bound->isBound() && qobject_cast<QLabel*>(w) && !qobject_cast<Mivo::Widgets::UnitLabel*>(w);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_busy && watched->isWidgetType() && wants(static_cast<QWidget*>(watched), event->type())) {
            m_busy = true;
            apply(static_cast<QWidget*>(watched));
            m_busy = false;
        }
        return false;
    }

private:
    QString m_family;
    QRegularExpression m_named;
    QRegularExpression m_from;
    bool m_every;
    bool m_busy = false;
};

QPointer<LanguageFont>& languageFont()
{
    static QPointer<LanguageFont> filter;
    return filter;
}

} // namespace

namespace PanelLook {

void substituteFonts()
{
    const QStringList sans = sansFamilies();
    for (const char* family : kMissingFamilies) {
        if (QFont::substitutes(QLatin1String(family)).isEmpty())
            QFont::insertSubstitutions(QLatin1String(family), sans);
    }
    const QString nanum = QStringLiteral("NanumGothic");
    const QString nanumKorean = QStringLiteral("나눔고딕");
    if (QFont::substitutes(nanum).isEmpty())
        QFont::insertSubstitutions(nanum, QStringList {nanumKorean} + sans);
    if (QFont::substitutes(nanumKorean).isEmpty())
        QFont::insertSubstitutions(nanumKorean, QStringList {nanum} + sans);
}

QString chineseFamily()
{
    return QLatin1String(kChineseFamily);
}

void applyLanguageFonts(int language)
{
    const bool chinese = language == 2;
    const QStringList sans = sansFamilies();
    for (const char* family : kMissingFamilies) {
        QFont::removeSubstitutions(QLatin1String(family));
        QFont::insertSubstitutions(QLatin1String(family),
                                   chinese ? QStringList {QLatin1String(kChineseFamily)} + sans : sans);
    }
    // Chinese: every text in the Chinese font. The other languages, Korean too: figures drawn
    // in the forms' Korean font go to the narrow sans, whose point sits on the line
    // (NanumGothic's falls below it and reads as a decimal comma beside "60.00" drawn
    // elsewhere, the keypad's among them); their words keep the forms' font.
    const QString family = QLatin1String(chinese ? kChineseFamily : kNarrowSans);
    QPointer<LanguageFont>& filter = languageFont();
    if (filter && !filter->isFor(family))
        delete filter;
    if (!family.isEmpty() && !filter && QCoreApplication::instance()) {
        filter = chinese ? new LanguageFont(QCoreApplication::instance(), family,
                                            QStringLiteral("NanumGothic|나눔고딕|Ubuntu|KORVELIN R"), true)
                         : new LanguageFont(QCoreApplication::instance(), family,
                                            QStringLiteral("NanumGothic|나눔고딕"), false);
        QCoreApplication::instance()->installEventFilter(filter);
        for (QWidget* w : QApplication::allWidgets())
            if (w->testAttribute(Qt::WA_WState_Polished) && filter->wants(w, QEvent::Polish))
                filter->apply(w);
    }
}

QFont applicationFont()
{
    return QFont(QStringLiteral("Ubuntu"), 9);
}

QString styleSheet()
{
    return QString::fromLatin1(kStyleSheet);
}

void apply()
{
    substituteFonts();
    QApplication::setFont(applicationFont());
    TextFit::install();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Once per application object: a new style repolishes every widget.
    static QPointer<QApplication> styled;
    if (!app || styled == app)
        return;
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(fusion);
    app->setStyleSheet(styleSheet());
    app->installEventFilter(new ListSelectionLook(app));
    app->installEventFilter(new PlaceholderLook(app));
    styled = app;
}

QColor placeholderColour(QWidget* field)
{
    field->ensurePolished();
    QColor ground = field->palette().color(QPalette::Base);
    for (QWidget* w = field->parentWidget(); ground.alpha() < 255 && w; w = w->parentWidget())
        if (w->autoFillBackground() || w->isWindow() || w->testAttribute(Qt::WA_StyledBackground))
            ground = w->palette().color(w->backgroundRole());
    if (ground.alpha() < 255)
        ground = QApplication::palette().color(QPalette::Window);
    const QColor text = field->palette().color(QPalette::Text);
    // Well above 4.5:1: smoothing blends the thin strokes of small glyphs (Hangul at 9 pt)
    // with the ground, so that they read lighter than their colour.
    const double wanted = 6.0;
    QColor shown = text;
    for (int part = 50; part >= 0; part -= 2) {
        const double t = part / 100.0;
        const QColor mixed = QColor::fromRgbF(text.redF() + (ground.redF() - text.redF()) * t,
                                              text.greenF() + (ground.greenF() - text.greenF()) * t,
                                              text.blueF() + (ground.blueF() - text.blueF()) * t);
        if (contrast(mixed, ground) >= wanted) {
            shown = mixed;
            break;
        }
    }
    return shown;
}

QString warningLineStyle(bool alarm)
{
    return alarm ? QStringLiteral("color: rgb(190, 30, 30);") : QStringLiteral("color: rgb(60, 60, 60);");
}

QString tabTitleForDisplay(const QString& title)
{
    QString shown;
    shown.reserve(title.size() + 2);
    for (int i = 0; i < title.size(); ++i) {
        const QChar c = title.at(i);
        if (c != QLatin1Char('&')) {
            shown += c;
        } else if (i + 1 < title.size() && title.at(i + 1) == QLatin1Char('&')) {
            shown += QLatin1String("&&");
            ++i;
        } else {
            shown += QLatin1String("&&");
        }
    }
    return shown;
}

void showTabTitlesAsWritten(QWidget* root)
{
    if (!root)
        return;
    const QList<QTabWidget*> tabs = selfAndChildren<QTabWidget>(root);
    for (QTabWidget* t : tabs) {
        for (int i = 0; i < t->count(); ++i) {
            const QString shown = tabTitleForDisplay(t->tabText(i));
            if (shown != t->tabText(i))
                t->setTabText(i, shown);
        }
    }
}

void decodePicturesWhenShown(QWidget* root)
{
    if (!root)
        return;
    for (QLabel* label : selfAndChildren<QLabel>(root)) {
        const QPixmap* picture = label->pixmap();
        if (!picture || picture->isNull())
            continue;
        if (label->parentWidget() && label->parentWidget()->layout())
            continue;
        const QString file = label->property(kPictureFile).toString();
        if (!file.isEmpty() && !label->isVisible()) {
            label->clear();
            new PictureOnShow(label, file);
            continue;
        }
        // The label scales to its contents rectangle, smoothly, with the aspect it is given.
        const QPixmap fitted = atShownSize(label, *picture);
        if (fitted.cacheKey() != picture->cacheKey())
            label->setPixmap(fitted);
    }
}

void decodeSheetPicturesWhenShown(QWidget* widget, bool releaseOnHide)
{
    if (!widget)
        return;
    const QString full = widget->styleSheet();
    static const QRegularExpression picture(
        QStringLiteral("(?:background-image|border-image)\\s*:\\s*url\\([^)]*\\)[^;}]*;?"));
    QString bare = full;
    bare.remove(picture);
    if (bare == full)
        return;
    if (!widget->isVisible())
        widget->setStyleSheet(bare);
    new SheetOnShow(widget, full, bare, releaseOnHide);
}

} // namespace PanelLook
