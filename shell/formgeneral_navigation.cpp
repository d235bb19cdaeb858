// Page switching, the page history, the side menu, the sub-page bar and the home-menu keys.
#include "formgeneral.h"
#include "operatorprograms.h"
#include "ui_formgeneral.h"

#include "formuserlogin.h"
#include "mainwindowpages.h"
#include "mancom.h"
#include "myqlineedit.h"
#include "processlauncher.h"
#include "tinputvalue.h"
#include "writegate.h"

#include <QComboBox>
#include <QDebug>
#include <QIcon>
#include <QPropertyAnimation>
#include <QSet>

using namespace PanelState;

namespace {

// Top pages that bring their own height: switchPage leaves stkwTop and the stacks' visibility
// to the caller for them.
bool isSelfSized(int top)
{
    // Pages 27 to 39 are all self-sized, the others are listed one by one. Top page 5 gives true,
    // so switchPage leaves the stack heights alone. Pages 24, 40, 41 and 42 give false, so a
    // caller that wants them taller than 300 has to set the height after switchPage.
    static const QSet<int> pages {3, 5, 7, 8, 11, 12, 15, 16, 19, 23};
    return pages.contains(top) || (top >= 27 && top <= 39);
}

// One key of the side menu with its lit and unlit picture and the top pages that light it. A top
// page that stands in no row of a table leaves all the keys of that table dark.
struct SidePicture {
    // Used directly as the index into the side[] arrays, whose slot 0 is a null pointer. A row
    // with 0 here would be dereferenced.
    int button;       // 1 .. 11
    const char* on;
    const char* off;
    QSet<int> tops;
};

// Starts at key 4: key 1 is the home lamp, set by refreshHomeLamp, and keys 2 and 3 are the back
// and forward keys, lit only while they are pressed. Home page 7 is therefore in no row.
const QList<SidePicture>& operatorPictures()
{
    static const QList<SidePicture> table {
        {4, ":/MoldSideBtnOn.png", ":/MoldSideBtnOff.png", {0}},
        {5, ":/EjectorSideBtnOn.png", ":/EjectorSideBtnOff.png", {3}},
        {6, ":/CoreSideBtnOn.png", ":/CoreSideBtnOff.png", {9, 10}},
        {7, ":/InjectionSideBtnOn.png", ":/InjectionSideBtnOff.png", {1}},
        {8, ":/DosingSideBtnOn.png", ":/DosingSideBtnOff.png", {2}},
        {9, ":/HeatingSideBtnOn.png", ":/HeatingSideBtnOff.png", {4, 13}},
        {10, ":/SettingSideBtnOn.png", ":/SettingSideBtnOff.png", {11, 14, 15, 16, 17}},
        {11, ":/MonitoringSideBtnOn.png", ":/MonitoringSideBtnOff.png", {5, 6, 12, 18, 19, 20, 21}},
    };
    return table;
}

// The same keys 4 to 11 as in operatorPictures, with the pages of the engineer set. Some pages
// stand in both tables (20 and 21, for example) and light a different key in each, so engineerMode
// has to be right before the pictures are refreshed.
const QList<SidePicture>& engineerPictures()
{
    static const QList<SidePicture> table {
        {4, ":/MotorTuningSideBtnOn.png", ":/MotorTuningSideBtnOff.png", {8, 32, 33, 34, 35}},
        {5, ":/FunctionSettingsSideBtnOn.png", ":/FunctionSettingSideBtnOff.png", {23, 24}},
        {6, ":/MemorySideBtnOn.png", ":/MemorySideBtnOff.png", {21}},
        {7, ":/SettingChangSideBtnOn.png", ":/SettingChangSideBtnOff.png", {29}},
        {8, ":/EMonitoringSideBtnOn.png", ":/EMonitoringSideBtnOff.png", {25, 26, 36, 38, 39}},
        {9, ":/ProcessDataSettingSideBtnOn.png", ":/ProcessDataSettingSideBtnOff.png", {27}},
        {10, ":/ControllerSettingSideBtnOn.png", ":/ControllerSettingSideBtnOff.png", {20, 22, 31}},
        {11, ":/ESettingSideBtnOn.png", ":/ESettingSideBtnOff.png", {28, 30, 37, 40}},
    };
    return table;
}

QIcon picture(const char* name)
{
    return QIcon(QString::fromLatin1(name));
}

// The section words of the home-menu keys, in the order they are looked for.
const char* const kMenuSections[] = {
    "menuMoldHeating", "menuMold", "menuInjection", "menuSetting", "menuMonitoring",
    "menuEjector", "menuDosing", "menuCore", "menuHeating", "menuProduction", "menuRecipes",
    "menuInputOutput", "menuAlarm", "menuProcessControl", "menuElectricity", "menuProcessTime",
    "menuGraphSetting",
};

} // namespace

// ---- layout ------------------------------------------------------------------------------

bool formGeneral::isOperatorPage(int top)
{
    // Not the home page (7), the drive 0 parameters (8) or the user graphics (12).
    return (top >= 0 && top <= 6) || (top >= 9 && top <= 11) || (top >= 13 && top <= 19) || top == 41
        || top == 42;
}

// Takes what a history entry needs to bring a page back: heights, the visibility of the lower
// stacks, the side set and the title. isHidden() is asked rather than isVisible(), because a stack
// that was not hidden itself counts as shown here even while one of its parents is not on the
// screen.
formGeneral::PageLayout formGeneral::currentLayout() const
{
    PageLayout layout;
    layout.topHeight = ui->stkwTop->height();
    layout.middleHeight = ui->stkwMiddle->height();
    layout.middleVisible = !ui->stkwMiddle->isHidden();
    layout.bottomVisible = !ui->stkwBottom->isHidden();
    layout.engineerSet = engineerMode;
    layout.title = pageTitle ? pageTitle->text() : QString();
    return layout;
}

// Sets geometry and visibility only. The side set and the title in the layout are left to
// restoreHistoryEntry, since the menu functions it calls afterwards write style sheets and, for
// the engineer set, the title as well. The top stack is shown in every layout.
void formGeneral::applyLayout(const PageLayout& layout)
{
    ui->stkwTop->setGeometry(0, 100, 696, layout.topHeight);
    ui->stkwTop->show();
    ui->stkwMiddle->setGeometry(0, 400, 696, layout.middleHeight);
    ui->stkwMiddle->setVisible(layout.middleVisible);
    ui->stkwBottom->setVisible(layout.bottomVisible);
}

// The key of the open section is kept in the accessible name of the bar's frame, so there is no
// separate member for it. It is an internal word compared with literals in comButtonPressed and
// comSubBtnPressed, and must not be translated.
QString formGeneral::sectionKey() const
{
    return ui->frameSubButton->accessibleName();
}

void formGeneral::setSectionKey(const QString& key)
{
    ui->frameSubButton->setAccessibleName(key);
}

// Sets the background of the title frame and of the message bar as a pair. A name that is not in
// the table changes nothing and the header stays as it was. The side-menu functions write the same
// two style sheets, so this has to be called after them.
void formGeneral::setHeader(const QString& name)
{
    struct Header {
        const char* name;
        const char* top;
        const char* logo;
    };
    static const Header headers[] = {
        {"Control", "QFrame#topFrame{background-image: url(:/ControlPage.png);}",
         "QLabel#labelLogo{background-image: url(:/MessegeBar.png);color: white;}"},
        {"Ejector", "QFrame#topFrame{background-image: url(:/EjectorTitle.png);}",
         "QLabel#labelLogo{background-image: url(:/EjectorBar.png);color: white;}"},
        {"Injection", "QFrame#topFrame{background-image: url(:/InjectionTitle.png);}",
         "QLabel#labelLogo{background-image: url(:/InjectionBar.png);color: white;}"},
        {"Core", "QFrame#topFrame{background-image: url(:/CoreTitle.png);}",
         "QLabel#labelLogo{background-image: url(:/CoreBar.png);color: white;}"},
        {"Temp", "QFrame#topFrame{background-image: url(:/TempTitle.png);}",
         "QLabel#labelLogo{background-image: url(:/TempBar.png);color: white;}"},
    };
    for (const Header& h : headers) {
        if (name == QLatin1String(h.name)) {
            ui->topFrame->setStyleSheet(QString::fromLatin1(h.top));
            ui->labelLogo->setStyleSheet(QString::fromLatin1(h.logo));
            return;
        }
    }
}

