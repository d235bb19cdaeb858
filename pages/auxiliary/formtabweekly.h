#pragma once
// Weekly clock page: heating and cooling settings, and the weekly clock that requests the
// heaters and an auxiliary output on and off by weekday and time of day. The clock runs
// every second for the whole run, shown or hidden.
#include <QDateTime>
#include <QStringList>
#include <QTabWidget>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formTabWeekly;
}

class formTabWeekly : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabWeekly(QWidget* parent = nullptr);
    ~formTabWeekly() override;

public slots:
    // The per-second tick: the auxiliary button's text, and once a minute both clocks.
    void timer1min();
    // Re-arms the clock: the next tick evaluates today's row with catch-up.
    void recalcWeek(int);
    void changeCounterColor(int value);

protected:
    void showEvent(QShowEvent* event) override;
    // The local date and time the clock compares with.
    virtual QDateTime currentDateTime() const;

private:
    struct ClockRow {
        int start;
        int stop;
        bool startSelected;
        bool stopSelected;
    };
    // One clock of a day: its first time field (start hour, start minute, stop hour, stop
    // minute) and its first check box (start chosen, stop chosen).
    struct ClockFields {
        int day;
        int edit;
        int check;
    };
    // The clock's row of its day as the store holds it now.
    ClockRow clockRow(const ClockFields& fields) const;
    // The minute of the week a date and time fall in (Monday 00:00 is 0).
    static int weekMinute(const QDateTime& t);
    void evaluateClock(const ClockFields& fields, int now, const char* request);
    int editValue(int n) const;
    bool checkValue(int n) const;
    // The controller's week and requests have reached the store: the clock compares
    // nothing before (it would act on the database's defaults).
    bool weekKnown() const;

    std::shared_ptr<Mivo::DataStore> dataStore;
    QStringList ledChoices;
    int currentDay = 0;
    int currentHour = 0;
    int currentMinute = 0;
    bool clockEvaluated = false;
    int editIndex[56];
    int checkIndex[28];
    Ui::formTabWeekly* ui;
    int lastMinute = -1; // minute of the hour of the last evaluation
};
