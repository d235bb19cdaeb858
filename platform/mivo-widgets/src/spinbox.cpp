#include "mivo/widgets/spinbox.h"

#include "datastore.h"

#include <QWheelEvent>

namespace Mivo {
namespace Widgets {

SpinBox::SpinBox(QWidget* parent) : QSpinBox(parent), BoundWidget(this)
{
    connect(this, &QAbstractSpinBox::editingFinished, this, &SpinBox::commit);
}

SpinBox::~SpinBox() = default;

void SpinBox::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const int raw = currentInt();
    setValue(raw);
    if (changed)
        traceValue(QString::number(raw));
}

void SpinBox::wheelEvent(QWheelEvent* event)
{
    // A stepped value would be written when the box loses the focus, though nobody typed it.
    event->ignore();
}

void SpinBox::commit()
{
    if (!isBound() || isReadOnly() || !isEnabled())
        return;
    const int stored = currentInt();
    if (value() == stored)
        return;
    operatorWrite(value());
    if (value() != currentInt())
        setValue(currentInt());
}

} // namespace Widgets
} // namespace Mivo
