#include "dialogmaintenance.h"
#include "ui_dialogmaintenance.h"

#include "processvalues.h"
#include "recipes.h"
#include "recipespictures.h"
#include "storewatch.h"
#include "tformmhasso.h"

#include "datastore.h"
#include <mivo/widgets/editinteger.h>

#include <QFile>
#include <QPixmap>

dialogMaintenance::dialogMaintenance(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::dialogMaintenance)
{
    initRecipesPictures();
    ui->setupUi(this);
    dataStore = ui->TimeH0->dataStore();
    frameJobReport = ui->frameJobReport;
    pbPrint = ui->pbPrint;
    setMouseTracking(true);
    connect(ui->BitBtnCloseDialog, &QPushButton::clicked, this, &QDialog::close);
    applyHotRunnerRule(PanelState::heaterBoardAssociation);
    labelData = ui->labelData;
    reminderTitle = ui->reminderTitle;
    reminderTitle->hide();

    // "1°Pressione" is the pressure of the injection profile's first step: the highest of
    // the steps in use (the profile counts them from TrqInjFl9 down).
    if (dataStore && dataStore->hasVariable("NPSpdInjFl"))
        StoreWatch::follow(this, *dataStore, {"NPSpdInjFl"}, [this] {
            const int steps = qBound(0, dataStore->getValueAsInt("NPSpdInjFl"), 9);
            ui->Force0->setVariableName(QStringLiteral("TrqInjFl%1").arg(9 - steps));
        });
    if (dataStore && dataStore->hasVariable("HwCfgEj"))
        StoreWatch::follow(this, *dataStore, {"HwCfgEj"}, [this] { showEjectorForceUnit(); });
}

void dialogMaintenance::showEjectorForceUnit()
{
    // As the ejector page says it: bar with the pressure transducer, percent of the torque
    // otherwise.
    const bool pressure = dataStore->getValueAsInt("HwCfgEj") == 2;
    for (QLabel* unit : {ui->label_35, ui->label_58})
        unit->setText(pressure ? tr("bar") : QStringLiteral("%"));
}

dialogMaintenance::~dialogMaintenance()
{
    delete ui;
}

void dialogMaintenance::applyHotRunnerRule(int c)
{
    QWidget* const assoS[] = {ui->assoS1, ui->assoS2, ui->assoS3, ui->assoS4,
                              ui->assoS5, ui->assoS6, ui->assoS7, ui->assoS8};
    QWidget* const assoR[] = {ui->assoR1, ui->assoR2, ui->assoR3, ui->assoR4,
                              ui->assoR5, ui->assoR6, ui->assoR7, ui->assoR8};
    QWidget* const ccIntS[] = {ui->ccIntS1, ui->ccIntS2, ui->ccIntS3, ui->ccIntS4,
                               ui->ccIntS5, ui->ccIntS6, ui->ccIntS7, ui->ccIntS8};
    QWidget* const ccIntR[] = {ui->ccIntR1, ui->ccIntR2, ui->ccIntR3, ui->ccIntR4,
                               ui->ccIntR5, ui->ccIntR6, ui->ccIntR7, ui->ccIntR8};
    for (int k = 0; k < 8; ++k) {
        const bool board = k < 4 ? c > 0 : c > 1;
        assoS[k]->setVisible(board);
        assoR[k]->setVisible(board);
        ccIntS[k]->setVisible(!board);
        ccIntR[k]->setVisible(!board);
    }
}

void dialogMaintenance::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
    close();
}

void dialogMaintenance::showEvent(QShowEvent* event)
{
    // The heater-board page counts the boards after the sheet is built: follow it.
    applyHotRunnerRule(PanelState::heaterBoardAssociation);
    QString logo;
    for (const char* candidate : {"./logo_cliente.jpg", "./logo_cliente.png", "./logo_costruttore.png"}) {
        if (QFile::exists(QLatin1String(candidate))) {
            logo = QLatin1String(candidate);
            break;
        }
    }
    if (logo.isEmpty())
        logo = QStringLiteral("./logo_costruttore.jpg");
    ui->logoCliente->setPixmap(QPixmap(logo));

    ui->labelArticolo->setText(tr("Articolo: ") + ui->NomeArticolo->text());
    QByteArray model = QByteArray::fromStdString(dataStore->getCString("MIMachModel"));
    model.replace('\0', QByteArray());
    ui->labelModello->setText(tr("Modello: ") + QString::fromUtf8(model));

    // The current mould may come from an OPC UA client: a name that is no recipe name
    // (one that would lead out of the recipe folder) has no picture.
    const QString mould = PanelState::currentMould;
    const QString base = QStringLiteral("./recipes/") + mould;
    QString picture;
    if (Recipes::isSafeRecipeName(mould)) {
        for (const char* ext : {".jpg", ".png", ".jpeg", ".bmp"}) {
            if (QFile::exists(base + QLatin1String(ext))) {
                picture = base + QLatin1String(ext);
                break;
            }
        }
    }
    if (picture.isEmpty())
        ui->imageStampo->setText(QStringLiteral("N.N."));
    else
        ui->imageStampo->setPixmap(QPixmap::fromImage(Recipes::previewPicture(picture, ui->imageStampo->size())));
    QDialog::showEvent(event);
}

void dialogMaintenance::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
}