// ---- switcher and history ----------------------------------------------------------------

void formGeneral::switchPage(int top, int middle, int bottom)
{
    // A page switch counts as operator activity, so both countdowns start again.
    idleCountdown = 300;
    loginCountdown = loginTimeout;
    // The middle stack gets its normal place for every page, self-sized or not. A caller that
    // wants it 600 high, as the full graph does, has to say so after this call.
    ui->stkwMiddle->setGeometry(0, 400, 696, 300);
    // An ordinary page gets the standard split: top stack from 100 to 400, middle from 400 to 700,
    // bottom shown below. This also undoes any hide() or height the caller set beforehand, so for
    // such pages the caller's own layout must come after switchPage.
    if (!isSelfSized(top) && top < ui->stkwTop->count()) {
        ui->stkwTop->setGeometry(0, 100, 696, 300);
        ui->stkwTop->show();
        ui->stkwMiddle->show();
        ui->stkwBottom->show();
    }
    // Compared and recorded before the stacks change, because afterwards the indices would be
    // equal and no entry would be made. Pressing the key of the page already shown thus adds
    // nothing to the history.
    if (top != ui->stkwTop->currentIndex() || middle != ui->stkwMiddle->currentIndex()
        || bottom != ui->stkwBottom->currentIndex())
        recordHistory(top, middle, bottom);

    // An index outside its stack leaves that stack on its present page. switchPage(36, -1, -1)
    // relies on this: it changes the top page and leaves the two lower stacks, which its caller
    // hid, as they are.
    if (top >= 0 && top < ui->stkwTop->count())
        ui->stkwTop->setCurrentIndex(top);
    if (middle >= 0 && middle < ui->stkwMiddle->count())
        ui->stkwMiddle->setCurrentIndex(middle);
    if (bottom >= 0 && bottom < ui->stkwBottom->count())
        ui->stkwBottom->setCurrentIndex(bottom);

    // Has to follow the index changes: the side keys go by the argument, but the home lamp reads
    // the current index of the top stack.
    refreshSidePictures(top);
    myClearFocus();
}

// Works like the history of a browser: a new page opened after going back drops the entries ahead.
// With 6 entries and historyIndex 3, the last two go, the new one is appended and historyIndex
// becomes 4. The four lists are parallel and must change together, as only the length of
// historyTop is tested.
void formGeneral::recordHistory(int top, int middle, int bottom)
{
    // With historyIndex at -1, as endSession leaves it, this loop empties the lists completely, so
    // the new entry becomes the first.
    while (historyTop.size() > historyIndex + 1) {
        historyTop.removeLast();
        historyMiddle.removeLast();
        historyBottom.removeLast();
        historyLayout.removeLast();
    }
    // Keeps at most 11 entries. At historyIndex 10 the oldest is removed and the index drops to 9,
    // then the append below brings it back to 10.
    if (historyIndex > 9) {
        historyTop.removeFirst();
        historyMiddle.removeFirst();
        historyBottom.removeFirst();
        historyLayout.removeFirst();
        --historyIndex;
    }
    historyTop.append(top);
    historyMiddle.append(middle);
    historyBottom.append(bottom);
    // This is still the layout and title of the moment before the switch is finished. The callers
    // set heights and titles afterwards and then call noteCurrentLayout, which replaces it.
    historyLayout.append(currentLayout());
    ++historyIndex;
}

// The shown entry takes the layout its caller finally gave the page area.
void formGeneral::noteCurrentLayout()
{
    // There is no shown entry while the index is -1, for example after a log-out.
    if (historyIndex < 0 || historyIndex >= historyTop.size())
        return;
    // The entry is written only while its top page is the one on the screen. Otherwise the layout
    // and title of one page would be stored for another and come back with it.
    if (historyTop.at(historyIndex) != ui->stkwTop->currentIndex())
        return;
    historyLayout[historyIndex] = currentLayout();
}

// Lights the keys of the present side set that belong to the given top page and puts out the rest.
// In the operator set, page 13 lights key 9 and sets keys 4 to 8, 10 and 11 to their unlit
// pictures.
void formGeneral::refreshSidePictures(int top)
{
    QPushButton* side[12] = {nullptr, ui->comButton01, ui->comButton02, ui->comButton03,
                             ui->comButton04, ui->comButton05, ui->comButton06, ui->comButton07,
                             ui->comButton08, ui->comButton09, ui->comButton10, ui->comButton11};
    const QList<SidePicture>& table = engineerMode ? engineerPictures() : operatorPictures();
    for (const SidePicture& p : table)
        side[p.button]->setIcon(picture(p.tops.contains(top) ? p.on : p.off));
    refreshHomeLamp();
}

// Shows the entry at historyIndex, which the caller has already moved and checked, since at()
// needs a valid index. It sets the stacks itself instead of calling switchPage, because
// recordHistory would cut off the entries ahead and the forward key would have nowhere to go.
void formGeneral::restoreHistoryEntry()
{
    const int top = historyTop.at(historyIndex);
    const int middle = historyMiddle.at(historyIndex);
    const int bottom = historyBottom.at(historyIndex);
    const PageLayout layout = historyLayout.at(historyIndex);
    applyLayout(layout);
    if (top >= 0 && top < ui->stkwTop->count())
        ui->stkwTop->setCurrentIndex(top);
    if (middle >= 0 && middle < ui->stkwMiddle->count())
        ui->stkwMiddle->setCurrentIndex(middle);
    if (bottom >= 0 && bottom < ui->stkwBottom->count())
        ui->stkwBottom->setCurrentIndex(bottom);

    QPushButton* side[12] = {nullptr, ui->comButton01, ui->comButton02, ui->comButton03,
                             ui->comButton04, ui->comButton05, ui->comButton06, ui->comButton07,
                             ui->comButton08, ui->comButton09, ui->comButton10, ui->comButton11};
    // The page comes back in the side set it was opened in (the home menu in the operator
    // set, also above level 2), under the title it had.
    if (layout.engineerSet && currentAccessLevel > 2) {
        // Writes its own general title, so the saved one is put back after it.
        showEngineerSideMenu();
        if (!layout.title.isEmpty())
            pageTitle->setText(layout.title);
        for (const SidePicture& p : engineerPictures()) {
            if (p.button == 5) {
                side[5]->setIcon(picture(top == 23 ? ":/FunctionSettingSideBtnOn.png"
                                                   : ":/FunctionSettingSideBtnOff.png"));
                continue;
            }
            side[p.button]->setIcon(picture(p.tops.contains(top) ? p.on : p.off));
        }
        refreshHomeLamp();
        return;
    }

    // Also reached for a page saved in the engineer set when the present level is 2 or lower. The
    // call gives the header its default look and must come before setHeader below, which would
    // otherwise be overwritten.
    showOperatorSideMenu();
    struct Row {
        QSet<int> tops;
        int button;
        const char* header;
        const char* title;
    };
    static const Row rows[] = {
        {{0}, 4, "Control", QT_TR_NOOP("Mold Closing Profiles")},
        {{3}, 5, "Ejector", QT_TR_NOOP("Ejection Profiles")},
        {{7}, 1, "Injection", QT_TR_NOOP("User Home")},
        {{9, 10}, 6, "Core", QT_TR_NOOP("Core-Puller")},
        {{1}, 7, "Injection", QT_TR_NOOP("Injection Profiles")},
        {{2}, 8, "Injection", QT_TR_NOOP("Dosing Profiles")},
        {{4, 13}, 9, "Temp", QT_TR_NOOP("Temperature")},
        {{11, 14, 15, 16, 17}, 10, "Injection", QT_TR_NOOP("Settings")},
        {{5, 6, 18, 19}, 11, "Injection", QT_TR_NOOP("Monitoring")},
    };
    // Stays 0 when no row holds the page, and then no key from 4 to 11 is lit. Home page 7 finds
    // button 1, which is not in operatorPictures either: its lamp comes from refreshHomeLamp.
    int lit = 0;
    for (const Row& row : rows) {
        if (row.tops.contains(top)) {
            lit = row.button;
            setHeader(QString::fromLatin1(row.header));
            pageTitle->setText(tr(row.title));
            break;
        }
    }
    // The title of the row is only a fallback. Page 13 first gets "Temperature" from its row, then
    // the title it was left with, such as "Mold Thermoregulation". A title saved in the engineer
    // set is not used under the operator menu.
    if (!layout.title.isEmpty() && !layout.engineerSet)
        pageTitle->setText(layout.title);
    refreshHomeLamp();
    for (const SidePicture& p : operatorPictures())
        side[p.button]->setIcon(picture(p.button == lit ? p.on : p.off));
}

