#include "formtabweekly.h"
#include "ui_formtabweekly.h"

#include "clamppictures.h"
#include "panelrule.h"
#include "processvalues.h"
#include "storewatch.h"

#include "datastore.h"

#include <QTimer>

formTabWeekly::formTabWeekly(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabWeekly)
{
    initClampPictures();
    ui->setupUi(this);

    connect(ui->mivoLbCnt, &Mivo::Widgets::Label::integerVariableValueChanged, this,
            &formTabWeekly::changeCounterColor);
    // The counter's colour also from the count the controller holds at the start.
    StoreWatch::showKnownValue(this, *ui->mivoLbCnt, [this](int value) { changeCounterColor(value); });

    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("weeklyClockTimer"));
    connect(timer, &QTimer::timeout, this, &formTabWeekly::timer1min);
    timer->start(1000);

    dataStore = ui->mivoCheckBox->dataStore();
    clockEvaluated = false;

    for (int n = 0; n < 56; ++n) {
        editIndex[n] = -1;
        if (auto* edit = findChild<Mivo::Widgets::EditInteger*>(QStringLiteral("mivoEd%1").arg(n))) {
            editIndex[n] = edit->variableIndex();
            connect(edit, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this, &formTabWeekly::recalcWeek);
        }
        if (n < 28) {
            checkIndex[n] = -1;
            if (auto* check = findChild<Mivo::Widgets::CheckBox*>(QStringLiteral("mivoCB%1").arg(n))) {
                checkIndex[n] = check->variableIndex();
                connect(check, &QCheckBox::stateChanged, this, &formTabWeekly::recalcWeek);
            }
        }
    }

    ledChoices << QStringLiteral("0:") + PanelState::applicationDir + QStringLiteral("/image/led_circle_black.svg")
               << QStringLiteral("1:") + PanelState::applicationDir + QStringLiteral("/image/led_circle_lime.svg");
    ui->mivoLED1->setChoices(ledChoices);
    ui->mivoLED2->setChoices(ledChoices);
}

formTabWeekly::~formTabWeekly()
{
    delete ui;
}

QDateTime formTabWeekly::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void formTabWeekly::showEvent(QShowEvent* event)
{
    timer1min();
    QTabWidget::showEvent(event);
}

void formTabWeekly::recalcWeek(int)
{
    clockEvaluated = false;
    lastMinute = -1;
}

int formTabWeekly::editValue(int n) const
{
    return dataStore->getValueAsInt(editIndex[n]);
}

bool formTabWeekly::checkValue(int n) const
{
    return dataStore->getValueAsBool(checkIndex[n]);
}

bool formTabWeekly::weekKnown() const
{
    for (int i : editIndex)
        if (i >= 0 && !dataStore->hasControllerValue(i))
            return false;
    for (int i : checkIndex)
        if (i >= 0 && !dataStore->hasControllerValue(i))
            return false;
    return dataStore->hasControllerValue("HMI_ReqClockHeat") && dataStore->hasControllerValue("HMI_ReqClockAux");
}

void formTabWeekly::evaluateClock(const ClockRow& row, int now, const char* request)
{
    // Each request goes out as a rule of the panel (sent only when it changes the
    // controller's value): refused while the request's value is stale, it goes once that is
    // read again, unless a later request of this clock replaced it.
    const std::string name(request);
    if (row.startSelected && ((now >= row.start && !clockEvaluated) || now == row.start))
        PanelRule::signal(this, *dataStore, name, 1);

    bool stopDue = false;
    if (row.stopSelected && ((now >= row.stop && !clockEvaluated) || now == row.stop)) {
        PanelRule::signal(this, *dataStore, name, 0);
        stopDue = true;
    }

    if (!stopDue && !row.startSelected)
        PanelRule::signal(this, *dataStore, name, 0);
}

void formTabWeekly::timer1min()
{
    if (!dataStore)
        return;
    const QDateTime now = currentDateTime();
    currentDay = now.date().dayOfWeek() - 1;
    currentHour = now.time().hour();
    currentMinute = now.time().minute();

    ui->mivoPushButton->setText(dataStore->getValueAsBool(std::string("HMI_StsAux")) ? tr("ON") : tr("OFF"));

    if (currentMinute == lastMinute || !weekKnown())
        return;
    lastMinute = currentMinute;

    QLabel* const days[7] = {ui->labelMON, ui->labelTUE, ui->labelWED, ui->labelTHU,
                             ui->labelFRI, ui->labelSAT, ui->labelSUN};
    const QString plain = ui->label->styleSheet();
    for (QLabel* day : days)
        day->setStyleSheet(plain);

    const int d = currentDay;
    if (d < 0 || d > 6)
        return; // no valid date: nothing to compare with
    const int minutes = d * 1440 + currentHour * 60 + currentMinute;
    const int e = 8 * d;
    const int c = 4 * d;
    const ClockRow heater{d * 1440 + editValue(e) * 60 + editValue(e + 1), d * 1440 + editValue(e + 2) * 60 + editValue(e + 3),
                          checkValue(c), checkValue(c + 1)};
    evaluateClock(heater, minutes, "HMI_ReqClockHeat");
    const ClockRow aux{d * 1440 + editValue(e + 4) * 60 + editValue(e + 5), d * 1440 + editValue(e + 6) * 60 + editValue(e + 7),
                       checkValue(c + 2), checkValue(c + 3)};
    evaluateClock(aux, minutes, "HMI_ReqClockAux");
    clockEvaluated = true;

    days[d]->setStyleSheet(QStringLiteral(" * { background-color: rgb(241, 147, 147); }"));
}

void formTabWeekly::changeCounterColor(int value)
{
    QLabel* counter = ui->mivoLbCnt;
    if (value > 0 && !counter->autoFillBackground()) {
        // A running count in green, dark enough to read on the light page.
        counter->setStyleSheet(QStringLiteral("color: rgb(20, 125, 70);"));
        counter->setAutoFillBackground(true);
    } else if (value <= 0 && counter->autoFillBackground()) {
        counter->setStyleSheet(QStringLiteral("color: rgb(75, 75, 75);"));
        counter->setAutoFillBackground(false);
    }
}
