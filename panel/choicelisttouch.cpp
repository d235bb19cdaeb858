#include "choicelisttouch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

namespace {

// The open list of a choice list whose entries `watched` shows (the list's viewport), or null.
QAbstractItemView* openListOf(QObject* watched)
{
    if (!watched->isWidgetType())
        return nullptr;
    auto* viewport = static_cast<QWidget*>(watched);
    auto* list = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    if (!list || list->viewport() != viewport || !list->isVisible())
        return nullptr;
    // The list lies in the box's popup, a window of its own whose parent is the box.
    auto* box = qobject_cast<QComboBox*>(list->window()->parentWidget());
    return box && box->view() == list ? list : nullptr;
}

} // namespace

void ChoiceListTouch::install()
{
    static QPointer<QCoreApplication> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed == app)
        return;
    app->installEventFilter(new ChoiceListTouch(app));
    installed = app;
}

bool ChoiceListTouch::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick
        && type != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    QAbstractItemView* list = openListOf(watched);
    if (type != QEvent::MouseButtonRelease) {
        if (list) {
            m_list = list;
            m_entry = list->indexAt(mouse->pos());
        } else if (!m_list || !watched->isWidgetType() || !static_cast<QWidget*>(watched)->isAncestorOf(m_list)) {
            // A touch anywhere else (the list's own frame and view pass the press on to it
            // first).
            m_list.clear();
            m_entry = QPersistentModelIndex();
        }
        return false;
    }
    if (!list)
        return false;
    const bool onPressedEntry = m_list == list && m_entry.isValid() && list->indexAt(mouse->pos()) == m_entry;
    m_list.clear();
    m_entry = QPersistentModelIndex();
    return !onPressedEntry;
}
