#include "placeholderpages.h"

#include "profilegraphlink.h"

#include "processvalues.h"

#include <mivo.h>
#include <mivo/widgets/plot/dataset.h>
#include <mivo/widgets/pushbutton.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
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

// The name serves as caption and object name alike. Slots are 170 apart: slot 0 starts at x 10,
// slot 3 spans 520 to 680 and is the last to fit a page 696 wide.
QPushButton* namedButton(QWidget* page, const QString& name, int slot)
{
    auto* button = new QPushButton(name, page);
    button->setObjectName(name);
    button->setGeometry(10 + slot * 170, 60, 160, 40);
    return button;
}

// Must run before a caller uses widget(i), which returns null until the tab with that index has
// been added.
void fillTabs(QTabWidget* tabs, const QString& className, int count)
{
    tabs->setObjectName(className);
    tabs->resize(696, 300);
    for (int i = 0; i < count; ++i) {
        // Created without a parent because addTab() hands the tab over to the tab widget, which
        // then owns it.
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
    // The selector carries the object name, so border and background stay on the page itself; a
    // bare QFrame selector would also style the child labels, as QLabel derives from QFrame.
    setStyleSheet(QStringLiteral("QFrame#%1{background-color: rgb(236, 240, 241);"
                                 " border: 1px solid rgb(189, 195, 199);}").arg(className));
    nameLabel(this, className);
    int slot = 0;
    for (const QString& name : buttons)
        namedButton(this, name, slot++);

    // The class name also selects extra fields. Two names get some; a page with another name has
    // just its title and buttons.
    if (className == QLatin1String("formCtrlsPassword")) {
        auto* levels = new QComboBox(this);
        levels->setObjectName(QStringLiteral("cbNewLevel"));
        levels->setGeometry(10, 110, 260, 34);
        const QIcon face(QStringLiteral(":/Face.png"));
        // The item order makes the index equal to the level: 0 is no selection, 1 is level 1, up
        // to 4 for level 4.
        levels->addItem(face, QStringLiteral("Not Selected"));
        levels->addItem(face, QStringLiteral("Level 1 User"));
        levels->addItem(face, QStringLiteral("Level 2 Administrator "));
        levels->addItem(face, QStringLiteral("Level 3 Power User"));
        levels->addItem(face, QStringLiteral("Level 4"));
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

formTabProducounter::formTabProducounter(QWidget* parent)
    : QTabWidget(parent)
{
    fillTabs(this, QStringLiteral("formTabProducounter"), 4);
    // The five machine-state buttons, one checked at a time.
    auto* states = new QButtonGroup(this);
    // Runs parallel to names below: entry i of both must mean the same button, since the loop
    // stores the button named names[i] through buttons[i].
    QPushButton** buttons[] = {&pbCambioStampo, &pbAvviamento, &pbProduzione, &pbAllarme, &pbInattivita};
    const char* names[] = {"pbCambioStampo", "pbAvviamento", "pbProduzione", "pbAllarme", "pbInattivita"};
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = namedButton(widget(0), QLatin1String(names[i]), i % 4);
        // Four buttons fit in a row, so the fifth wraps: i = 4 gives slot 0 (x 10) and y 60 + 50 *
        // 1 = 110, while the first four stay at y 60.
        b->move(b->x(), 60 + 50 * (i / 4));
        // The group keeps one button checked at a time only among checkable buttons.
        b->setCheckable(true);
        states->addButton(b);
        *buttons[i] = b;
    }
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
        // After the four labels row is 4, so subtracting 4 starts a second column at the top: the
        // fields sit at y 60 and 96, right of the labels, which end at x 410.
        edit->setGeometry(420, 60 + 36 * (row++ - 4), 120, 30);
    }
}

void formTabProducounter::setAutomaticRunning(bool on)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (on) {
        m_automaticSinceMs = now;
    } else if (m_automaticRunning) {
        // Only a change from running to stopped adds to the total: set at 1000 ms and cleared at
        // 4000 ms, it grows by 3000. Clearing it again adds nothing.
        m_automaticTotalMs += now - m_automaticSinceMs;
    }
    m_automaticRunning = on;
}