// ---- side-menu sets and the manual panel -------------------------------------------------

namespace {
// Pictures and style sheets of one side-menu set.
struct SideMenuSet {
    const char* homeOn;
    const char* homeOff;
    // The order is that of the buttons array in applySideMenuSet, which pairs the two by position.
    // A picture put in the wrong place appears on another key without any error.
    const char* icons[9]; // comButton02, 03, 12, 13, 20..24
    const char* rightBar;
    const char* topFrame;
    const char* valueColour;
    const char* logo;
};

const SideMenuSet engineerSet = {
    ":/EHomeSideBtnOn.png", ":/EHomeSideBtnOff.png",
    {":/ELeftSideBtnOff.png", ":/ERightSideBtnOff.png", ":/UserSideBtn.png", ":/LogoutSideBtnOff.png",
     ":/OperatingModeSettingSideBtnOff.png", ":/EjectorMotorSideBtnOff.png", ":/MoldMotorSideBtnOff.png",
     ":/DosingMotorSideBtnOff.png", ":/InjectionMotorSideBtnOff.png"},
    "QFrame#frameButtonPages{background-image: url(:/ERightBar.png);}",
    "QFrame#topFrame{background-image: url(:/EControlPage.png);}color: rgb(255, 255, 255);",
    "color: white;",
    "QLabel#labelLogo{background-image: url(:/EMessgeBar.png);color: rgb(255, 255, 255);}",
};

const SideMenuSet operatorSet = {
    ":/HomeSideBtnOn.png", ":/HomeSideBtnOff.png",
    {":/LeftSideBtnOff.png", ":/RightSideBtnOff.png", ":/EngineerSideBtn.png", ":/LogoutUserSideBtnOff.png",
     ":/ProcessTimeSideBtnOff.png", ":/AlarmSideBtnOff.png", ":/GraphSettingSideBtnOff.png",
     ":/OutputSideBtnOff.png", ":/InputSideBtnOff.png"},
    "QFrame#frameButtonPages{background-image: url(:/RightBar.png);}",
    "QFrame#topFrame{background-image: url(:/InjectionTitle.png);}",
    "color: rgb(255, 255, 255);",
    "QLabel#labelLogo{background-image: url(:/InjectionBar.png);color: rgb(255, 255, 255);}",
};

// Dresses the frames, the value fields and the nine keys whose pictures do not depend on the page.
// Keys 4 to 11 are not touched: they keep the pictures of the previous set until switchPage or
// restoreHistoryEntry sets them.
void applySideMenuSet(Ui::formGeneral* ui, const SideMenuSet& set)
{
    QPushButton* const buttons[9] = {ui->comButton02, ui->comButton03, ui->comButton12,
                                     ui->comButton13, ui->comButton20, ui->comButton21,
                                     ui->comButton22, ui->comButton23, ui->comButton24};
    for (int i = 0; i < 9; ++i)
        buttons[i]->setIcon(picture(set.icons[i]));
    ui->frameButtonPages->setStyleSheet(QString::fromLatin1(set.rightBar));
    ui->frameSubButton->setStyleSheet(QStringLiteral(
        "QFrame#frameSubButton{background-image: url(:/SlideBar.png); "
        "background-color:rgba(255, 255, 255, 0);}"));
    ui->topFrame->setStyleSheet(QString::fromLatin1(set.topFrame));
    // The casts give the braced list one element type, which a range-for over such a list needs
    // when the widgets are of different classes.
    for (QWidget* value : {static_cast<QWidget*>(ui->actCoolingTime), static_cast<QWidget*>(ui->actForce),
                           static_cast<QWidget*>(ui->actInjector), static_cast<QWidget*>(ui->actEjector),
                           static_cast<QWidget*>(ui->actEjectorADC), static_cast<QWidget*>(ui->actClamp),
                           static_cast<QWidget*>(ui->actCycleTime)})
        value->setStyleSheet(QString::fromLatin1(set.valueColour));
    ui->labelLogo->setStyleSheet(QString::fromLatin1(set.logo));
}
} // namespace

// engineerMode decides which picture table is used and what the side keys open, so it is set
// before the lamp is refreshed and has to be set before a following switchPage. A caller with a
// more exact title writes it after this call.
void formGeneral::showEngineerSideMenu()
{
    engineerMode = true;
    pageTitle->setText(tr("Engineer Setting"));
    applySideMenuSet(ui, engineerSet);
    refreshHomeLamp();
}

// Leaves the title as it is but resets the header to the injection look. Callers that want the
// look of another section call setHeader afterwards.
void formGeneral::showOperatorSideMenu()
{
    engineerMode = false;
    applySideMenuSet(ui, operatorSet);
    refreshHomeLamp();
    ui->frameButtonStates->setStyleSheet(
        QStringLiteral("QFrame{background-image: url(:/MiddleBar.png);}"));
}

void formGeneral::refreshHomeLamp()
{
    // The page the Home key shows in each set: the home menu, the engineer main page.
    const SideMenuSet& set = engineerMode ? engineerSet : operatorSet;
    // In the engineer set the lamp is lit on page 40, in the operator set on page 7. It follows
    // the page really shown, so it must be called after the stack and engineerMode have changed.
    const bool home = ui->stkwTop->currentIndex() == (engineerMode ? 40 : 7);
    ui->comButton01->setIcon(picture(home ? set.homeOn : set.homeOff));
}

void formGeneral::hideManualPanel()
{
    // The panel rests at y 1080 when it is up. Beyond that it is already on its way down or gone,
    // so repeated calls do not start the slide again.
    if (manualPanel->y() > 1080)
        return;
    manualPanelSlide->stop();
    manualPanelSlide->setStartValue(QRect(0, 1080, 768, 272));
    manualPanelSlide->setEndValue(QRect(0, 1367, 768, 272));
    manualPanelSlide->start();
    // Showing the panel sets this count to 0, hiding it puts it at ten times the timeout.
    manualKeyIdleTicks = manualKeyDownTimeout * 10;
    ui->processMonitoringframe->show();
}

void formGeneral::showManualPanel()
{
    // Only a panel parked at the bottom, at y 1367, gets past this test. One that is up or still
    // sliding is left alone, as is a request made before the pages have loaded.
    if (manualPanel->y() <= 1365 || !pagesLoaded)
        return;
    manualPanelSlide->stop();
    manualPanelSlide->setStartValue(QRect(0, 1367, 768, 272));
    manualPanelSlide->setEndValue(QRect(0, 1080, 768, 272));
    manualPanelSlide->start();
    manualKeyIdleTicks = 0;
    ui->processMonitoringframe->hide();
}

// ---- sub-page bar ------------------------------------------------------------------------

int formGeneral::subBarSlideMs() const
{
    // The slide takes longer the more keys the bar holds: 150 ms with only comButton20, 300 ms
    // with comButton20 to comButton23, 350 ms with all five. Keys have to be shown or hidden
    // before the slide is started, as they are counted here.
    int ms = 150;
    for (QPushButton* b : {ui->comButton21, ui->comButton22, ui->comButton23, ui->comButton24})
        if (!b->isHidden())
            ms += 50;
    return ms;
}

// Slides the bar out to the left beside the given side key; the callers allow 80 of width for each
// key. A second press of the same side key while the bar is out closes it instead.
void formGeneral::openSubButtonBar(QPushButton* sideButton, int width)
{
    const int y = ui->frameButtonPages->y() + sideButton->y() - 5;
    // The height tells which side key the bar belongs to. For another key the bar is taken back at
    // once to x 696 beside that key, so the test below finds it closed and it slides out anew
    // instead of closing.
    if (ui->frameSubButton->y() != y) {
        subButtonSlide->stop();
        ui->frameSubButton->setGeometry(696, y, width, 71);
    }
    if (ui->frameSubButton->x() <= 695) {
        closeSubButtonBar();
        return;
    }
    subButtonIdleTicks = 50;
    // A focus move made before the bar opened (noticed by a later tick) leaves the bar to the
    // touch that opened it.
    operatorMovedFocus = false;
    // Over everything of the page area and the window's frames, under the side menu.
    ui->frameSubButton->stackUnder(ui->frameButtonPages);
    subButtonSlide->stop();
    subButtonSlide->setStartValue(QPoint(696, y));
    // A bar 320 wide ends at x 376, so its right edge meets the side menu at 696.
    subButtonSlide->setEndValue(QPoint(696 - width, y));
    subButtonSlide->setDuration(subBarSlideMs());
    subButtonSlide->start();
}

