// The controller settings page: the clock set through sudo (argument lists, the password only
// on standard input), the fields filled from the clock, the step buttons, the language
// choice and the remote-assistance program.
#include "formcontrollersetting.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"
#include "settingsfixture.h"
#include "shellsettings.h"
#include "systempaths.h"

#include <pageharness.h>

#include "datastore.h"

#include <mivo/widgets/combobox.h>

#include <QComboBox>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <memory>
#include <mutex>

using PressconTest::PageHarness;

namespace {

// Runs the controller settings page on a small variable database, with a launcher that records
// process calls and gives the answers a test sets. The temporary settings store is filled once;
// launcher, harness and page are built anew for each test row and torn down in reverse order.
// Clicks and store changes go into the page, and the tests read what comes out: recorded calls,
// signals, field values and PanelState. PanelState and SystemPaths are shared by the whole
// process, so init() resets the two language values and the test that changes a path puts it back.
const char* const kDb = R"(
var Dummy int
var Language int default=0 choices="English|Korean|Chinese|German|Italian" descr="Language"
)";

// Stored as the sudo password and then searched for in argument lists and log lines. It must stay
// unlike ordinary text, or a harmless line could match it.
const char* const kSecret = "s3cret-sudo";

// Qt's message handler is a plain function without a context argument, so the lines it catches
// have to go into a global list.
QStringList g_log;
std::mutex g_logMutex;
// Qt may call the handler from several threads, hence the lock around the append.
void collectLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log << text;
}

} // namespace

class TestFormControllerSetting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dateArgument_data();
    void dateArgument();
    void setClock_data();
    void setClock();
    void failedClockSetKeepsPasswordOutOfLog();
    void showFillsFieldsFromClock();
    void stepButtons_data();
    void stepButtons();
    void languageChoice();
    void flagsOnEntries();
    void teamviewer();
    void picture();

private:
    // Returns null when the page has no child of that name and type. Callers use the result
    // directly, so renaming a widget in the form means renaming it here.
    template <class T>
    T* child(const char* name) const
    {
        return m_page->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<SettingsTest::IsolatedSettings> m_settings;
    std::unique_ptr<PageHarness> m_h;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
    // Built through m_h and not deleted here; cleanup() clears the pointer once the harness is
    // gone.
    formControllerSetting* m_page = nullptr;
};

// QSettings::setPath does not affect QSettings objects that already exist, so the store is
// redirected before the password is written and before a page is built.
void TestFormControllerSetting::initTestCase()
{
    m_settings = std::make_unique<SettingsTest::IsolatedSettings>();
    QVERIFY(m_settings->isValid());
    SettingsTest::IsolatedSettings::set(QString::fromLatin1(ShellSettings::kSudoPassword),
                                        QString::fromLatin1(kSecret));
}

// The launcher is not passed to the page, so it has to exist before the page is built. Both
// language values return to 0 because a previous row may have left others behind.
void TestFormControllerSetting::init()
{
    m_launcher = std::make_unique<RecordingProcessLauncher>();
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    PanelState::currentLanguage = 0;
    PanelState::shownLanguage = 0;
    m_page = m_h->build<formControllerSetting>(nullptr);
}

// The harness goes first, so that the launcher still exists while the page is torn down.
void TestFormControllerSetting::cleanup()
{
    m_h.reset();
    m_launcher.reset();
    m_page = nullptr;
}

void TestFormControllerSetting::dateArgument_data()
{
    QTest::addColumn<int>("hour12");
    QTest::addColumn<bool>("pm");
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("argument");
    // The argument is month, day, hour, minute and year without separators, in the order date
    // expects: 07 07 09 05 2024. Numbers below 10 are padded with a zero.
    QTest::newRow("9:05 AM") << 9 << false << 5 << "070709052024";
    QTest::newRow("9:05 PM") << 9 << true << 5 << "070721052024";
    QTest::newRow("00:30") << 0 << false << 30 << "070700302024";
    // The hour field runs from 0 to 11, and PM adds 12. Noon is therefore hour 0 with PM and
    // becomes 12, while hour 0 with AM stays 00; 11 with PM gives 23.
    QTest::newRow("12:30") << 0 << true << 30 << "070712302024";
    QTest::newRow("23:05") << 11 << true << 5 << "070723052024";
    QTest::newRow("11:59 AM") << 11 << false << 59 << "070711592024";
}

