#pragma once
// Shows a display unit: that of its reference widget when one is set (it wins), else
// that of its own variable (resolved at display time like the numeric fields). With
// displayParenthesis (false by default) the unit is shown as "(unit)". A variable without
// a unit shows "". On the empty name, without a reference, it keeps its fixed text; bound
// or following a reference, a text set by a page or the form (uic's retranslateUi) gives
// way to the unit at once.
#include "mivo/widgets/boundwidget.h"

#include <QLabel>
#include <QPointer>

namespace Mivo {
namespace Widgets {

class EditInteger;
class Label;

class UnitLabel : public QLabel, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
    Q_PROPERTY(QString displayUnit READ displayUnit WRITE setDisplayUnit)
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit UnitLabel(QWidget* parent = nullptr);
    ~UnitLabel() override;
    // Bound or following a reference, a text set here is replaced by the unit at once.
    void setText(const QString& text);
    void setReferenceWidget(Mivo::Widgets::EditInteger* widget);
    void setReferenceWidget(Mivo::Widgets::Label* widget);
    bool followsUnits() const override { return true; }

protected:
    void display(Refresh why, bool changed) override;

private:
    void setReference(QWidget* widget, BoundWidget* bound);
    QPointer<QWidget> m_reference;
};

} // namespace Widgets
} // namespace Mivo