bool formGeneral::onSubBar(const QPoint& windowPos) const
{
    // Only what shows left of the side menu, which the bar slides out from under.
    if (windowPos.x() >= ui->frameButtonPages->x() || ui->frameSubButton->x() > 695)
        return false;
    const QSize size = ui->frameSubButton->size();
    // A moving bar counts at two places: where it was when last drawn and where it is now. A touch
    // on either is a touch on the bar.
    return QRect(subBarShownAt, size).contains(windowPos) || ui->frameSubButton->geometry().contains(windowPos);
}

void formGeneral::subBarTouchBegins(const QPoint& windowPos)
{
    // Set anew at each touch, so a touch elsewhere clears it. While it is true, trackFocus does
    // not close the bar on a focus change.
    subBarHeld = onSubBar(windowPos);
    if (!subBarHeld)
        return;
    // The bar stands still under the finger, where the operator sees it: a slide under way
    // waits, and a bar that moved on since it was drawn goes back there, so that the touch
    // finds the key that is shown at its place.
    if (subButtonSlide->state() == QAbstractAnimation::Running)
        subButtonSlide->pause();
    // Only a touch on the drawn place moves the bar back. One that hit just the present place
    // finds its key there already.
    if (QRect(subBarShownAt, ui->frameSubButton->size()).contains(windowPos)
        && ui->frameSubButton->pos() != subBarShownAt)
        ui->frameSubButton->move(subBarShownAt);
}

void formGeneral::subBarTouchEnds()
{
    if (!subBarHeld)
        return;
    subBarHeld = false;
    // Once the touch is over (its key has acted or it slid off): a slide that waited goes on.
    QMetaObject::invokeMethod(this, [this] {
        // Checked again because this runs later from the event queue: a new touch may hold the bar
        // by then, or closeSubButtonBar may have stopped the paused slide and started one of its
        // own.
        if (!subBarHeld && subButtonSlide->state() == QAbstractAnimation::Paused)
            subButtonSlide->resume();
    }, Qt::QueuedConnection);
}

// Also called when no bar is out, and then it only restarts the two countdowns.
void formGeneral::closeSubButtonBar()
{
    idleCountdown = 300;
    loginCountdown = loginTimeout;
    if (ui->frameSubButton->x() <= 695) {
        // The slide starts from where the bar is now, so a bar caught halfway goes back without a
        // jump and at its own height.
        const QPoint from = ui->frameSubButton->pos();
        subButtonSlide->stop();
        subButtonSlide->setStartValue(from);
        subButtonSlide->setEndValue(QPoint(696, from.y()));
        subButtonSlide->setDuration(subBarSlideMs());
        subButtonSlide->start();
        subButtonIdleTicks = -1;
    }
}

// To be called before openSubButtonBar: the visibility set here goes into the duration of the
// slide.
void formGeneral::setSubButton(QPushButton* button, const QString& name, bool visible)
{
    button->setIcon(QIcon(name));
    button->setVisible(visible);
}

// Gives the keys a neutral state before a side key fills its bar. comButton24 is not among them
// and keeps what it had, so its visibility is up to the branch that opens a bar.
void formGeneral::resetSubButtons()
{
    for (QPushButton* b : {ui->comButton20, ui->comButton21, ui->comButton22, ui->comButton23}) {
        b->setIcon(QIcon());
        b->setText(QString());
        b->show();
    }
}

void formGeneral::graphProfile(int mode)
{
    if (!graphPage)
        return;
    // The mode is stored first so that the click handler called next finds it. The callers pass 2
    // for the mold pages, 3 for injection and 4 for dosing.
    graphPage->mode = mode;
    graphPage->buttonAddClicked();
}

void formGeneral::setTab(QTabWidget* tabs, int index)
{
    // A tab widget that does not exist is passed over, so the callers need no test of their own.
    if (tabs)
        tabs->setCurrentIndex(index);
}

// Turns the sign-in overlay into the log-out form: the fields are emptied and locked, and Cancel
// is offered. The session goes on until loginAccessReq is called with the form in this state;
// logoutDenied turns the overlay back into the sign-in form and leaves the user signed in.
void formGeneral::openLogoutForm()
{
    idleCountdown = 300;
    loginCountdown = loginTimeout;
    if (alarmDialog)
        alarmDialog->hide();
    loginOverlay->raise();
    loginOverlay->show();
    loginOverlay->userField->clear();
    loginOverlay->passwordField->clear();
    loginOverlay->userField->setEnabled(false);
    loginOverlay->passwordField->setEnabled(false);
    loginOverlay->pbCancel->setFocus();
    // This text is also the state of the form: showsLogOutForm compares the button's text with the
    // same translated string. If the wording changes here it has to change there, or the button
    // would attempt a sign-in instead of ending the session.
    loginOverlay->pbLogin->setText(tr("Logout ?"));
    loginOverlay->pbCancel->show();
}

// ---- side-menu presses -------------------------------------------------------------------

