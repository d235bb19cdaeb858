/*
 * Takes pictures of the panel's pages and stores them as PNG or PDF, singly or in a timed cycle.
 * printScreen() grabs the widget in the calling thread and hands a Job to a one-thread pool;
 * write() encodes and saves it there, and delivered() reports the outcome back in the object's own
 * thread. For a cycle, cameraButton() sets the shared flag in PanelState, and each cycleStep()
 * call advances m_counter, switches pages through the host and calls printScreen(). stopCycle()
 * clears both the counter and the flag.
 */
#include "pagecapture.h"
#include "filewriter.h"

#include "modalbox.h"
#include "processvalues.h"
#include "writegate.h"

#include <datastore.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPageSize>
#include <QBuffer>
#include <QPrinter>
#include <QRegularExpression>
#include <QWidget>

namespace {

// The texts are marked in the class's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("PageCapture", text);
}

// Used for the panel's own folder and again below the USB folder, so both sides have the same
// structure.
const char* const kCaptureFolder = "screen_capture";

} // namespace

// One stop of the all-pages walk, carried out by applyRow(). A null title or a Keep value changes
// nothing, so a row can depend on those before it: rows 2 to 4 set no title of their own after row
// 1 has set "Mold Closing Profiles". Moving or removing a row can therefore change what the
// following ones show.
struct PageCapture::Row {
    // Handed to Host::switchPage() unchanged, including the -1 some rows carry.
    int top, middle, bottom;
    const char* tabPage; // null: no tab
    // Read only when tabPage is set.
    int tab;
    const char* title;   // null: no title
    TitleStyle style;
    Layout layout;
    bool engineerMenu;   // show the engineer side menu before the switch
    bool noSwitch;       // the page shown is captured again
};

namespace {
using S = PageCapture::TitleStyle;
using L = PageCapture::Layout;
}

