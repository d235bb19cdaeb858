/*
 * Sets the caption once, then again on each change of the default units; the caption is the
 * connection's context object, so Qt drops the connection when it is destroyed.
 */
#include "unitcaption.h"

#include <mivo/widgets/boundwidget.h>

#include "displayunitmanager.h"
#include "displayunitnotifier.h"

#include <QLabel>

namespace UnitCaption {

void follow(QLabel* caption, const Mivo::Widgets::BoundWidget* field,
            const std::function<QString(const QString& unit)>& text)
{
    const auto show = [caption, field, text] { caption->setText(text(field->displayUnit())); };
    show();
    QObject::connect(Mivo::DisplayUnitManager::Instance()->notifier(), &Mivo::DisplayUnitNotifier::defaultsChanged,
                     caption, show);
}

} // namespace UnitCaption
