#include "placeholderpages.h"

#include "processvalues.h"

#include <mivo.h>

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
}

void PageGraph::buttonAddClicked()
{
    ++redrawCount;
    m_label->setText(QStringLiteral("PageGraph - profile %1").arg(profileMode));
}

formTabProducounter::formTabProducounter(QWidget* parent)
    : QTabWidget(parent)
{
    fillTabs(this, QStringLiteral("formTabProducounter"), 4);
    pbProduzione = namedButton(widget(0), QStringLiteral("pbProduzione"), 0);
    pbProduzione->setCheckable(true);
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

formModHistory::formModHistory(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("formModHistory"));
    resize(696, 900);
    m_label = nameLabel(this, QStringLiteral("formModHistory"));
    m_label->setGeometry(10, 10, 676, 400);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    jumpAlarm = namedButton(this, QStringLiteral("jumpAlarm"), 0);
    jumpAlarm->move(10, 420);
}

void formModHistory::addNewField(const QString& line)
{
    if (line.split(QLatin1Char('\t')).size() != 6)
        return;
    m_rows.prepend(line);
    QString text = QStringLiteral("formModHistory\n");
    for (const QString& row : m_rows.mid(0, 10))
        text += row.split(QLatin1Char('\t')).join(QStringLiteral("  |  ")) + QLatin1Char('\n');
    m_label->setText(text);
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
