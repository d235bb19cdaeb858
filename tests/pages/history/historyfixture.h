/*
 * Supplies the text, harness and settings isolation that tests of the history pages start from.
 * fixture() builds the configuration text, makeHarness() passes it to a new PageHarness with a
 * controller, and clickBox() then drives a check box through mouse events. IsolatedSettings works
 * apart from these three: it changes process-wide Qt paths, so it has to exist before the first
 * QSettings object that should use the temporary folder.
 */
#pragma once
// The cycle history pages' fixture: the shipped fragment of these pages, with the variables
// of other fragments that the pages read, on a controller of the test's own.
#include "pageharness.h"
#include "shippeddb.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <QTemporaryDir>

#include <memory>

namespace HistoryTest {

inline QString fixture()
{
    // The adjacent literals join into one string, so each declaration needs its own \n or it runs
    // into the next one. Addresses are kept apart by hand: in the first block int variables lie at
    // least two apart (100, 102) and the strings ten apart, while the bool block uses consecutive
    // numbers (300 to 305). RvPrdTeZ{0..5} covers six zones from 146, and the next variable starts
    // at 170.
    return PressconTest::fragmentFixture(
        {QStringLiteral("66-history.cfg")},
        QStringLiteral(
            "begin remote=plc\n"
            "var RvPrdPcs int addr=100 descr=\"Piece counter\"\n"
            "var RvPrdPcsW int addr=102 descr=\"Waste pieces\"\n"
            "var RvPrdPcsG int addr=104 descr=\"Good pieces of the lot\"\n"
            "var RvPrdLotPcs int addr=106 descr=\"Lot pieces\"\n"
            "var RSMldCav int default=1 addr=108 descr=\"Mould cavities\"\n"
            "var SCntGodPrd int addr=110 descr=\"Good pieces\"\n"
            "var SCntGodLot int addr=112 descr=\"Lot size\"\n"
            "var IDJsonApp int addr=114 descr=\"Cloud machine number\"\n"
            "var CustomerID int addr=116 descr=\"Customer number\"\n"
            "var RPvCTCycT int addr=118 descr=\"Last cycle time\"\n"
            "var KWhGaPrdCo int addr=120 descr=\"Cycle energy from the energy meter\"\n"
            "var RvPrdTCycT int addr=122 descr=\"Previous cycle time\"\n"
            "var RvPrdCycT int addr=124 descr=\"Cycle time\"\n"
            "var RvPrdInjT int addr=126 descr=\"Injection time\"\n"
            "var RvPrdHldStrPos int addr=128 descr=\"Holding start position\"\n"
            "var RvPrdHldMinPos int addr=130 descr=\"Holding minimum position\"\n"
            "var RvPrdDosT int addr=132 descr=\"Dosing time\"\n"
            "var RvPrdDosP int addr=134 descr=\"Dosing end position\"\n"
            "var RvPrdInjMSpd int addr=136 descr=\"Max injection speed\"\n"
            "var RvPrdDosMSpd int addr=138 descr=\"Max dosing speed\"\n"
            "var RvPrdOpnT int addr=140 descr=\"Opening time\"\n"
            "var RvPrdClsT int addr=142 descr=\"Closing time\"\n"
            "var RvPrdOpnP int addr=144 descr=\"Opening end position\"\n"
            "var RvPrdTeZ{0..5} int addr=146 descr=\"Zone {n} temperature\"\n"
            "var RvPrdHr int addr=170 descr=\"Hourly production\"\n"
            "var SWghSht int addr=172 descr=\"Shot weight\"\n"
            "var RvPrdNcTEndP int addr=174 descr=\"Time to the end of production\"\n"
            "var RvPrdTWghOrd int addr=176 descr=\"Order weight\"\n"
            "var RvPrdNcRsEndP int addr=178 descr=\"Resin to the end of production\"\n"
            "var SMaxCnsWst int addr=180 descr=\"Maximum waste\"\n"
            "var RSMlTck int addr=182 descr=\"Mould thickness\"\n"
            "var SelResinType int addr=188 descr=\"Resin type\" choices=\"PP|ABS|PA6\"\n"
            "var OrderIDCode cstring len=16 addr=200 descr=\"Production order code\"\n"
            "var MIMachModel cstring len=16 addr=210 descr=\"Machine model\"\n"
            "var WhareName cstring len=16 addr=220 descr=\"Article name\"\n"
            "var WhareIDCode cstring len=16 addr=230 descr=\"Article code\"\n"
            "var MICustName cstring len=16 addr=240 descr=\"Customer name\"\n"
            "var MoldIDCode cstring len=16 addr=250 descr=\"Mould code\"\n"
            "var MIMachIDNum int addr=260 descr=\"Machine serial number\"\n"
            "var RvPrdMCyCnt int addr=262 descr=\"Cycle counter of the order\"\n"
            "end\n"
            "begin remote=plc regs=1\n"
            "var EnJsonApp bool addr=300 descr=\"Cloud reports enabled\"\n"
            "var csvEnabled bool addr=301 descr=\"Production log enabled\"\n"
            "var EnGavazzi bool addr=302 descr=\"Energy meter fitted\"\n"
            "var MSStpCWstP bool addr=303 descr=\"Stop at waste\"\n"
            "var MSAlrLotRch bool addr=304 descr=\"Lot reached\"\n"
            "var MSAlrPrdRch bool addr=305 descr=\"Production reached\"\n"
            "end\n"));
}

// Keeps the settings store of this process in a temporary folder.
class IsolatedSettings {
public:
    // m_dir is built before this body runs, so its path is ready here. If the folder could not be
    // created, that path is empty; check isValid() before relying on the isolation.
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Affects only QSettings objects created afterwards with this format and scope; existing
        // ones keep their location.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    bool isValid() const { return m_dir.isValid(); }

private:
    // Owns the folder and deletes it on destruction, while the path set above stays in force. Keep
    // this object alive as long as settings are in use.
    QTemporaryDir m_dir;
};

// Ticks or clears a check box as the operator does: a click on its indicator.
inline void clickBox(QWidget* box)
{
    // Real press and release events make the box emit clicked, which setChecked() would not. The
    // point is 8 pixels from the left edge at half height, so a box 24 high is hit at (8, 12); the
    // default, the widget's centre, can miss the clickable area of a wide box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
}

// The caller owns the result, and each call builds a separate harness.
inline std::unique_ptr<PressconTest::PageHarness> makeHarness()
{
    return std::make_unique<PressconTest::PageHarness>(fixture(), PressconTest::PageHarness::WithController);
}

} // namespace HistoryTest
