#include "placeholderpages.h"

#include "profilegraphlink.h"

#include "processvalues.h"

#include <mivo.h>
#include <mivo/widgets/plot/dataset.h>

#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QLabel* nameLabel(QWidget* page, const QString& text)
{
    auto* label = new QLabel(text, page);
    label->setObjectName(QStringLiteral("placeholderLabel"));
    label->setGeometry(10, 10, 676, 40);
    label->setStyleSheet(QStringLiteral("color: rgb(90, 90, 90);"));
    QFont f = label->font();
    f.setPointSize(14);
    f.setBold(true);
    label->setFont(f);
    return label;
}

QPushButton* namedButton(QWidget* page, const QString& name, int slot)
{
    auto* button = new QPushButton(name, page);
    button->setObjectName(name);
    button->setGeometry(10 + slot * 170, 60, 160, 40);
    return button;
}

void fillTabs(QTabWidget* tabs, const QString& className, int count)
{
    tabs->setObjectName(className);
    tabs->resize(696, 300);
    for (int i = 0; i < count; ++i) {
        auto* tab = new QWidget;
        tab->setObjectName(QStringLiteral("tab_%1").arg(i));
        nameLabel(tab, QStringLiteral("%1 - tab %2").arg(className).arg(i));
        tabs->addTab(tab, QStringLiteral("Tab %1").arg(i));
    }
}

} // namespace

PlaceholderPage::PlaceholderPage(const QString& className, QWidget* parent,
                                 const QStringList& buttons)
    : QFrame(parent)
    , m_className(className)
{
    setObjectName(className);
    resize(696, 300);
    setStyleSheet(QStringLiteral("QFrame#%1{background-color: rgb(236, 240, 241);"
                                 " border: 1px solid rgb(189, 195, 199);}").arg(className));
    nameLabel(this, className);
    int slot = 0;
    for (const QString& name : buttons)
        namedButton(this, name, slot++);

    if (className == QLatin1String("formCtrlsPassword")) {
        auto* levels = new QComboBox(this);
        levels->setObjectName(QStringLiteral("cbNewLevel"));
        levels->setGeometry(10, 110, 260, 34);
        const QIcon face(QStringLiteral(":/Face.png"));
        levels->addItem(face, QStringLiteral("Not Selected"));
        levels->addItem(face, QStringLiteral("Level 1 User"));
        levels->addItem(face, QStringLiteral("Level 2 Administrator "));
        levels->addItem(face, QStringLiteral("Level 3 Power User"));
        levels->addItem(face, QStringLiteral("Level 4"));
    } else if (className == QLatin1String("TFormMHAsso")) {
        auto* scan = new QLabel(this);
        scan->setObjectName(QStringLiteral("dbgAsso"));
        scan->setGeometry(10, 110, 676, 30);
    } else if (className == QLatin1String("Recipes")) {
        auto* type = new QComboBox(this);
        type->setObjectName(QStringLiteral("recipeType"));
        type->setGeometry(10, 110, 200, 34);
        type->addItems({QStringLiteral("MOULD"), QStringLiteral("SETUP")});
        auto* name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("recipeName"));
        name->setGeometry(220, 110, 300, 34);
    }
}

PlaceholderTabPage::PlaceholderTabPage(const QString& className, int tabs, QWidget* parent)
    : QTabWidget(parent)
{
    fillTabs(this, className, tabs);
}

PageGraph::PageGraph(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PageGraph"));
    resize(696, 300);
    m_label = nameLabel(this, QStringLiteral("PageGraph"));
    pbAnimation = namedButton(this, QStringLiteral("pbAnimation"), 0);
    using Mivo::Widgets::Plot::DataSet;
    auto heater = [](const char* name, QColor colour) {
        return std::make_shared<DataSet>(name, colour, DataSet::Polyline,
                                         Mivo::Widgets::Plot::InterpolatorParameters());
    };
    nozzle = heater("nozzle", Qt::yellow);
    zone1 = heater("zone1", Qt::red);
    zone2 = heater("zone2", Qt::cyan);
    zone3 = heater("zone3", Qt::magenta);
    zone4 = heater("zone4", Qt::green);
    heaterTemperatures.assign(5, std::vector<double>(60, 0.0));
    heaterSampleNumbers.assign(60, 0.0);
}

void PageGraph::buttonReadClicked()
{
    ++camReads;
}

void PageGraph::buildOpeningVector()
{
    title = tr("Opening");
}

void PageGraph::buildClosingVector()
{
    title = tr("Closing");
}

void PageGraph::buttonAddClicked()
{
    ++redrawCount;
    if (profileMode == 1)
        buildOpeningVector();
    else if (profileMode == 2)
        buildClosingVector();
    if (PanelState::refreshTickCount <= 49 || !isVisible())
        return;
    PanelState::graphBuiltMode = profileMode;
    m_label->setText(QStringLiteral("PageGraph - profile %1 %2").arg(profileMode).arg(title));
}

void PageGraph::setMarkerPosition(double x)
{
    markerPosition = x;
}

