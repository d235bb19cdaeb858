#pragma once
// A check box on a bool: checked = the stored value. The operator's tick (a touch or key that
// clicks the box) is written before the box changes: the state then follows the store, so
// toggled and stateChanged come only from a value the store took (or another change of it,
// never clicked); a refused tick leaves the box as it was and reports nothing, no clicked
// either. A clicked(x) that a page emits writes x, through the box's own connection made in
// its constructor (before any page slot). setChecked alone does not write. Unbound, the
// state lives in the box.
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
    bool event(QEvent* event) override;
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void clickedByOperator(bool checked);
    // Writes the operator's `checked`; true when the store holds it afterwards.
    bool tick(bool checked);
    void composeText();
    QString m_ownText;
    QString m_composed;
    bool m_composing = false;
    int m_eventDepth = 0;
    int m_quietDepth = 0; // the event whose refused tick keeps the box quiet until it ends
};

} // namespace Widgets
} // namespace Mivo
