#include "pagescroller.h"

#include <QEvent>
#include <QFrame>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>

#include <algorithm>

namespace {

const char* const kAreaName = "pageScrollArea";
const char* const kContentName = "pageScrollContent";

// The area and its content paint nothing: the page's own background shows through. The
// rules go into the page's sheet (an id selector outranks the page's type rules there).
const char* const kTransparentRules =
    "\nQScrollArea#pageScrollArea, QScrollArea#pageScrollArea > QWidget#qt_scrollarea_viewport,"
    " QWidget#pageScrollContent { border: none; background: transparent; }\n"
    // Narrow bars: on a touch screen they only show where the page stands (a drag
    // scrolls), and a wide one would cover the captions at the page's right edge.
    "QScrollArea#pageScrollArea > QWidget#qt_scrollarea_vcontainer > QScrollBar:vertical { width: 8px; }\n"
    "QScrollArea#pageScrollArea > QWidget#qt_scrollarea_hcontainer > QScrollBar:horizontal { height: 8px; }\n";

// A horizontal or vertical separator line: it needs no scrolling to be seen.
bool isSeparator(const QWidget* w)
{
    const auto* f = qobject_cast<const QFrame*>(w);
    if (!f || !f->children().isEmpty())
        return false;
    const QFrame::Shape shape = f->frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine;
}

} // namespace

PageScroller::PageScroller(QWidget* page, QScrollArea* area, QWidget* content)
    : QObject(area)
    , m_page(page)
    , m_area(area)
    , m_content(content)
{
}

QScrollArea* PageScroller::of(const QWidget* page)
{
    if (!page)
        return nullptr;
    for (QObject* child : page->children()) {
        auto* area = qobject_cast<QScrollArea*>(child);
        if (area && area->objectName() == QLatin1String(kAreaName))
            return area;
    }
    return nullptr;
}

QScrollArea* PageScroller::install(QWidget* page)
{
    if (!page)
        return nullptr;
    if (QScrollArea* existing = of(page))
        return existing;
    if (page->layout())
        return nullptr;

    QList<QWidget*> children;
    for (QObject* child : page->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            children << w;

    auto* area = new QScrollArea(page);
    area->setObjectName(QLatin1String(kAreaName));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setFocusPolicy(Qt::NoFocus);
    // Pointer movement over the page still reaches the main window's idle handling.
    area->setMouseTracking(page->hasMouseTracking());
    area->viewport()->setMouseTracking(page->hasMouseTracking());

    auto* content = new QWidget;
    content->setObjectName(QLatin1String(kContentName));
    content->setAutoFillBackground(false);
    content->setMouseTracking(page->hasMouseTracking());
    // The children move in their order, so their stacking stays as it was.
    for (QWidget* w : children) {
        const bool hidden = w->isHidden();
        const QRect g = w->geometry();
        w->setParent(content);
        w->setGeometry(g);
        if (!hidden)
            w->show();
    }
    area->setWidget(content);
    page->setStyleSheet(page->styleSheet() + QLatin1String(kTransparentRules));

    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    // A touch reaches the page's buttons at once; only a drag scrolls.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.0);
    props.setScrollMetric(QScrollerProperties::OvershootDragResistanceFactor, 0.0);
    props.setScrollMetric(QScrollerProperties::OvershootScrollDistanceFactor, 0.0);
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);

    auto* self = new PageScroller(page, area, content);
    page->installEventFilter(self);
    if (QWidget* holder = page->parentWidget())
        holder->installEventFilter(self);
    self->fitArea();
    for (QWidget* w : children)
        self->watchChild(w);
    self->fitContent();
    area->show();
    area->raise();
    return area;
}

void PageScroller::reveal(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(widget))
            continue;
        // The whole widget (ensureWidgetVisible would settle for a line edit's cursor).
        const QRect r(widget->mapTo(area->widget(), QPoint(0, 0)), widget->size());
        area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 1, r.height() / 2 + 1);
    }
}

void PageScroller::watchChild(QWidget* child)
{
    child->installEventFilter(this);
}

bool PageScroller::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_page || watched == m_page->parentWidget()) {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::Move) {
            fitArea();
            fitContent();
            if (event->type() == QEvent::Show && watched == m_page) {
                // A page the operator opens again starts at its top left corner.
                if (!event->spontaneous()) {
                    m_area->horizontalScrollBar()->setValue(0);
                    m_area->verticalScrollBar()->setValue(0);
                }
                QMetaObject::invokeMethod(this, [this] { fitBars(); }, Qt::QueuedConnection);
            }
        }
    } else if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent
               || event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        fitContent();
    }
    return false;
}

void PageScroller::fitArea()
{
    // A page held larger than its holder (a minimum size) is cut by it: the area covers
    // only the part of the page that can be seen.
    QRect seen = m_page->rect();
    if (const QWidget* holder = m_page->parentWidget(); holder && !m_page->isWindow())
        seen &= QRect(m_page->mapFromParent(QPoint(0, 0)), holder->size());
    if (m_area->geometry() != seen)
        m_area->setGeometry(seen);
}

void PageScroller::fitContent()
{
    QRect reach;
    for (QObject* child : m_content->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden() || isSeparator(w))
            continue;
        reach = reach.united(w->geometry());
    }
    // What the form parks beyond its own size is not part of the page.
    const QSize designed = m_page->property("designedSize").toSize();
    if (designed.isValid())
        reach &= QRect(QPoint(0, 0), designed);
    const QSize size(std::max(reach.right() + 1, 1), std::max(reach.bottom() + 1, 1));
    if (m_content->size() != size)
        m_content->resize(size);
    fitBars();
}

void PageScroller::fitBars()
{
    // Scroll bars only where the content does not fit; decided here rather than left to
    // the area, which keeps bars it once needed when it grows while hidden.
    const QSize room = m_area->size();
    const QSize need = m_content->size();
    const int barH = m_area->horizontalScrollBar()->sizeHint().height();
    const int barW = m_area->verticalScrollBar()->sizeHint().width();
    bool horizontal = need.width() > room.width();
    const bool vertical = need.height() > room.height() - (horizontal ? barH : 0);
    horizontal = need.width() > room.width() - (vertical ? barW : 0);
    const auto policy = [](bool on) { return on ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff; };
    if (m_area->horizontalScrollBarPolicy() != policy(horizontal))
        m_area->setHorizontalScrollBarPolicy(policy(horizontal));
    if (m_area->verticalScrollBarPolicy() != policy(vertical))
        m_area->setVerticalScrollBarPolicy(policy(vertical));
}
