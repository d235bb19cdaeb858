#pragma once
// The operator's entry through the panel's numeric keypad, filled for a bound field as the
// main window fills it (limits, old value, variable) and driven by its keys. For page tests
// where a page tells the operator's entry from a value of the controller or a recipe.
//
//   PressconTest::KeypadEntry keypad(page);
//   QVERIFY(keypad.enter(page->findChild<Mivo::Widgets::EditInteger*>("PosEnd"), "310.5"));
#include "pageharness.h"
#include "tinputvalue.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QTest>

namespace PressconTest {

class KeypadEntry {
public:
    explicit KeypadEntry(QWidget* parent)
        : keypad(new TInputValue(parent))
    {
        keypad->setCloseInterval(60000);
        // Created closed, as at start-up; its first showing is special.
        keypad->accept();
        keypad->show();
        keypad->accept();
    }

    // Types `text` and Enter for the field's variable. True when the keypad wrote it.
    bool enter(Mivo::Widgets::EditInteger* field, const QString& text)
    {
        if (!field || field->variableIndex() < 0)
            return false;
        std::shared_ptr<Mivo::DataStore> store = field->dataStore();
        const int index = field->variableIndex();
        const QString minText = QString::fromStdString(store->getMinDecimalRepr(index, field->displayUnitPtr()));
        const QString maxText = QString::fromStdString(store->getMaxDecimalRepr(index, field->displayUnitPtr()));
        keypad->minimum = minText.toFloat();
        keypad->maximum = maxText.toFloat();
        keypad->currentValue = field->text().toFloat();
        keypad->labelMin->setText(QStringLiteral("min=") + minText);
        keypad->labelMax->setText(QStringLiteral("max=") + maxText);
        keypad->labelAct->setText(field->text());
        keypad->mivoEditOldVal->setDisplayUnit(field->displayUnit());
        keypad->mivoEditOldVal->setVariableName(field->variableName());
        keypad->mySelectAll();
        keypad->show();
        if (!QTest::qWaitForWindowExposed(keypad))
            return false;
        return PageHarness::typeOnKeypad(keypad, text) && keypad->notice().isEmpty();
    }

    TInputValue* keypad;
};

} // namespace PressconTest
