#pragma once
// The part every bound widget shares: binding to a variable of the default store, the
// common accessors and presentation settings, display units, change detection and the
// operator-write gate. Not a QObject: each widget class derives from its Qt base first and
// from BoundWidget second, so no bound class derives from another bound class.
//
// Binding. setVariableName(name) binds to `name` in the default store and shows the value
// at once (without a value-changed signal). It may be called again with another or the
// same name. An empty name, the placeholder "DataStore variable name", a name the store
// does not define, or no default store: the widget stays unbound, keeps its own text and
// state and writes nothing; an unknown name is logged once (the engine names it too).
// variableName() gives back the last text set, unchanged.
//
// Refresh model. The widget library watches the store's notifier: a value change of a
// bound variable (from any source, also while the widget is hidden), setDirty(i, true),
// Label::ds2ui() and a change of the default display units each make the affected widgets
// show their value again. A value-changed signal goes out only when the stored raw value
// differs from the last one the widget showed (strings and C strings by bytes), never at
// binding and never for a change of units.
//
// Texts set from outside. A text that a page or the form (uic's retranslateUi) sets on a
// bound Label or text field never stands in for the value: the widget shows the
// store's value again at once (setText, also through the "text" property). A language
// change shows every bound widget again (translated choices and descriptions). Text fields
// write only what the operator typed: leaving a field whose text came from anywhere else
// writes nothing.
//
// Display unit (EditInteger, Label, UnitLabel): setDisplayUnit("name") fixes it ("" means
// none: the native value, unconverted); never set, it is the default unit of the
// variable's unit kind at display time, or the native unit when the kind has no default.
// An explicit unit survives rebinding.
//
// Operator writes (combo box, check box, text fields, spin box, push button) go through the
// operator-write handler when the program installed one (setOperatorWriteHandler): it writes
// the store or refuses, and the widget then shows what the store holds. Without a handler
// they are refused, logged and undone on screen when the store's access level is below the
// variable's edit level (levels[3]), and written to the store otherwise. Program writes
// (setIntegerValue, pages, OPC UA) are not gated.
//
// Stale values: while the controller refuses the bound variable's read, or the link has not
// read it within its period (DataStore::isStale), the widget shows its last value faded
// (opacity 0.4) with the dynamic property "stale" true, so that nobody takes it for the
// machine's present value.
//
// Presentation settings: trace (true logs every value change with qDebug), refresh
// (stored only: every bound widget follows changes anyway), raw, descriptionAppend,
// displayParenthesis and emitInterval; each class uses those that mean something to it.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

class QLineEdit;

namespace Mivo {
class DataStore;
class DisplayUnit;
class VariableDescr;

namespace Widgets {

class WidgetRegistry;

// One write of the operator's input made on a bound widget.
struct OperatorWrite {
    Mivo::DataStore* store = nullptr;
    int index = -1;
    QWidget* widget = nullptr;
    bool isText = false;       // string variables and C strings: `text` (UTF-8)
    std::string text;
    double number = 0.0;       // numeric variables: the raw value to store
    bool momentary = false;    // a push button: 1 while held, 0 at its release
    bool takeBack = false;     // the push button's 0 that ends its own command
};
// Writes the store (or refuses) and returns true when the value was taken.
using OperatorWriteHandler = std::function<bool(const OperatorWrite&)>;
// Installs the handler for every bound widget (an empty handler restores the library's own
// writes). The GUI thread.
void setOperatorWriteHandler(OperatorWriteHandler handler);
// Whether the operator may change the widget's variable at all, asked before the value is
// known (text typed into a numeric field); the check tells a refusal itself. Installs it for
// every bound widget; without one, operatorMayWrite() decides. The GUI thread.
using OperatorEntryCheck = std::function<bool(const OperatorWrite&)>;
void setOperatorEntryCheck(OperatorEntryCheck check);

// Why a widget shows its value again.
enum class Refresh {
    Bind,    // bound or rebound: shown, no value-changed signal
    Changed, // the stored value changed
    Dirty,   // setDirty(i, true)
    All,     // Label::ds2ui() / DataStore::redisplayAll()
    Units,   // the default display units changed: shown again, no signal
    Text,    // a page, the form or a language change replaced the text: shown again, no
             // signal, the last shown value kept for the next change test
};

// The stored raw value as a widget compares it.
struct RawValue {
    bool valid = false;
    int32_t kind = 0;
    uint32_t bits = 0; // numeric payload
    std::string text;  // string kinds and C strings (bytes)

    bool operator==(const RawValue& o) const
    {
        return valid == o.valid && kind == o.kind && bits == o.bits && text == o.text;
    }
    bool operator!=(const RawValue& o) const { return !(*this == o); }
};

class BoundWidget {
public:
    // The placeholder text designer forms leave on unbound widgets.
    static const char* const kPlaceholderName;

    virtual ~BoundWidget();
    BoundWidget(const BoundWidget&) = delete;
    BoundWidget& operator=(const BoundWidget&) = delete;

