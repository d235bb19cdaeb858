#pragma once
// Shared by the engineer overview page tests: the shipped variable database linked to the
// controller stand-in, and small lookups on a built page.
#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QStringList>
#include <QRegularExpression>
#include <QString>
#include <QWidget>

#include <algorithm>

namespace EngineerOverview {

// The shipped fragments with their controller connection pointed at the harness's stand-in.
inline QString shippedWithController()
{
    QString text = PressconTest::shippedDbText();
    text.replace(QRegularExpression(QStringLiteral("^connection plc [^\\n]*"),
                                    QRegularExpression::MultilineOption),
                 QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@ unit=1"));
    return text;
}

// The plain labels directly inside `parent` at column x, top to bottom.
inline QList<QLabel*> labelsAt(QWidget* parent, int x)
{
    QList<QLabel*> out;
    for (QLabel* l : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l->geometry().x() == x && !l->inherits("Mivo::Widgets::Label") && !l->inherits("Mivo::Widgets::UnitLabel"))
            out << l;
    std::sort(out.begin(), out.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    return out;
}

// The widgets directly inside `parent` whose top edge lies at y.
inline QList<QWidget*> widgetsAtY(QWidget* parent, int y)
{
    QList<QWidget*> out;
    for (QWidget* w : parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->geometry().y() == y)
            out << w;
    return out;
}

// Drives every bound edit field and value label of `page` against the controller: a value
// set in the controller shows in every field and label bound to the variable, and a value
// entered in an enabled field reaches the controller. Returns what went wrong, one line each.
inline QStringList checkBoundValues(PressconTest::PageHarness& h, QWidget* page)
{
    QStringList failures;
    QMap<QString, QList<QWidget*>> byVariable;
    for (auto* e : page->findChildren<Mivo::Widgets::EditInteger*>())
        byVariable[e->variableName()] << e;
    for (auto* l : page->findChildren<Mivo::Widgets::Label*>())
        byVariable[l->variableName()] << l;
    int raw = 101;
    for (auto it = byVariable.cbegin(); it != byVariable.cend(); ++it, raw += 7) {
        const std::string var = it.key().toStdString();
        if (!h.store()->hasVariable(var)) {
            failures << it.key() + QStringLiteral(": not declared");
            continue;
        }
        const int index = h.store()->indexOf(var);
        if (!h.setControllerInt(var, raw) || !h.waitForStoreInt(var, raw)) {
            failures << it.key() + QStringLiteral(": controller value did not arrive");
            continue;
        }
        const QString shown = QString::fromStdString(h.store()->getValueDecimalRepr(index));
        for (QWidget* w : it.value()) {
            auto text = [w] {
                if (auto* e = qobject_cast<QLineEdit*>(w))
                    return e->text();
                return static_cast<QLabel*>(w)->text();
            };
            if (!PressconTest::PageHarness::waitUntil([&] { return text() == shown; }, 2000))
                failures << QStringLiteral("%1 (%2): shows '%3', not '%4'").arg(w->objectName(), it.key(), text(), shown);
        }
        for (QWidget* w : it.value()) {
            auto* e = qobject_cast<Mivo::Widgets::EditInteger*>(w);
            if (!e || !e->isEnabled() || e->isReadOnly())
                continue;
            e->setIntegerValue(raw + 3);
            if (!PressconTest::PageHarness::waitUntil([&] { return h.controllerInt(var) == raw + 3; }, 3000))
                failures << QStringLiteral("%1 (%2): entry did not reach the controller").arg(w->objectName(), it.key());
            break;
        }
    }
    return failures;
}

} // namespace EngineerOverview
