#pragma once
// A text editor that shows a hint text as its content while it is empty, in the panel's
// placeholder colour.
#include <QString>
#include <QTextEdit>

class TextEdit : public QTextEdit {
public:
    explicit TextEdit(QWidget* parent = nullptr);

    void setHintText(const QString& hint);
    QString hint() const { return hintText; }
    // true: the hint colour, false: the normal colour, for the text written from now on.
    void setHintColor(bool hint);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString hintText;
};
