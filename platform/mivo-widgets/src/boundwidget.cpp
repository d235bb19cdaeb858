/*
 * Ties a widget to one variable of a data store, shows its value and passes the operator's input
 * back. A name is resolved to a store and an index, which the registry learns too; a refresh then
 * reads the raw value, compares it with the last one and calls the subclass's display(). Input
 * goes to an installed handler or, without one, through an access level check to the store.
 * Widgets that borrow another's unit are linked in both directions, so either side can go away
 * first.
 */
#include "mivo/widgets/boundwidget.h"

#include <QLineEdit>

#include "widgetregistry.h"

#include "datastore.h"
#include "displayunit.h"
#include "displayunitmanager.h"
#include "pollrates.h"
#include "variabledescr.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>

namespace Mivo {
namespace Widgets {

const char* const BoundWidget::kPlaceholderName = "DataStore variable name";

namespace {

// Unknown names are logged once each.
void logUnboundOnce(const QString& what)
{
    // The set holds whole messages, so the same unknown name on two named widgets gives two lines.
    // The mutex guards the set and the output together.
    static std::mutex mutex;
    static std::set<QString> logged;
    std::lock_guard<std::mutex> lock(mutex);
    if (logged.insert(what).second)
        qWarning().noquote() << what;
}

// Tabs separate the fields of loggerLine(); one inside a field would shift those after it.
QString noTabs(QString s)
{
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

// A function-local static exists from its first use, whatever the order of static initialisation.
// While it is empty it tests false and the built-in write path applies.
OperatorWriteHandler& writeHandler()
{
    static OperatorWriteHandler handler;
    return handler;
}

OperatorEntryCheck& entryCheck()
{
    static OperatorEntryCheck check;
    return check;
}

} // namespace

// The handler replaces the built-in level check as well as the store write, so it has to decide on
// access itself. Setting an empty one brings the built-in path back.
void setOperatorWriteHandler(OperatorWriteHandler handler)
{
    writeHandler() = std::move(handler);
}

void setOperatorEntryCheck(OperatorEntryCheck check)
{
    entryCheck() = std::move(check);
}

BoundWidget::BoundWidget(QWidget* self) : m_self(self)
{
    WidgetRegistry::instance().track(this);
}

BoundWidget::~BoundWidget()
{
    setUnitSource(nullptr);
    // Clears the pointers directly: setUnitSource(nullptr) on a dependent would erase from the
    // very vector this loop walks.
    for (BoundWidget* d : m_unitDependents)
        d->m_unitSource = nullptr;
    WidgetRegistry::instance().untrack(this);
}

// Keeps both ends in step: a widget with a source stands once in that source's list. The early
// return prevents a second entry for the same source.
void BoundWidget::setUnitSource(BoundWidget* source)
{
    if (m_unitSource == source)
        return;
    if (m_unitSource) {
        auto& v = m_unitSource->m_unitDependents;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    m_unitSource = source;
    if (m_unitSource)
        m_unitSource->m_unitDependents.push_back(this);
}

void BoundWidget::unitsChanged()
{
    // Walks a copy, since a refresh can run other code that adds or removes dependents.
    const std::vector<BoundWidget*> dependents = m_unitDependents;
    for (BoundWidget* d : dependents)
        d->refreshFromStore(Refresh::Units);
}

void BoundWidget::setVariableName(const QString& name)
{
    bind(name);
}

void BoundWidget::setVariableName(const std::string& name)
{
    bind(QString::fromStdString(name));
}

void BoundWidget::setVariableName(const char* name)
{
    bind(QString::fromUtf8(name ? name : ""));
}

// The unbinding() hook runs first, while store and index still lead to the old variable, so a
// subclass can still write to it. Resetting them earlier would leave it nothing to write to.
void BoundWidget::unbind()
{
    if (isBound())
        unbinding();
    showStale(false);
    WidgetRegistry::instance().setBinding(this, nullptr, -1);
    m_store.reset();
    m_index = -1;
    m_last = RawValue();
}

// The name is kept even if it does not resolve, and already holds the new one when unbinding()
// runs. Dependents are told last, so they follow the final state, bound or not.
void BoundWidget::bind(const QString& name)
{
    m_name = name;
    unbind();
    bindTo(name);
    unitsChanged();
}

void BoundWidget::bindTo(const QString& name)
{
    // The trimmed copy serves this test only; the lookup below uses the name as given.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(kPlaceholderName))
        return;
    std::shared_ptr<DataStore> store = WidgetRegistry::instance().defaultStore();
    const QString who = m_self && !m_self->objectName().isEmpty() ? m_self->objectName()
                                                                  : QStringLiteral("(unnamed widget)");
    if (!store) {
        logUnboundOnce(QStringLiteral("Mivo::Widgets: no default data store; %1 stays unbound from \"%2\"")
                           .arg(who, name));
        return;
    }
    const std::string key = name.toStdString();
    // An unknown name throws here; catching it leaves this one widget unbound instead of ending
    // the caller's work.
    try {
        // The engine names an undefined variable itself (once per name).
        store->checkVariable(key);
    } catch (const std::exception&) {
        logUnboundOnce(QStringLiteral("Mivo::Widgets: unknown variable \"%1\"; %2 stays unbound").arg(name, who));
        return;
    }
    const int index = store->indexOf(key);
    if (index < 0)
        return;
    // Store and index must be set before the refresh, which reads the value through them.
    m_store = std::move(store);
    m_index = index;
    WidgetRegistry::instance().setBinding(this, m_store.get(), m_index);
    refreshFromStore(Refresh::Bind);
    showStale(m_store->isStale(m_index));
}

VariableDescr& BoundWidget::variableDescr()
{
    if (isBound())
        return m_store->getDescription(m_index);
    // Shared by the unbound widgets and not deleted, so the returned reference stays valid. The
    // index is set back to -1 on each call.
    static VariableDescr* empty = new VariableDescr;
    empty->index = -1;
    return *empty;
}

std::shared_ptr<DataStore> BoundWidget::dataStore() const
{
    if (m_store)
        return m_store;
    return WidgetRegistry::instance().defaultStore();
}

void BoundWidget::setRaw(bool on)
{
    m_raw = on;
    if (isBound())
        refreshFromStore(Refresh::Units);
}

void BoundWidget::setDescriptionAppend(bool on)
{
    m_descriptionAppend = on;
    if (isBound())
        refreshFromStore(Refresh::Units);
}

void BoundWidget::setDisplayParenthesis(bool on)
{
    m_displayParenthesis = on;
    if (isBound())
        refreshFromStore(Refresh::Units);
}

// From here on the unit is explicit and the variable's own no longer counts; an empty name means
// no unit. Dependents are told even if this widget is unbound.
void BoundWidget::setDisplayUnit(const QString& unit)
{
    m_unitExplicit = true;
    m_unitName = unit;
    if (isBound())
        refreshFromStore(Refresh::Units);
    unitsChanged();
}

std::shared_ptr<DisplayUnit> BoundWidget::nativeUnitPtr() const
{
    if (!isBound())
        return nullptr;
    return m_store->getDescription(m_index).nativeUnit;
}

// An explicit unit wins, then the default for the variable's kind, then its native unit. With kind
// 3 and a default set for 3, that default is returned; with kind 0 or no default, the native unit.
std::shared_ptr<DisplayUnit> BoundWidget::displayUnitPtr() const
{
    if (m_unitExplicit) {
        if (m_unitName.isEmpty())
            return nullptr;
        return DisplayUnitManager::Unit(m_unitName.toStdString());
    }
    if (!isBound())
        return nullptr;
    const VariableDescr& d = m_store->getDescription(m_index);
    if (!d.nativeUnit)
        return nullptr;
    const int kind = d.unitKind();
    if (kind != 0)
        if (auto def = DisplayUnitManager::GetDefaultDisplayUnit(kind))
            return def;
    return d.nativeUnit;
}

QString BoundWidget::displayUnit() const
{
    if (m_unitExplicit)
        return m_unitName;
    auto unit = displayUnitPtr();
    return unit ? QString::fromStdString(unit->name()) : QString();
}

void BoundWidget::showStale(bool stale)
{
    if (m_stale == stale || !m_self)
        return;
    m_stale = stale;
    m_self->setProperty("stale", stale);
    // A widget holds one graphics effect and setting another deletes the first. The object name
    // marks the effect made here, so that only this one is removed again.
    static const QString kLook = QStringLiteral("mivoStaleLook");
    QGraphicsEffect* effect = m_self->graphicsEffect();
    if (stale) {
        if (effect)
            return; // an effect of the page's own stays; the property still tells
        auto* look = new QGraphicsOpacityEffect(m_self);
        look->setObjectName(kLook);
        look->setOpacity(0.4);
        m_self->setGraphicsEffect(look);
    } else if (effect && effect->objectName() == kLook) {
        m_self->setGraphicsEffect(nullptr);
    }
}

// Not re-entrant: a call made during display() just sets m_pending, and the outer call shows the
// newer value in another round.
void BoundWidget::refreshFromStore(Refresh why)
{
    if (m_refreshing) {
        // A change made from inside this widget's own signal: shown right after it.
        m_pending = true;
        return;
    }
    // Showing a value is no read of the GUI thread's code (pollrates.h).
    QuietReads quiet;
    // Only these two reasons can be deferred. The comparison comes before m_last is updated and
    // tells the registry whether there is anything new.
    if ((why == Refresh::Dirty || why == Refresh::All) && isBound()
        && WidgetRegistry::instance().deferWhileHidden(this, currentRaw() == m_last))
        return; // nothing new to hold: shown again when the widget is shown
    // If display() leads to the widget's deletion, this pointer turns null and the function leaves
    // without touching a member, m_refreshing included.
    QPointer<QWidget> alive(m_self);
    m_refreshing = true;
    // If a receiver writes 5 while 3 is being shown, round two reads 5, finds it differs from 3
    // and reports a change. The limit of 16 stops receivers that keep changing the value from
    // looping for ever.
    for (int round = 0; round < 16; ++round) {
        m_pending = false;
        bool changed = false;
        // A Text refresh leaves m_last alone, so a new value is still noticed by the next refresh.
        // Bind and Units store the value but do not report it as changed.
        if (isBound() && why != Refresh::Text) {
            const RawValue now = currentRaw();
            changed = why != Refresh::Bind && why != Refresh::Units && now != m_last;
            m_last = now;
        }
        display(why, changed);
        if (!alive)
            return; // deleted by a receiver of its signal
        if (!m_pending)
            break;
        why = Refresh::Changed;
    }
    m_refreshing = false;
}

// Builds the form used for comparison: strings by their text, booleans as 0 or 1, other kinds by
// their 32 bits, without unit or decimals.
RawValue BoundWidget::currentRaw() const
{
    RawValue r;
    if (!isBound())
        return r;
    const VariableDescr& d = m_store->getDescription(m_index);
    r.valid = true;
    r.kind = d.kind;
    if (d.isCString()) {
        r.text = m_store->getCString(m_index);
    } else {
        const VariableValue v = m_store->getValue(m_index);
        if (v.kind == PLC_STRING)
            r.text = v.text();
        else if (v.kind == PLC_BOOL)
            r.bits = v.b ? 1u : 0u;
        else
            r.bits = v.u32;
    }
    return r;
}

int BoundWidget::currentInt() const
{
    return isBound() ? m_store->getValueAsInt(m_index) : 0;
}

QString BoundWidget::decimalText() const
{
    if (!isBound())
        return QString();
    return QString::fromStdString(m_store->getValueDecimalRepr(m_index, displayUnitPtr()));
}

QString BoundWidget::stringText() const
{
    if (!isBound())
        return QString();
    const VariableDescr& d = m_store->getDescription(m_index);
    if (d.isCString()) {
        const std::string bytes = m_store->getCString(m_index);
        // Cuts at the first zero byte: eight bytes holding "AB" and six zeros give a text of
        // length 2.
        return QString::fromUtf8(bytes.c_str(), int(strnlen(bytes.c_str(), bytes.size())));
    }
    return QString::fromStdString(m_store->getValueAsString(m_index));
}

QString BoundWidget::choiceText() const
{
    if (!isBound())
        return QString();
    const VariableDescr& d = m_store->getDescription(m_index);
    const int pos = d.choiceIndex(m_store->getValue(m_index));
    if (pos < 0)
        return QString();
    // The variable's name is the disambiguation, so one word can be translated differently for two
    // variables.
    return QCoreApplication::translate("QObject", d.choices[size_t(pos)].text.c_str(), d.name.c_str());
}

QString BoundWidget::translatedDescription() const
{
    if (!isBound())
        return QString();
    return m_store->getDescription(m_index).trDescription();
}

// The level must reach levels[3]: with an edit level of 3, level 2 is refused and logged, level 3
// passes.
bool BoundWidget::operatorMayWrite() const
{
    if (!isBound())
        return false;
    const int level = m_store->accessLevel();
    const int edit = m_store->getDescription(m_index).levels[3];
    if (level >= edit)
        return true;
    qWarning().noquote() << QStringLiteral("Mivo::Widgets: %1: access level %2 is below the edit level %3 of %4; "
                                           "change refused")
                                .arg(m_self ? m_self->objectName() : QString())
                                .arg(level)
                                .arg(edit)
                                .arg(m_name);
    return false;
}

bool BoundWidget::operatorMayEnter() const
{
    if (!isBound())
        return false;
    if (const OperatorEntryCheck& check = entryCheck())
        return check(operatorWriteOf());
    return operatorMayWrite();
}

OperatorWrite BoundWidget::operatorWriteOf() const
{
    // The store pointer is not owning, so the request is meant for use during the call.
    OperatorWrite w;
    w.store = m_store.get();
    w.index = m_index;
    w.widget = m_self;
    return w;
}

// Without a handler, a take-back goes out before the level check, so a command can be ended even
// when the level no longer allows starting one. The momentary flag reaches only a handler.
bool BoundWidget::operatorWrite(double number, bool momentary, bool takeBack)
{
    if (!isBound())
        return false;
    if (const OperatorWriteHandler& handler = writeHandler()) {
        OperatorWrite w = operatorWriteOf();
        w.number = number;
        w.momentary = momentary;
        w.takeBack = takeBack;
        return handler(w);
    }
    const VariableDescr& d = m_store->getDescription(m_index);
    if (takeBack)
        return m_store->takeBack(m_index, VariableValue::fromNumber(d.kind, number));
    if (!operatorMayWrite())
        return false;
    return m_store->setValue(m_index, VariableValue::fromNumber(d.kind, number));
}

bool BoundWidget::operatorWriteText(const std::string& utf8)
{
    if (!isBound())
        return false;
    if (const OperatorWriteHandler& handler = writeHandler()) {
        OperatorWrite w = operatorWriteOf();
        w.isText = true;
        w.text = utf8;
        return handler(w);
    }
    if (!operatorMayWrite())
        return false;
    if (variableDescr().isCString())
        return m_store->setCString(m_index, utf8);
    return m_store->setValue(m_index, utf8);
}

bool BoundWidget::showValueInsteadOfText()
{
    if (!isBound())
        return false;
    refreshFromStore(Refresh::Text);
    return true;
}

QString BoundWidget::showText(QLineEdit* edit)
{
    const QString text = stringText();
    edit->setText(text);
    // Cleared after setText(), so that text from the store does not count as typed in
    // commitText().
    m_typed = false;
    return text;
}

// Returns true, with a log line, only if the stored text really changed. If "ABCDEF" is stored as
// "ABCD", the field is set to "ABCD" and that is what gets logged.
bool BoundWidget::commitText(QLineEdit* edit, QString& logLine)
{
    if (!isBound() || edit->isReadOnly() || !edit->isEnabled() || !m_typed)
        return false;
    m_typed = false;
    const QString before = stringText();
    const QString typed = edit->text();
    if (typed == before)
        return false;
    // The result is not needed: reading the store again shows what was taken.
    operatorWriteText(typed.toStdString());
    const QString after = stringText();
    // A refused or shortened write shows what the store holds.
    if (edit->text() != after)
        edit->setText(after);
    if (after == before)
        return false;
    logLine = loggerLine(before, after);
    return true;
}

QString BoundWidget::loggerLine(const QString& oldText, const QString& newText) const
{
    QString description;
    if (isBound())
        description = QString::fromStdString(m_store->getDescription(m_index).description);
    // Four fields: name, untranslated description, old text, new text. An unbound widget leaves
    // the description empty but keeps its place.
    return QStringList{noTabs(m_name), noTabs(description), noTabs(oldText), noTabs(newText)}.join(
        QLatin1Char('\t'));
}

void BoundWidget::traceValue(const QString& shown) const
{
    if (m_trace)
        qDebug().noquote() << QStringLiteral("Mivo::Widgets: %1 (%2) = %3")
                                  .arg(m_self ? m_self->objectName() : QString(), m_name, shown);
}

} // namespace Widgets
} // namespace Mivo
