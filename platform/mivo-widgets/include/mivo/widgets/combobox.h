#pragma once
// A choice list: filled with the variable's choices (tr(text, name)) when bound; the
// current index is the position of the choice whose value equals the stored value (-1
// when none matches). A variable declared without choices shows its value as a number, the
// list's one entry (in the display unit, shown again when the units change), which writes
// nothing. Only the operator's choice (activated) writes the variable; setCurrentIndex and
// setCurrentText by a page change the display only.
//
// The operator's choice (an entry of the open list, or a key on the closed box) is written
// before the box moves: the index then follows the store, so currentIndexChanged and
// currentTextChanged come only from a value the store took (or another change of it), and
// activated follows a choice the store holds. A refused choice closes the list, leaves the
// index as it was and reports nothing. A list left open while the value changes follows
// the stored value: its highlight moves to the new choice (the list closes when no choice
// matches), so that Return or Enter there never writes back the old entry.
//
// integerVariableValueChanged(int) carries the variable's value (not the index) on every
// real change; Qt's currentIndexChanged/currentTextChanged follow the index.
// ui2LoggerMsg goes out once per operator write that changes the value.
// A wheel over the closed box changes nothing: it goes on to the page under it (which
// scrolls); in the open list it moves through the list as usual.
// setDescription(text) becomes the tool tip. A language change translates the choices again.
// The popup list is made when it first opens (or a page asks for view()); it then takes the
// box's font, and is at least as wide as its entries need, however narrow the box.
#include "mivo/widgets/boundwidget.h"

#include <QComboBox>

namespace Mivo {
namespace Widgets {

class ComboBox : public QComboBox, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
    Q_PROPERTY(QString description READ description WRITE setDescription)
public:
    explicit ComboBox(QWidget* parent = nullptr);
    ~ComboBox() override;
    void setDescription(const QString& text);
    QString description() const { return m_description; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;
    // A list without choices shows a number in the display unit.
    bool followsUnits() const override;

signals:
    void integerVariableValueChanged(int value);
    void ui2LoggerMsg(const QString& line);

protected:
    void display(Refresh why, bool changed) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private slots:
    // The open list's choice, before the box takes it.
    void listChose(const QModelIndex& index);

private:
    void chosen(int index);
    // Writes the choice at `index`; true when the store holds it afterwards.
    bool take(int index);
    // The open list reports its choice here first.
    void takeListChoices();
    void fill();
    // The open list's highlight moves to the stored choice at `pos` (none: the list closes).
    void followInOpenList(int pos);
    QStringList choiceTexts();
    bool popupMade() const;
    QString m_description;
    mutable bool m_hintAsked = false;
    bool m_popupFontPending = false;
    bool m_listTaken = false;
};

} // namespace Widgets
} // namespace Mivo
