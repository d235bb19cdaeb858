#include "panellook.h"

#include "textfit.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>

namespace {

// A narrow sans of the width of the forms' "Ubuntu" (Debian: fonts-dejavu-extra), then the
// plain one (fonts-dejavu-core).
const char* const kNarrowSans = "DejaVu Sans Condensed";
const char* const kPlainSans = "DejaVu Sans";

// Check-box indicators: the pictures are drawn by the panel's picture tool (shell list).
const char* const kStyleSheet =
    "QCheckBox::indicator { width: 18px; height: 18px; }\n"
    "QCheckBox::indicator:unchecked { image: url(:/CheckBoxOff.png); }\n"
    "QCheckBox::indicator:checked { image: url(:/CheckBoxOn.png); }\n"
    "QCheckBox::indicator:indeterminate { image: url(:/CheckBoxPartly.png); }\n"
    "QCheckBox::indicator:unchecked:disabled { image: url(:/CheckBoxOffDisabled.png); }\n"
    "QCheckBox::indicator:checked:disabled { image: url(:/CheckBoxOnDisabled.png); }\n";

} // namespace

namespace PanelLook {

void substituteFonts()
{
    const QStringList sans {QLatin1String(kNarrowSans), QLatin1String(kPlainSans)};
    for (const char* family : {"Ubuntu", "KORVELIN R"}) {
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
    styled = app;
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
    QList<QTabWidget*> tabs = root->findChildren<QTabWidget*>();
    if (auto* self = qobject_cast<QTabWidget*>(root))
        tabs.prepend(self);
    for (QTabWidget* t : tabs) {
        for (int i = 0; i < t->count(); ++i) {
            const QString shown = tabTitleForDisplay(t->tabText(i));
            if (shown != t->tabText(i))
                t->setTabText(i, shown);
        }
    }
}

void keepPicturesAtShownSize(QWidget* root)
{
    if (!root)
        return;
    QList<QLabel*> labels = root->findChildren<QLabel*>();
    if (auto* self = qobject_cast<QLabel*>(root))
        labels.prepend(self);
    for (QLabel* label : labels) {
        const QPixmap* picture = label->pixmap();
        if (!label->hasScaledContents() || !picture || picture->isNull())
            continue;
        if (label->parentWidget() && label->parentWidget()->layout())
            continue;
        // The label scales to its contents rectangle, smoothly, with the aspect it is given.
        const QSize shown = label->contentsRect().size() * label->devicePixelRatioF();
        if (shown.isEmpty() || (picture->width() <= shown.width() && picture->height() <= shown.height()))
            continue;
        QPixmap fitted = picture->scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        fitted.setDevicePixelRatio(label->devicePixelRatioF());
        label->setPixmap(fitted);
    }
}

} // namespace PanelLook
