#include "setupthermo.h"
#include "ui_setupthermo.h"

#include "operatorentry.h"
#include "pagewrite.h"

#include "datastore.h"

SetupThermo::SetupThermo(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::SetupThermo)
{
    ui->setupUi(this);
    tabWidget = ui->tabWidget;
    store = ui->mivoEdMaxTemp->dataStore();
    // The clamp holds whenever the maximum temperature changes, shown or not, whoever
    // changed it.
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
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    const std::string reference = ui->mivoEdMaxTemp->variableName().toStdString();
    const QString user = OperatorEntry::isWriting(ui->mivoEdMaxTemp->variableIndex()) ? PageWrite::ownUser()
                                                                                      : PageWrite::systemUser();
    for (std::size_t i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName.empty() || d.maxRefName != reference)
            continue;
        if (store->getValueAsInt(d.index) <= newValue)
            continue;
        // Compare with what the controller holds now: at start-up the maximum may arrive
        // before the variable's own first read.
        if (store->fetchRemoteVariable(d.index)) {
            store->setDirty(d.index, true);
            if (store->getValueAsInt(d.index) <= newValue)
                continue;
        }
        PageWrite::setValue(*store, d.index, newValue, user);
        store->fetchRemoteVariable(d.index);
        store->setDirty(d.index, true);
    }
}