void TestFormControllerSetting::dateArgument()
{
    QFETCH(int, hour12);
    QFETCH(bool, pm);
    QFETCH(int, minute);
    QFETCH(QString, argument);
    QCOMPARE(formControllerSetting::dateArgument(2024, 7, 7, hour12, pm, minute), argument);
}

void TestFormControllerSetting::setClock_data()
{
    QTest::addColumn<QList<int>>("fields"); // year, month, day, hour, minute, am/pm index
    QTest::addColumn<QString>("argument");
    QTest::newRow("7 July 2024 9:05 AM") << QList<int>{2024, 7, 7, 9, 5, 0} << "070709052024";
    QTest::newRow("7 July 2024 9:05 PM") << QList<int>{2024, 7, 7, 9, 5, 1} << "070721052024";
    QTest::newRow("00:30") << QList<int>{2025, 12, 31, 0, 30, 0} << "123100302025";
    QTest::newRow("12:30") << QList<int>{2025, 1, 2, 0, 30, 1} << "010212302025";
    QTest::newRow("23:05") << QList<int>{2099, 10, 15, 11, 5, 1} << "101523052099";
    // The page does not correct an impossible date: 31 February goes out as 0231, leaving the
    // decision to date.
    QTest::newRow("31 February unchanged") << QList<int>{2026, 2, 31, 10, 0, 0} << "023110002026";
}

void TestFormControllerSetting::setClock()
{
    QFETCH(QList<int>, fields);
    QFETCH(QString, argument);
    child<QSpinBox>("sbYear")->setValue(fields[0]);
    child<QSpinBox>("sbMonth")->setValue(fields[1]);
    child<QSpinBox>("sbDay")->setValue(fields[2]);
    child<QSpinBox>("sbHour")->setValue(fields[3]);
    child<QSpinBox>("sbMinute")->setValue(fields[4]);
    child<QComboBox>("cbAmPm")->setCurrentIndex(fields[5]);

    // While date runs the page keeps serving events, and the hardware clock waits for it.
    m_launcher->hold(QStringLiteral("sudo"));
    PageHarness::click(child<QPushButton>("pbSet"));
    QCOMPARE(m_launcher->calls().size(), 1);
    bool served = false;
    // The timer fires when the event loop turns while date is still held. The count of 1 after it
    // shows that the hardware clock was not started in the meantime.
    QTimer::singleShot(0, m_page, [&] { served = true; });
    QTRY_VERIFY(served);
    QCOMPARE(m_launcher->calls().size(), 1);
    QVERIFY(m_launcher->release(QStringLiteral("sudo")));
    // The second call follows from the answer to the first, which arrives through the event loop,
    // so the test has to wait for it.
    QTRY_COMPARE(m_launcher->calls().size(), 2);

    const QList<RecordingProcessLauncher::Call> calls = m_launcher->calls();
    // With -S sudo reads the password from standard input as one line, so the line feed is part of
    // what is expected.
    const QByteArray input = QByteArray(kSecret) + '\n';

    // Cast to int so that a failed comparison can print both values.
    QCOMPARE(int(calls[0].mode), int(RecordingProcessLauncher::Mode::Async)); // date, answered later
    QCOMPARE(calls[0].program, QString("sudo"));
    QCOMPARE(calls[0].arguments, QStringList({"-S", "date", argument}));
    QCOMPARE(calls[0].input, input);

    QCOMPARE(int(calls[1].mode), int(RecordingProcessLauncher::Mode::Start)); // does not wait
    QCOMPARE(calls[1].program, QString("sudo"));
    // The double dash ends sudo's own options. --systohc copies the system time to the hardware
    // clock, so running it before date has finished would store the old time.
    QCOMPARE(calls[1].arguments, QStringList({"-S", "--", "/sbin/hwclock", "--systohc"}));
    QCOMPARE(calls[1].input, input);
    QCOMPARE(SystemPaths::get(SystemPaths::HwClock), QString("/sbin/hwclock"));

    // Other users of a system can often read command lines in the process list, so the password
    // must not appear in the arguments.
    for (const RecordingProcessLauncher::Call& c : calls)
        QVERIFY(!c.arguments.join(' ').contains(QLatin1String(kSecret)));
}