qint64 formTabProducounter::automaticRunningMs() const
{
    // The span still running is added on the fly and not stored, so reading the time leaves the
    // count unchanged.
    return m_automaticTotalMs
        + (m_automaticRunning ? QDateTime::currentMSecsSinceEpoch() - m_automaticSinceMs : 0);
}

FormAlarms::FormAlarms(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("FormAlarms"));
    resize(696, 600);
    labelTitle = nameLabel(this, tr("Active Alarms"));
    // Replaces the common object name that nameLabel() gave the label.
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    historyAlarms = namedButton(this, QStringLiteral("historyAlarms"), 0);
    historyAlarms->setText(tr("History"));
    connect(historyAlarms, &QPushButton::clicked, this, &FormAlarms::historyAlarmsClick);
}

void FormAlarms::historyAlarmsClick()
{
    // The title text itself holds the state; no separate flag exists. The button always offers the
    // other view, so title and caption must change together. Only the texts change here, not the
    // alarm lists.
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
    // Overrides the one-line size set by nameLabel(), so that a list of several lines has room.
    m_label->setGeometry(10, 10, 580, 280);
}

void FormAlarmDialog::setAlarmList(const QStringList& texts)
{
    m_list = texts;
    // One alarm per line; an empty list leaves the label blank.
    m_label->setText(texts.join(QLatin1Char('\n')));
}

formCtrlSOptions::formCtrlSOptions(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("formCtrlSOptions"));
    resize(696, 300);
    nameLabel(this, QStringLiteral("formCtrlSOptions"));
}

void formCtrlSOptions::on_pushButton_released()
{
    ++startCount;
}

void formCtrlSOptions::on_pbStopOPC_released()
{
    ++stopCount;
}

// Updates both the panel's own unit setting and the Mivo library's default display units, which
// would otherwise disagree.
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

// Both overloads raise the same counter and ignore the value, so it tells how many updates came,
// not what they held.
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

engineerMachineInfo::engineerMachineInfo(QWidget* parent)
    : PlaceholderPage(QStringLiteral("engineerMachineInfo"), parent)
{
}

void engineerMachineInfo::emitMachineSize()
{
    // Sends the fields as they stand, so they must be set first; until then both strings are
    // empty.
    emit changeMachinTonScrew(tonnage, screw);
}

formAlarmSettings::formAlarmSettings(QWidget* parent)
    : PlaceholderPage(QStringLiteral("formAlarmSettings"), parent, {QStringLiteral("historyModification")})
{
    auto* start = new Mivo::Widgets::PushButton(this);
    start->setObjectName(QStringLiteral("comStartCycle"));
    start->setText(tr("Start"));
    start->setGeometry(10, 110, 160, 40);
    // Set through the local pointer, because the comStartCycle member is a plain QPushButton
    // pointer without this method.
    start->setVariableName(QStringLiteral("HMI_ReqStrCyc"));
    comStartCycle = start;
    labelStartCycle = new QLabel(tr("Cycle start"), this);
    labelStartCycle->setObjectName(QStringLiteral("labelStartCycle"));
    labelStartCycle->setGeometry(180, 110, 300, 40);
}

dialogMaintenance::dialogMaintenance(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogMaintenance"));
    frameJobReport = new QFrame(this);
    frameJobReport->setObjectName(QStringLiteral("frameJobReport"));
    frameJobReport->setGeometry(0, 0, 767, 1000);
    labelData = new QLabel(frameJobReport);
    labelData->setObjectName(QStringLiteral("labelData"));
    labelData->setGeometry(20, 20, 300, 30);
    pbPrint = new QPushButton(QStringLiteral("Print"), this);
    pbPrint->setObjectName(QStringLiteral("pbPrint"));
    // The button is a child of the dialog, not of the report frame, and sits below it: the frame
    // ends at y 1000.
    pbPrint->setGeometry(20, 1020, 160, 50);
}