void formGeneral::comButtonPressed()
{
    // One slot serves the side keys, the graph keys and the alarm key, and tells them apart by the
    // sender's object name. Each branch sets the pictures, page, title and section key; the common
    // end closes a leftover bar and stores the final layout in the history.
    loginCountdown = loginTimeout;
    screenSaverCountdown = screenSaverTimeout;
    idleCountdown = 300;
    auto* button = qobject_cast<QPushButton*>(sender());
    // Without a sending button there is no name to go by, and while the print-screen cycle runs
    // the page must not change under it.
    if (!button || printScreenCycleActive)
        return;
    resetSubButtons();
    if (keypad && keypad->isVisible())
        return;

    const QString name = button->objectName();
    // Read before any switch, since the graph and animation keys exist for several sections:
    // pbAnimation leads to the mold branch on page 0, to injection on page 1 and to dosing on page
    // 2.
    const int top = ui->stkwTop->currentIndex();
    // The three heights share the area from y 100 to 1000. At 900 the top page takes all of it, at
    // 600 it covers the place of the middle stack and leaves the bottom one, at 300 all three are
    // shown.
    auto h900 = [this] {
        ui->stkwTop->setGeometry(0, 100, 696, 900);
        ui->stkwMiddle->hide();
        ui->stkwBottom->hide();
    };
    auto h600 = [this] {
        ui->stkwTop->setGeometry(0, 100, 696, 600);
        ui->stkwMiddle->hide();
        ui->stkwBottom->show();
    };
    auto h300 = [this] {
        ui->stkwTop->setGeometry(0, 100, 696, 300);
        ui->stkwMiddle->show();
        ui->stkwBottom->show();
    };
    // The graph in the middle stack takes the bottom stack's place too, from 400 to 1000. The
    // geometry is set after switchPage, which puts the middle stack back to a height of 300.
    auto fullGraph = [this](int section) {
        switchPage(section, 19, 4);
        ui->stkwTop->setGeometry(0, 100, 696, 300);
        ui->stkwTop->show();
        ui->stkwMiddle->setGeometry(0, 400, 696, 600);
        ui->stkwMiddle->show();
        ui->stkwBottom->hide();
    };
    const bool graphOrAnimation = name == QLatin1String("pbGraphInj")
        || name == QLatin1String("pbGraphFullInj") || name == QLatin1String("pbAnimation");

    if (button == comAlarms) {
        if (statusFlags & StatusAlarm) {
            // While an alarm stands, presses alternate: the first hides the dialog and notes that
            // it was dismissed, the next opens the alarm page and clears both flags, so that the
            // one after starts over. Without an alarm the key does nothing.
            if (!alarmDialogDismissed) {
                if (alarmDialog)
                    alarmDialog->hide();
                alarmDialogDismissed = true;
            } else {
                if (alarmDialog)
                    alarmDialog->hide();
                alarmDialogShown = false;
                alarmDialogDismissed = false;
                switchPage(19, 5, 13);
                ui->stkwMiddle->hide();
                ui->stkwTop->setGeometry(0, 100, 696, 600);
                pageTitle->setText(tr("Alarm"));
                if (!engineerMode)
                    setHeader(QStringLiteral("Injection"));
            }
        }
    } else if (name == QLatin1String("comButton01")) {
        if (engineerMode) {
            switchPage(40, 18, 11);
            setSectionKey(QString());
            h300();
            pageTitle->setText(tr("Engineer Setting Main"));
        } else {
            setHeader(QStringLiteral("Injection"));
            h900();
            pageTitle->setText(tr("User Home"));
            setSectionKey(QStringLiteral("home"));
            switchPage(7, 2, 4);
        }
    } else if (name == QLatin1String("comButton02")) {
        ui->comButton02->setIcon(picture(engineerMode ? ":/ELeftSideBtnOn.png" : ":/LeftSideBtnOn.png"));
        // On the oldest entry the key only lights up. Otherwise the index moves first, as
        // restoreHistoryEntry shows the entry it points to.
        if (historyIndex > 0) {
            --historyIndex;
            restoreHistoryEntry();
        }
    } else if (name == QLatin1String("comButton03")) {
        ui->comButton03->setIcon(picture(engineerMode ? ":/ERightSideBtnOn.png" : ":/RightSideBtnOn.png"));
        // There is an entry ahead only after going back, and only until a new page is opened,
        // because recordHistory drops it then.
        if (historyIndex + 1 < historyTop.size()) {
            ++historyIndex;
            restoreHistoryEntry();
        }
    } else if (name == QLatin1String("comButton04") || name == QLatin1String("pbGraphMold")
               || (name == QLatin1String("pbAnimation") && top == 0)) {
        if (engineerMode) {
            ui->comButton04->setIcon(picture(":/MotorTuningSideBtnOn.png"));
            setSubButton(ui->comButton20, QStringLiteral(":/EjectorMotorSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/MoldMotorSideBtnOff.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/DosingMotorSideBtnOff.png"), true);
            setSubButton(ui->comButton23, QStringLiteral(":/InjectionMotorSideBtnOff.png"), true);
            setSubButton(ui->comButton24, QStringLiteral(":/InjectionUnitForwardOff.png"), true);
            if (driveExplorers[0])
                driveExplorers[0]->setGeometry(0, 0, 696, 900);
            h900();
            openSubButtonBar(ui->comButton04, 400);
            switchPage(8, 5, 4);
            pageTitle->setText(tr("Setup Drives"));
            setSectionKey(QStringLiteral("setup-drives"));
        } else {
            setHeader(QStringLiteral("Control"));
            ui->comButton04->setIcon(picture(":/MoldSideBtnOn.png"));
            // The graph key goes back and forth: with middle page 9 shown it brings middle page 0,
            // and pressed again it brings 9 back. Side key 4 gives middle page 9 whatever was
            // shown.
            if (ui->stkwMiddle->currentIndex() == 9 && name == QLatin1String("pbGraphMold"))
                switchPage(0, 0, 0);
            else
                switchPage(0, 9, 0);
            pageTitle->setText(tr("Mold Closing Profiles"));
            setSectionKey(QStringLiteral("mold"));
            graphProfile(2);
        }
    } else if (name == QLatin1String("comButton05")) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Ejector"));
            ui->comButton05->setIcon(picture(":/EjectorSideBtnOn.png"));
            h600();
            switchPage(3, 10, 3);
            pageTitle->setText(tr("Ejection Profiles"));
            setSectionKey(QStringLiteral("ejector"));
        } else {
            ui->comButton05->setIcon(picture(":/FunctionSettingsSideBtnOn.png"));
            setSubButton(ui->comButton20, QStringLiteral(":/RampsSideBtnOff.png"), true);
            for (QPushButton* b : {ui->comButton21, ui->comButton22, ui->comButton23, ui->comButton24})
                b->hide();
            openSubButtonBar(ui->comButton05, 80);
            // Page 24 is not self-sized, so switchPage sets the standard split and h900 has to
            // come after it. In the branches for pages 7, 8, 27 and 29 the height may come first,
            // because switchPage leaves those pages alone.
            switchPage(24, 5, 4);
            h900();
            setSectionKey(QStringLiteral("function-setting"));
            pageTitle->setText(tr("Function Setting"));
        }
    } else if (name == QLatin1String("comButton06")) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Core"));
            ui->comButton06->setIcon(picture(":/CoreSideBtnOn.png"));
            // The section key makes repeated presses alternate between the two core pages: the
            // first shows 9 and sets "corepull", the second finds that key, shows 10 and sets
            // "corepull2", the third finds no "corepull" and shows 9 again.
            if (sectionKey() == QLatin1String("corepull")) {
                switchPage(10, 8, 10);
                setSectionKey(QStringLiteral("corepull2"));
            } else {
                switchPage(9, 7, 10);
                setSectionKey(QStringLiteral("corepull"));
            }
            pageTitle->setText(tr("Core-Puller"));
        } else {
            ui->comButton06->setIcon(picture(":/MemorySideBtnOn.png"));
            switchPage(21, 17, 5);
            setSectionKey(QStringLiteral("memory"));
            pageTitle->setText(tr("Memory CR"));
        }
    } else if (name == QLatin1String("comButton07")
               || (graphOrAnimation && top == 1)) {
        if (engineerMode) {
            h900();
            setSectionKey(QStringLiteral("history-changes"));
            pageTitle->setText(tr("Modification Data History"));
            switchPage(29, 5, 4);
        } else {
            setHeader(QStringLiteral("Injection"));
            setSectionKey(QStringLiteral("injection"));
            graphProfile(3);
            // pbGraphInj exchanges middle page 11 for the graph on 0, and from any other middle
            // page it brings 11 back. The side key and pbAnimation always end on 11.
            if (ui->stkwMiddle->currentIndex() == 11 && name == QLatin1String("pbGraphInj"))
                switchPage(1, 0, 1);
            else if (name == QLatin1String("pbGraphFullInj"))
                fullGraph(1);
            else
                switchPage(1, 11, 1);
            pageTitle->setText(tr("Injection Profiles"));
        }
    } else if (name == QLatin1String("comButton08")
               || (graphOrAnimation && top == 2)) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Injection"));
            pageTitle->setText(tr("Dosing Profiles"));
            setSectionKey(QStringLiteral("dosing"));
            if (name == QLatin1String("pbGraphInj")) {
                switchPage(2, 0, 2);
                graphProfile(4);
            } else if (name == QLatin1String("pbGraphFullInj")) {
                fullGraph(2);
            } else {
                switchPage(2, 11, 2);
            }
        } else {
            ui->comButton08->setIcon(picture(":/EMonitoringSideBtnOn.png"));
            setSubButton(ui->comButton20, QStringLiteral(":/SensorSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/AllDTimer.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/AllTimer.png"), true);
            setSubButton(ui->comButton23, QStringLiteral(":/AllFunction.png"), true);
            ui->comButton24->hide();
            openSubButtonBar(ui->comButton08, 320);
            switchPage(25, 5, 4);
            setSectionKey(QStringLiteral("eng-monitoring"));
            pageTitle->setText(tr("Engineer Monitoring"));
        }
    } else if (name == QLatin1String("comButton09")) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Temp"));
            setSubButton(ui->comButton20, QStringLiteral(":/MoldHeatingSideBtnOff.png"), true);
            for (QPushButton* b : {ui->comButton21, ui->comButton22, ui->comButton23, ui->comButton24})
                b->hide();
            switchPage(4, 1, 9);
            openSubButtonBar(ui->comButton09, 80);
            pageTitle->setText(tr("Thermoregulation"));
            setSectionKey(QStringLiteral("thermo"));
        } else {
            ui->comButton09->setIcon(picture(":/ProcessDataSettingSideBtnOn.png"));
            setSubButton(ui->comButton20, QStringLiteral(":/DegreeofscatteringSideBtnOff.png"), true);
            for (QPushButton* b : {ui->comButton21, ui->comButton22, ui->comButton23, ui->comButton24})
                b->hide();
            h900();
            switchPage(27, 5, 4);
            openSubButtonBar(ui->comButton09, 80);
            setSectionKey(QStringLiteral("SPC-setting"));
            pageTitle->setText(tr("SPC Data Setting"));
        }
    } else if (name == QLatin1String("comButton10")) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Injection"));
            setSubButton(ui->comButton20, QStringLiteral(":/ElectricityUsedSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/ProcessControlSideBtnOff.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/MoldDataSideBtnOff.png"), true);
            setSubButton(ui->comButton23, QStringLiteral(":/ProductionManagementSideBtnOff.png"), true);
            ui->comButton24->hide();
            openSubButtonBar(ui->comButton10, 320);
            // openSubButtonBar sets the width only when the bar moves to another side key. Key 10
            // has a bar of 320 in the operator set and of 240 in the engineer set at the same
            // height, so the width has to be set here as well.
            ui->frameSubButton->resize(320, 71);
            switchPage(14, 14, 8);
            pageTitle->setText(tr("Settings"));
            setSectionKey(QStringLiteral("setting"));
        } else {
            setSubButton(ui->comButton20, QStringLiteral(":/VersionSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/TouchScreenSettingSideBtnOff.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/AnalogueLineariationSideBtnOff.png"), true);
            ui->comButton23->hide();
            ui->comButton24->hide();
            openSubButtonBar(ui->comButton10, 240);
            ui->frameSubButton->resize(240, 71);
            switchPage(20, 4, 6);
            pageTitle->setText(tr("Controller Settings"));
            setSectionKey(QStringLiteral("setup-controller"));
        }
    } else if (name == QLatin1String("comButton11")) {
        if (!engineerMode) {
            setHeader(QStringLiteral("Injection"));
            setSubButton(ui->comButton20, QStringLiteral(":/ProcessTimeSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/AlarmSideBtnOff.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/GraphSettingSideBtnOff.png"), true);
            setSubButton(ui->comButton23, QStringLiteral(":/InputOutSideBtnOff.png"), true);
            ui->comButton24->hide();
            openSubButtonBar(ui->comButton11, 320);
            switchPage(18, 16, 20);
            pageTitle->setText(tr("Monitoring"));
            setSectionKey(QStringLiteral("monitoring"));
        } else {
            setSubButton(ui->comButton20, QStringLiteral(":/UserSettingSideBtnOff.png"), true);
            setSubButton(ui->comButton21, QStringLiteral(":/ToggleLineariationSideBtnOff.png"), true);
            setSubButton(ui->comButton22, QStringLiteral(":/SensorSettingSideBtnOff.png"), true);
            setSubButton(ui->comButton23, QStringLiteral(":/HeatingVariableSideSettingBtnOff.png"), true);
            openSubButtonBar(ui->comButton11, 320);
            switchPage(40, 18, 11);
            pageTitle->setText(tr("Engineer Setting"));
            setSectionKey(QStringLiteral("ESetting"));
        }
    } else if (name == QLatin1String("comButton12")) {
        // Up to level 2 there is no engineer set to change to, so the key offers the log-out form,
        // through which another user can sign in. Above level 2 it changes between the two sets
        // without touching the session.
        if (!engineerMode && currentAccessLevel <= 2) {
            openLogoutForm();
        } else if (!engineerMode) {
            // The set is changed before the page so that switchPage takes the engineer picture
            // table, and the title is written last because this call writes one of its own.
            showEngineerSideMenu();
            switchPage(40, 18, 11);
            pageTitle->setText(tr("Engineer Setting Main"));
        } else {
            showOperatorSideMenu();
            h900();
            pageTitle->setText(tr("User Home"));
            setSectionKey(QStringLiteral("home"));
            switchPage(7, 2, 4);
        }
    } else if (name == QLatin1String("comButton13")) {
        const bool eng = engineerMode;
        ui->comButton13->setIcon(picture(eng ? ":/LogoutSideBtnOn.png" : ":/LogoutUserSideBtnOn.png"));
        openLogoutForm();
        ui->comButton13->setIcon(picture(eng ? ":/LogoutSideBtnOff.png" : ":/LogoutUserSideBtnOff.png"));
    }

    // Closes the bar of an earlier key when the key pressed now has none. A bar opened in this
    // same call is not caught: its slide has only just started and it still stands at x 696.
    if (ui->frameSubButton->x() <= 695)
        closeSubButtonBar();
    // Every branch has set its height and title by now, so the history entry gets what is really
    // shown and not what switchPage found when it recorded the page.
    noteCurrentLayout();
    showVirtualKeyboard(false);
}

