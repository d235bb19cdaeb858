#pragma once
// A text field on a string variable (PLC_STRING, or a C string kept in registers).
// The text the operator typed is written on editingFinished when it differs from the stored one:
// setValue for a PLC_STRING, setCString for a C string; then ui2LoggerMsg goes out.
// stringVariableValueChanged(QString) follows every real change of the stored text.
#include "mivo/widgets/boundwidget.h"

#include <QLineEdit>

namespace Mivo {
namespace Widgets {

class EditString : public QLineEdit, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit EditString(QWidget* parent = nullptr);
    ~EditString() override;
    // Bound, a text set here is replaced by the store's value at once.
    void setText(const QString& text);

signals:
    void stringVariableValueChanged(const QString& text);
    void ui2LoggerMsg(const QString& line);

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;

private:
    void commit();
};

} // namespace Widgets
} // namespace Mivo
