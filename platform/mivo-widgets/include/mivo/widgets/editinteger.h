#pragma once
// A numeric field: the value as a plain decimal number in the display unit, with the
// variable's decimals, "." as the decimal point, no unit and no group separator. It opens
// no editor and never writes by itself (the main window's keypad edits it); text typed
// into it is replaced at the next redisplay, a text set by a page or the form at once. Text
// typed where the operator may not change the variable (the entry check, see boundwidget.h)
// is refused and replaced at once.
//
// integerVariableValueChanged(int) carries the raw value on every real change;
// textChanged (Qt) follows every new text. setIntegerValue(v) writes v to the variable
// when it differs from the stored value (a program write).
#include "mivo/widgets/boundwidget.h"

#include <QLineEdit>

namespace Mivo {
namespace Widgets {

class EditInteger : public QLineEdit, public BoundWidget {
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
    explicit EditInteger(QWidget* parent = nullptr);
    ~EditInteger() override;
    bool followsUnits() const override { return true; }
    // Bound, a text set here is replaced by the store's value at once.
    void setText(const QString& text);

public slots:
    void setIntegerValue(int value);

signals:
    void integerVariableValueChanged(int value);

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;
};

} // namespace Widgets
} // namespace Mivo