void formGeneral::comButtonReleased()
{
    // Puts the pressed keys back to their unlit pictures and serves the buttons that act on
    // release. The pictures are chosen by engineerMode as it is now, since the press may have
    // changed the side set.
    loginCountdown = loginTimeout;
    idleCountdown = 300;
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString name = button->objectName();
    if (name == QLatin1String("historyModification")) {
        ui->stkwTop->setGeometry(0, 100, 696, 900);
        ui->stkwMiddle->hide();
        ui->stkwBottom->hide();
        pageTitle->setText(tr("Modification Data History"));
        switchPage(29, 5, 4);
        noteCurrentLayout();
    } else if (name == QLatin1String("jumpAlarm")) {
        switchPage(19, 5, 13);
        ui->stkwTop->setGeometry(0, 100, 696, 600);
        ui->stkwMiddle->hide();
        ui->stkwBottom->show();
        pageTitle->setText(tr("Alarm"));
        noteCurrentLayout();
    }

    if (name == QLatin1String("comButton01")) {
        refreshHomeLamp();
    } else if (name == QLatin1String("comButton02")) {
        ui->comButton02->setIcon(picture(engineerMode ? ":/ELeftSideBtnOff.png" : ":/LeftSideBtnOff.png"));
    } else if (name == QLatin1String("comButton03")) {
        ui->comButton03->setIcon(picture(engineerMode ? ":/ERightSideBtnOff.png" : ":/RightSideBtnOff.png"));
    } else if (name == QLatin1String("comButton13")) {
        ui->comButton13->setIcon(
            picture(engineerMode ? ":/LogoutSideBtnOff.png" : ":/LogoutUserSideBtnOff.png"));
    } else if (tabProducounter && tabProducounter->machineState == 2) {
        // The two answers count only while tabProducounter is in state 2. The first is accepted in
        // automatic and semi-automatic, the second in semi-automatic alone. The names are searched
        // for as parts, so a button with a longer name matches too.
        if (name.contains(QLatin1String("pbCommSI085"))
            && (statusFlags & (StatusAutomatic | StatusSemiAutomatic))) {
            ui->frameComandi->hide();
            tabProducounter->pbProduzione->setChecked(true);
        } else if (name.contains(QLatin1String("pbCommNO086")) && (statusFlags & StatusSemiAutomatic)) {
            WriteGate::panelRule(*dataStore, "SStartupCC", 10);
            ui->frameComandi->hide();
        }
    }
}

// ---- sub-page buttons --------------------------------------------------------------------

