/*
 * Drives a settings page with three separate jobs: choosing a language, setting the clock and
 * asking for remote assistance. A language choice is stored in PanelState and announced by a
 * signal; whether it counts as pending depends on shownLanguage, which is refreshed when the page
 * is built and at each show. The clock fields are filled from the system time at each show, and
 * setDateTime turns them back into one argument for date, then starts hwclock once date has
 * reported its result.
 */
#include "formcontrollersetting.h"
#include "ui_formcontrollersetting.h"

#include "settingspictures.h"

#include "processlauncher.h"
#include "processvalues.h"
#include "shellsettings.h"
#include "systempaths.h"
#include "writegate.h"

#include <QDateTime>
#include <QDebug>
#include <QProcess>
#include <QShowEvent>

namespace {

const int kDateTimeoutMs = 30000;

// 7 gives "07" and 12 gives "12". The date command reads its argument by position, so a missing
// zero would shift the fields after it.
QString twoDigits(int value)
{
    return value <= 9 ? QLatin1Char('0') + QString::number(value) : QString::number(value);
}

// Written to sudo's standard input; never logged or put on a command line.
QByteArray sudoInput()
{
    return ShellSettings::sudoPassword().toUtf8() + '\n';
}

} // namespace

formControllerSetting::formControllerSetting(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formControllerSetting)
{
    initSettingsPictures();
    ui->setupUi(this);

    connect(ui->mivoCbLanguage, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &formControllerSetting::languageChanged);
    connect(ui->pbSet, &QPushButton::clicked, this, &formControllerSetting::setDateTime);
    connect(ui->pbTeamviewer, &QPushButton::clicked, this, &formControllerSetting::teamviewerLauncher);

    static const char* const flags[] = {":/Usa.png", ":/Korea.png", ":/Chian.png", ":/Ger.png",
                                        ":/Ita.png"};
    // Bounded by the flag list and by the combo box, so a form with fewer entries is not indexed
    // past its end.
    for (int i = 0; i < 5 && i < ui->mivoCbLanguage->count(); ++i)
        ui->mivoCbLanguage->setItemIcon(i, QIcon(QString::fromLatin1(flags[i])));

    // An index of -1 means that no entry is selected; shownLanguage then keeps its value.
    if (ui->mivoCbLanguage->currentIndex() >= 0)
        PanelState::shownLanguage = ui->mivoCbLanguage->currentIndex();
}

formControllerSetting::~formControllerSetting()
{
    delete ui;
}

void formControllerSetting::languageChanged(int index)
{
    // Only the panel's five languages can be shown; another value from the controller
    // changes nothing.
    if (index < 0 || index > 4) {
        qWarning().noquote() << "language" << index << "from the controller is not one of the panel's languages: ignored";
        return;
    }
    // Compared with the language last shown, not with the previous choice: with 0 shown, choosing
    // 2 gives true and going back to 0 gives false.
    const bool pending = index != PanelState::shownLanguage;
    PanelState::currentLanguage = index;
    PanelState::languageChangePending = pending;
    emit languageChangePendingChanged(pending);
}

// hour12 runs from 0 to 11, as showEvent fills it, so noon is 0 with pm and becomes 12. The values
// 2024, 3, 7, 2, pm, 5 give "030714052024".
QString formControllerSetting::dateArgument(int year, int month, int day, int hour12, bool pm,
                                            int minute)
{
    const QString hour = pm ? QString::number(hour12 + 12) : twoDigits(hour12);
    return twoDigits(month) + twoDigits(day) + hour + twoDigits(minute) + QString::number(year);
}

void formControllerSetting::setDateTime()
{
    // The panel's clock is the machine's: an operator sets it.
    if (const auto store = ui->mivoCbLanguage->dataStore())
        if (!WriteGate::mayChange(*store, ui->labelDateTime->text()))
            return;
    const QString when = dateArgument(ui->sbYear->text().toInt(), ui->sbMonth->text().toInt(),
                                      ui->sbDay->text().toInt(), ui->sbHour->text().toInt(),
                                      ui->cbAmPm->currentIndex() == 1, ui->sbMinute->text().toInt());

    // The system clock first, then the hardware clock from it; the page goes on meanwhile.
    ProcessLauncher::instance().runAsync(
        QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("date"), when}, sudoInput(),
        kDateTimeoutMs, this, [this, when](const ProcessLauncher::Result& date) {
            if (!date.ok())
                qWarning() << "date: the system clock was not set to" << when << "exit code"
                           << date.exitCode;
            QProcess* hwclock = ProcessLauncher::instance().start(
                QStringLiteral("sudo"),
                {QStringLiteral("-S"), QStringLiteral("--"), SystemPaths::get(SystemPaths::HwClock),
                 QStringLiteral("--systohc")},
                this, sudoInput());
            if (hwclock) {
                connect(hwclock, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), hwclock,
                        &QObject::deleteLater);
                // A process that fails to start emits no finished signal, so its object is
                // released here. After a crash finished still comes, and the connection above does
                // the work.
                connect(hwclock, &QProcess::errorOccurred, hwclock, [hwclock](QProcess::ProcessError e) {
                    if (e == QProcess::FailedToStart)
                        hwclock->deleteLater();
                });
            }
        });
}

void formControllerSetting::teamviewerLauncher()
{
    emit remoteAssistanceRequested();
}

void formControllerSetting::showEvent(QShowEvent* event)
{
    const QDateTime now = QDateTime::currentDateTime();
    ui->sbYear->setValue(now.date().year());
    ui->sbMonth->setValue(now.date().month());
    ui->sbDay->setValue(now.date().day());
    // Together with cbAmPm this is the pair dateArgument expects: 15 o'clock gives 3 with index 1,
    // midnight gives 0 with index 0.
    ui->sbHour->setValue(now.time().hour() % 12);
    ui->sbMinute->setValue(now.time().minute());
    ui->cbAmPm->setCurrentIndex(now.time().hour() / 12);
    // The language selected now becomes the base for languageChanged's next comparison.
    if (ui->mivoCbLanguage->currentIndex() >= 0)
        PanelState::shownLanguage = ui->mivoCbLanguage->currentIndex();
    QFrame::showEvent(event);
}
