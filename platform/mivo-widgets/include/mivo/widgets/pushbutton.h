#pragma once
// A command button: pressed writes 1 to its variable, the same value is written again
// every emitInterval ms while it is held (500 by default; 0 or less: no repeat), released
// writes 0. Disabled or unbound: no write. A button that is disabled, hidden, rebound or
// destroyed while held writes 0 at once, so a command never stays on.
#include "mivo/widgets/boundwidget.h"

#include <QPushButton>

class QTimer;

namespace Mivo {
namespace Widgets {

class PushButton : public QPushButton, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
public:
    explicit PushButton(QWidget* parent = nullptr);
    ~PushButton() override;
    bool isHolding() const { return m_holding; }

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void unbinding() override;

private:
    void press();
    void release();
    void repeat();
    bool m_holding = false;
    QTimer* m_timer;
};

} // namespace Widgets
} // namespace Mivo
