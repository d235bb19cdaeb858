#pragma once
// Lets a page of fixed geometry that is larger than the area showing it scroll inside that
// area. The page keeps its place (stack, tab) and its widgets keep their geometry: they
// move onto a content widget inside a scroll area that fills the page. The content is as
// large as the page's shown widgets reach (separator lines aside) and follows them when
// the page shows or hides some; scroll bars appear only where the area is too small. A
// press-and-drag scrolls it as on a touch screen; a tap still reaches the widget under it.
// A page shown anew starts at its top left corner. Install it once the page has built its
// widgets, or let watch() install it when the page turns out larger than its area.
#include <QObject>

class QScrollArea;
class QWidget;

class PageScroller : public QObject {
    Q_OBJECT

public:
    // Makes `page` scroll; the same scroll area when it already does. Null for a page
    // with a layout manager (its layout keeps it within its area already).
    static QScrollArea* install(QWidget* page);
    // Installs the scroll area when the page's widgets reach beyond the area showing it:
    // checked each time the page is shown and when it or its holder changes size (the
    // areas change with the main window's layout). A page that always fits never gets one.
    static void watch(QWidget* page);
    // Whether the page's shown widgets reach beyond the part of it that its holder shows.
    static bool overflows(const QWidget* page);
    // For a page its holder has not laid out yet (staged creation): installs the scroll area
    // when the page's widgets reach beyond the holder's size now. Returns the area or null.
    static QScrollArea* installIfLargerThanHolder(QWidget* page);
    // The page's scroll area, or null.
    static QScrollArea* of(const QWidget* page);
    // Scrolls every scroll area that holds `widget` so that it is seen, inner areas first.
    static void reveal(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PageScroller(QWidget* page, QScrollArea* area, QWidget* content);
    class Watcher;
    void watchChild(QWidget* child);
    void fitArea();
    void fitContent();
    void fitBars();

    QWidget* m_page;
    QScrollArea* m_area;
    QWidget* m_content;
};