// Marks a text for translation in the formGeneral context but keeps the source string. The
// translation happens when a row or group is applied, so the tables can be static and still follow
// the current language.
#define T(x) QT_TRANSLATE_NOOP("formGeneral", x)
const PageCapture::Row* PageCapture::rows()
{
    // Rows 1 to 74 of the all-pages walk; row 74 ends the cycle.
    static const Row table[] = {
        {0, 9, 0, "formTabClamp", 0, T("Mold Closing Profiles"), S::Clamp, L::Keep, false, false},
        {0, 0, 0, "formTabClamp", 1, nullptr, S::Keep, L::Keep, false, false},
        {0, 0, 0, "formTabClamp", 2, nullptr, S::Keep, L::Keep, false, false},
        {0, 0, 0, "formTabClamp", 3, nullptr, S::Keep, L::Keep, false, false},
        {3, 10, 3, "formTabEjector", 0, T("Ejection Profiles"), S::Ejector, L::Top600, false, false},
        {3, 10, 3, "formTabEjector", 1, nullptr, S::Keep, L::Keep, false, false},
        {10, 8, 10, "formTabAirUnscrew", 0, T("Core-Puller"), S::Core, L::Keep, false, false},
        {9, 7, 10, "formTabAirUnscrew", 1, nullptr, S::Keep, L::Keep, false, false},
        {10, 8, 10, "formTabAirUnscrew", 2, nullptr, S::Keep, L::Keep, false, false},
        {1, 11, 1, "formTabInjector", 0, T("Injection Profiles"), S::Injection, L::Keep, false, false},
        {1, 0, 1, "formTabInjector", 1, nullptr, S::Keep, L::Keep, false, false},
        {1, 0, 1, "formTabInjector", 2, nullptr, S::Keep, L::Keep, false, false},
        {1, 0, 1, "formTabInjector", 3, nullptr, S::Keep, L::Keep, false, false},
        {2, 11, 2, "formTabDosing", 0, T("Dosing Profiles"), S::Keep, L::Keep, false, false},
        {2, 0, 2, "formTabDosing", 1, nullptr, S::Keep, L::Keep, false, false},
        {2, 0, 2, "formTabDosing", 2, nullptr, S::Keep, L::Keep, false, false},
        {4, 1, 9, "formTabWeekly", 0, T("Thermoregulation"), S::Temperature, L::Keep, false, false},
        {13, 13, 9, "formTabWeekly", 1, nullptr, S::Keep, L::Keep, false, false},
        {14, 14, 8, "formTabMaintenance", 0, T("Settings"), S::Injection, L::Keep, false, false},
        {14, 14, 8, "formTabMaintenance", 1, nullptr, S::Keep, L::Keep, false, false},
        {14, 14, 8, "formTabMaintenance", 2, nullptr, S::Keep, L::Keep, false, false},
        {14, 14, 8, "formTabMaintenance", 3, nullptr, S::Keep, L::Keep, false, false},
        {14, 14, 8, "formTabMaintenance", 4, nullptr, S::Keep, L::Keep, false, false},
        {15, 14, 4, nullptr, 0, T("Energy Consumption"), S::Keep, L::Top900, false, false},
        {11, 14, 4, nullptr, 0, T("SPC Data"), S::Keep, L::Top900, false, false},
        {16, 14, 4, nullptr, 0, T("Mold Data"), S::Keep, L::Top900, false, false},
        {17, 15, 19, "formTabProducounter", 0, T("Production Management"), S::Keep, L::Keep, false, false},
        {17, 15, 19, "formTabProducounter", 1, T("Production Management"), S::Keep, L::Keep, false, false},
        {18, 16, 20, nullptr, 0, T("Monitoring"), S::Keep, L::Keep, false, false},
        {6, 5, 13, nullptr, 0, T("Process Time"), S::Keep, L::Top600, false, false},
        {19, 5, 13, nullptr, 0, T("Alarm"), S::Keep, L::Top600, false, false},
        {5, 5, 13, "formTabDiagInOut", 0, T("INPUT OUTPUT"), S::Keep, L::Top900, false, false},
        {5, 5, 13, "formTabDiagInOut", 1, T("INPUT OUTPUT"), S::Keep, L::Top900, false, false},
        {5, 5, 13, "formTabDiagInOut", 2, T("INPUT OUTPUT"), S::Keep, L::Top900, false, false},
        {-1, -1, -1, nullptr, 0, nullptr, S::Keep, L::Keep, false, true}, // 35
        {40, 18, 4, nullptr, 0, T("Engineer Setting Main"), S::Keep, L::Keep, true, false},
        {8, 5, 4, nullptr, 0, T("Setup Drives"), S::Keep, L::Top900, false, false},
        {35, 5, 15, "engineerEjectorSetup", 0, T("Ejector Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {35, 5, 15, "engineerEjectorSetup", 1, T("Ejector Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {35, 5, 15, "engineerEjectorSetup", 2, T("Ejector Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {32, 5, 16, "engineerClampSetup", 0, T("Mold Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {32, 5, 16, "engineerClampSetup", 1, T("Mold Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {32, 5, 16, "engineerClampSetup", 2, T("Mold Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {32, 5, 16, "engineerClampSetup", 3, T("Mold Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {34, 5, 17, "engineerDosingSetup", 0, T("Dosing Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {34, 5, 17, "engineerDosingSetup", 1, T("Dosing Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {34, 5, 17, "engineerDosingSetup", 2, T("Dosing Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {33, 5, 18, "engineerInjectionSetup", 0, T("Injection Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {33, 5, 18, "engineerInjectionSetup", 1, T("Injection Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {33, 5, 18, "engineerInjectionSetup", 2, T("Injection Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {33, 5, 18, "engineerInjectionSetup", 3, T("Injection Drive Setup"), S::Keep, L::Top600Bottom, false, false},
        {23, 5, 4, "formTabRamps", 0, T("Ramps Setting"), S::Keep, L::Top900, false, false},
        {23, 5, 4, "formTabRamps", 1, T("Ramps Setting"), S::Keep, L::Top900, false, false},
        {23, 5, 4, "formTabRamps", 2, T("Ramps Setting"), S::Keep, L::Top900, false, false},
        {23, 5, 4, "formTabRamps", 3, T("Ramps Setting"), S::Keep, L::Top900, false, false},
        {21, 17, 5, nullptr, 0, T("Memory CR"), S::Keep, L::Keep, false, false},
        {29, 5, 4, nullptr, 0, T("Modification Data History"), S::Keep, L::Top900, false, false},
        {36, -1, -1, "engineerAllDelayTimer", 0, T("All Delay Timer"), S::Keep, L::Top900, false, false},
        {36, -1, -1, "engineerAllDelayTimer", 1, T("All Delay Timer"), S::Keep, L::Top900, false, false},
        {38, -1, -1, "formAllTimer", 0, T("All Timer"), S::Keep, L::Top900, false, false},
        {38, -1, -1, "formAllTimer", 1, T("All Timer"), S::Keep, L::Top900, false, false},
        {39, -1, -1, "formAllFunction", 0, T("All Function"), S::Keep, L::Top900, false, false},
        {39, -1, -1, "formAllFunction", 1, T("All Function"), S::Keep, L::Top900, false, false},
        {27, 5, 4, nullptr, 0, T("SPC Data Setting"), S::Keep, L::Top900, false, false},
        {20, 4, 6, nullptr, 0, T("Controller Settings"), S::Keep, L::Keep, false, false},
        {22, 6, 4, nullptr, 0, T("Analog Setting"), S::Keep, L::Keep, false, false},
        {31, 5, 4, nullptr, 0, T("Program Version"), S::Keep, L::Top600, false, false},
        {28, -1, -1, "SetupThermo", 0, T("Engineer Thermo Setting"), S::Keep, L::Top900, false, false},
        {28, -1, -1, "SetupThermo", 1, T("Engineer Thermo Setting"), S::Keep, L::Top900, false, false},
        {28, -1, -1, "SetupThermo", 2, T("Engineer Thermo Setting"), S::Keep, L::Top900, false, false},
        {28, -1, -1, "SetupThermo", 3, T("Engineer Thermo Setting"), S::Keep, L::Top900, false, false},
        {37, -1, -1, nullptr, 0, T("Toggle Setting"), S::Keep, L::Top900, false, false},
        {30, 5, 4, nullptr, 0, T("User Setting"), S::Keep, L::Top600, false, false},
    };
    // The walk counts from 1 and the table from 0, so row n is table[n - 1] and the last picture,
    // row 73, is table[72]. A new row needs this number, rowCount(), the "/74" text and perhaps
    // the check for row 35 in cycleStep() changed with it.
    static_assert(sizeof table / sizeof table[0] == 73, "rows 1 to 73");
    return table;
}

namespace {
// One choice of the chosen-pages mode, carried out by applyGroup().
struct Group {
    int top, middle, bottom;
    const char* title;
    PageCapture::TitleStyle style;
    // Sets the title before the page switch instead of after it; only the Thermoregulation group
    // does so.
    bool titleFirst;
};
// Page groups of the chosen-pages mode (values 1 to 7).
const Group kGroups[7] = {
    {0, 9, 0, T("Mold Closing Profiles"), S::Clamp, false},
    {3, 10, 3, T("Ejection Profiles"), S::Ejector, false},
    {10, 8, 10, T("Core-Puller"), S::Core, false},
    {1, 11, 1, T("Injection Profiles"), S::Injection, false},
    {2, 11, 2, T("Dosing Profiles"), S::Injection, false},
    {4, 1, 9, T("Thermoregulation"), S::Temperature, true},
    {14, 14, 8, T("Settings"), S::Injection, false},
};
} // namespace
#undef T

int PageCapture::rowCount()
{
    // One more than the table holds: cycleStep() ends the cycle on reaching this number, before it
    // would read past the last row.
    return 74;
}

// The host is kept as a bare pointer that is neither checked nor deleted here, so it must be valid
// and outlive its use by this object.
PageCapture::PageCapture(std::shared_ptr<Mivo::DataStore> store, Host* host,
                         const QString& workDir, QObject* parent)
    : QObject(parent), m_store(std::move(store)), m_host(host), m_workDir(workDir)
{
    // One writer: pictures are written in the order they were taken.
    m_writer.setMaxThreadCount(1);
}

// Jobs that end during this wait have queued their delivered() call to this object, and Qt drops
// calls queued to an object that is destroyed.
PageCapture::~PageCapture()
{
    // Pictures taken are still written; nobody is told any more.
    m_writer.waitForDone();
}

bool PageCapture::cycleRunning() const
{
    // The flag lives in PanelState, not in this object, so other code can see a running cycle too.
    return PanelState::printScreenCycleActive;
}

int PageCapture::value(const char* name) const
{
    return m_store->getValueAsInt(name);
}

int PageCapture::schedule() const
{
    // A schedule below 1 would divide by zero in the all-pages walk.
    return qMax(1, value("ScrCaptSched"));
}

// Turns a page title or mould name into one part of a file name. Letters, digits, blank,
// underscore, dash and dot stay; other characters become an underscore, so a slash cannot open a
// subfolder. "../a" first becomes ".._a" and then "__a". An empty text stays empty, and the file
// name then consists of the time and the extension.
QString PageCapture::safeName(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_')
            || c == QLatin1Char('-') || c == QLatin1Char('.'))
            out += c;
        else
            out += QLatin1Char('_');
    }
    while (out.contains(QLatin1String("..")))
        out.replace(QLatin1String(".."), QLatin1String("_"));
    // False for an empty text as well, so out[0] is touched only when it exists.
    if (out.startsWith(QLatin1Char('.')))
        out[0] = QLatin1Char('_');
    return out;
}

// Returns the sheet for the title frame first and the one for the logo label second. Ejector, for
// example, gives url(:/EjectorTitle.png) and url(:/EjectorBar.png).
QPair<QString, QString> PageCapture::styleSheets(TitleStyle style)
{
    auto pair = [](const char* title, const char* bar) {
        return qMakePair(QStringLiteral("QFrame#topFrame{background-image: url(:/%1.png);}")
                             .arg(QLatin1String(title)),
                         QStringLiteral("QLabel#labelLogo{background-image: url(:/%1.png);color: white;}")
                             .arg(QLatin1String(bar)));
    };
    switch (style) {
    case TitleStyle::Clamp: return pair("ControlPage", "MessegeBar");
    case TitleStyle::Ejector: return pair("EjectorTitle", "EjectorBar");
    case TitleStyle::Core: return pair("CoreTitle", "CoreBar");
    case TitleStyle::Injection: return pair("InjectionTitle", "InjectionBar");
    case TitleStyle::Temperature: return pair("TempTitle", "TempBar");
    case TitleStyle::Keep: break;
    }
    // Keep gives two empty strings. applyRow() tests for Keep before it asks, and no group uses
    // it.
    return {};
}

// Works on the widgets passed in. Top900 makes the top part 900 high, Top600 and Top600Bottom make
// it 600; the middle part is hidden in these three cases. Keep returns at once and does not
// restore an earlier geometry, and a single missing widget leaves the other two untouched as well.
void PageCapture::applyLayout(Layout layout, QWidget* top, QWidget* middle, QWidget* bottom)
{
    if (layout == Layout::Keep || !top || !middle || !bottom)
        return;
    top->setGeometry(0, 100, 696, layout == Layout::Top900 ? 900 : 600);
    middle->hide();
    // The bottom part stays visible for Top600Bottom alone.
    bottom->setVisible(layout == Layout::Top600Bottom);
}

// Gives the path up to the dash after the time, such as "screen_capture/<day>/14-07-09-" below the
// work folder, to which the page name is appended. printScreen() builds the same form itself, and
// removeUnfinishedPdfs() recognises it by pattern, so the three must change together.
QString PageCapture::captureBase(const QDateTime& when) const
{
    return QDir(m_workDir).filePath(QLatin1String(kCaptureFolder) + QLatin1Char('/')
                                    + when.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
                                    + when.toString(QStringLiteral("hh-mm-ss-")));
}

// Has three meanings: with ScrCaptEnable at 0 it takes one picture, during a cycle it stops the
// cycle, and otherwise it asks whether to start one. cycleStep() relies on the second meaning to
// end a cycle by itself.
void PageCapture::cameraButton()
{
    if (value("ScrCaptEnable") == 0) {
        printScreen(Origin::Button);
        return;
    }
    if (PanelState::printScreenCycleActive) {
        stopCycle();
        return;
    }
    // Asked before the box opens, so a user without the right does not get the question.
    if (!mayCapture(false))
        return;
    // Without a message box nobody can confirm, and the cycle does not start.
    if (QMessageBox* box = m_host->messageBox()) {
        box->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
        box->setText(tr("Do you really want to start the Print-Screen Cycle?"));
        box->setInformativeText(tr("Press Yes to confirm or No to abort"));
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box->setDefaultButton(QMessageBox::No);
        // Asked again after the question: the session may have ended under the box.
        if (ModalBox::exec(*box) == QMessageBox::Yes && mayCapture(false))
            PanelState::printScreenCycleActive = true;
    }
    // The first step of a new cycle then counts from 1.
    m_counter = 0;
}

// Resets the counter, the flag and the camera icon. The page, title and layout stay as the last
// step left them.
void PageCapture::stopCycle()
{
    m_counter = 0;
    PanelState::printScreenCycleActive = false;
    m_host->setCameraIcon(QStringLiteral(":/CameraBtn.png"));
    m_host->hideToast();
    m_host->showToast(tr("Print-Screen Cycle Stopped!"), 2000);
}

// Applies a row in a fixed order: menu, page, tab, then title, style sheets and layout. What the
// row itself asks for thus comes after the page switch and has the last word.
void PageCapture::applyRow(const Row& row)
{
    if (row.engineerMenu)
        m_host->showEngineerSideMenu();
    if (!row.noSwitch)
        m_host->switchPage(row.top, row.middle, row.bottom);
    if (row.tabPage)
        m_host->selectTab(QLatin1String(row.tabPage), row.tab);
    // The context must be the one the T macro marked the texts with, or the lookup finds no
    // translation.
    if (row.title)
        m_host->setPageTitle(QCoreApplication::translate("formGeneral", row.title));
    if (row.style != TitleStyle::Keep) {
        const auto sheets = styleSheets(row.style);
        m_host->setTitleStyleSheets(sheets.first, sheets.second);
    }
    if (row.layout != Layout::Keep)
        m_host->applyLayout(row.layout);
}

void PageCapture::applyGroup(int group)
{
    // 0 stands for no choice; it and values above 7 change nothing.
    if (group < 1 || group > 7)
        return;
    const Group& g = kGroups[group - 1];
    const auto sheets = styleSheets(g.style);
    // Kept as a lambda because it runs either before or after the page switch, depending on
    // titleFirst.
    auto title = [&] {
        m_host->setPageTitle(QCoreApplication::translate("formGeneral", g.title));
        m_host->setTitleStyleSheets(sheets.first, sheets.second);
    };
    if (g.titleFirst)
        title();
    m_host->switchPage(g.top, g.middle, g.bottom);
    if (!g.titleFirst)
        title();
}

// One tick of the cycle. The enable setting, the schedule and the mode are read anew at each call,
// so a change on the panel takes effect at the next tick. ScrCaptMode picks the course: 0 takes
// one delayed picture, 1 repeats up to three chosen groups, 2 walks through the table once.
void PageCapture::cycleStep()
{
    if (value("ScrCaptEnable") <= 0 || !PanelState::printScreenCycleActive)
        return;
    m_host->setCameraIcon(QStringLiteral(":/CameraBtnOn.png"));
    ++m_counter;
    const int sched = schedule();
    const int mode = value("ScrCaptMode");
    const QString progressing = tr("progressing screen capture... ");

    // With a schedule of 5 the toast counts 4, 3, 2, 1, 0 over five calls; the fifth takes the
    // picture and ends the cycle.
    if (mode == 0) {
        m_host->hideToast();
        m_host->showToast(tr("progressing screen capture in ... ") + QString::number(sched - m_counter), 0);
        if (m_counter >= sched) {
            m_counter = 0;
            // Hidden before the grab, so the toast cannot be in the picture.
            m_host->hideToast();
            printScreen(Origin::Cycle);
            m_host->showToast(progressing, 0);
            cameraButton(); // ends the cycle
        }
    } else if (mode == 1) {
        m_host->hideToast();
        m_host->showToast(progressing, 0);
        const int groups[3] = {value("EnScrCaptPag1"), value("EnScrCaptPag2"), value("EnScrCaptPag3")};
        // With no group chosen the first tick shows the message, and the cycle ends once the
        // counter has reached 2.
        if (groups[0] == 0 && groups[1] == 0 && groups[2] == 0) {
            m_host->hideToast();
            m_host->showToast(tr("Please choose pages.!"), 0);
            if (m_counter >= 2)
                cameraButton();
            return;
        }
        // All chosen groups are taken within one tick. That works because printScreen() grabs the
        // window before it returns, so the next page switch cannot affect the picture. The counter
        // then starts over, and the round repeats until the cycle is stopped.
        if (m_counter >= sched) {
            m_counter = 0;
            for (const int g : groups) {
                applyGroup(g);
                if (g > 0) {
                    m_host->hideToast();
                    printScreen(Origin::Cycle);
                    m_host->showToast(progressing, 0);
                }
            }
        }
    } else if (mode == 2) {
        if (m_counter == 1)
            m_host->showToast(progressing, 0);
        // This mode does not reset the counter between pictures; the row follows from it. With a
        // schedule of 3, calls 3, 6 and 9 take rows 1, 2 and 3, the calls between return here, and
        // call 222 reaches row 74 and ends the cycle.
        if (m_counter % sched != 0)
            return;
        const int row = m_counter / sched;
        if (row >= rowCount()) {
            cameraButton();
            return;
        }
        // Row 36 opens the engineer side menu. At access level 2 or below the walk ends before
        // that, with row 34 as its last picture.
        if (row == 35 && PanelState::currentAccessLevel <= 2) {
            cameraButton();
            return;
        }
        applyRow(rows()[row - 1]);
        m_host->hideToast();
        printScreen(Origin::Cycle);
        m_host->showToast(progressing + QString::number(row) + tr("/74"), 0);
    }
}

// Shows the outcome in a modal box that waits for an answer. Pictures of a cycle are not
// announced, since a box for each would hold up the run. Without a message box the text is
// dropped.
void PageCapture::notify(Origin origin, const QString& text, const QString& informative)
{
    if (origin == Origin::Cycle)
        return;
    QMessageBox* box = m_host->messageBox();
    if (!box)
        return;
    box->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    box->setText(text);
    box->setInformativeText(informative);
    box->setIcon(QMessageBox::Information);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    ModalBox::exec(*box);
}

// Returns the path on success and an empty string on failure. With fullPage the picture starts at
// the paper's edge, as for page pictures; without it the printer's margins are kept, as for the
// job sheet.
QString PageCapture::writePdf(const QString& path, const QImage& image, bool fullPage)
{
    // The printer writes a file of its own, unchecked: it writes a scratch file that is taken
    // only when complete, and then goes into place through the panel's writer.
    const QString scratch = path + QStringLiteral(".part");
    // A scratch file left under this name by an earlier attempt must not be taken for the new one.
    QFile::remove(scratch);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(scratch);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(fullPage);
    QPainter painter;
    if (!painter.begin(&printer)) {
        qDebug() << "page capture: PDF cannot be written" << path;
        return QString();
    }
    // Drawn at the top left corner; a picture larger than the page is scaled down to fit.
    const QRect page = painter.viewport();
    QImage shown = image;
    // Pictures are only made smaller, not larger. On a page of 800 by 1100 a picture of 1024 by
    // 1280 is scaled by 0.78125 to 800 by 1000; one of 600 by 400 is drawn as it is.
    if (image.width() > page.width() || image.height() > page.height())
        shown = image.scaled(page.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    painter.drawImage(0, 0, shown);
    if (!painter.end()) {
        qDebug() << "page capture: PDF not completed" << path;
        QFile::remove(scratch);
        return QString();
    }
    QFile part(scratch);
    // A scratch file that cannot be opened gives an empty array, which then fails the check of the
    // ending.
    const QByteArray pdf = part.open(QIODevice::ReadOnly) ? part.readAll() : QByteArray();
    part.close();
    QFile::remove(scratch);
    // A complete PDF ends with this marker, possibly followed by a line break, hence the trim. A
    // file cut short does not have it.
    if (!pdf.trimmed().endsWith("%%EOF")) {
        FileWriter::report(path, QStringLiteral("the PDF was not written whole"));
        return QString();
    }
    return FileWriter::write(path, pdf) ? path : QString();
}

// Deletes scratch files that writePdf() left behind when it was interrupted, and returns their
// paths. The folder is the one holding the day folders. A file must match by place, name and
// content: "14-07-09-Alarm.pdf.part" in a day folder qualifies, "Alarm.pdf.part" does not. It
// cannot tell a leftover from a scratch file still being written, so it must not run while a PDF
// job is under way.
QStringList PageCapture::removeUnfinishedPdfs(const QString& folder)
{
    static const QRegularExpression day(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression scratch(QStringLiteral("^\\d{2}-\\d{2}-\\d{2}-.*\\.pdf\\.part$"));
    QStringList removed;
    // Links are left out so that the search stays inside the folder.
    const QFileInfoList days = QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& d : days) {
        if (!day.match(d.fileName()).hasMatch())
            continue;
        const QFileInfoList files = QDir(d.filePath()).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo& f : files) {
            if (f.isSymLink() || !f.isFile() || !scratch.match(f.fileName()).hasMatch())
                continue;
            QFile file(f.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray head = file.read(5);
            file.close();
            // An empty file counts as a PDF that was broken off before its first byte. Any other
            // content must begin with the PDF mark, so a foreign file with a matching name stays.
            if (!head.isEmpty() && head != "%PDF-")
                continue;
            // A file that cannot be deleted is left out of the result.
            if (QFile::remove(f.filePath())) {
                qWarning().noquote() << "removed the scratch file of a PDF that did not end:" << f.filePath();
                removed << f.filePath();
            }
        }
    }
    return removed;
}

// Encodes into memory first, so a picture that fails to encode does not touch the disk. The target
// folder must exist; the callers create it.
bool PageCapture::writePng(const QString& path, const QImage& image)
{
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return false;
    return FileWriter::write(path, png);
}

// Runs in the writer thread and therefore works on the job's data alone, without widgets or the
// host. In the result, an empty written means that nothing was saved on the panel, and an empty
// text means that no box will be shown.
PageCapture::Outcome PageCapture::write(const Job& job)
{
    Outcome out;
    const QString local = job.base + job.name;
    // The parts are joined without a separator, so the USB folder has to end with a slash.
    const QString onStick = job.usb + job.relative + job.name;
    // Copies the finished local file instead of printing the PDF a second time. It may be called
    // only after out.written has been set.
    auto copyToUsb = [&] {
        QDir().mkpath(QFileInfo(onStick).path());
        QFile written(out.written);
        if (!written.open(QIODevice::ReadOnly))
            return false;
        return FileWriter::write(onStick, written.readAll());
    };

    switch (job.kind) {
    case Job::Sheet: {
        out.written = writePdf(local, job.image, false);
        out.informative = tr("Premere Ok per procedere.");
        if (out.written.isEmpty())
            out.text = tr("Report NON salvato! ") + local;
        else if (!job.usbKnown)
            out.text = tr("Chiave USB NON PRESENTE! il report ") + out.written
                       + tr(" e' stato salvato sul pannello!");
        else if (copyToUsb())
            out.text = tr("Stampa Report ") + onStick + tr(" salvata su chiave USB!");
        else
            out.text = tr("Report NON copiato su chiave USB! ") + out.written;
        break;
    }
    // Leaves the text empty, so delivered() opens no box, and makes no copy on the stick.
    case Job::Pdf:
        out.written = writePdf(local, job.image, true);
        break;
    case Job::Png: {
        out.informative = tr("Press OK to proceed.");
        if (writePng(local, job.image))
            out.written = local;
        // The stick is tried only when the local picture was saved. If the copy on the stick then
        // fails, written still names the local file and the text reports the failure.
        if (out.written.isEmpty()) {
            out.text = tr("Picture ") + local + tr(" NOT saved!");
        } else if (job.usbKnown && QFileInfo(job.usb).isDir()) {
            QDir().mkpath(QFileInfo(onStick).path());
            if (writePng(onStick, job.image))
                out.text = tr("Picture ") + onStick + tr(" saved on USB");
            else
                out.text = tr("Picture ") + onStick + tr(" NOT saved on USB!");
        } else {
            out.text = tr("Picture ") + out.written + tr(" saved on HMI");
        }
        break;
    }
    }
    return out;
}

// The argument changes only the name under which the write gate is asked; the check itself is the
// same. The source strings keep their leading blanks because the translation is looked up by the
// exact text; the blanks are trimmed afterwards.
bool PageCapture::mayCapture(bool report) const
{
    // A picture a key asks for is a file of the panel's: an operator's.
    const QString what = report ? QCoreApplication::translate("formHome", "  Job Report")
                                : QCoreApplication::translate("formHome", "  Screen capture");
    return WriteGate::mayChange(*m_store, what.trimmed());
}

// Takes one picture and returns before it is saved. A visible job sheet goes first, then the PDF
// of a page, then the PNG. The paths that give up emit captureFinished with an empty path, so a
// caller waiting for the signal is not left hanging.
void PageCapture::printScreen(Origin origin)
{
    // Steps of a cycle skip this check, as cameraButton() made it before the start.
    if (origin != Origin::Cycle) {
        QWidget* sheet = m_host->jobReportSheet();
        if (!mayCapture(origin == Origin::PrintButton || (sheet && sheet->isVisible()))) {
            emit captureFinished(QString());
            return;
        }
    }
    // Read once, so the day folder and the time in the name agree even at midnight, and the local
    // file and the USB copy have the same name.
    const QDateTime now = QDateTime::currentDateTime();
    Job job;
    job.relative = QLatin1String(kCaptureFolder) + QLatin1Char('/')
                   + now.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('/')
                   + now.toString(QStringLiteral("hh-mm-ss-"));
    job.base = QDir(m_workDir).filePath(job.relative);
    job.usb = m_host->usbFolder();
    // The host reports a missing stick through this text inside the folder name.
    job.usbKnown = !job.usb.contains(QLatin1String("no_usb_insert"));

    // The pictures are taken here; encoding and writing go to the writer thread.
    QWidget* sheet = m_host->jobReportSheet();
    QWidget* window = m_host->captureWindow();
    if (sheet && sheet->isVisible()) {
        QString mould = PanelState::currentMould;
        // safeName() would keep the blanks. A mould "Lid 40" gives "Lid_40" in the file name.
        mould.replace(QLatin1Char(' '), QLatin1Char('_'));
        job.kind = Job::Sheet;
        job.name = safeName(tr("Scheda_lavoro-") + mould) + QStringLiteral(".pdf");
        // Turned into a QImage because a QPixmap belongs to the GUI thread, while the job is
        // encoded in another one.
        job.image = sheet->grab().toImage();
        // Closed only after the grab. With the sheet gone, the next picture shows the page again.
        sheet->close();
    } else if (value("ScrCaptKind") > 0 || origin == Origin::PrintButton) {
        // The print button takes the job sheet even when it is not on screen, since grab() also
        // renders a hidden widget. Otherwise the window is used.
        QWidget* source = (origin == Origin::PrintButton && sheet) ? sheet : window;
        if (!source) {
            emit captureFinished(QString());
            return;
        }
        job.kind = Job::Pdf;
        job.name = safeName(m_host->pageTitle()) + QStringLiteral(".pdf");
        job.image = source->grab().toImage();
    } else if (window) {
        job.kind = Job::Png;
        job.name = safeName(m_host->pageTitle()) + QStringLiteral(".png");
        job.image = window->grab().toImage();
    } else {
        emit captureFinished(QString());
        return;
    }

    job.origin = origin;
    // The destructor waits for the writer, so `this` outlives every job.
    m_writer.start([this, job] {
        // The base ends in the time prefix, which path() cuts off, leaving the day folder to
        // create.
        QDir().mkpath(QFileInfo(job.base).path());
        const Outcome out = write(job);
        // Queued to this object's thread, because the message box must not be opened from the
        // writer thread.
        QMetaObject::invokeMethod(this, [this, origin = job.origin, out] { delivered(origin, out); },
                                  Qt::QueuedConnection);
    });
}

// The box comes first and is modal, so both signals go out only after it has been answered.
// captureFinished is emitted on failure too, with an empty path; pictureWritten is emitted only
// for a saved file.
void PageCapture::delivered(Origin origin, const Outcome& out)
{
    if (!out.text.isEmpty())
        notify(origin, out.text, out.informative);
    if (!out.written.isEmpty())
        emit pictureWritten(out.written);
    emit captureFinished(out.written);
}