void formGeneral::comSubBtnPressed()
{
    // trackFocus calls this too, just to have the bar closed. The sender is then no button, the
    // cast gives null and the function ends after closing.
    auto* button = qobject_cast<QPushButton*>(sender());
    closeSubButtonBar();
    if (!button)
        return;
    // Only the five sub-page buttons lead anywhere; a side-menu press that closes the bar
    // through here keeps its page as it is.
    const QList<QPushButton*> subButtons {ui->comButton20, ui->comButton21, ui->comButton22,
                                          ui->comButton23, ui->comButton24};
    // The position of the key, 0 for comButton20 up to 4 for comButton24, is what the switches and
    // tables below go by.
    const int which = subButtons.indexOf(button);
    if (which < 0)
        return;
    // The same five keys lead to different pages depending on the section opened last. A section
    // that has no branch below leaves the page as it is.
    const QString key = sectionKey();
    if (key == QLatin1String("injection"))
        return;

    auto h = [this](int height) { ui->stkwTop->setGeometry(0, 100, 696, height); };
    auto hideM = [this] { ui->stkwMiddle->hide(); };
    auto hideB = [this] { ui->stkwBottom->hide(); };
    auto showB = [this] { ui->stkwBottom->show(); };
    // The texts are passed untranslated: QT_TR_NOOP only marks them for the translation files, and
    // tr() looks them up here at run time.
    auto title = [this](const char* text) { pageTitle->setText(tr(text)); };

    if (key == QLatin1String("thermo") && which == 0) {
        if (dataStore->getValueAsInt("I_RSCCASSO") < 1) {
            switchPage(13, 13, 9);
        } else {
            // Page 42 needs the whole area but is not self-sized, so the height and the hiding
            // follow switchPage, which would undo them.
            switchPage(42, 13, 9);
            h(900);
            hideM();
            hideB();
        }
        title(QT_TR_NOOP("Mold Thermoregulation"));
    } else if (key == QLatin1String("setting")) {
        switch (which) {
        // Pages 15, 11 and 16 are self-sized, so the layout given before the switch stays. Page 17
        // in case 3 is not and takes the standard split from switchPage.
        case 0: h(900); hideM(); hideB(); switchPage(15, 14, 4); title(QT_TR_NOOP("Energy Consumption")); break;
        case 1: h(900); hideM(); hideB(); switchPage(11, 14, 4); title(QT_TR_NOOP("SPC Data")); break;
        case 2: h(900); hideM(); hideB(); switchPage(16, 14, 4); title(QT_TR_NOOP("Mold Data")); break;
        case 3: switchPage(17, 15, 19); title(QT_TR_NOOP("Production Management")); break;
        default: break;
        }
    } else if (key == QLatin1String("monitoring")) {
        switch (which) {
        // Page 6 is not self-sized: hiding the middle stack before switchPage would have no
        // effect, as switchPage shows it again.
        case 0: switchPage(6, 5, 4); hideM(); h(600); title(QT_TR_NOOP("Process Time")); break;
        case 1: switchPage(19, 5, 13); hideM(); h(600); title(QT_TR_NOOP("Alarm")); break;
        case 2: switchPage(12, 2, 4); h(900); hideM(); hideB(); title(QT_TR_NOOP("User Graphics")); break;
        case 3: switchPage(5, 5, 4); hideM(); hideB(); h(900); title(QT_TR_NOOP("INPUT OUTPUT")); break;
        default: break;
        }
    } else if (key == QLatin1String("setup-controller")) {
        switch (which) {
        case 0: hideM(); h(600); switchPage(31, 5, 4); title(QT_TR_NOOP("Program Version")); break;
        case 1:
            // Touch-screen calibration, started on its own without a shell.
            ProcessLauncher::instance().startDetached(QStringLiteral("eGTouchU"), {});
            break;
        case 2: h(600); hideM(); hideB(); switchPage(22, 6, 22); h(600); title(QT_TR_NOOP("Analog Setting")); break;
        default: break;
        }
    } else if (key == QLatin1String("SPC-setting") && which == 0) {
        // Degree of scattering (σ): the cycle history with its statistics.
        h(900); hideM(); hideB(); switchPage(11, 14, 4); title(QT_TR_NOOP("SPC Data"));
    } else if (key == QLatin1String("function-setting") && which == 0) {
        h(900); hideM(); hideB(); switchPage(23, 5, 4); title(QT_TR_NOOP("Ramps Setting"));
    } else if (key == QLatin1String("eng-monitoring")) {
        switch (which) {
        case 0: switchPage(26, 5, 4); title(QT_TR_NOOP("Sensor")); break;
        // The -1 leaves the two hidden stacks on the pages they have. Page 36 is self-sized, so
        // what was hidden before the switch stays hidden.
        case 1: hideM(); hideB(); h(900); switchPage(36, -1, -1); title(QT_TR_NOOP("All Delay Timer")); break;
        case 2: hideM(); hideB(); h(900); switchPage(38, -1, -1); title(QT_TR_NOOP("All Timer")); break;
        case 3: hideM(); hideB(); h(900); switchPage(39, -1, -1); title(QT_TR_NOOP("All Function")); break;
        default: break;
        }
    } else if (key == QLatin1String("ESetting")) {
        switch (which) {
        case 0: h(600); hideM(); switchPage(30, 5, 4); title(QT_TR_NOOP("User Setting")); break;
        case 1: hideM(); hideB(); h(900); switchPage(37, -1, -1); title(QT_TR_NOOP("Toggle Setting")); break;
        // Sensor setting: the analog pages, the input calibration among them.
        case 2: h(600); hideM(); hideB(); switchPage(22, 6, 22); h(600); title(QT_TR_NOOP("Analog Setting")); break;
        case 3: hideM(); hideB(); h(900); switchPage(28, -1, -1); title(QT_TR_NOOP("Engineer Thermo Setting")); break;
        default: break;
        }
    } else if (key == QLatin1String("setup-drives")) {
        for (int i = 1; i < kDriveExplorerCount; ++i)
            if (driveExplorers[i])
                driveExplorers[i]->setGeometry(0, 0, 696, 600);
        h(600);
        hideM();
        showB();
        // Each row holds the top, middle and bottom page for one key, and titles runs in the same
        // order. comButton21 is 1, so it opens 32, 5 and 16 under "Mold Drive Setup". Both arrays
        // need an entry for each of the five keys.
        static const int rows[5][3] = {{35, 5, 15}, {32, 5, 16}, {34, 5, 17}, {33, 5, 18}, {41, 5, 21}};
        static const char* const titles[5] = {
            QT_TR_NOOP("Ejector Drive Setup"), QT_TR_NOOP("Mold Drive Setup"),
            QT_TR_NOOP("Dosing Drive Setup"), QT_TR_NOOP("Injection Drive Setup"),
            QT_TR_NOOP("Injection Unit Drive Setup")};
        switchPage(rows[which][0], rows[which][1], rows[which][2]);
        title(titles[which]);
        // Set again for page 41, the one of the five that is not self-sized: switchPage has just
        // given it a height of 300.
        h(600);
    }
    noteCurrentLayout();
}

// ---- home-menu keys ----------------------------------------------------------------------


void formGeneral::startRemoteAssistance()
{
    // For a signed-in user: one copy for the whole panel, started again only when it has
    // ended.
    if (currentAccessLevel >= 1)
        operatorPrograms->start(QStringLiteral("teamviewer"));
}

