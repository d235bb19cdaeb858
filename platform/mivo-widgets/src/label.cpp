#include "mivo/widgets/label.h"

#include <QEvent>

#include "datastore.h"
#include "variabledescr.h"

#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace Mivo {
namespace Widgets {

Label::Label(QWidget* parent) : QLabel(parent), BoundWidget(this) {}

Label::~Label() = default;

void Label::ds2ui()
{
    if (auto store = dataStore())
        store->redisplayAll();
}

void Label::setText(const QString& text)
{
    if (!showValueInsteadOfText())
        QLabel::setText(text);
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showValueInsteadOfText();
}

void Label::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const VariableDescr& d = variableDescr();
    QString text;
    m_number = false;
    if (!d.choices.empty() && !raw()) {
        text = choiceText();
        if (text.isEmpty()) {
            text = decimalText();
            m_number = true;
        }
    } else if (d.isStringKind() || d.isCString()) {
        text = stringText();
    } else {
        text = decimalText();
        m_number = true;
    }
    if (descriptionAppend()) {
        text += QLatin1Char(' ') + translatedDescription();
        m_number = false;
    }
    QLabel::setText(text);
    fitValue();
    if (changed) {
        traceValue(text);
        emit integerVariableValueChanged(currentInt());
    }
}

// The room of a plain one-line text: the contents less margin and indent.
void Label::fitValue()
{
    if (!isBound() || wordWrap() || text().contains(QLatin1Char('\n')))
        return;
    int room = contentsRect().width() - 2 * margin();
    const int indent = this->indent() < 0 && frameWidth() > 0 ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                                                : this->indent();
    if (indent > 0 && (alignment() & (Qt::AlignLeft | Qt::AlignRight)))
        room -= indent;
    m_fit.apply(this, text(), room, m_number);
}

void Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fitValue();
}

void Label::paintEvent(QPaintEvent* event)
{
    if (!m_fit.marked() || !isBound()) {
        QLabel::paintEvent(event);
        return;
    }
    // The frame as the label draws it, the marker instead of the cut number.
    QPainter painter(this);
    drawFrame(&painter);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    ValueFit::drawMarker(painter, this, r, int(QStyle::visualAlignment(layoutDirection(), alignment())));
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && isSignalConnected(QMetaMethod::fromSignal(&Label::labelClicked))) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        event->accept();
        if (rect().contains(event->pos()))
            emit labelClicked(this, variableIndex());
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace Widgets
} // namespace Mivo