void TestFormControllerSetting::failedClockSetKeepsPasswordOutOfLog()
{
    // The process starts and ends normally but with exit code 1, so the failure shows in the exit
    // code and not in the exit status.
    ProcessLauncher::Result failed;
    failed.started = true;
    failed.finished = true;
    failed.exitCode = 1;
    failed.exitStatus = QProcess::NormalExit;
    failed.standardError = "sudo: 1 incorrect password attempt";
    m_launcher->setResult(QStringLiteral("sudo"), failed);
    // A path different from the default proves that the page looks it up when the button is
    // clicked.
    SystemPaths::set(SystemPaths::HwClock, QStringLiteral("/opt/test/hwclock"));

    g_log.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectLog);
    PageHarness::click(child<QPushButton>("pbSet"));
    auto dateLogged = [] {
        for (const QString& line : g_log)
            if (line.startsWith(QLatin1String("date:")))
                return true;
        return false;
    };
    QVERIFY(!dateLogged()); // nothing known before date has answered
    QTRY_COMPARE(m_launcher->calls().size(), 2);
    qInstallMessageHandler(previous);
    // Handler and path are put back before the checks below, because a failing check returns from
    // the slot at once and would leave them changed for later tests.
    SystemPaths::set(SystemPaths::HwClock, SystemPaths::defaultPath(SystemPaths::HwClock));

    // The hardware clock is still written, from the configured program path.
    QCOMPARE(m_launcher->calls()[1].arguments, QStringList({"-S", "--", "/opt/test/hwclock", "--systohc"}));
    QVERIFY(dateLogged()); // the failure is logged
    for (const QString& line : g_log)
        QVERIFY2(!line.contains(QLatin1String(kSecret)), qPrintable(line));
}

void TestFormControllerSetting::showFillsFieldsFromClock()
{
    // The page reads the clock itself, at a moment between the two readings here. If the minute
    // changes between them, the expected values are unclear and the round is repeated, three times
    // at the most.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Values that do not fit the present are set first, so that fields left unfilled would be
        // noticed.
        child<QSpinBox>("sbYear")->setValue(2014);
        child<QSpinBox>("sbMonth")->setValue(1);
        child<QSpinBox>("sbHour")->setValue(3);
        // A visible widget gets no new show event, so the page is hidden before it is shown.
        m_page->hide();
        const QDateTime before = QDateTime::currentDateTime();
        m_page->show();
        const QDateTime after = QDateTime::currentDateTime();
        if (before.time().minute() != after.time().minute())
            continue; // the minute turned while showing: try again
        QCOMPARE(child<QSpinBox>("sbYear")->value(), before.date().year());
        QCOMPARE(child<QSpinBox>("sbMonth")->value(), before.date().month());
        QCOMPARE(child<QSpinBox>("sbDay")->value(), before.date().day());
        // The hour is split into field and AM/PM index: 21 gives 9 and 1, 12 gives 0 and 1, and
        // midnight gives 0 and 0.
        QCOMPARE(child<QSpinBox>("sbHour")->value(), before.time().hour() % 12);
        QCOMPARE(child<QSpinBox>("sbMinute")->value(), before.time().minute());
        QCOMPARE(child<QComboBox>("cbAmPm")->currentIndex(), before.time().hour() / 12);
        QCOMPARE(child<QComboBox>("cbAmPm")->currentText(), before.time().hour() < 12 ? QString("AM") : QString("PM"));
        return;
    }
    QFAIL("the clock kept turning the minute");
}

