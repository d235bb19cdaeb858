// A guest at the panel looks only. Signed in at the sign-in overlay at level 0, against a
// controller holding a configured machine, the guest goes through the whole main window: every
// page and every tab of it, the first rows of its lists chosen (with the keys beside a list
// pressed after each), every enabled key pressed, every check box ticked, every choice list
// set to another entry, every field typed into (numeric fields on the panel's keypad), then
// the main window's own keys (each side key with every key of its sub-page bar), the job
// report sheet and the windows left open; every question is answered Yes or Ok and every file
// dialog with a file it offers, while the panel's housekeeping runs and the machine makes a
// cycle and raises and ends an alarm; last the guest sets every list and switch once more.
// Before, around the cycle and after, the working folder
// and the system folders the panel uses (every file's name, size and digest), the settings
// file and the controller's registers are taken, and the controller's write requests
// counted: nothing differs but what the panel's own rules write (listed with their reasons
// and causes, each accepted only where its cause came: the cycle, the alarm, the weekly
// clock's minute), no request reaches the controller, and nothing halts or ends the panel.
// An operator at level 1 who then only opens every page writes nothing. The operator then
// does each of those actions the guest could not: loads and deletes a job, resets the alarm
// history and the cycle history, writes the memo, copies a recipe from the stick and gives
// it a picture, exports the change history and the cycle table, saves the traces and prints
// the job report: each goes through.
#include "configuredmachine.h"
#include "mainwindowfixture.h"
#include "pagewalk.h"

#include "dialogmaintenance.h"
#include "filequeue.h"
#include "formalarms.h"
#include "formbadproduct.h"
#include "formmodhistory.h"
#include "formpiecehistory.h"
#include "formtabproducounter.h"
#include "formuserlogin.h"
#include "formusergraphics.h"
#include "modhistorylog.h"
#include "pagecapture.h"
#include "settingsfile.h"
#include "spccolumns.h"
#include "systempaths.h"
#include "textedit.h"
#include "tinputvalue.h"
#include "usbmedia.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"
#include <mivo/widgets/editinteger.h>

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <map>

using namespace ShellTest;
using PressconTest::PageHarness;

namespace {

// The job the controller holds the values of already (customer 3, machine 7): only its
// resets would reach the controller.
const char* const kHeldJob = "ORD77_1700000900.json";
// A job for another machine: not loadable, so it offers its deletion.
const char* const kOtherMachineJob = "ORD78_1700000950.json";
const int kHeldJobDate = 1700000900;

QJsonObject heldJobVariables()
{
    return {{"RecipesName", "current"}, {"OrderCode", "ORD77"},   {"StopWaste", "false"}, {"StopLot", "false"},
            {"StopOrder", "false"},     {"OrderPiecesNum", "300"}, {"LotPieceNum", 30},     {"ConsWasteNum", "2"}};
}

// What the panel's own rules change while the guest walks (its housekeeping runs after each
// page; halfway the machine makes a cycle and raises and ends an alarm), each with what
// causes it: a change is the panel's own only when its cause came between the two
// snapshots compared. A file may come, grow (its bytes before stay its head) or change;
// none goes.
enum class Change { Added, Appended, Changed };
enum class Cause {
    Cycle,       // the machine's cycle, halfway
    Alarm,       // the alarm the machine raises and ends, halfway
    ClockMinute, // the minute of a chosen start or stop of the weekly clock's row of the day
    NewDay,      // a walk that goes on past midnight
};
struct OwnFile {
    const char* path; // a regular expression over the path in the folders taken
    Change change;
    Cause cause;
    const char* reason;
};
const OwnFile kOwnFiles[] = {
    {"^AlarmsHistory\\.txt$", Change::Appended, Cause::Alarm, "the alarm the machine raised and ended: its two lines"},
    {"^QHISTORY$", Change::Changed, Cause::Cycle, "the machine's cycle, recorded in the cycle-history ring"},
    {"^production/[0-9]+\\.json$", Change::Added, Cause::Cycle, "the cycle's production report, waiting for its upload"},
    {"^SPCdata/[0-9]+\\.(xml\\.err|rep)$", Change::Added, Cause::Cycle,
     "the cycle's event for the Industry 4.0 server and its reply, kept (the configured address reaches no server)"},
    {"^unique_json_code$", Change::Changed, Cause::Cycle, "the production code made at the first cycle recorded"},
};
// Controller variables the panel (or the machine) changes by itself while the guest walks,
// each with what causes it.
struct OwnVariable {
    const char* names;
    Cause cause;
    const char* reason;
};
const OwnVariable kOwnVariables[] = {
    {"RvPrdMCyCnt", Cause::Cycle, "the machine's cycle counter: the controller counted the cycle"},
    {"weight4hour KWhGaMed5C OrderKWhCons RActCntPoKWh TotalKWhCons", Cause::Cycle,
     "the energy figures the panel works out at each cycle and keeps in the controller"},
    {"HMI_ReqClockHeat HMI_ReqClockAux", Cause::ClockMinute,
     "the weekly clock's requests: on at the minute of the day's chosen start, off at its stop"},
    {"LastDailyCheck LastWeeklyCheck LastMontlyCheck Last6MonthCheck LastYearlyCheck", Cause::NewDay,
     "the day, week, month or year a maintenance reminder was last shown: at the housekeeping of a new day"},
};

const OwnVariable* ownVariable(const std::string& name)
{
    for (const OwnVariable& v : kOwnVariables)
        if (QString::fromLatin1(v.names).split(QLatin1Char(' ')).contains(QString::fromStdString(name)))
            return &v;
    return nullptr;
}

// The file's own change from `was` to `is` (null: none), and its cause; null when the panel's
// own rules do not account for it.
const OwnFile* ownChange(const QString& path, const QByteArray* was, const QByteArray* is)
{
    for (const OwnFile& c : kOwnFiles) {
        if (!QRegularExpression(QLatin1String(c.path)).match(path).hasMatch())
            continue;
        bool fits = false;
        switch (c.change) {
        case Change::Added:
            fits = !was && is;
            break;
        case Change::Appended:
            fits = is && (!was || is->startsWith(*was));
            break;
        case Change::Changed:
            fits = is != nullptr;
            break;
        }
        return fits ? &c : nullptr;
    }
    return nullptr;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file and folder under `root`, by its path (prefixed): a file's bytes, a folder none.
struct Entry {
    bool folder = false;
    QByteArray bytes;
    QString shown() const
    {
        if (folder)
            return QStringLiteral("folder");
        return QStringLiteral("%1 bytes, %2")
            .arg(bytes.size())
            .arg(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().left(16)));
    }
};
void takeFolder(const QString& root, const QString& prefix, QMap<QString, Entry>& into)
{
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        Entry entry;
        entry.folder = it.fileInfo().isDir() && !it.fileInfo().isSymLink();
        if (!entry.folder)
            entry.bytes = fileBytes(path);
        into.insert(prefix + QDir(root).relativeFilePath(path), entry);
    }
}

