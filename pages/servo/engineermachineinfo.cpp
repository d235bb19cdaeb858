/*
 * Shows the machine's data and passes it on to the rest of the panel. The constructor builds the
 * form, connects the fields and fills PanelState::mesMachineId from the type and serial texts
 * shown at that moment. Later edits go through the slots: the size fields out as a signal, the
 * serial number into PanelState, the type into a new picture. Each showing of the page sets the
 * serial number's lock and the picture afresh.
 */
#include "engineermachineinfo.h"
#include "ui_engineermachineinfo.h"

#include "machineidentity.h"
#include "pressgate.h"
#include "processvalues.h"
#include "servopictures.h"
#include "writegate.h"

#include "variabledescr.h"

#include <QPixmap>

#include <algorithm>
#include <cstring>

engineerMachineInfo::engineerMachineInfo(QWidget* parent)
    : QFrame(parent)
    , ui(nullptr)
{
    // Must come before setupUi, so that pictures the form names from these resources can already
    // be found.
    initServoPictures();
    ui = new Ui::engineerMachineInfo;
    ui->setupUi(this);
    m_image = QStringLiteral(":/foto_pressa_trasp.png");
    connect(ui->mivoEditInteger, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerMachineInfo::changeValue);
    connect(ui->mivoEditInteger_2, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerMachineInfo::changeValue);
    connect(ui->mivoComboBox_2, &QComboBox::currentTextChanged, this, &engineerMachineInfo::changeMachineImage);
    connect(ui->pbTeamviewer, &QPushButton::clicked, this, &engineerMachineInfo::teamviewerLauncher);
    connect(ui->mivoESIDNum, &Mivo::Widgets::EditCString::stringVariableValueChanged, this,
            &engineerMachineInfo::machine_ser_num_changed);
    // The lambda asks for serialLevel() at the moment of the press, so it uses the level valid
    // then and not the one at construction.
    PressGate::explainLocked(this, {ui->mivoESIDNum}, [this](QWidget*) {
        WriteGate::levelReaches(PanelState::currentAccessLevel, serialLevel(), ui->labelInfo6->text());
    });
    applyLocks();

    // One byte of the buffer is kept for the closing zero: at most 99 bytes are copied, so the
    // zero lands at index 99 at the latest.
    const QByteArray id = composeMesMachineId(ui->mivoComboBox_2->currentText(), ui->mivoESIDNum->text(),
                                              PanelState::kMesMachineIdSize - 1);
    std::memcpy(PanelState::mesMachineId, id.constData(), size_t(id.size()));
    PanelState::mesMachineId[id.size()] = '\0';
}

engineerMachineInfo::~engineerMachineInfo()
{
    delete ui;
}

QByteArray engineerMachineInfo::composeMesMachineId(const QString& machineType, const QString& id, int maxBytes)
{
    const QString text = QStringLiteral("IMM_MES_") + machineType + QLatin1Char('_') + id;
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= maxBytes)
        return utf8;
    // Cut before a continuation byte so that no character is split.
    int n = maxBytes;
    // A UTF-8 continuation byte has the form 10xxxxxx. If byte n is one, the cut would fall inside
    // a character, so n steps back to that character's first byte, which is then dropped too. With
    // a two-byte character at 98 and 99 and a limit of 99, n goes from 99 to 98.
    while (n > 0 && (uchar(utf8.at(n)) & 0xC0) == 0x80)
        --n;
    utf8.truncate(n);
    return utf8;
}

QString engineerMachineInfo::machineImage(const QString& machineType)
{
    const QString last = machineType.right(3);
    if (last == QLatin1String("230"))
        return QStringLiteral(":/Tavisk_230.png");
    if (last == QLatin1String("150"))
        return QStringLiteral(":/Tavisk_150.png");
    if (last == QLatin1String("100"))
        return QStringLiteral(":/Tavisk_100.png");
    // The leading space keeps other sizes out: a text ending in "250" gets the default picture,
    // and so does a bare "50".
    if (last == QLatin1String(" 50"))
        return QStringLiteral(":/Tavisk_50.png");
    return QStringLiteral(":/foto_pressa_trasp.png");
}

void engineerMachineInfo::emitMachineSize()
{
    changeValue();
}

void engineerMachineInfo::changeValue()
{
    emit changeMachinTonScrew(ui->mivoEditInteger->text(), ui->mivoEditInteger_2->text());
}

void engineerMachineInfo::changeMachineImage(QString machineType)
{
    m_image = machineImage(machineType);
    ui->labelPressa->setPixmap(QPixmap(m_image));
}

void engineerMachineInfo::teamviewerLauncher()
{
    emit remoteAssistanceRequested();
}

void engineerMachineInfo::machine_ser_num_changed(QString id)
{
    PanelState::machineSerialNumber = id;
}

int engineerMachineInfo::serialLevel() const
{
    // At least 1, so a declared edit level of 0 still leaves the field locked at access level 0.
    return std::max(1, ui->mivoESIDNum->variableDescr().editLevel());
}

void engineerMachineInfo::applyLocks()
{
    ui->mivoESIDNum->setEnabled(PanelState::currentAccessLevel >= serialLevel());
}

void engineerMachineInfo::showEvent(QShowEvent* event)
{
    applyLocks();
    changeMachineImage(ui->mivoComboBox_2->currentText());
    QFrame::showEvent(event);
}
