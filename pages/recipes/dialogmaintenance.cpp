#include "dialogmaintenance.h"
#include "ui_dialogmaintenance.h"

#include "processvalues.h"
#include "recipes.h"
#include "recipespictures.h"
#include "storewatch.h"
#include "tformmhasso.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "displayunitnotifier.h"
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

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

    // The unit cells beside figures show the unit the figures are shown in.
    for (auto [unit, figure] : {std::pair {ui->label_39, ui->Force0_2}, {ui->label_40, ui->Force0_3},
                                {ui->label_43, ui->Force0_4}, {ui->label_44, ui->Force0_5},
                                {ui->label_28, ui->Speed0_2}})
        unit->setReferenceWidget(figure);
    for (auto [unit, figure] :
         {std::pair {ui->label_29, ui->mivoLabel_86}, {ui->label_30, ui->mivoLabel_94}, {ui->label_60, ui->mivoLabel_44},
          {ui->label_61, ui->mivoLabel_45}, {ui->label_65, ui->mivoLabel_61}, {ui->label_63, ui->mivoLabel_76},
          {ui->label_68, ui->mivoLabel_77}, {ui->label_75, ui->mivoLabelZ0}, {ui->label_76, ui->mivoLabelZ1},
          {ui->label_77, ui->mivoLabelZ2}, {ui->label_79, ui->mivoLabelZ3}, {ui->label_80, ui->mivoLabelZ4},
          {ui->label_83, ui->mivoLabelZ5}, {ui->label_82, ui->mivoLabelZ5}, {ui->label_101, ui->mivoLabelZ5}})
        unit->setReferenceWidget(figure);
    connect(Mivo::DisplayUnitManager::Instance()->notifier(), &Mivo::DisplayUnitNotifier::defaultsChanged, this,
            &dialogMaintenance::showColumnUnits);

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
    // otherwise (the controller's figure either way).
    const QString unit = dataStore->getValueAsInt("HwCfgEj") == 2 ? QStringLiteral("bar") : QStringLiteral("%");
    for (auto [caption, figure] : {std::pair {ui->label_35, ui->Speed4_11}, {ui->label_58, ui->Speed4_12}}) {
        figure->setDisplayUnit(unit);
        caption->setText(figure->displayUnit());
    }
}

void dialogMaintenance::showColumnUnits()
{
    // The units over the ejector's columns.
    ui->label_59->setText(ui->Speed4_5->displayUnit());
    ui->label_48->setText(ui->Speed4_9->displayUnit());
    ui->label_55->setText(ui->Speed4_10->displayUnit());

    // The hot runners' headings: the heater boards read out in °C (as their page shows them),
    // the controller's zones in the unit system's temperature unit. A group that shows both
    // names both, in the order of its channels.
    const QString boardUnit = QStringLiteral("\u00B0C");
    QStringList first;
    for (Mivo::Widgets::Label* zone : {ui->ccIntS1, ui->ccIntS2, ui->ccIntS3, ui->ccIntS4, ui->ccIntS5, ui->ccIntS6,
                                       ui->ccIntS7, ui->ccIntS8}) {
        const QString unit = zone->isHidden() ? boardUnit : zone->displayUnit();
        if (!first.contains(unit))
            first << unit;
    }
    ui->labelImpReal_3->setText(tr("(%1) Set/Reali").arg(first.join(QLatin1Char('/'))));
    for (QLabel* boards : {ui->labelImpReal_4, ui->labelImpReal_5})
        boards->setText(tr("(%1) Set/Reali").arg(boardUnit));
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
    showColumnUnits();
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
