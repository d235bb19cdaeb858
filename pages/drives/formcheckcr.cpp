/*
 * Binds display widgets to PLC variables by address. A changed field reaches bindToAddress()
 * through addressChanged(), which identifies it by sender(); addresses already known come in
 * through StoreWatch. The number in the field's object name selects the target widget, so the
 * object names in the form must keep their numbering.
 */
#include "formcheckcr.h"
#include "storewatch.h"
#include "ui_formcheckcr.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

namespace {

const QString kFieldPrefix = QStringLiteral("mivoEI");

} // namespace

formCheckCR::formCheckCR(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formCheckCR)
{
    ui->setupUi(this);
    for (int n = 0; n < kFields; ++n) {
        auto* field = findChild<Mivo::Widgets::EditInteger*>(kFieldPrefix + QString::number(n));
        if (field)
            connect(field, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
                    &formCheckCR::addressChanged);
    }
    // Set before the loop below, because bindToAddress() does nothing without a store.
    store = ui->mivoLabel1->dataStore();
    // The addresses the controller holds bind their widgets too, not only a change of them.
    for (int n = 0; n < kFields; ++n)
        if (auto* field = findChild<Mivo::Widgets::EditInteger*>(kFieldPrefix + QString::number(n)))
            StoreWatch::showKnownValue(this, *field, [this, field](int address) { bindToAddress(field, address); });
}

formCheckCR::~formCheckCR()
{
    delete ui;
}

void formCheckCR::addressChanged(int value)
{
    bindToAddress(qobject_cast<Mivo::Widgets::EditInteger*>(sender()), value);
}

void formCheckCR::bindToAddress(const QObject* field, int value)
{
    if (!field || !store)
        return;
    QString name = field->objectName();
    if (!name.contains(kFieldPrefix))
        return;
    const int n = name.remove(kFieldPrefix).toInt();
    if (n < 0 || n >= kFields)
        return;

    // The local copy must outlive match, which points into it.
    const std::vector<Mivo::VariableDescr> descrs = store->getDescriptions();
    const Mivo::VariableDescr* match = nullptr;
    for (const Mivo::VariableDescr& d : descrs) {
        if (d.isRemote() && d.remoteInfo.address() == value) {
            match = &d;
            break;
        }
    }
    // An address that no remote variable has leaves the widget's earlier binding in place.
    if (!match)
        return;

    if (n < kCoilFields) {
        if (auto* led = findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED%1").arg(n + 1)))
            led->setVariableName(match->name);
    } else {
        // Fields 24 to 39 map to labels 1 to 16: field 24 gives 24 - 23 = 1.
        if (auto* label = findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLabel%1").arg(n - 23)))
            label->setVariableName(match->name);
    }
}