void TestFormControllerSetting::stepButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("spin");
    QTest::addColumn<int>("start");
    // Equal to the start value in the rows below, because the step comes with the release and not
    // with the press.
    QTest::addColumn<int>("afterPress");   // value while the button is held
    QTest::addColumn<int>("afterRelease");
    QTest::newRow("year + on click") << "pushButton" << "sbYear" << 2020 << 2020 << 2021;
    QTest::newRow("year + stops at 2099") << "pushButton" << "sbYear" << 2099 << 2099 << 2099;
    QTest::newRow("year - on click") << "pushButton_2" << "sbYear" << 2020 << 2020 << 2019;
    QTest::newRow("year - stops at 2014") << "pushButton_2" << "sbYear" << 2014 << 2014 << 2014;
    QTest::newRow("month + on click") << "pushButton_3" << "sbMonth" << 5 << 5 << 6;
    QTest::newRow("month - on click") << "pushButton_4" << "sbMonth" << 5 << 5 << 4;
    QTest::newRow("month + stops at 12") << "pushButton_3" << "sbMonth" << 12 << 12 << 12;
    // The page opens on the current month, so the step to 31 has to work in short months too.
    QTest::newRow("day + on click") << "pushButton_5" << "sbDay" << 30 << 30 << 31;
    QTest::newRow("day - on click") << "pushButton_6" << "sbDay" << 2 << 2 << 1;
    QTest::newRow("day - stops at 1") << "pushButton_6" << "sbDay" << 1 << 1 << 1;
    QTest::newRow("hour + on click") << "pushButton_7" << "sbHour" << 10 << 10 << 11;
    QTest::newRow("hour + does not wrap") << "pushButton_7" << "sbHour" << 11 << 11 << 11;
    QTest::newRow("hour - on click") << "pushButton_8" << "sbHour" << 1 << 1 << 0;
    QTest::newRow("hour - stops at 0") << "pushButton_8" << "sbHour" << 0 << 0 << 0;
    // Starts at the upper end, so this row checks the stop at 59: the value neither moves on nor
    // wraps to 0.
    QTest::newRow("minute + on click") << "pushButton_9" << "sbMinute" << 59 << 59 << 59;
    QTest::newRow("minute - on click") << "pushButton_10" << "sbMinute" << 1 << 1 << 0;
}

void TestFormControllerSetting::stepButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, spin);
    QFETCH(int, start);
    QFETCH(int, afterPress);
    QFETCH(int, afterRelease);
    auto* b = m_page->findChild<QPushButton*>(button);
    auto* s = m_page->findChild<QSpinBox*>(spin);
    QVERIFY(b && s);
    s->setValue(start);
    // A touch that slides off the button steps nothing.
    const QPoint off(b->width() + 40, b->height() / 2);
    // QPushButton sends clicked() only if the release falls inside it. The release here is 40
    // pixels beyond the right edge, so a step at this point would come from the press.
    QTest::mousePress(b, Qt::LeftButton);
    QTest::mouseMove(b, off);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, off);
    QCOMPARE(s->value(), start);
    QTest::mousePress(b, Qt::LeftButton);
    QCOMPARE(s->value(), afterPress);
    QTest::mouseRelease(b, Qt::LeftButton);
    QCOMPARE(s->value(), afterRelease);
}

