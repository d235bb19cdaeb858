#pragma once
// A bar filled by the raw stored integer. It never changes minimum, maximum or orientation;
// a value outside the range fills to the nearest end. Its text shows "%v" of the form's
// format as the value in the display unit with the variable's decimals, on a plate of its
// own in the bar's empty colour, so that the fill's edge never runs through its digits.
// A change of the display units shows the text again in the new unit.
#include "mivo/widgets/boundwidget.h"

#include <QProgressBar>

namespace Mivo {
namespace Widgets {

class ProgressBar : public QProgressBar, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    ~ProgressBar() override;
    bool followsUnits() const override { return true; }

protected:
    void display(Refresh why, bool changed) override;
    void paintEvent(QPaintEvent* event) override;
};

} // namespace Widgets
} // namespace Mivo