    void setVariableName(const QString& name);
    void setVariableName(const std::string& name);
    void setVariableName(const char* name);
    QString variableName() const { return m_name; }
    // The bound variable's store index, -1 when unbound.
    int variableIndex() const { return m_index; }
    // The bound variable's descriptor; unbound: a shared empty descriptor (index -1).
    Mivo::VariableDescr& variableDescr();
    // The store the widget is bound to, else the default store (null when there is none).
    std::shared_ptr<Mivo::DataStore> dataStore() const;
    bool isBound() const { return m_index >= 0 && m_store != nullptr; }

    void setTrace(bool on) { m_trace = on; }
    bool trace() const { return m_trace; }
    void setRefresh(int refresh) { m_refresh = refresh; }
    int refresh() const { return m_refresh; }
    void setRaw(bool on);
    bool raw() const { return m_raw; }
    void setDescriptionAppend(bool on);
    bool descriptionAppend() const { return m_descriptionAppend; }
    void setDisplayParenthesis(bool on);
    bool displayParenthesis() const { return m_displayParenthesis; }
    void setEmitInterval(int ms) { m_emitInterval = ms; }
    int emitInterval() const { return m_emitInterval; }

    // Display unit (see above).
    void setDisplayUnit(const QString& unit);
    QString displayUnit() const;
    std::shared_ptr<Mivo::DisplayUnit> displayUnitPtr() const;
    std::shared_ptr<Mivo::DisplayUnit> nativeUnitPtr() const;
    // True when setDisplayUnit was called.
    bool hasExplicitDisplayUnit() const { return m_unitExplicit; }

    // Called by the library: show the value again for the given reason.
    void refreshFromStore(Refresh why);
    // Called by the library: the bound variable's value is stale (or fresh again).
    void showStale(bool stale);
    bool showsStale() const { return m_stale; }
    // The widget depends on the default display units.
    virtual bool followsUnits() const { return false; }

protected:
    explicit BoundWidget(QWidget* self);

    // Widget-specific display; `changed` is true when the raw value differs from the last
    // one shown and a value-changed signal is due.
    virtual void display(Refresh why, bool changed) = 0;
    // Called while a binding is about to end (rebinding, destruction): still bound.
    virtual void unbinding() {}

    // Unit labels that show this widget's display unit follow it.
    void setUnitSource(BoundWidget* source);
    BoundWidget* unitSource() const { return m_unitSource; }

    QWidget* self() const { return m_self; }
    Mivo::DataStore* store() const { return m_store.get(); }
    // The current raw value of the bound variable (invalid when unbound).
    RawValue currentRaw() const;
    const RawValue& lastRaw() const { return m_last; }
    // The raw value as an int (floats truncated toward zero, bools 0/1).
    int currentInt() const;
    // The value as the numeric fields show it: in the display unit, with the decimals.
    QString decimalText() const;
    // A string or C-string variable's text (C strings up to the first NUL, UTF-8).
    QString stringText() const;
    // The translated choice text of the current value, or "" when no choice matches.
    QString choiceText() const;
    // tr(description, name).
    QString translatedDescription() const;

    // A page or the form sets `text`: bound, the store's value is shown again and true is
    // returned; unbound, false (the caller shows the text).
    bool showValueInsteadOfText();
    // The operator typed into a text field (QLineEdit::textEdited).
    void noteTyped() { m_typed = true; }

    // The gate for operator writes without a handler; logs a refusal.
    bool operatorMayWrite() const;
    // The operator begins an entry: the program's entry check, or operatorMayWrite().
    bool operatorMayEnter() const;
    // Writes the operator's input through the handler, or checks operatorMayWrite() and
    // writes the store. True when the value was taken. A take-back (the 0 that ends the
    // widget's own command) needs no level and is kept over a link drop (DataStore::takeBack).
    bool operatorWrite(double number, bool momentary = false, bool takeBack = false);
    bool operatorWriteText(const std::string& utf8);
    // "name \t description \t old \t new", tabs in the texts turned into blanks.
    QString loggerLine(const QString& oldText, const QString& newText) const;
    void traceValue(const QString& shown) const;

    // Text fields (EditString, EditCString): show the variable's text and return it.
    QString showText(QLineEdit* edit);
    // The operator finished editing a text field: write a changed text that the operator
    // typed through the store (setCString for a C string) and show what the store holds.
    // True when the stored text changed; `logLine` then holds the change-log line.
    bool commitText(QLineEdit* edit, QString& logLine);

private:
    friend class WidgetRegistry;
    // The handler's request for this widget's variable, without the value.
    OperatorWrite operatorWriteOf() const;
    void bind(const QString& name);
    void bindTo(const QString& name);
    void unbind();
    void unitsChanged();

    QWidget* m_self;
    QString m_name;
    std::shared_ptr<Mivo::DataStore> m_store;
    int m_index = -1;
    RawValue m_last;
    bool m_trace = false;
    int m_refresh = 0;
    bool m_raw = false;
    bool m_descriptionAppend = false;
    bool m_displayParenthesis = false;
    int m_emitInterval = 500;
    bool m_unitExplicit = false;
    QString m_unitName;
    bool m_refreshing = false;
    bool m_pending = false;
    bool m_typed = false; // the text field holds text the operator typed
    bool m_stale = false; // shown faded: the variable's value is stale
    BoundWidget* m_unitSource = nullptr;
    std::vector<BoundWidget*> m_unitDependents;
};

} // namespace Widgets
} // namespace Mivo