// The file a file dialog offers first in its folder, by its name filters.
QString offeredFile(const QFileDialog* dialog)
{
    QStringList patterns;
    static const QRegularExpression inParentheses(QStringLiteral("\\(([^)]*)\\)"));
    for (const QString& filter : dialog->nameFilters()) {
        const QRegularExpressionMatch m = inParentheses.match(filter);
        patterns << (m.hasMatch() ? m.captured(1) : filter).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    const QDir folder = dialog->directory();
    const QStringList files = folder.entryList(patterns, QDir::Files, QDir::Name);
    return files.isEmpty() ? QString() : folder.filePath(files.first());
}

// The log of the walk without the gate's refusals (thousands of them; the test counts them
// from the gate's notifier).
QtMessageHandler g_log = nullptr;
void withoutRefusals(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    static const QRegularExpression refusal(QStringLiteral("(write|change|request) refused"));
    if (type == QtWarningMsg && refusal.match(text).hasMatch())
        return;
    if (g_log)
        g_log(type, context, text);
}

} // namespace

class TestGuestWalk : public QObject {
    Q_OBJECT

    MainWindowFixture f;
    formGeneral* w = nullptr;
    QTemporaryDir system;

    struct Snapshot {
        QMap<QString, Entry> files;
        QByteArray settings;
        Registers registers;
        size_t writeRequests = 0;
        QDateTime at;
        int machineRuns = 0;
    };
    // The machine's cycles (each with its alarm) so far.
    int machineRunCount = 0;

    // The boxes answered, the file dialogs answered and the gate's refusals told.
    QStringList questions;
    QStringList dialogs;
    QTimer dialogAnswers;
    QStringList refusals;

    QString workDir() const { return f.harness->dir(); }
    QString sys(const QString& name) const { return system.filePath(name); }
    QString stick() const { return sys(QStringLiteral("media/STICK")); }

    template <class T = QWidget>
    T* child(QObject* parent, const char* name) const
    {
        return parent->findChild<T*>(QLatin1String(name));
    }

    // ---- preparation --------------------------------------------------------------------

