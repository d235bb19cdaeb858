#include "setupthermo.h"
#include "ui_setupthermo.h"

#include "datastore.h"

SetupThermo::SetupThermo(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::SetupThermo)
{
    ui->setupUi(this);
    tabWidget = ui->tabWidget;
    // The clamp is connected only while the page is shown, so it never runs without a store.
    store = ui->mivoEdMaxTemp->dataStore();
}

SetupThermo::~SetupThermo()
{
    delete ui;
}

void SetupThermo::showEvent(QShowEvent* event)
{
    connect(ui->mivoEdMaxTemp, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &SetupThermo::minMaxRefAdj);
    QWidget::showEvent(event);
}

void SetupThermo::hideEvent(QHideEvent* event)
{
    disconnect(ui->mivoEdMaxTemp, &Mivo::Widgets::EditInteger::integerVariableValueChanged, nullptr, nullptr);
    QWidget::hideEvent(event);
}

// Lowers every remote variable whose maximum is the maximum-temperature variable and whose
// value lies above the new maximum; raising the maximum changes nothing.
void SetupThermo::minMaxRefAdj(int newValue)
{
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    const std::string reference = ui->mivoEdMaxTemp->variableName().toStdString();
    for (std::size_t i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName.empty() || d.maxRefName != reference)
            continue;
        if (store->getValueAsInt(d.index) <= newValue)
            continue;
        store->setValue(d.index, newValue);
        store->fetchRemoteVariable(d.index);
        store->setDirty(d.index, true);
    }
}
