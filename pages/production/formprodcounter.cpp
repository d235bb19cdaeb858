#include "formprodcounter.h"
#include "ui_formprodcounter.h"

#include "modalbox.h"
#include "processvalues.h"
#include "writegate.h"

#include "datastore.h"
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTimer>

using namespace PanelState;

namespace {

// Minutes shown by a label as hours and minutes; a text that is not a plain integer is 0.
void splitMinutes(const QLabel* source, QLabel* hours, QLabel* minutes)
{
    bool ok = false;
    int m = source->text().toInt(&ok, 10);
    if (!ok)
        m = 0;
    hours->setText(QString::number(m / 60));
    minutes->setText(QString::number(m % 60));
}

} // namespace

formProdCounter::formProdCounter(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formProdCounter)
{
    ui->setupUi(this);
    for (QPushButton* b : {ui->pbTotal, ui->pbGood, ui->pbResLot, ui->pbWaste, ui->pbCycles})
        connect(b, &QPushButton::clicked, this, &formProdCounter::resetCounters);
    store = ui->mivoLbLot->dataStore();
    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(refreshTimer, &QTimer::timeout, this, &formProdCounter::refreshCounters);
    connect(refreshTimer, &QTimer::timeout, this, &formProdCounter::targetComplete);
    refreshTimer->setInterval(10000);
    cavitiesEdit = ui->mivoEd0;
    orderTargetEdit = ui->mivoEd0_2;
    goodPiecesLabel = ui->mivoLbGood;
    lotTargetEdit = ui->mivoEd0_3;
}

formProdCounter::~formProdCounter()
{
    delete ui;
}

void formProdCounter::enableCavities()
{
    ui->mivoEd0->setEnabled(!(statusFlags & (StatusAutomatic | StatusSemiAutomatic)));
}

void formProdCounter::showEvent(QShowEvent* event)
{
    enableCavities();
    refreshTimer->start(10000);
    refreshCounters();
    QWidget::showEvent(event);
}

void formProdCounter::hideEvent(QHideEvent* event)
{
    refreshTimer->stop();
    QWidget::hideEvent(event);
}

void formProdCounter::prepareBox()
{
    messageBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint);
}

void formProdCounter::resetCounters()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    // One box at a time: a tick's target message must not stack a second one.
    if (boxOpen)
        return;
    // The request each button sends; the general reset also clears the job code and the
    // waiting reports.
    static const struct {
        const char* button;
        const char* request;
    } kRequests[] = {{"pbTotal", "HMI_ReqPrdRes"}, {"pbGood", "HMI_ReqPrdPcsG"}, {"pbResLot", "HMI_ReqLotRes"},
                     {"pbWaste", "HMI_ReqPrdPcsW"}, {"pbCycles", "HMI_Req33"}};
    const QString name = button->objectName();
    const char* request = nullptr;
    for (const auto& r : kRequests)
        if (name == QLatin1String(r.button))
            request = r.request;
    // A level that may not send the request (a guest only looks) is told so at once.
    if (request && store && !WriteGate::mayRequest(*store, request, 1))
        return;
    prepareBox();
    messageBox.setText(tr("You are trying to reset the production counters!\nAre you sure?"));
    messageBox.setInformativeText(tr("Press Yes to reset.\n Press No to abort."));
    messageBox.setIcon(QMessageBox::Question);
    messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The reset removes the counts and the reports: Return answers No.
    messageBox.setDefaultButton(QMessageBox::No);
    boxOpen = true;
    const int answer = ModalBox::exec(messageBox);
    boxOpen = false;
    if (answer != QMessageBox::Yes || !store || !request)
        return;

    if (name == QLatin1String("pbTotal")) {
        // The session may have ended while the box was open: nothing is removed for a
        // request that would be refused.
        if (!WriteGate::mayRequest(*store, request, 1))
            return;
        uniqueJsonCode.clear();
        const QFileInfoList files = QDir(QStringLiteral("./production"))
                                        .entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
        int removed = 0;
        for (const QFileInfo& fi : files)
            if (QFile::remove(fi.filePath()))
                ++removed;
        qDebug() << "general reset: reports removed" << removed << "of" << files.size();
        WriteGate::request(*store, request, 1);
        emit resetCounterPressed();
    } else {
        WriteGate::request(*store, request, 1);
    }
}

void formProdCounter::refreshCounters()
{
    enableCavities();
    splitMinutes(ui->mivoLbMP, ui->lbProdH, ui->lbProdM);
    splitMinutes(ui->lbMinEndProd, ui->lhHourEndPrd, ui->lhMinEndPrd);
}

void formProdCounter::targetComplete()
{
    if (!store || boxOpen)
        return;
    const int target = store->getValueAsInt("SCntTrgSht");
    const int good = store->getValueAsInt("RvPrdPcsG");
    if (target <= 0 || target != good)
        return;
    prepareBox();
    messageBox.setText(tr("Target Complete"));
    messageBox.setInformativeText(tr("The machine has produced the target number "));
    messageBox.setIcon(QMessageBox::Question);
    messageBox.setStandardButtons(QMessageBox::Ok);
    messageBox.setDefaultButton(QMessageBox::Ok);
    boxOpen = true;
    ModalBox::exec(messageBox);
    boxOpen = false;
}
