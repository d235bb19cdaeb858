#include "mivo/widgets/combobox.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include "datastore.h"
#include "variabledescr.h"

#include <QCoreApplication>

namespace Mivo {
namespace Widgets {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent), BoundWidget(this)
{
    connect(this, QOverload<int>::of(&QComboBox::activated), this, &ComboBox::chosen);
}

ComboBox::~ComboBox() = default;

void ComboBox::setDescription(const QString& text)
{
    m_description = text;
    setToolTip(text);
}

QStringList ComboBox::choiceTexts()
{
    const VariableDescr& d = variableDescr();
    QStringList texts;
    for (const auto& c : d.choices)
        texts << QCoreApplication::translate("QObject", c.text.c_str(), d.name.c_str());
    return texts;
}

void ComboBox::fill()
{
    clear();
    addItems(choiceTexts());
}

bool ComboBox::popupMade() const
{
    for (const QObject* child : children())
        if (child->inherits("QComboBoxPrivateContainer"))
            return true;
    return false;
}

QSize ComboBox::sizeHint() const
{
    m_hintAsked = true;
    return QComboBox::sizeHint();
}

QSize ComboBox::minimumSizeHint() const
{
    m_hintAsked = true;
    return QComboBox::minimumSizeHint();
}

void ComboBox::takeListChoices()
{
    QWidget* list = view()->parentWidget();
    if (m_listTaken || !list)
        return;
    m_listTaken = true;
    // Qt's list moves the box's index and then reports the choice: the choice is taken here
    // first, and handed on to the box only when the store holds it.
    if (disconnect(list, SIGNAL(itemSelected(QModelIndex)), this, SLOT(_q_itemSelected(QModelIndex))))
        connect(list, SIGNAL(itemSelected(QModelIndex)), this, SLOT(listChose(QModelIndex)));
}

void ComboBox::listChose(const QModelIndex& index)
{
    // The list has closed. A refused choice ends here; a choice the store took has moved the
    // index already, and the box reports it (activated).
    if (isBound() && !variableDescr().choices.empty() && !take(index.row()))
        return;
    QMetaObject::invokeMethod(this, "_q_itemSelected", Qt::DirectConnection, Q_ARG(QModelIndex, index));
}

void ComboBox::keyPressEvent(QKeyEvent* event)
{
    if (!isBound() || variableDescr().choices.empty() || isEditable()) {
        QComboBox::keyPressEvent(event);
        return;
    }
    // A key that steps the closed box: Qt's step is taken back unseen and written as a
    // choice; the index then follows the store.
    const int before = currentIndex();
    {
        const QSignalBlocker quiet(this);
        QComboBox::keyPressEvent(event);
    }
    const int after = currentIndex();
    if (after == before)
        return;
    {
        const QSignalBlocker quiet(this);
        setCurrentIndex(before);
    }
    if (!take(after))
        return;
    emit activated(after);
    emit textActivated(itemText(after));
}

void ComboBox::showPopup()
{
    takeListChoices();
    if (m_popupFontPending) {
        m_popupFontPending = false;
        if (QWidget* list = view()->parentWidget())
            list->setFont(font());
        view()->doItemsLayout();
    }
    // The list is at least as wide as its entries need (a narrow box would cut them): the
    // widest text, its picture, and room for the marks and margins an entry draws.
    const QFontMetrics fm(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        int w = fm.horizontalAdvance(itemText(i));
        if (!itemIcon(i).isNull())
            w += iconSize().width() + 4;
        widest = std::max(widest, w);
    }
    int need = widest + 2 * fm.height() + 24;
    if (count() > maxVisibleItems())
        need += view()->verticalScrollBar()->sizeHint().width();
    view()->setMinimumWidth(need > width() ? need : 0);
    QComboBox::showPopup();
    // Kept on the screen when it grew beyond the box's right edge.
    QWidget* list = view()->window();
    if (list != window() && list->isVisible()) {
        const QRect screen = list->screen() ? list->screen()->availableGeometry() : QRect();
        QRect g = list->geometry();
        if (screen.isValid() && g.right() > screen.right()) {
            g.moveRight(screen.right());
            list->move(std::max(screen.left(), g.left()), g.top());
        }
    }
}

void ComboBox::changeEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::FontChange || type == QEvent::StyleChange) && !isEditable() && !m_hintAsked
        && !popupMade()) {
        // QComboBox would make the popup list here to hand it the new font: a list view per
        // box at start-up, though most are never opened. Nothing else of the box depends on
        // it while no size hint was computed; the list gets the font when it opens.
        if (type == QEvent::FontChange)
            m_popupFontPending = true;
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
    if (event->type() != QEvent::LanguageChange || !isBound())
        return;
    // The items are renamed in place: the index, and so the page's slots, stay still. A value
    // shown as a number needs no translation.
    if (variableDescr().choices.empty())
        return;
    const QStringList texts = choiceTexts();
    for (int i = 0; i < texts.size() && i < count(); ++i)
        setItemText(i, texts.at(i));
}

void ComboBox::wheelEvent(QWheelEvent* event)
{
    // QComboBox would step to the next choice and report it as the operator's (activated).
    event->ignore();
}

bool ComboBox::followsUnits() const
{
    return isBound() && store()->getDescription(variableIndex()).choices.empty();
}

void ComboBox::display(Refresh why, bool changed)
{
    if (!isBound())
        return;
    if (why == Refresh::Bind)
        fill();
    const VariableDescr& d = variableDescr();
    if (d.choices.empty()) {
        // Without choices the list shows the value itself, as a number: its one entry.
        const QString number = decimalText();
        if (count() != 1)
            addItem(number);
        else if (itemText(0) != number)
            setItemText(0, number);
        setCurrentIndex(0);
        if (changed) {
            traceValue(number);
            emit integerVariableValueChanged(currentInt());
        }
        return;
    }
    const int pos = d.choiceIndex(store()->getValue(variableIndex()));
    setCurrentIndex(pos);
    followInOpenList(pos);
    if (changed) {
        traceValue(currentText());
        emit integerVariableValueChanged(currentInt());
    }
}

void ComboBox::followInOpenList(int pos)
{
    // An open list highlights the stored choice, so that Return or Enter there never writes
    // back the entry that was highlighted before the value changed; without a matching
    // choice it closes.
    if (!popupMade() || !view()->isVisible())
        return;
    if (pos < 0) {
        hidePopup();
        return;
    }
    const QModelIndex entry = model()->index(pos, modelColumn(), rootModelIndex());
    if (view()->currentIndex() != entry)
        view()->setCurrentIndex(entry);
}

void ComboBox::chosen(int index)
{
    if (isBound())
        take(index);
}

bool ComboBox::take(int index)
{
    const VariableDescr& d = variableDescr();
    if (d.choices.empty())
        return true; // the value shown is no choice to write
    const int shown = d.choiceIndex(store()->getValue(variableIndex()));
    if (index < 0 || index >= int(d.choices.size())) {
        setCurrentIndex(shown);
        return false;
    }
    if (index != shown) {
        const RawValue before = currentRaw();
        const QString oldText = shown >= 0 ? itemText(shown) : QString::number(currentInt());
        operatorWrite(d.choices[size_t(index)].value.asDouble());
        if (currentRaw() != before)
            emit ui2LoggerMsg(loggerLine(oldText, itemText(index)));
    }
    // A refused write shows the stored choice again.
    const int now = d.choiceIndex(store()->getValue(variableIndex()));
    if (currentIndex() != now)
        setCurrentIndex(now);
    return now == index;
}

} // namespace Widgets
} // namespace Mivo
