/*
 * Builds the analog input page in one of two layouts and handles its calibration buttons. The
 * constructor hides what the mode does not use and connects the buttons in mode 1; setMinMaxValues
 * then copies a channel's raw reading into its minimum or maximum through WriteGate.
 */
#include "formsetupadc.h"
#include "ui_formsetupadc.h"

#include "datastore.h"
#include "writegate.h"

#include <QPushButton>

namespace {

constexpr int kChannels = 10;

} // namespace

formSetupADC::formSetupADC(QWidget* parent, int mode)
    : QFrame(parent)
    , ui(new Ui::formSetupADC)
{
    ui->setupUi(this);
    dataStore = ui->real0->dataStore();

    if (mode == 1) {
        const QList<QWidget*> hidden{
            ui->label1, ui->label2, ui->label3, ui->sel1, ui->sel2, ui->sel3,
            ui->real1, ui->real2, ui->real3, ui->realC1, ui->realC2, ui->realC3,
            ui->minU1, ui->minU2, ui->minU3, ui->minC1, ui->minC2, ui->minC3,
            ui->maxU1, ui->maxU2, ui->maxU3, ui->maxC1, ui->maxC2, ui->maxC3,
            ui->pbSetMin1, ui->pbSetMin2, ui->pbSetMin3, ui->pbSetMax1, ui->pbSetMax2, ui->pbSetMax3};
        for (QWidget* w : hidden)
            w->hide();
        // The buttons of channels 1 to 3 are connected too, although this mode hides them.
        for (QPushButton* b : {ui->pbSetMin0, ui->pbSetMin1, ui->pbSetMin2, ui->pbSetMin3,
                               ui->pbSetMax0, ui->pbSetMax1, ui->pbSetMax2, ui->pbSetMax3})
            connect(b, &QAbstractButton::clicked, this, &formSetupADC::setMinMaxValues);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->sel0, ui->sel1, ui->sel2, ui->sel3, ui->sel4, ui->sel5, ui->sel6, ui->sel7, ui->sel8, ui->sel9,
                 ui->pbSetMin0, ui->pbSetMin1, ui->pbSetMin2, ui->pbSetMin3,
                 ui->pbSetMax0, ui->pbSetMax1, ui->pbSetMax2, ui->pbSetMax3})
            w->hide();
    }
}

formSetupADC::~formSetupADC()
{
    delete ui;
}

void formSetupADC::setMinMaxValues()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button || !dataStore)
        return;
    // The name gives both the limit and the channel: pbSetMax2 leaves "2" and selects the maximum
    // table.
    QString name = button->objectName();
    int target = -1;
    if (name.contains(QLatin1String("pbSetMin"))) {
        name.remove(QStringLiteral("pbSetMin"));
        target = ui->minU0->variableIndex();
    } else if (name.contains(QLatin1String("pbSetMax"))) {
        name.remove(QStringLiteral("pbSetMax"));
        target = ui->maxU0->variableIndex();
    } else {
        return;
    }
    bool ok = false;
    const int channel = name.toInt(&ok, 10);
    // Only the page's own channels: a stray number would reach an unrelated variable.
    if (!ok || channel < 0 || channel >= kChannels)
        return;
    // Both indices belong to channel 0, and the channel is added to them, so each table must be
    // consecutive in the store. With real0 at 50 and maxU0 at 200, channel 2 copies 52 to 202. An
    // unresolved -1 has to be caught before the addition, which could turn it into a valid index.
    const int source = ui->real0->variableIndex();
    if (source < 0 || target < 0)
        return;
    // The live reading becomes the limit: the operator's set-point change, logged like any other.
    const int index = target + channel;
    const int reading = dataStore->getValueAsInt(source + channel);
    WriteGate::set(*dataStore, index, reading, WriteGate::Origin::Operator);
}