formTabProducounter::formTabProducounter(QWidget* parent)
    : QTabWidget(parent)
{
    fillTabs(this, QStringLiteral("formTabProducounter"), 4);
    pbProduzione = namedButton(widget(0), QStringLiteral("pbProduzione"), 0);
    pbProduzione->setCheckable(true);
    // The job texts and the tunnel ports kept by the settings store.
    int row = 0;
    for (const char* name : {"productionDatasetDescription", "material", "lotIDCode", "customerName"}) {
        auto* label = new QLabel(widget(1));
        label->setObjectName(QLatin1String(name));
        label->setGeometry(10, 60 + 36 * row++, 400, 30);
    }
    for (const char* name : {"ed_I_VNCsPort", "ed_I_TUNNPORT"}) {
        auto* edit = new QLineEdit(widget(1));
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(420, 60 + 36 * (row++ - 4), 120, 30);
    }
}

formTabMaintenance::formTabMaintenance(QWidget* parent)
    : QTabWidget(parent)
{
    fillTabs(this, QStringLiteral("formTabMaintenance"), 5);
}

FormAlarms::FormAlarms(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FormAlarms"));
    resize(696, 600);
    labelTitle = nameLabel(this, tr("Active Alarms"));
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    historyAlarms = namedButton(this, QStringLiteral("historyAlarms"), 0);
    historyAlarms->setText(tr("History"));
    connect(historyAlarms, &QPushButton::clicked, this, &FormAlarms::historyAlarmsClick);
}

void FormAlarms::historyAlarmsClick()
{
    if (labelTitle->text() == tr("Active Alarms")) {
        labelTitle->setText(tr("Alarms History"));
        historyAlarms->setText(tr("Active"));
    } else {
        labelTitle->setText(tr("Active Alarms"));
        historyAlarms->setText(tr("History"));
    }
}

FormAlarmDialog::FormAlarmDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FormAlarmDialog"));
    resize(600, 300);
    m_label = nameLabel(this, QString());
    m_label->setWordWrap(true);
    m_label->setGeometry(10, 10, 580, 280);
}

void FormAlarmDialog::setAlarmList(const QStringList& texts)
{
    m_list = texts;
    m_label->setText(texts.join(QLatin1Char('\n')));
}

formCtrlSOptions::formCtrlSOptions(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("formCtrlSOptions"));
    resize(696, 300);
    nameLabel(this, QStringLiteral("formCtrlSOptions"));
}

void formCtrlSOptions::on_pbStopOPC_released()
{
    ++stopCount;
}

void formCtrlSOptions::changeUnit(int unitSystem)
{
    PanelState::unitSystem = unitSystem;
    Mivo::DisplayUnitManager::setDefaultsForSystem(unitSystem);
}

TGraphConn::TGraphConn(QObject* parent)
    : QObject(parent)
{
}

formKevraExp::formKevraExp(int drive, QWidget* parent)
    : QFrame(parent)
    , m_drive(drive)
{
    setObjectName(QStringLiteral("formKevraExp"));
    resize(696, 600);
    nameLabel(this, QStringLiteral("formKevraExp - drive %1").arg(drive));
}

void formCtrlSOptions::update_UA_var(int)
{
    ++valueUpdates;
}

void formCtrlSOptions::update_UA_var(QString)
{
    ++valueUpdates;
}

void formCtrlSOptions::joblist_request_event()
{
    ++jobListRequests;
}

Thermoreg::Thermoreg(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Thermoreg"), parent)
{
}

void Thermoreg::changeLabelTZone(int zone, int mode)
{
    lastZone = zone;
    lastMode = mode;
}

formThermoSet::formThermoSet(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formThermoSet"), parent)
{
}

Recipes::Recipes(QWidget* parent)
    : PlaceholderPage(QStringLiteral("Recipes"), parent)
{
}

formProcessData::formProcessData(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formProcessData"), parent)
{
}

formPieceHistory::formPieceHistory(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formPieceHistory"), parent)
{
}

void formPieceHistory::fileResizeReq(int newCapacity)
{
    capacity = newCapacity;
}

void formPieceHistory::pbClearPressed()
{
    ++clearCount;
}

formProdCounter::formProdCounter(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formProdCounter"), parent)
{
}

formMonitoring::formMonitoring(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formMonitoring"), parent)
{
}

void formMonitoring::changeMachineImage(QString t, QString s)
{
    tonnage = t;
    screw = s;
}

formGage::formGage(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formGage"), parent)
{
}

void formGage::setGage1Value(int value)
{
    gage1 = value;
}

void formGage::setGage2Value(int value)
{
    gage2 = value;
}

void formGage::setGageInit(QString t, QString s)
{
    tonnage = t;
    screw = s;
}

engineerMachineInfo::engineerMachineInfo(QWidget* parent)
    : PlaceholderPage(QStringLiteral("engineerMachineInfo"), parent)
{
}

void engineerMachineInfo::emitMachineSize()
{
    emit changeMachinTonScrew(tonnage, screw);
}

formTabEjector::formTabEjector(QWidget* parent)
    : PlaceholderTabPage(QStringLiteral("formTabEjector"), 3, parent)
{
}

EjectorProfile::EjectorProfile(QWidget* parent)
    : PlaceholderPage(QStringLiteral("EjectorProfile"), parent)
{
}

void EjectorProfile::ChangeFrameVisible()
{
    ++frameChanges;
}
