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
const char* const kWatcherName = "pageScrollWatcher";


// A horizontal or vertical separator line: it needs no scrolling to be seen.
bool isSeparator(const QWidget* w)
{
    const auto* f = qobject_cast<const QFrame*>(w);
    if (!f || !f->children().isEmpty())
        return false;
    const QFrame::Shape shape = f->frameShape();
    return shape == QFrame::HLine || shape == QFrame::VLine;
}

// How far the page's shown widgets reach (separator lines aside), from the page's corner.
// The size the widgets of `holder` reach; what the form of `page` parks beyond its designed
// size (property "designedSize") is not part of the page.
QSize reachOf(const QWidget* holder, const QWidget* page)
{
    const QSize designed = page->property("designedSize").toSize();
    const QRect area = designed.isValid() ? QRect(QPoint(0, 0), designed) : QRect();
    QRect reach;
    for (QObject* child : holder->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w || w->isWindow() || w->isHidden() || isSeparator(w))
            continue;
        // What lies wholly beyond the designed size is parked there: it widens nothing.
        if (area.isValid() && !area.intersects(w->geometry()))
            continue;
        reach = reach.united(w->geometry());
    }
    if (area.isValid())
        reach &= area;
    return QSize(std::max(reach.right() + 1, 1), std::max(reach.bottom() + 1, 1));
}

// The part of the page that its holder shows (a page held larger than its holder is cut).
QRect seenPart(const QWidget* page)
{
    QRect seen = page->rect();
    if (const QWidget* holder = page->parentWidget(); holder && !page->isWindow())
        seen &= QRect(page->mapFromParent(QPoint(0, 0)), holder->size());
    return seen;
}

} // namespace

// Installs the page's scroll area the first time the page is found larger than its area.
class PageScroller::Watcher : public QObject {
public:
    explicit Watcher(QWidget* page)
        : QObject(page)
        , m_page(page)
    {
        setObjectName(QLatin1String(kWatcherName));
        page->installEventFilter(this);
        if (QWidget* holder = page->parentWidget())
            holder->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        const bool check = watched == m_page ? (t == QEvent::Show || t == QEvent::Resize)
                                             : (t == QEvent::Resize && m_page->isVisible());
        if (check && !m_queued && PageScroller::overflows(m_page)) {
            // Not inside the show or resize under way: widgets move once it is over.
            m_queued = true;
            QMetaObject::invokeMethod(this, [this] { installWhenNeeded(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void installWhenNeeded()
    {
        m_queued = false;
        if (!m_page->isVisible() || !PageScroller::overflows(m_page))
            return;
        // The area watches the page from now on.
        m_page->removeEventFilter(this);
        if (QWidget* holder = m_page->parentWidget())
            holder->removeEventFilter(this);
        deleteLater();
        PageScroller::install(m_page);
    }

    bool m_queued = false;
private:
    QWidget* m_page;
};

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
    // Narrow bars: on a touch screen they only show where the page stands (a drag scrolls),
    // and a wide one would cover the captions at the page's right edge.
    area->verticalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:vertical { width: 8px; }"));
    area->horizontalScrollBar()->setStyleSheet(QStringLiteral("QScrollBar:horizontal { height: 8px; }"));
    // Pointer movement over the page still reaches the main window's idle handling.
    area->setMouseTracking(page->hasMouseTracking());
    area->viewport()->setMouseTracking(page->hasMouseTracking());

    auto* content = new QWidget;
    content->setObjectName(QLatin1String(kContentName));
    content->setMouseTracking(page->hasMouseTracking());
    content->resize(reachOf(page, page));
    // The content is attached before the children move: within one window a move is cheap
    // (moved into a widget of no window, each child walks the whole window's focus chain).
    area->setWidget(content);
    // The area and its content fill no background of their own (setWidget turns it on): the
    // page's background shows through, and the page's sheet stays as it is (a new sheet
    // would restyle every widget of the page).
    content->setAutoFillBackground(false);
    // The children move in their order, so their stacking stays as it was.
    for (QWidget* w : children) {
        const bool hidden = w->isHidden();
        const QRect g = w->geometry();
        w->setParent(content);
        w->setGeometry(g);
        if (!hidden)
            w->show();
    }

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

void PageScroller::watch(QWidget* page)
{
    if (!page || page->layout() || of(page) || page->findChild<QObject*>(QLatin1String(kWatcherName), Qt::FindDirectChildrenOnly))
        return;
    if (page->isVisible() && overflows(page)) {
        install(page);
        return;
    }
    new Watcher(page);
}

bool PageScroller::overflows(const QWidget* page)
{
    if (!page || page->layout())
        return false;
    const QSize need = reachOf(page, page);
    const QSize room = seenPart(page).size();
    return need.width() > room.width() || need.height() > room.height();
}

QScrollArea* PageScroller::installIfLargerThanHolder(QWidget* page)
{
    const QWidget* holder = page ? page->parentWidget() : nullptr;
    if (!holder || page->layout())
        return nullptr;
    const QSize need = reachOf(page, page);
    const QSize room = holder->size();
    if (need.width() <= room.width() && need.height() <= room.height())
        return nullptr;
    return install(page);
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
    const QRect seen = seenPart(m_page);
    if (m_area->geometry() != seen)
        m_area->setGeometry(seen);
}

void PageScroller::fitContent()
{
    const QSize size = reachOf(m_content, m_page);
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
