/*
 * Ticks once a second and, once in each new minute, compares the time with today's row of two
 * clocks, then asks for their request variables to be set or cleared. Times and choices are read
 * from the store through the indices collected in the constructor, not from the widgets. Two
 * members steer this: lastMinute limits the work to once a minute, and clockEvaluated tells
 * whether times already past have been caught up. An edit resets both through recalcWeek().
 * Nothing is compared until weekKnown() holds.
 */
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
    // The timeout is delivered by the event loop, so the first timer tick comes after the
    // constructor has filled the index tables.
    timer->start(1000);

    dataStore = ui->mivoCheckBox->dataStore();
    clockEvaluated = false;

    // Seven days of eight time fields make 56, and seven days of four check boxes make 28. Each
    // entry is set to -1 first because the arrays have no initialiser; a widget that is not found
    // keeps it.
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

// Virtual, so a derived class can supply another time; the tick and the later recheck of a request
// both read it here.
QDateTime formTabWeekly::currentDateTime() const
{
    return QDateTime::currentDateTime();
}

void formTabWeekly::showEvent(QShowEvent* event)
{
    timer1min();
    QTabWidget::showEvent(event);
}

// Both resets are needed: -1 matches no minute, so the next tick does not wait for the minute to
// change, and clearing clockEvaluated lets it act on times already past. The argument is not used.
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

// Entries of -1 have no widget and are skipped; one other value not yet received is enough to hold
// both clocks back.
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

// Builds minutes of the week, comparable with weekMinute(). A Tuesday start (day 1) at 06:30 is
// 1440 + 390 = 1830.
formTabWeekly::ClockRow formTabWeekly::clockRow(const ClockFields& f) const
{
    const int base = f.day * 1440;
    return {base + editValue(f.edit) * 60 + editValue(f.edit + 1), base + editValue(f.edit + 2) * 60 + editValue(f.edit + 3),
            checkValue(f.check), checkValue(f.check + 1)};
}

int formTabWeekly::weekMinute(const QDateTime& t)
{
    // dayOfWeek() runs from 1 for Monday, hence the - 1. Wednesday 14:05 gives 2 * 1440 + 845 =
    // 3725.
    return (t.date().dayOfWeek() - 1) * 1440 + t.time().hour() * 60 + t.time().minute();
}

void formTabWeekly::evaluateClock(const ClockFields& fields, int now, const char* request)
{
    // Each request goes out as a rule of the panel (sent only when it changes the
    // controller's value): refused while the request's value is stale, it goes once that and
    // the day's plan are read again, if the plan then read still asks for it today, unless a
    // later request of this clock replaced it.
    const std::string name(request);
    // The names of the values the decision rests on: up to four time fields and two check boxes,
    // handed over with each request.
    std::vector<std::string> plan;
    for (int n = fields.edit; n < fields.edit + 4; ++n)
        if (editIndex[n] >= 0)
            plan.push_back(dataStore->getDescription(editIndex[n]).name);
    for (int n = fields.check; n < fields.check + 2; ++n)
        if (checkIndex[n] >= 0)
            plan.push_back(dataStore->getDescription(checkIndex[n]).name);
    // What the plan asks now, on the values read again; another day: that day's minutes.
    const auto stillAsks = [this, fields](bool (*asks)(const ClockRow&, int)) {
        // The check can run after this function has returned, so it holds copies of fields and
        // asks, and reads the row and the time anew.
        return [this, fields, asks] {
            const QDateTime t = currentDateTime();
            return t.date().dayOfWeek() - 1 == fields.day && asks(clockRow(fields), weekMinute(t));
        };
    };
    const ClockRow row = clockRow(fields);
    // Before the first evaluation a start already past counts; afterwards only its exact minute
    // does. The start goes before the stop: with 06:00 and 18:00 chosen and a first evaluation at
    // 20:00, 1 is requested and then 0, and the later request stands.
    if (row.startSelected && ((now >= row.start && !clockEvaluated) || now == row.start))
        PanelRule::signal(this, *dataStore, name, 1,
                          stillAsks([](const ClockRow& r, int m) { return r.startSelected && m >= r.start; }), plan);

    bool stopDue = false;
    if (row.stopSelected && ((now >= row.stop && !clockEvaluated) || now == row.stop)) {
        PanelRule::signal(this, *dataStore, name, 0,
                          stillAsks([](const ClockRow& r, int m) { return r.stopSelected && m >= r.stop; }), plan);
        stopDue = true;
    }

    // With no start chosen the request is held at 0 on each evaluation; stopDue avoids asking
    // twice in one pass.
    if (!stopDue && !row.startSelected)
        PanelRule::signal(this, *dataStore, name, 0,
                          stillAsks([](const ClockRow& r, int) { return !r.startSelected; }), plan);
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

    // lastMinute is not touched when the week is still unknown, so the test is repeated every
    // second until the values arrive.
    if (currentMinute == lastMinute || !weekKnown())
        return;
    lastMinute = currentMinute;

    QLabel* const days[7] = {ui->labelMON, ui->labelTUE, ui->labelWED, ui->labelTHU,
                             ui->labelFRI, ui->labelSAT, ui->labelSUN};
    // Clears the highlight of the previous day before today's label is coloured.
    const QString plain = ui->label->styleSheet();
    for (QLabel* day : days)
        day->setStyleSheet(plain);

    const int d = currentDay;
    // An invalid date has weekday 0, which makes d equal to -1.
    if (d < 0 || d > 6)
        return; // no valid date: nothing to compare with
    const int minutes = weekMinute(now);
    // Each day owns eight time fields and four check boxes, the first half for heating. Thursday
    // (d = 3) uses fields 24 to 27 and boxes 12 and 13 here, then 28 to 31 and 14 and 15 for the
    // auxiliary output.
    evaluateClock({d, 8 * d, 4 * d}, minutes, "HMI_ReqClockHeat");
    evaluateClock({d, 8 * d + 4, 4 * d + 2}, minutes, "HMI_ReqClockAux");
    // Set after both calls, because each of them reads it to decide on catching up.
    clockEvaluated = true;

    days[d]->setStyleSheet(QStringLiteral(" * { background-color: rgb(241, 147, 147); }"));
}

void formTabWeekly::changeCounterColor(int value)
{
    QLabel* counter = ui->mivoLbCnt;
    // autoFillBackground doubles as the record of the colour in use, so the style sheet is set
    // only when the count crosses between zero and positive.
    if (value > 0 && !counter->autoFillBackground()) {
        // A running count in green, dark enough to read on the light page.
        counter->setStyleSheet(QStringLiteral("color: rgb(20, 125, 70);"));
        counter->setAutoFillBackground(true);
    } else if (value <= 0 && counter->autoFillBackground()) {
        counter->setStyleSheet(QStringLiteral("color: rgb(75, 75, 75);"));
        counter->setAutoFillBackground(false);
    }
}