// Opens the page of a home-menu key from its name, which holds a section word and may end in a
// digit for the entry within that section. "menuMold3" gives the section "menuMold" and d = 3, so
// the mold page opens with the third tab, index 2.
void formGeneral::menuChoosedPage(QString btName)
{
    QString section;
    // The first word found wins, so a word that contains another must stand before it in the
    // table. "menuMoldHeating" also contains "menuMold" and would open the mold page if the two
    // were exchanged.
    for (const char* word : kMenuSections) {
        if (btName.contains(QLatin1String(word))) {
            section = QLatin1String(word);
            break;
        }
    }
    if (section.isEmpty())
        return;
    // Only the last character counts: a name without a digit at its end gives 0, one ending in 12
    // gives 2.
    int d = 0;
    if (!btName.isEmpty() && btName.back().isDigit())
        d = btName.back().digitValue();

    auto h = [this](int height) { ui->stkwTop->setGeometry(0, 100, 696, height); };
    auto hideM = [this] { ui->stkwMiddle->hide(); };
    auto hideB = [this] { ui->stkwBottom->hide(); };
    auto showB = [this] { ui->stkwBottom->show(); };
    auto title = [this](const char* text) { pageTitle->setText(tr(text)); };

    // Entry 4 opens the job report and every other one from 2 up starts remote assistance. Both
    // return before the side menu and the page are touched, so the panel behind them stays as it
    // was.
    if (section == QLatin1String("menuMonitoring") && d != 0 && d != 1) {
        if (d == 4) {
            if (jobReportDialog) {
                if (QWidget* frame = jobReportDialog->findChild<QWidget*>(QStringLiteral("frameJobReport")))
                    frame->setVisible(true);
                jobReportDialog->reminderTitle->hide();
                jobReportDialog->setGeometry(0, 140, 767, 1084);
                jobReportDialog->setStyleSheet(QString());
                jobReportDialog->setWindowTitle(tr("JOB REPORT"));
                jobReportDialog->show();
            }
        } else {
            startRemoteAssistance();
        }
        return;
    }
    if (section == QLatin1String("menuProcessControl") && d == 2) {
        // The browser, like remote assistance, is for a signed-in user.
        if (currentAccessLevel < 1)
            return;
        operatorPrograms->start(QStringLiteral("firefox"));
        // The browser is raised first, then the panel goes below it.
        ProcessLauncher::instance().runAsync(
            QStringLiteral("wmctrl"), {QStringLiteral("-a"), QStringLiteral("firefox")}, QByteArray(), 3000,
            this, [this](const ProcessLauncher::Result& r) {
                // The exit status is only logged: the panel is lowered whether or not the
                // browser's window could be raised.
                qDebug() << "wmctrl exit status" << r.exitCode;
                lower();
            });
        return;
    }

    // The pages below are opened in the operator set even if the engineer set was shown. The call
    // comes first because it resets the header to the injection look; sections that do not call
    // setHeader keep that look.
    showOperatorSideMenu();
    if (section == QLatin1String("menuMoldHeating")) {
        setHeader(QStringLiteral("Temp"));
        setSectionKey(QStringLiteral("thermo"));
        if (dataStore->getValueAsInt("I_RSCCASSO") < 1) {
            switchPage(13, 13, 9);
            setTab(tabWeekly, d > 1 ? 1 : 0);
        } else {
            switchPage(42, 13, 9);
            h(900);
            hideM();
            hideB();
        }
        title(QT_TR_NOOP("Mold Thermoregulation"));
    } else if (section == QLatin1String("menuMold")) {
        setHeader(QStringLiteral("Control"));
        // Without a digit the middle stack shows page 0 and the first tab is chosen. Digits 1 to 4
        // choose tabs 0 to 3, and anything higher tab 4.
        if (d == 0) {
            switchPage(0, 0, 0);
            setTab(tabClamp, 0);
        } else {
            switchPage(0, 9, 0);
            setTab(tabClamp, d <= 4 ? d - 1 : 4);
        }
        graphProfile(2);
        title(QT_TR_NOOP("Mold Closing Profiles"));
        setSectionKey(QStringLiteral("mold"));
    } else if (section == QLatin1String("menuInjection")) {
        setHeader(QStringLiteral("Injection"));
        // 0 brings middle page 0 with the first tab, 1 to 3 choose tabs 0 to 2 over middle page
        // 11, 4 shows the tall graph without touching the tab, and 5 or more chooses tab 4.
        if (d == 0) {
            switchPage(1, 0, 1);
            setTab(tabInjector, 0);
        } else if (d <= 3) {
            switchPage(1, 11, 1);
            setTab(tabInjector, d - 1);
        } else if (d == 4) {
            switchPage(1, 19, 4);
            h(300);
            ui->stkwTop->show();
            // Comes after switchPage, which sets this stack to a height of 300. The arrangement is
            // the same as that of the full graph key in comButtonPressed.
            ui->stkwMiddle->setGeometry(0, 400, 696, 600);
            ui->stkwMiddle->show();
            hideB();
        } else {
            switchPage(1, 11, 1);
            setTab(tabInjector, 4);
        }
        graphProfile(3);
        title(QT_TR_NOOP("Injection Profiles"));
        setSectionKey(QStringLiteral("injection"));
    } else if (section == QLatin1String("menuSetting")) {
        switchPage(14, 14, 8);
        // Key 1 "Functions / Timer" (the pages above) and 2 "Lubrication" show the first
        // tab, 3 "Maintenance" and 4 "Screen capture" the tabs of those titles.
        setTab(tabMaintenance, d <= 2 ? 0 : (d == 3 ? 3 : 4));
        title(QT_TR_NOOP("Settings"));
        setSectionKey(QStringLiteral("setting"));
    } else if (section == QLatin1String("menuMonitoring")) {
        switchPage(18, 16, 20);
        title(QT_TR_NOOP("Monitoring"));
        setSectionKey(QStringLiteral("monitoring"));
    } else if (section == QLatin1String("menuEjector")) {
        setHeader(QStringLiteral("Ejector"));
        h(600);
        hideM();
        showB();
        switchPage(3, 10, 3);
        // Key 1 "Option", 2 "Air Blows", 3 "Robot": the tabs in that order.
        setTab(tabEjector, d <= 1 ? 0 : (d == 2 ? 1 : 2));
        title(QT_TR_NOOP("Ejection Profiles"));
        setSectionKey(QStringLiteral("ejector"));
    } else if (section == QLatin1String("menuDosing")) {
        setHeader(QStringLiteral("Injection"));
        graphProfile(4);
        if (d == 0) {
            switchPage(2, 0, 2);
            setTab(tabDosing, 0);
        } else {
            switchPage(2, 11, 2);
            // Key 1 "Shot size", 2 "Extrusion", 3 "Injector Unit": the tabs in that order.
            setTab(tabDosing, d - 1);
        }
        title(QT_TR_NOOP("Dosing Profiles"));
    } else if (section == QLatin1String("menuCore")) {
        setHeader(QStringLiteral("Core"));
        // Key 1 alone leads to top page 10; the others show page 9 and differ in the tab. The
        // section key also steers side key 6: after "corepull" its next press shows page 10, after
        // "corepull2" page 9.
        switch (d) {
        case 0:
            setSectionKey(QStringLiteral("corepull"));
            switchPage(9, 7, 10);
            setTab(tabAirUnscrew, 2);
            break;
        case 1:
            switchPage(10, 8, 10);
            setSectionKey(QStringLiteral("corepull2"));
            setTab(tabAirUnscrew, 0);
            break;
        case 2: switchPage(9, 7, 10); setTab(tabAirUnscrew, 1); break;
        case 3: switchPage(9, 7, 10); setTab(tabAirUnscrew, 2); break;
        default: switchPage(9, 7, 10); setTab(tabAirUnscrew, 3); break;
        }
        title(QT_TR_NOOP("Core-Puller"));
    } else if (section == QLatin1String("menuHeating")) {
        setHeader(QStringLiteral("Temp"));
        setSectionKey(QStringLiteral("thermo"));
        switchPage(4, 1, 9);
        setTab(tabWeekly, d > 1 ? 1 : 0);
        title(QT_TR_NOOP("Thermoregulation"));
    } else if (section == QLatin1String("menuProduction")) {
        switchPage(17, 15, 19);
        // Digits 2 to 4 choose tabs 1 to 3, everything else falls back to the first tab.
        setTab(tabProducounter, (d >= 2 && d <= 4) ? d - 1 : 0);
        title(QT_TR_NOOP("Production Management"));
    } else if (section == QLatin1String("menuRecipes")) {
        h(900);
        hideM();
        hideB();
        switchPage(16, 14, 4);
        if (recipesPage) {
            // Below level 2 the list is set to its first entry whichever key was pressed. From
            // level 2 on the digit itself is the index.
            if (auto* type = recipesPage->findChild<QComboBox*>(QStringLiteral("recipeType")))
                type->setCurrentIndex(currentAccessLevel >= 2 ? d : 0);
        }
        title(QT_TR_NOOP("Mold Data"));
    } else if (section == QLatin1String("menuInputOutput")) {
        switchPage(5, 5, 13);
        hideM();
        hideB();
        h(900);
        setTab(tabDiagInOut, d);
        title(QT_TR_NOOP("INPUT OUTPUT"));
    } else if (section == QLatin1String("menuAlarm")) {
        switchPage(19, 5, 13);
        hideM();
        showB();
        if (alarmsPage) {
            // FormAlarms::tr looks the texts up in the translations of that class; the tr() of
            // this class would search under its own name and not find them there.
            alarmsPage->labelTitle->setText(d == 1 ? FormAlarms::tr("Active Alarms")
                                                   : FormAlarms::tr("Alarms History"));
            alarmsPage->historyAlarmsClick();
        }
        h(600);
        title(QT_TR_NOOP("Alarm"));
    } else if (section == QLatin1String("menuProcessControl")) {
        h(900);
        hideM();
        hideB();
        switchPage(11, 14, 4);
        title(QT_TR_NOOP("SPC Data"));
    } else if (section == QLatin1String("menuElectricity")) {
        h(900);
        hideM();
        hideB();
        switchPage(15, 14, 4);
        title(QT_TR_NOOP("Energy Consumption"));
    } else if (section == QLatin1String("menuProcessTime")) {
        switchPage(6, 5, 4);
        hideM();
        h(600);
        title(QT_TR_NOOP("Process Time"));
    } else if (section == QLatin1String("menuGraphSetting")) {
        switchPage(12, 2, 4);
        h(900);
        hideM();
        hideB();
        title(QT_TR_NOOP("User Graphics"));
    }
    // Reached only by the sections that opened a page, as the others have returned above. The
    // entry made by switchPage now gets the final height and title.
    noteCurrentLayout();
}
