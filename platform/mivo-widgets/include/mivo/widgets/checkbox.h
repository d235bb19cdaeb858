#pragma once
// A check box on a bool: checked = the stored value. It writes from its own connection to
// clicked(bool), made in its constructor, so it runs before any page slot and a clicked(x)
// that a page emits writes x. Store changes move the check state (toggled, stateChanged),
// never clicked. setChecked alone does not write. Unbound, the state lives in the box.
// descriptionAppend adds the translated description to the box's own text (translated
// again on a language change).
#include "mivo/widgets/boundwidget.h"

#include <QCheckBox>

namespace Mivo {
namespace Widgets {

class CheckBox : public QCheckBox, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
public:
    explicit CheckBox(QWidget* parent = nullptr);
    ~CheckBox() override;

signals:
    void ui2LoggerMsg(const QString& line);

protected:
    void display(Refresh why, bool changed) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clickedByOperator(bool checked);
    void composeText();
    QString m_ownText;
    QString m_composed;
    bool m_composing = false;
};

} // namespace Widgets
} // namespace Mivo
