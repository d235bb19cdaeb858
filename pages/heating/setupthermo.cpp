#include "setupthermo.h"
#include "ui_setupthermo.h"

#include "operatorentry.h"
#include "unitcaption.h"
#include "writegate.h"

#include "datastore.h"

SetupThermo::SetupThermo(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::SetupThermo)
{
    ui->setupUi(this);
    // The page shows what lies within the main window's page area; the form's tab widget
    // reaches far beyond it, over nothing but the legend it parks there.
    setProperty("designedSize", QSize(696, height()));
    tabWidget = ui->tabWidget;
    // The actual temperatures' row captions name the unit the temperatures are shown in.
    for (const auto& row : {std::make_pair(ui->label_4, ui->mivoLabelZ0), std::make_pair(ui->label_9, ui->mivoLabelZ0_3)})
        UnitCaption::follow(row.first, row.second, [](const QString& unit) { return tr("Actual (%1)").arg(unit); });
    store = ui->mivoEdMaxTemp->dataStore();
    // The operator's new maximum temperature lowers the set temperatures above it, shown or
    // not; a maximum from the controller or a recipe comes with the machine's own values.
    if (store)
        connect(ui->mivoEdMaxTemp, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
                &SetupThermo::minMaxRefAdj);
}

SetupThermo::~SetupThermo()
{
    delete ui;
}

// Lowers every remote variable whose maximum is the maximum-temperature variable and whose
// value lies above the new maximum; raising the maximum changes nothing.
void SetupThermo::minMaxRefAdj(int newValue)
{
    if (!OperatorEntry::isWriting(ui->mivoEdMaxTemp->variableIndex()))
        return;
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    const std::string reference = ui->mivoEdMaxTemp->variableName().toStdString();
    // Each on its own: one refused (and said) holds the others not back.
    for (std::size_t i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName.empty() || d.maxRefName != reference)
            continue;
        if (store->getValueAsInt(d.index) > newValue)
            WriteGate::set(*store, d.index, newValue, WriteGate::Origin::Derived);
    }
}
