#pragma once
// Fits a value's text into its field (Label, EditInteger): the designed font while the text
// fits, else the font in half points down to 7 pt. A number that does not fit even then is
// drawn as a marker ("###", the whole value in the tool tip): a field never shows a cut
// number, which would read as another one. The widget's text itself stays the value (the
// keypad and the change history read it). Attached to its widget as a child object that
// watches the widget's resizes and paints.
#include <QFont>
#include <QObject>
#include <QString>

class QWidget;

namespace Mivo {
namespace Widgets {

class ValueFit : public QObject {
    Q_OBJECT
public:
    // The widget's fit, made on first use.
    static ValueFit* of(QWidget* widget);
    // Fits the widget's present text; `number` tells whether a text that still does not
    // fit is drawn as the marker.
    void fit(bool number);
    bool marked() const { return m_marked; }
    static QString marker() { return QStringLiteral("###"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ValueFit(QWidget* widget);
    QString text() const;
    int room() const;
    void paintMarker();

    QWidget* m_widget;
    QFont m_designed;
    QFont m_given;
    bool m_known = false;
    bool m_marked = false;
    bool m_number = false;
};

} // namespace Widgets
} // namespace Mivo