void TestFormControllerSetting::languageChoice()
{
    auto* combo = child<Mivo::Widgets::ComboBox>("mivoCbLanguage");
    QCOMPARE(combo->count(), 5);
    QCOMPARE(PanelState::shownLanguage, 0);
    // A change is pending while the current language differs from the shown one, which init() set
    // to 0.
    QSignalSpy pending(m_page, &formControllerSetting::languageChangePendingChanged);

    PageHarness::choose(combo, 4);
    // The choice passes from the combo box into the store and on to PanelState within the call, so
    // nothing has to be waited for.
    QCOMPARE(m_h->store()->getValueAsInt("Language"), 4);
    QCOMPARE(PanelState::currentLanguage, 4);
    QCOMPARE(pending.size(), 1);
    QCOMPARE(pending.last().at(0).toBool(), true);
    QVERIFY(PanelState::languageChangePending);

    PageHarness::choose(combo, 1);
    QCOMPARE(PanelState::currentLanguage, 1);
    // Moving from one unshown language to another leaves the flag true, yet the signal is sent
    // again.
    QCOMPARE(pending.size(), 2);
    QCOMPARE(pending.last().at(0).toBool(), true);

    // Choosing the shown language again clears the pending change.
    PageHarness::choose(combo, 0);
    QCOMPARE(PanelState::currentLanguage, 0);
    QCOMPARE(pending.size(), 3);
    QCOMPARE(pending.last().at(0).toBool(), false);
    QVERIFY(!PanelState::languageChangePending);

    // A change that comes from the controller counts the same way.
    m_h->store()->setValue("Language", 2);
    QCOMPARE(PanelState::currentLanguage, 2);
    QCOMPARE(pending.size(), 4);
    QCOMPARE(pending.last().at(0).toBool(), true);

    // Showing the page notes the language it shows.
    m_h->store()->setValue("Language", 3);
    m_page->hide();
    m_page->show();
    // The shown language is taken over on show, not when the value changes, hence the hide and
    // show before it.
    QCOMPARE(PanelState::shownLanguage, 3);

    // A value that is none of the five languages is ignored, with a log line: nothing
    // pending, the shown language kept.
    const int before = pending.size();
    // Valid values are 0 to 4. The list holds the neighbours on both sides, -1 and 5, and one far
    // outside.
    for (int unknown : {99, -1, 5}) {
        // The expected message must be announced before the value is set, and the test fails if
        // that exact text does not come.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("language %1 from the controller is not one of the "
                                                                     "panel's languages: ignored").arg(unknown)));
        m_h->store()->setValue("Language", unknown);
        QCOMPARE(PanelState::currentLanguage, 3);
        QCOMPARE(pending.size(), before);
    }
    m_page->hide();
    m_page->show();
    // The last value put into the store was 5, yet opening the page again keeps 3, the last valid
    // language.
    QCOMPARE(PanelState::shownLanguage, 3);
}

void TestFormControllerSetting::flagsOnEntries()
{
    auto* combo = child<Mivo::Widgets::ComboBox>("mivoCbLanguage");
    for (int i = 0; i < 5; ++i)
        QVERIFY2(!combo->itemIcon(i).isNull(), qPrintable(combo->itemText(i)));
}

// The page starts no program of its own: its button asks the main window, which runs the
// panel's one copy of remote assistance.
void TestFormControllerSetting::teamviewer()
{
    QSignalSpy asked(m_page, &formControllerSetting::remoteAssistanceRequested);
    PageHarness::click(child<QPushButton>("pbTeamviewer"));
    PageHarness::click(child<QPushButton>("pbTeamviewer"));
    // Two clicks give two requests: the page does not remember that it has already asked.
    QCOMPARE(asked.count(), 2);
    QVERIFY(m_launcher->callsOf(QStringLiteral("teamviewer")).isEmpty());
    // The check above covers starts through the launcher; this one covers a QProcess created
    // directly under the page.
    QVERIFY(!m_page->findChild<QProcess*>());
}

void TestFormControllerSetting::picture()
{
    // An empty result means that no picture was saved.
    QVERIFY(!PageHarness::saveScreen(m_page, "formControllerSetting").isEmpty());
}

QTEST_MAIN(TestFormControllerSetting)
#include "tst_formcontrollersetting.moc"
