#pragma once
// Fits a value's text into its field: the designed font while the text fits, else the
// font in half points down to 7 pt. A number that does not fit even then is drawn as a
// marker ("###", the whole value in the tool tip): a field never shows a cut number, which
// would read as another one. The widget's text itself stays the value.
#include <QFont>
#include <QString>

class QPainter;
class QRect;
class QWidget;

namespace Mivo {
namespace Widgets {

class ValueFit {
public:
    // Chooses the font of `w` for `text` in a room `room` pixels wide; `number` tells
    // whether a text that still does not fit is drawn as the marker.
    void apply(QWidget* w, const QString& text, int room, bool number);
    // The text does not fit even in the smallest font and is drawn as the marker.
    bool marked() const { return m_marked; }
    // Draws the marker in `rect` with the widget's text colour.
    static void drawMarker(QPainter& painter, QWidget* w, const QRect& rect, int alignment);
    static QString marker();

private:
    QFont m_designed;
    QFont m_given;
    bool m_known = false;
    bool m_marked = false;
};

} // namespace Widgets
} // namespace Mivo
