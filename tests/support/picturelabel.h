#pragma once
// Labels that name what a picture of a page shows: the words stand in the labels, the
// picture carries none.
#include "textfit.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>

namespace PressconTest {

// What is wrong with `label` as a name over `picture` in the panel's `language` (0 English),
// or an empty text: it must lie above the picture (a later sibling) and inside it, show the
// English source in English and a text of its own in the other languages, whole (after the
// panel's fit), and stand where `ground` holds for every pixel the picture draws under it.
inline QString pictureLabelFault(const QLabel* picture, QLabel* label, const QString& english, int language,
                                 const std::function<bool(const QColor&)>& ground)
{
    if (!label)
        return QStringLiteral("no label for \"%1\"").arg(english);
    const QString name = label->objectName();
    if (!label->isVisible())
        return name + QStringLiteral(": hidden");
    const QWidget* parent = picture->parentWidget();
    if (label->parentWidget() != parent || parent->children().indexOf(const_cast<QLabel*>(label))
                                               < parent->children().indexOf(const_cast<QLabel*>(picture)))
        return name + QStringLiteral(": not above the picture");
    if (!picture->geometry().contains(label->geometry()))
        return name + QStringLiteral(": not inside the picture");
    if (language == 0 ? label->text() != english : (label->text().isEmpty() || label->text() == english))
        return name + QStringLiteral(": shows \"%1\"").arg(label->text());
    if (!TextFit::fitWidget(label))
        return name + QStringLiteral(": \"%1\" does not fit").arg(label->text());
    const QImage drawn = const_cast<QLabel*>(picture)->grab().toImage();
    const QRect under = label->geometry().translated(-picture->pos());
    for (int y = under.top(); y <= under.bottom(); ++y)
        for (int x = under.left(); x <= under.right(); ++x)
            if (!ground(drawn.pixelColor(x, y)))
                return name + QStringLiteral(": the picture draws %1 under it at %2,%3")
                                  .arg(drawn.pixelColor(x, y).name())
                                  .arg(x)
                                  .arg(y);
    return QString();
}

} // namespace PressconTest
