#pragma once
// A spin box on an integer variable: shows the raw value (within the box's range) and,
// when the operator finishes an edit with another value, writes it (gated by the edit
// level). A wheel over the box changes nothing: it goes on to the page under it.
#include "mivo/widgets/boundwidget.h"

#include <QSpinBox>

namespace Mivo {
namespace Widgets {

class SpinBox : public QSpinBox, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
public:
    explicit SpinBox(QWidget* parent = nullptr);
    ~SpinBox() override;

protected:
    void display(Refresh why, bool changed) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void commit();
};

} // namespace Widgets
} // namespace Mivo
