/*
 * Shows version numbers, held as integers in the data store, as text labels. The store and the
 * start of the version block both come from the mivoLbVer widget, and the block is used only when
 * it lies wholly inside the store. updateVersionLabels() turns it into texts; showing the page,
 * the refresh button and a change watch set up in the constructor all lead there.
 */
#include "formswversion.h"
#include "ui_formswversion.h"
#include "storewatch.h"

#include "datastore.h"

#include <QDebug>
#include <QShowEvent>

formSwVersion::formSwVersion(QWidget* parent)
    : QFrame(parent, Qt::WindowFlags())
    , ui(new Ui::formSwVersion)
{
    ui->setupUi(this);
    store = ui->mivoLbVer->dataStore();
    connect(ui->pbRefresh, &QPushButton::clicked, this, &formSwVersion::pbRefreshClicked);
    labelVer0 = ui->labelVer0;
    labelVer12 = ui->labelVer12;
    // The version labels follow the controller's version block, also while the page is shown.
    const int base = ui->mivoLbVer->variableIndex();
    // If the block is missing at this point no watch is set up, and the labels then change only on
    // show and refresh.
    if (store && base >= 0 && base + kVersionCount <= static_cast<int>(store->getNVariables())) {
        std::vector<int> block;
        for (int i = 0; i < kVersionCount; ++i)
            block.push_back(base + i);
        StoreWatch::followIndices(this, *store, block, [this] {
            // A hidden page can skip the update because showEvent() rebuilds the texts.
            if (isVisible())
                updateVersionLabels();
        }, StoreWatch::Later);
    }
}

formSwVersion::~formSwVersion()
{
    delete ui;
}

void formSwVersion::updateVersionLabels()
{
    const int base = ui->mivoLbVer->variableIndex();
    if (!store || base < 0 || base + kVersionCount > static_cast<int>(store->getNVariables())) {
        qWarning() << "formSwVersion: the version block (VerMnFwPlc and the 43 variables after it)"
                      " is missing from the store";
        return;
    }

    // Groups in reading order: first position, size, version cell.
    struct Group {
        int first;
        int size;
        QLabel* cell;
    };
    // The groups adjoin without gaps and the last one ends at 39 + 5 = 44, which is kVersionCount;
    // a new group must keep both in step.
    const Group groups[] = {
        {0, 3, ui->labelVer2},   // PLC FW
        {3, 3, ui->labelVer1},   // PLC LLEXEC
        {6, 3, ui->labelVer3},   // PLC SW Application
        {9, 5, ui->labelVer7},   // Injection Driver
        {14, 5, ui->labelVer8},  // Dosing Driver
        {19, 5, ui->labelVer6},  // Clamp Driver
        {24, 5, ui->labelVer4},  // Ejector Driver
        {29, 5, ui->labelVer5},  // FFE Driver
        {34, 5, ui->labelVer10}, // Injection Driver Slave
        {39, 5, ui->labelVer11}, // Injection Unit Pump
    };
    for (const Group& g : groups) {
        int v[5] = {};
        for (int i = 0; i < g.size; ++i)
            v[i] = store->getValueAsInt(base + g.first + i);
        // Five values 1, 2, 3, 4, 5 read "Sw 3.4.5 Fw 1.2", since the Fw pair is stored first.
        if (g.size == 3)
            g.cell->setText(QStringLiteral("%1.%2.%3").arg(v[0]).arg(v[1]).arg(v[2]));
        else
            g.cell->setText(QStringLiteral("Sw %1.%2.%3 Fw %4.%5")
                                .arg(v[2]).arg(v[3]).arg(v[4]).arg(v[0]).arg(v[1]));
    }
}

void formSwVersion::showEvent(QShowEvent* event)
{
    updateVersionLabels();
    QFrame::showEvent(event);
}

void formSwVersion::pbRefreshClicked()
{
    // Offline, the labels keep their present texts.
    if (!store || !store->isOnline())
        return;
    const int base = ui->mivoLbVer->variableIndex();
    if (base < 0 || base + kVersionCount > static_cast<int>(store->getNVariables()))
        return;
    for (int i = 0; i < kVersionCount; ++i)
        store->fetchRemoteVariable(ui->mivoLbVer->variableIndex() + i);
    updateVersionLabels();
}
