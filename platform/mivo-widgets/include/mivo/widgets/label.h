#pragma once
// A label showing a variable's value: numbers like EditInteger (in the display unit, with
// the decimals), the translated choice text for a variable with choices (the number with
// raw set), a string's text, a bool as "0"/"1". descriptionAppend adds " " and the
// translated description. A text set by a page or the form while bound gives way to the
// value at once.
//
// integerVariableValueChanged(int) carries the raw value (floats truncated) on every real
// change. labelClicked(label, index) goes out when a press and its release both fall on
// the label; while nothing is connected to it the label leaves touches to its parent.
#include "mivo/widgets/boundwidget.h"

#include <QLabel>

namespace Mivo {
namespace Widgets {

class Label : public QLabel, public BoundWidget {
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
    explicit Label(QWidget* parent = nullptr);
    ~Label() override;
    bool followsUnits() const override { return true; }
    // Bound, a text set here is replaced by the store's value at once.
    void setText(const QString& text);

public slots:
    // Every bound widget of the store shows its value again.
    void ds2ui();

signals:
    void integerVariableValueChanged(int value);
    void labelClicked(Mivo::Widgets::Label* label, int index);

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_pressed = false;
};

} // namespace Widgets
} // namespace Mivo