    void prepareSystem()
    {
        QVERIFY(system.isValid());
        for (const char* folder : {"jsons", "www", "media", "usb-storage", "home", "no-key"})
            QVERIFY(QDir().mkpath(sys(QLatin1String(folder))));
        for (auto key : {SystemPaths::MediaDevelopment, SystemPaths::MediaLargeModel, SystemPaths::MediaSmallModel,
                         SystemPaths::MediaRoot})
            SystemPaths::set(key, sys(QStringLiteral("media")) + QLatin1Char('/'));
        SystemPaths::set(SystemPaths::WebFolder, sys(QStringLiteral("www")));
        SystemPaths::set(SystemPaths::WebJsonFolder, sys(QStringLiteral("jsons")) + QLatin1Char('/'));
        SystemPaths::set(SystemPaths::Mtab, sys(QStringLiteral("mtab")));
        SystemPaths::set(SystemPaths::UsbStorageProc, sys(QStringLiteral("usb-storage")) + QLatin1Char('/'));
        SystemPaths::set(SystemPaths::TunnelKeyFile, sys(QStringLiteral("no-key/id_ecdsa")));
        SystemPaths::set(SystemPaths::HomeFolder, sys(QStringLiteral("home")) + QLatin1Char('/'));
        SystemPaths::set(SystemPaths::GnomeLogFolder, sys(QStringLiteral("no-gdm3")));
        // A USB stick: mounted, with a recipe of the panel's name and a picture.
        writeFile(sys(QStringLiteral("mtab")), ("/dev/sdc1 " + stick() + " vfat rw,nosuid,nodev 0 0\n").toUtf8());
        writeFile(sys(QStringLiteral("usb-storage/1")), "usb-storage\n");
        writeFile(stick() + QStringLiteral("/recipes/RA.MOULD"), "# presscon recipe\n# the stick's RA\n");
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(stick() + QStringLiteral("/recipes/RA.png")));
        QVERIFY(QDir().mkpath(stick() + QStringLiteral("/screen_capture")));
        // Two jobs of the job list.
        auto job = [this](const char* name, int machine, int date) {
            writeFile(sys(QStringLiteral("jsons/")) + QLatin1String(name),
                      QJsonDocument(QJsonObject{{"Customer", 3}, {"Machine Id", machine}, {"Date", date},
                                                {"Variables", heldJobVariables()}})
                          .toJson());
        };
        job(kHeldJob, 7, kHeldJobDate);
        job(kOtherMachineJob, 8, 1700000950);
    }

    // The working folder as a panel in use has it.
    static void prepareWorkingFolder(const QString& dir)
    {
        const QDir d(dir);
        writeFile(d.filePath(QStringLiteral("recipes/RA.MOULD")), "# presscon recipe\n# the panel's RA\n");
        writeFile(d.filePath(QStringLiteral("recipes/RA.MOULD.txt")), "Mould RA, two cavities");
        writeFile(d.filePath(QStringLiteral("recipes/RA.jpg")), "panel picture");
        writeFile(d.filePath(QStringLiteral("recipes/RB.MOULD")), "# presscon recipe\n# RB\n");
        writeFile(d.filePath(QStringLiteral("recipes/RB.png")), "RB picture");
        for (int i = 1; i <= 7; ++i)
            writeFile(d.filePath(QStringLiteral("production/17000000%1_all.json").arg(i)), "{\"report\": 1}");
        writeFile(d.filePath(QStringLiteral("AlarmsHistory.txt")),
                  "ON  02.03.2024 08:00:00 AlrPr1_X00 Emergency stop\nOFF 02.03.2024 08:05:00 AlrPr1_X00 Emergency stop");
        writeFile(d.filePath(QStringLiteral("badProductMemo.txt")), "Short shots on cavity 2");
        writeFile(d.filePath(QStringLiteral("modificationHistory.csv")), "\" the export before\" \n");
        writeFile(d.filePath(QStringLiteral("SPCdata/20240302_080000_production.csv")), "\" Cycle Time\" \n");
        writeFile(d.filePath(QStringLiteral("graphs/2024-03-02-08-00-00-Trace-0.csv")), "0;0\n1;1\n");
        writeFile(d.filePath(QStringLiteral("history/")) + ModHistoryLog::fileName(QDate::currentDate()),
                  QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")).toUtf8()
                      + "\tanna\tSCntGodPrd\tOrder pieces\t200\t300\n");
        writeFile(d.filePath(QStringLiteral("bot_token")), "123:PLANT");
        writeFile(d.filePath(QStringLiteral("chat_id")), "-1001");
        // The previous order's cycles in the ring.
        FileQueue ring(d.filePath(QStringLiteral("QHISTORY")), CycleRecord::kSize, 500);
        unsigned char bytes[CycleRecord::kSize];
        for (int i = 0; i < 40; ++i) {
            CycleRecord r;
            r.values[0] = float(1000 + i);
            r.values[2] = 3.6f;
            r.toBytes(bytes);
            ring.push(bytes);
        }
    }

    // ---- snapshots ------------------------------------------------------------------------

    // What the panel writes at its end (the memo waiting for its save, the alarm history,
    // the settings), so that the two snapshots compare what it would leave behind.
    void panelEnd()
    {
        if (auto* bad = w->findChild<formBadProduct*>())
            bad->savePendingMemo();
        w->saveAlarmsHistory();
        w->writeSettings();
    }

    Snapshot take()
    {
        Snapshot s;
        s.at = QDateTime::currentDateTime();
        s.machineRuns = machineRunCount;
        panelEnd();
        takeFolder(workDir(), QString(), s.files);
        takeFolder(system.path(), QStringLiteral("(system)/"), s.files);
        s.settings = fileBytes(SettingsFile::path());
        s.registers = controllerRegisters(*w->dataStore, *f.harness->controller());
        s.writeRequests = f.harness->controller()->writeRequests().size();
        return s;
    }

    // Whether the weekly clock's minute of a chosen start or stop of its heater row (or
    // auxiliary row) came between `from` and `to`.
    bool clockMinuteBetween(const QDateTime& from, const QDateTime& to, bool auxiliary) const
    {
        static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
        const Mivo::DataStore& db = *w->dataStore;
        const QDateTime first(from.date(), QTime(from.time().hour(), from.time().minute()));
        for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
            const std::string row = std::string(kDays[day.dayOfWeek() - 1]) + (auxiliary ? "Aux" : "H");
            for (const char* end : {"Run", "Off"}) {
                const bool stop = QLatin1String(end) == QLatin1String("Off");
                if (!db.getValueAsBool(row + (stop ? "OSel" : "Sel")))
                    continue;
                const QDateTime minute(day, QTime(db.getValueAsInt(row + "H" + end), db.getValueAsInt(row + "M" + end)));
                if (minute >= first && minute <= to)
                    return true;
            }
        }
        return false;
    }

    // Whether `cause` came between the two snapshots (for the variable or file `name`).
    bool cameBetween(Cause cause, const QString& name, const Snapshot& from, const Snapshot& to) const
    {
        switch (cause) {
        case Cause::Cycle:
        case Cause::Alarm:
            return to.machineRuns > from.machineRuns;
        case Cause::ClockMinute:
            return clockMinuteBetween(from.at, to.at, name.contains(QLatin1String("Aux")));
        case Cause::NewDay:
            return from.at.date() != to.at.date();
        }
        return false;
    }

    // What changed from `before` to `after` that the panel's own rules do not account for,
    // each told with `when`.
    QStringList differences(const Snapshot& before, const Snapshot& after, const QString& when) const
    {
        QStringList out;
        QSet<QString> paths;
        for (const QString& p : before.files.keys())
            paths.insert(p);
        for (const QString& p : after.files.keys())
            paths.insert(p);
        QStringList sorted = paths.values();
        sorted.sort();
        for (const QString& p : sorted) {
            const auto was = before.files.find(p);
            const auto is = after.files.find(p);
            const bool hadIt = was != before.files.end();
            const bool hasIt = is != after.files.end();
            if (hadIt && hasIt && was->folder == is->folder && was->bytes == is->bytes)
                continue;
            const OwnFile* own = ownChange(p, hadIt ? &was->bytes : nullptr, hasIt ? &is->bytes : nullptr);
            if (own && cameBetween(own->cause, p, before, after))
                continue;
            out << QStringLiteral("%1, %2: %3 -> %4")
                       .arg(when, p, hadIt ? was->shown() : QStringLiteral("(none)"), hasIt ? is->shown() : QStringLiteral("(none)"));
        }
        if (before.settings != after.settings)
            out << QStringLiteral("%1, settings file:\n%2\n->\n%3")
                       .arg(when, QString::fromUtf8(before.settings), QString::fromUtf8(after.settings));
        const Mivo::DataStore& db = *w->dataStore;
        auto own = [&](const QString& name) {
            const OwnVariable* v = ownVariable(name.toStdString());
            return v && cameBetween(v->cause, name, before, after);
        };
        for (const auto& entry : before.registers) {
            const std::vector<uint16_t>& now = after.registers.at(entry.first);
            const QString name = QString::fromStdString(db.getDescriptionCopy(entry.first).name);
            if (now != entry.second && !own(name))
                out << QStringLiteral("%1, register %2: %3 -> %4")
                           .arg(when, name, shownRegisters(db, entry.first, entry.second),
                                shownRegisters(db, entry.first, now));
        }
        const auto writes = f.harness->controller()->writeRequests();
        for (size_t i = before.writeRequests; i < after.writeRequests && i < writes.size(); ++i) {
            QStringList names;
            for (const auto& p : db.remotePoints())
                if (p.address < writes[i].address + writes[i].count && p.address + p.nRegisters > writes[i].address)
                    names << QString::fromStdString(db.getDescriptionCopy(p.index).name);
            bool ours = !names.isEmpty();
            for (const QString& n : names)
                ours = ours && own(n);
            if (!ours)
                out << QStringLiteral("%1, write request: %2").arg(when, names.join(QLatin1Char(',')));
        }
        return out;
    }

    // ---- the walk -------------------------------------------------------------------------

    QList<QWidget*> pages() const { return mainWindowPages(w); }

    // Shows `page` in its stack and chooses the tabs that lead to `x`.
    static void reveal(QWidget* page, QWidget* x)
    {
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) {
            stack->show();
            stack->setCurrentWidget(page);
        }
        QList<QPair<QTabWidget*, QWidget*>> tabs;
        for (QWidget* p = x; p && p != page->parentWidget(); p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (auto* t = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs.prepend({t, p});
        }
        for (const auto& t : tabs)
            if (t.first->currentWidget() != t.second)
                t.first->setCurrentWidget(t.second);
        QCoreApplication::processEvents();
    }

    // The tab page (or the page) that holds `x`.
    static QWidget* scopeOf(QWidget* page, QWidget* x)
    {
        for (QWidget* p = x; p && p != page; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (stack && qobject_cast<QTabWidget*>(stack->parentWidget()))
                return p;
        }
        return page;
    }

    // Inside a widget that is no page content of its own (a choice list's popup, a spin
    // box's field, a header).
    static bool inner(QWidget* x)
    {
        for (QWidget* p = x->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QTabBar*>(p))
                return true;
        return qobject_cast<QHeaderView*>(x) != nullptr;
    }

    static bool usable(QWidget* x) { return x->isVisible() && x->isEnabled(); }

    void settle()
    {
        for (int i = 0; i < 2; ++i) {
            w->showTime();
            QCoreApplication::processEvents();
        }
    }

    void press(QWidget* page, QAbstractButton* b)
    {
        reveal(page, b);
        if (!usable(b))
            return;
        PageHarness::click(b);
        settle();
    }

    void typeInto(QWidget* page, QWidget* x)
    {
        reveal(page, x);
        if (!usable(x))
            return;
        if (x->inherits("Mivo::Widgets::EditInteger")) {
            // As the operator: a touch on the field opens the keypad, then its keys.
            w->myClearFocus();
            w->showTime();
            x->setFocus(Qt::MouseFocusReason);
            w->showTime();
            if (w->keypad->isVisible()) {
                PageHarness::typeOnKeypad(w->keypad, QStringLiteral("7"));
                if (w->keypad->isVisible())
                    w->keypad->accept();
            }
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(x)) {
            if (edit->isReadOnly())
                return;
            PageHarness::typeInto(edit, QStringLiteral("7G"));
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(x)) {
            if (spin->isReadOnly())
                return;
            PageHarness::typeInto(spin, QStringLiteral("7"));
        } else if (auto* text = qobject_cast<QTextEdit*>(x)) {
            if (text->isReadOnly())
                return;
            text->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(text, QStringLiteral("guest"));
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(x)) {
            if (plain->isReadOnly())
                return;
            plain->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(plain, QStringLiteral("guest"));
        }
        settle();
    }

    // The first rows of a list, each chosen, and after each the keys beside it pressed.
    void chooseRows(QWidget* page, QAbstractItemView* view)
    {
        reveal(page, view);
        QAbstractItemModel* model = view->model();
        if (!usable(view) || !model)
            return;
        if (auto* files = qobject_cast<QFileSystemModel*>(model)) {
            // The folder is read beside the panel: its rows come a moment later.
            if (!QDir(files->rootPath()).entryList(files->nameFilters(), QDir::Files).isEmpty())
                PageHarness::waitUntil([&] { return model->rowCount(view->rootIndex()) > 0; }, 3000);
        }
        // By their texts: a row an action removed is gone, the others move up.
        QStringList rows;
        for (int r = 0; r < std::min(model->rowCount(view->rootIndex()), 4); ++r)
            rows << model->index(r, 0, view->rootIndex()).data().toString();
        for (const QString& row : rows) {
            reveal(page, view);
            const QModelIndexList found = model->match(model->index(0, 0, view->rootIndex()), Qt::DisplayRole, row, 1,
                                                       Qt::MatchExactly);
            if (found.isEmpty())
                continue;
            const QModelIndex index = found.first();
            view->scrollTo(index);
            const QRect rect = view->visualRect(index);
            if (!index.isValid() || !rect.isValid() || !usable(view))
                continue;
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            settle();
            for (QPushButton* b : scopeOf(page, view)->findChildren<QPushButton*>())
                if (!inner(b))
                    press(page, b);
        }
    }

    void walkPage(QWidget* page)
    {
        reveal(page, page);
        const QList<QWidget*> all = page->findChildren<QWidget*>();
        for (QWidget* x : all)
            if (auto* view = qobject_cast<QAbstractItemView*>(x); view && !inner(view))
                chooseRows(page, view);
        for (QWidget* x : all)
            if (!inner(x) && (qobject_cast<QLineEdit*>(x) || qobject_cast<QAbstractSpinBox*>(x)
                              || qobject_cast<QTextEdit*>(x) || qobject_cast<QPlainTextEdit*>(x)))
                typeInto(page, x);
        touchChoices(page);
        for (QWidget* x : all)
            if (auto* b = qobject_cast<QPushButton*>(x); b && !inner(b))
                press(page, b);
    }

    // Every choice list of the page set to another entry, every check box (and other switch)
    // of it ticked.
    void touchChoices(QWidget* page)
    {
        const QList<QWidget*> all = page->findChildren<QWidget*>();
        for (QWidget* x : all) {
            auto* combo = qobject_cast<QComboBox*>(x);
            if (!combo || inner(combo))
                continue;
            reveal(page, combo);
            if (usable(combo) && combo->count() > 1) {
                PageHarness::choose(combo, (combo->currentIndex() + 1) % combo->count());
                settle();
            }
        }
        for (QWidget* x : all)
            if (auto* b = qobject_cast<QAbstractButton*>(x); b && !qobject_cast<QPushButton*>(b) && !inner(b))
                press(page, b);
    }

    // Presses a key of the main window (or of a window it opened) where it is shown. The
    // sign-in key opens the log-out form, which the guest leaves with Cancel (signing out
    // changes none of the panel's data); the window keys (minimise, full screen) leave the
    // window as the walk found it.
    void pressKey(QAbstractButton* b)
    {
        if (!usable(b))
            return;
        PageHarness::click(b);
        settle();
        if (!w->loginOverlay->isHidden() && w->loginOverlay->pbCancel->isVisible()) {
            QTest::mouseClick(w->loginOverlay->pbCancel, Qt::LeftButton);
            ShellTest::endFades(w->loginOverlay);
            settle();
        }
        w->showNormal();
    }

    // The main window's own keys: the side menu, each with every key of the sub-page bar it
    // opens, the header, the manual panel and the question frames.
    void walkMainWindowKeys()
    {
        auto* side = child<QWidget>(w, "frameButtonPages");
        auto* bar = child<QWidget>(w, "frameSubButton");
        QVERIFY(side && bar);
        const QList<QAbstractButton*> subKeys = bar->findChildren<QAbstractButton*>();
        const QList<QWidget*> all = pages();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>()) {
            bool onPage = false;
            for (QWidget* p : all)
                onPage = onPage || p->isAncestorOf(b);
            if (onPage || b->window() != w || w->loginOverlay->isAncestorOf(b) || inner(b) || bar->isAncestorOf(b))
                continue;
            if (!side->isAncestorOf(b)) {
                pressKey(b);
                continue;
            }
            for (QAbstractButton* sub : subKeys) {
                pressKey(b);
                // The bar slides in: at its place at once.
                w->subButtonSlide->setCurrentTime(w->subButtonSlide->duration());
                pressKey(sub);
            }
        }
    }

    // The windows the walk left open (the alarm dialog, a box of its own): their keys.
    void walkOtherWindows()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top == w || !top->isVisible() || top == w->loginOverlay || top == w->keypad)
                continue;
            for (QAbstractButton* b : top->findChildren<QAbstractButton*>())
                pressKey(b);
        }
    }

    // The job report sheet, opened as the home menu opens it; its keys pressed.
    void walkJobReport()
    {
        QWidget* report = w->jobReportDialog;
        for (QAbstractButton* b : report->findChildren<QAbstractButton*>()) {
            w->menuChoosedPage(QStringLiteral("menuMonitoring4"));
            if (usable(b)) {
                PageHarness::click(b);
                settle();
            }
        }
        report->hide();
    }

    // A cycle of the machine and an alarm that comes and goes: the panel records them for a
    // guest as for anybody.
    void machineRuns()
    {
        auto* history = w->findChild<formPieceHistory*>();
        QVERIFY(history && history->queue());
        const int records = history->queue()->header().count;
        const int lines = w->alarmsPage->historyLines().size();
        QVERIFY(f.harness->setControllerInt("RvPrdMCyCnt", f.harness->controllerInt("RvPrdMCyCnt") + 1));
        QVERIFY(f.tickUntil([&] { return history->queue()->header().count == records + 1; }));
        for (bool on : {true, false}) {
            QVERIFY(f.harness->setControllerBool("AlrPr1_X01", on));
            QVERIFY(f.tickUntil([&] { return w->alarmsPage->historyLines().size() == lines + (on ? 1 : 2); }));
        }
        ++machineRunCount;
        // What the panel keeps in the controller at the cycle has reached it.
        size_t sent = 0;
        do {
            sent = f.harness->controller()->writeRequests().size();
            for (int i = 0; i < 5; ++i) {
                w->showTime();
                QTest::qWait(60);
            }
        } while (f.harness->controller()->writeRequests().size() != sent);
    }

    // ---- answers ----------------------------------------------------------------------------

    void answerBoxes()
    {
        ModalBox::setHandler([this](QMessageBox& box) {
            questions << box.text() + QLatin1Char(' ') + box.informativeText();
            return int(box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    }

    // A file dialog the panel opens is answered with the first file it offers.
    void answerFileDialogs()
    {
        dialogAnswers.setInterval(20);
        connect(&dialogAnswers, &QTimer::timeout, this, [this] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QFileDialog*>(top);
                if (!dialog || !dialog->isVisible())
                    continue;
                const QString file = offeredFile(dialog);
                dialogs << dialog->windowTitle() + QStringLiteral(": ") + file;
                if (file.isEmpty()) {
                    dialog->reject();
                    continue;
                }
                dialog->selectFile(file);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        dialogAnswers.start();
    }

    void signInOverlay(const QString& name, const QString& password) { QVERIFY(f.signInAtOverlay(name, password)); }

    // ---- the operator's actions ---------------------------------------------------------------

    // The row of `view` that shows `text`, clicked; false when the list does not show it.
    static bool clickRow(QAbstractItemView* view, const QString& text)
    {
        // What the guest typed into a list's filter is no name of it.
        if (auto* filter = view->parentWidget()->findChild<QLineEdit*>(QStringLiteral("recipeFilter")))
            filter->clear();
        QModelIndex index;
        if (!PageHarness::waitUntil([&] {
                const QModelIndexList found = view->model()->match(view->model()->index(0, 0, view->rootIndex()),
                                                                   Qt::DisplayRole, text, 1, Qt::MatchExactly);
                index = found.value(0);
                return index.isValid() && view->visualRect(index).isValid();
            }))
            return false;
        view->scrollTo(index);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        return true;
    }

    // Opens a page as its menu key does and presses its key `name`.
    void pressOn(const char* menuKey, QWidget* page, const char* name)
    {
        w->menuChoosedPage(QLatin1String(menuKey));
        auto* key = child<QAbstractButton>(page, name);
        QVERIFY2(key, name);
        reveal(page, key);
        QVERIFY2(usable(key), name);
        PageHarness::click(key);
        settle();
    }

    QStringList filesIn(const QString& folder, const QString& pattern) const
    {
        QStringList out;
        QDirIterator it(QDir(workDir()).filePath(folder), {pattern}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        return out;
    }

    QString work(const QString& name) const { return QDir(workDir()).filePath(name); }

private slots:
    void initTestCase()
    {
        g_log = qInstallMessageHandler(withoutRefusals);
        prepareSystem();
        f.prepareFolder = &TestGuestWalk::prepareWorkingFolder;
        f.prepareController = [](PageHarness& h) {
            MachineImage machine(*h.store());
            machine.awayFromDefaults();
            machine.commissioned();
            // The held job's values, the guest signing in at level 0, no cycle running, the
            // traces' sources away from those the traces page restores, plotting off.
            for (const auto& v : std::map<std::string, double>{{"CustomerID", 3}, {"IDJsonApp", 7}, {"SCntGodPrd", 300},
                                                                {"SCntGodLot", 30}, {"SMaxCnsWst", 2}, {"MSStpCWstP", 0},
                                                                {"MSAlrLotRch", 0}, {"MSAlrPrdRch", 0}, {"EnAutoLogin", 0},
                                                                {"RAbCloud", 0}, {"EnJsonApp", 1}, {"HMI_StsAut", 0},
                                                                {"HMI_StsS_A", 0}, {"SLGCh0", 7}, {"SLGCh1", 3},
                                                                {"SLGCh2", 12}, {"SLGCh3", 6}, {"GraphEnable", 0}})
                machine.set(v.first, v.second);
            // The weekly clock: every day the heaters and the auxiliary output on from 00:00,
            // no stop chosen.
            for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"})
                for (const char* row : {"H", "Aux"}) {
                    const std::string r = std::string(day) + row;
                    for (const auto& v : std::map<std::string, double>{{r + "HRun", 0}, {r + "MRun", 0}, {r + "Sel", 1},
                                                                        {r + "OSel", 0}})
                        machine.set(v.first, v.second);
                }
            machine.set("HMI_ReqClockHeat", 0);
            machine.set("HMI_ReqClockAux", 0);
            machine.texts["OrderIDCode"] = "ORD77";
            QString error;
            QVERIFY2(machine.load(*h.controller(), &error), qPrintable(error));
        };
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        QVERIFY(w->dataStore->userManager().addUser(Mivo::User("anna", "anna-pw", 1)));
        w->keypad->setCloseInterval(600000);
        w->keypad->setTouchGuardInterval(0);
        connect(WriteGate::notifier(), &WriteGateNotifier::refused, this, [this](const QString& why) { refusals << why; });
        answerBoxes();
        answerFileDialogs();
        // One housekeeping run: the stick is taken, the panel's start-up services run.
        w->timer1min();
        f.cycle();
        QTRY_VERIFY(QFileInfo(w->usb ? w->usb->usbFolder() : QString()).isDir());
        PanelState::statusFlags = 0;
        // The weekly clock turned both requests on at its first minute; the controller has
        // since cleared them, within the day's window.
        for (const char* request : {"HMI_ReqClockHeat", "HMI_ReqClockAux"}) {
            QTRY_COMPARE_WITH_TIMEOUT(f.harness->controllerInt(request), 1, 10000);
            QVERIFY(f.controllerBool(request, false));
        }
    }

    void cleanupTestCase()
    {
        dialogAnswers.stop();
        f.tearDown();
        qInstallMessageHandler(g_log);
    }

    void guestChangesNothing()
    {
        signInOverlay(QString(), QString());
        QCOMPARE(PanelState::currentUser, QStringLiteral("guest"));
        QCOMPARE(PanelState::currentAccessLevel, 0);
        w->activateWindow();
        QApplication::setActiveWindow(w);
        const Snapshot before = take();
        const int launched = f.launcher->calls().size();
        // The panel's own rules go on meanwhile: its housekeeping runs after each page, and
        // halfway the machine makes a cycle and raises and ends an alarm. What changes before,
        // at and after the cycle is told apart.
        QStringList found;
        Snapshot from = before;
        const QList<QWidget*> all = pages();
        for (int i = 0; i < all.size(); ++i) {
            walkPage(all.at(i));
            w->timer1min();
            if (i == all.size() / 2) {
                const Snapshot beforeCycle = take();
                found << differences(from, beforeCycle, QStringLiteral("before the cycle"));
                machineRuns();
                from = take();
                found << differences(beforeCycle, from, QStringLiteral("at the cycle"));
            }
        }
        walkMainWindowKeys();
        walkJobReport();
        walkOtherWindows();
        // The guest's last touches, left as they were: every list and switch once more.
        for (QWidget* page : all)
            touchChoices(page);
        qInfo() << "the guest was refused" << refusals.size() << "times and answered" << questions.size() << "boxes";
        for (const QString& q : questions)
            qInfo().noquote() << "question:" << q;
        for (const QString& d : dialogs)
            qInfo().noquote() << "file dialog:" << d;
        // Pictures are written beside the panel: one a key asked for is on disk after this.
        QTest::qWait(500);
        QCOMPARE(PanelState::currentAccessLevel, 0);
        found << differences(from, take(), QStringLiteral("after the cycle"));
        for (const QString& d : found)
            qWarning().noquote() << d;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 changes by a guest").arg(found.size())));
        QStringList programs;
        for (int i = launched; i < f.launcher->calls().size(); ++i)
            programs << f.launcher->calls().at(i).program + QLatin1Char(' ')
                    + f.launcher->calls().at(i).arguments.join(QLatin1Char(' '));
        programs.removeDuplicates();
        qInfo().noquote() << "programs started:" << programs;
        QVERIFY2(programs.filter(QRegularExpression(QStringLiteral("^(sudo|halt|reboot|date|hwclock)\\b"))).isEmpty(),
                 qPrintable(programs.join(QLatin1Char('\n'))));
        QCOMPARE(f.exitCodes, QList<int>());
    }

    // The guest's refused touches left nothing behind: an operator at level 1 who then only
    // opens every page (each tab of it) writes nothing, at the controller or in the history.
    void anOperatorOpeningEveryPageThenWritesNothing()
    {
        signInOverlay(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        QCOMPARE(PanelState::currentAccessLevel, 1);
        QStringList lines;
        const QMetaObject::Connection written =
            connect(WriteGate::notifier(), &WriteGateNotifier::written, this, [&lines](const QString& line) { lines << line; });
        const Snapshot before = take();
        for (QWidget* page : pages()) {
            reveal(page, page);
            settle();
            if (auto* tabs = qobject_cast<QTabWidget*>(page))
                for (int t = 0; t < tabs->count(); ++t) {
                    tabs->setCurrentIndex(t);
                    settle();
                }
        }
        f.cycle();
        QTest::qWait(500);
        const QStringList found = differences(before, take(), QStringLiteral("an operator opening the pages"));
        disconnect(written);
        for (const QString& d : found + lines)
            qWarning().noquote() << d;
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(lines, QStringList());
    }

    // What the guest could not do, an operator at level 1 does: each action goes through.
    void operatorsActionsGoThrough_data()
    {
        QTest::addColumn<QString>("action");
        // The cycle history first: the job load clears it too.
        for (const char* action : {"cycle history reset", "job load", "job delete", "alarm history reset",
                                   "bad-product memo", "recipe copy from the stick", "recipe picture",
                                   "change history export", "cycle table export", "trace save", "job report"})
            QTest::newRow(action) << QString::fromLatin1(action);
    }
    void operatorsActionsGoThrough()
    {
        QFETCH(QString, action);
        if (PanelState::currentUser != QLatin1String("anna")) {
            signInOverlay(QStringLiteral("anna"), QStringLiteral("anna-pw"));
            QCOMPARE(PanelState::currentAccessLevel, 1);
        }
        PanelState::statusFlags = 0;
        questions.clear();
        refusals.clear();
        const QString jobs = sys(QStringLiteral("jsons/"));
        if (action == QLatin1String("cycle history reset")) {
            QVERIFY(!QFile::exists(work(QStringLiteral("QHISTORY.clear"))));
            pressOn("menuProcessControl0", w->findChild<formPieceHistory*>(), "pbClear");
            QVERIFY(QFile::exists(work(QStringLiteral("QHISTORY.clear"))));
        } else if (action == QLatin1String("job load")) {
            QVERIFY(!filesIn(QStringLiteral("production"), QStringLiteral("*")).isEmpty());
            w->menuChoosedPage(QStringLiteral("menuProduction4"));
            QVERIFY(clickRow(child<QAbstractItemView>(w->tabProducounter, "lwDisk"), QLatin1String(kHeldJob)));
            QTRY_VERIFY(child<QPushButton>(w->tabProducounter, "pbRecipeJSON")->isEnabled());
            PageHarness::click(child<QPushButton>(w->tabProducounter, "pbRecipeJSON"));
            QCOMPARE(questions.value(0).section(QLatin1Char(' '), 0, 2), QStringLiteral("Clavora Recipe loaded!"));
            QVERIFY(QFile::exists(jobs + QLatin1String(kHeldJob) + QStringLiteral(".loaded")));
            QCOMPARE(filesIn(QStringLiteral("production"), QStringLiteral("*")), QStringList());
            for (const char* request : {"HMI_ReqPrdRes", "HMI_ReqPrdPcsG", "HMI_ReqLotRes", "HMI_ReqPrdPcsW"})
                QTRY_COMPARE(f.harness->controllerInt(request), 1);
        } else if (action == QLatin1String("job delete")) {
            w->menuChoosedPage(QStringLiteral("menuProduction4"));
            QVERIFY(clickRow(child<QAbstractItemView>(w->tabProducounter, "lwDisk"), QLatin1String(kOtherMachineJob)));
            auto* remove = child<QPushButton>(w->tabProducounter, "pbDeleteJSON");
            QTRY_VERIFY(remove->isVisible());
            PageHarness::click(remove);
            QVERIFY(!QFile::exists(jobs + QLatin1String(kOtherMachineJob)));
        } else if (action == QLatin1String("alarm history reset")) {
            QVERIFY(!w->alarmsPage->historyLines().isEmpty());
            pressOn("menuAlarm0", w->alarmsPage, "resetAlarms");
            w->saveAlarmsHistory();
            QCOMPARE(fileBytes(work(QStringLiteral("AlarmsHistory.txt"))), QByteArray());
        } else if (action == QLatin1String("bad-product memo")) {
            w->menuChoosedPage(QStringLiteral("menuProduction0"));
            auto* bad = w->findChild<formBadProduct*>();
            bad->memo()->setFocus(Qt::MouseFocusReason);
            bad->memo()->selectAll();
            QTest::keyClicks(bad->memo(), QStringLiteral("Flash on cavity 1"));
            bad->savePendingMemo();
            QCOMPARE(fileBytes(work(QStringLiteral("badProductMemo.txt"))), QByteArray("Flash on cavity 1"));
        } else if (action == QLatin1String("recipe copy from the stick")) {
            w->menuChoosedPage(QStringLiteral("menuRecipes0"));
            QVERIFY(clickRow(child<QAbstractItemView>(w->recipesPage, "treeViewUSB"), QStringLiteral("RA.MOULD")));
            pressOn("menuRecipes0", w->recipesPage, "pushCopy");
            QVERIFY(questions.value(0).startsWith(QStringLiteral("Recipe file already exist! Overwrite it?")));
            QCOMPARE(fileBytes(work(QStringLiteral("recipes/RA.MOULD"))), fileBytes(stick() + QStringLiteral("/recipes/RA.MOULD")));
            QVERIFY(!QFile::exists(work(QStringLiteral("recipes/RA.MOULD.txt"))));
        } else if (action == QLatin1String("recipe picture")) {
            w->menuChoosedPage(QStringLiteral("menuRecipes0"));
            QVERIFY(clickRow(child<QAbstractItemView>(w->recipesPage, "treeViewCF"), QStringLiteral("RA.MOULD")));
            dialogs.clear();
            pressOn("menuRecipes0", w->recipesPage, "pbLoadImmagini");
            QCOMPARE(dialogs.size(), 1);
            QCOMPARE(fileBytes(work(QStringLiteral("recipes/RA.png"))), fileBytes(stick() + QStringLiteral("/recipes/RA.png")));
            QVERIFY(!QFile::exists(work(QStringLiteral("recipes/RA.jpg"))));
        } else if (action == QLatin1String("change history export")) {
            w->switchPage(29, 5, 4);
            const QByteArray before = fileBytes(work(QStringLiteral("modificationHistory.csv")));
            PageHarness::click(child<QPushButton>(w->modHistoryPage, "historyAlarms"));
            const QByteArray exported = fileBytes(work(QStringLiteral("modificationHistory.csv")));
            QVERIFY(exported != before);
            QVERIFY2(exported.contains("SCntGodPrd"), exported.constData());
        } else if (action == QLatin1String("cycle table export")) {
            const int before = filesIn(QStringLiteral("SPCdata"), QStringLiteral("*_production.csv")).size();
            pressOn("menuProcessControl0", w->findChild<formPieceHistory*>(), "pbExport");
            QCOMPARE(filesIn(QStringLiteral("SPCdata"), QStringLiteral("*_production.csv")).size(), before + 1);
        } else if (action == QLatin1String("trace save")) {
            auto* graphs = w->findChild<formUserGraphics*>();
            w->menuChoosedPage(QStringLiteral("menuGraphSetting0"));
            auto* enable = child<QCheckBox>(graphs, "graphEnable");
            if (!enable->isChecked())
                PageHarness::click(enable);
            const int before = filesIn(QStringLiteral("graphs"), QStringLiteral("*.csv")).size();
            pressOn("menuGraphSetting0", graphs, "pbSave");
            QVERIFY(filesIn(QStringLiteral("graphs"), QStringLiteral("*.csv")).size() > before);
        } else if (action == QLatin1String("job report")) {
            QSignalSpy written(w->capture, &PageCapture::captureFinished);
            w->menuChoosedPage(QStringLiteral("menuMonitoring4"));
            PageHarness::click(w->jobReportDialog->pbPrint);
            QVERIFY(written.wait(10000));
            QVERIFY(written.first().first().toString().endsWith(QStringLiteral(".pdf")));
            QCOMPARE(filesIn(QStringLiteral("screen_capture"), QStringLiteral("*.pdf")).size(), 1);
        }
        QCOMPARE(refusals, QStringList());
    }

    // A page left open when the session ends (the automatic log-out) keeps its keys as the
    // operator's level set them: a guest's press of such a key is refused with the gate's
    // message before any question or file dialog, and nothing changes.
    void keysLeftEnabledRefuseAGuest_data()
    {
        QTest::addColumn<QString>("key");
        for (const char* key : {"buttonLoad", "buttonSave", "buttonSave_2", "buttonDelete", "pushCopy", "pbLoadImmagini",
                                "comShutdown"})
            QTest::newRow(key) << QString::fromLatin1(key);
    }
    void keysLeftEnabledRefuseAGuest()
    {
        QFETCH(QString, key);
        if (PanelState::currentUser != QLatin1String("anna"))
            signInOverlay(QStringLiteral("anna"), QStringLiteral("anna-pw"));
        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        QVERIFY(clickRow(child<QAbstractItemView>(w->recipesPage, "treeViewCF"), QStringLiteral("RA.MOULD")));
        auto* pressed = child<QPushButton>(w, qPrintable(key));
        QVERIFY(pressed && usable(pressed));
        f.signIn(QStringLiteral("guest"), 0);
        const Snapshot before = take();
        questions.clear();
        refusals.clear();
        dialogs.clear();
        PageHarness::click(pressed);
        settle();
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals.first().endsWith(QStringLiteral(": access level 1 needed!")), qPrintable(refusals.first()));
        QCOMPARE(questions, QStringList());
        QCOMPARE(dialogs, QStringList());
        const QStringList found = differences(before, take(), key);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
        QCOMPARE(f.exitCodes, QList<int>());
        f.signIn(QStringLiteral("anna"), 1);
    }

    // As a guest sees them, the keys locked for the guest's level look locked on every page and
    // tab: none is drawn as it is when it may be pressed. A touch on a locked recipe key says
    // which level the key needs.
    void lockedKeysLookLocked()
    {
        signInOverlay(QString(), QString());
        QCOMPARE(PanelState::currentAccessLevel, 0);
        QStringList lookUsable;
        int locked = 0;
        for (QWidget* page : pages()) {
            reveal(page, page);
            for (QPushButton* key : page->findChildren<QPushButton*>()) {
                if (inner(key))
                    continue;
                reveal(page, key);
                if (!key->isVisible() || key->isEnabled() || (key->text().trimmed().isEmpty() && key->icon().isNull()))
                    continue;
                ++locked;
                // Unlocked as the panel unlocks it: the key and what holds it.
                QList<QWidget*> lockedBy;
                for (QWidget* x = key; x && x != page->parentWidget(); x = x->parentWidget())
                    if (x->testAttribute(Qt::WA_Disabled))
                        lockedBy << x;
                const QImage lockedLook = key->grab().toImage();
                for (QWidget* x : lockedBy)
                    x->setEnabled(true);
                const QImage openLook = key->grab().toImage();
                for (QWidget* x : lockedBy)
                    x->setEnabled(false);
                if (lockedLook == openLook)
                    lookUsable << pathName(key, page);
            }
        }
        QVERIFY(locked > 10);
        QVERIFY2(lookUsable.isEmpty(), qPrintable(lookUsable.join(QLatin1Char('\n'))));

        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        PageHarness::saveScreen(w, QStringLiteral("guestwalk_recipes_locked"));
        const QList<QPair<const char*, const char*>> keys = {
            {"buttonLoad", "Load"}, {"buttonSave", "Save"},       {"buttonSave_2", "All Save"},
            {"buttonDelete", "Delete"}, {"pbLoadImmagini", "Carica immagine"}};
        for (const auto& k : keys) {
            auto* key = child<QPushButton>(w->recipesPage, k.first);
            QVERIFY2(key && key->isVisible() && !key->isEnabled(), k.first);
            refusals.clear();
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, key->mapTo(w, key->rect().center()));
            settle();
            QCOMPARE(refusals, QStringList{QStringLiteral("%1: access level 1 needed!").arg(QLatin1String(k.second))});
        }
    }
};

QTEST_MAIN(TestGuestWalk)
#include "tst_guestwalk.moc"
