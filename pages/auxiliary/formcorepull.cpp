/*
 * Turns one form into the settings page of one of four core pulls. The constructor builds the
 * widgets, picks the titles by type and, for types 1 to 3, rewrites the variable names the widgets
 * are bound to: some are composed whole, the others go through rebindColumns() and rebindAs().
 * Both ways need coreTag, so it is set before them. Type 0 keeps the names the form gives, and its
 * title is chosen from the store when the page is shown.
 */
#include "formcorepull.h"
#include "ui_formcorepull.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "processvalues.h"

#include "datastore.h"

#include <QFrame>

formCorePull::formCorePull(QWidget* parent, int type)
    : QFrame(parent)
{
    initClampPictures(); // the combo boxes' arrow
    ui = new Ui::formCorePull;
    ui->setupUi(this);
    // The store is taken from a bound widget, so this has to follow setupUi().
    dataStore = ui->mivoCB0->dataStore();
    this->type = type;

    ledChoices = new QStringList{QStringLiteral("0:") + PanelState::applicationDir + QStringLiteral("/image/led_circle_black.svg"),
                                 QStringLiteral("1:") + PanelState::applicationDir + QStringLiteral("/image/led_circle_blue.svg")};
    for (Mivo::Widgets::LED* led : {ui->mivoLED0, ui->mivoLED1, ui->mivoLED2, ui->mivoLED3})
        led->setChoices(*ledChoices);

    // Returning here leaves the bound names untouched, and it keeps type - 1 within 0 to 2 for the
    // two arrays below.
    if (type < 1 || type > 3) {
        // Core pull 1 (and anything the main window does not pass): the form as drawn.
        ui->mivoPushButtonIN->setVisible(false);
        ui->mivoPushButtonOUT->setVisible(false);
        return;
    }

    const QString titles[3] = {tr(" CORE - PULL 2"), tr(" CORE - PULL 3"), tr(" CORE - PULL 4")};
    const QString enables[3] = {tr("Core2 Enable"), tr("Core3 Enable"), tr("Core4 Enable")};
    ui->labelTitolo->setText(titles[type - 1]);
    ui->mivoCkb_2->setText(enables[type - 1]);
    // Type 1 gives "Cor2" and type 3 gives "Cor4".
    coreTag = QStringLiteral("Cor") + QString::number(type + 1);
    if (type >= 2) {
        ui->KorvelinFrame->setStyleSheet(QStringLiteral("background-color: #c7c3d8;"));
        ui->mivoPushButtonIN->setVisible(true);
        ui->mivoPushButtonIN->setStyleSheet(QStringLiteral("background-color: white"));
        ui->mivoPushButtonOUT->setVisible(true);
        ui->mivoPushButtonOUT->setStyleSheet(QStringLiteral("background-color: white"));
    } else {
        ui->mivoPushButtonIN->setVisible(false);
        ui->mivoPushButtonOUT->setVisible(false);
    }
    // Type 2 shows both buttons under the names the form gives them; only type 3 replaces those
    // names.
    if (type == 3) {
        ui->mivoPushButtonIN->setVariableName(QStringLiteral("HMI_MCmdCor4Fw"));
        ui->mivoPushButtonOUT->setVariableName(QStringLiteral("HMI_MCmdCor4Bw"));
    }
    ui->mivoCB0->setVariableName(QStringLiteral("SMO") + coreTag + QStringLiteral("Fw"));
    ui->mivoCB1->setVariableName(QStringLiteral("SMO") + coreTag + QStringLiteral("Bw"));
    ui->mivoCkb_2->setVariableName(QStringLiteral("MSEnb") + coreTag);
    ui->mivoCkb->setVariableName(QStringLiteral("HMI_ReqSbp") + coreTag);
    rebindColumns();
    // Core pull 1 is titled a rotary table as the controller's configuration says.
    if (dataStore && type == 0)
        StoreWatch::follow(this, *dataStore, {"MSTableCP1"}, [this] { applyTitle(); }, StoreWatch::Later);
}

formCorePull::~formCorePull()
{
    // This frees only the struct of pointers; the widgets are children of the page and go with the
    // base destructor.
    delete ui;
    delete ledChoices;
}

namespace {

// Puts tag in place of every "Cor1" in the bound name if child is a T: with "Cor3", a name ending
// in "Cor1Fw" then ends in "Cor3Fw". False means the cast failed and nothing changed; true says
// only that the class matched, not that the name held "Cor1".
template <class T>
bool rebindAs(QObject* child, const QString& tag)
{
    auto* w = qobject_cast<T*>(child);
    if (!w)
        return false;
    QString name = w->variableName();
    w->setVariableName(name.replace(QStringLiteral("Cor1"), tag));
    return true;
}

} // namespace

void formCorePull::rebindColumns()
{
    QList<QObject*> children;
    // children() lists direct children only, so a widget nested deeper is reached only if its own
    // container is named here.
    for (QFrame* container : {ui->KorvelinFrame1_2, ui->KorvelinFrame1_3, ui->frame_8, ui->frame_9, ui->frame_10,
                              ui->frame_11, ui->frame_12, ui->frame_13, ui->frame_14, ui->frame_15})
        children += container->children();

    for (QObject* child : children) {
        const QString name = child->objectName();
        // The fragment names the class; a child that is not of it is passed over.
        if (name.contains(QLatin1String("mivoCB")))
            rebindAs<Mivo::Widgets::ComboBox>(child, coreTag);
        else if (name.contains(QLatin1String("mivoEd")))
            rebindAs<Mivo::Widgets::EditInteger>(child, coreTag);
        else if (name.contains(QLatin1String("mivoLED")))
            rebindAs<Mivo::Widgets::LED>(child, coreTag);
        else if (name.contains(QLatin1String("mivoCkb")))
            rebindAs<Mivo::Widgets::CheckBox>(child, coreTag);
        else if (name.contains(QLatin1String("mivoLabel")))
            rebindAs<Mivo::Widgets::Label>(child, coreTag);
    }
}

void formCorePull::showEvent(QShowEvent* event)
{
    applyTitle();
    QWidget::showEvent(event);
}

void formCorePull::applyTitle()
{
    // For other types the title stays as the constructor left it.
    if (type == 0 && dataStore) {
        if (dataStore->getValueAsBool(std::string("MSTableCP1")))
            ui->labelTitolo->setText(tr(" ROTARY TABLE"));
        else
            ui->labelTitolo->setText(tr(" CORE - PULL 1"));
    }
}
