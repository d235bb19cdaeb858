/*
 * Gives the auxiliary page tests a variable database and a working folder to run on. fixture()
 * puts declarations for a controller connection and some extra variables in front of the shipped
 * auxiliary fragment, and makeHarness() starts a page harness on that text. Once the harness is
 * ready, the lamp pictures are copied into its folder and PanelState::applicationDir is pointed
 * there. That setting lives outside the harness, so a page that builds picture paths from it must
 * be created after makeHarness() has returned.
 */
#pragma once
// The page fixture and the lamp pictures in the test's working folder (which stands for the
// application folder).
#include "pageharness.h"
#include "processvalues.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <memory>

namespace AuxiliaryTest {

// The shipped fragment of these pages, with the few variables of other fragments that the
// pages bind, on a controller of the test's own.
inline QString fixture()
{
    // The path comes from the source tree through a build-time definition, so the tests read the
    // shipped file itself and not a copy that could fall behind it.
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/70-auxiliary.cfg"));
    // Without the shipped fragment the result is an empty text, not the extra declarations alone,
    // so no page runs on half a database.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The connection is declared before the blocks that name it with remote=plc. The last
    // declaration ends in a newline, so the first line of the shipped file, appended below, starts
    // on a line of its own. A variable that a page newly binds from another fragment has to be
    // added here.
    return QStringLiteral(
               "connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
               "var Dummy int\n"
               "begin remote=plc regs=1\n"
               "var ODCor{1..4}Fw bool addr=9000 access=r\n"
               "var ODCor{1..4}Bw bool addr=9004 access=r\n"
               "var ODAirBls{1..4} bool addr=9010 access=r\n"
               "var SMOAirB{1..4} int addr=9020 choices=\"Not used|Mould opening|Mould closing|Injection position|Ejector position\"\n"
               "var MSTBlkAirB{1..4} bool addr=9030\n"
               "var ODVacuum bool addr=9040 access=r\n"
               "var IDMldLblPr bool addr=9041 access=r\n"
               "var MSEnVacuum bool addr=9042\n"
               "var HMI_MCmdAirBls3 bool addr=9043\n"
               "var HMI_MCmdAirBls4 bool addr=9044\n"
               "var ODRsnGCln bool addr=9045 access=r\n"
               "var ODCPOCln bool addr=9046 access=r\n"
               "var ODVMldClg bool addr=9047 access=r\n"
               "var ODBypOilPmp bool addr=9048 access=r\n"
               "var ODMGrs bool addr=9049 access=r\n"
               "var ODVGrs bool addr=9050 access=r\n"
               "var IDGrsHghPrs bool addr=9051 access=r\n"
               "var ODVGrsInj bool addr=9052 access=r\n"
               "var ODMGrsInj bool addr=9053 access=r\n"
               "var ODOilLbr bool addr=9054 access=r\n"
               "var SDailyCheck bool addr=9056\n"
               "var SWeeklyCheck bool addr=9057\n"
               "var SMontlyCheck bool addr=9058\n"
               "var S6MonthCheck bool addr=9059\n"
               "var SYearlyCheck bool addr=9060\n"
               "var WeeklyDayCheck int min=1 max=7 default=1 addr=9061 choices=\"1:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday\"\n"
               "var 6MonthMonthCheck int min=1 max=12 default=1 addr=9062 choices=\"1:January|February|March|April|May|June|July|August|September|October|November|December\"\n"
               "var YearlyMonthCheck int min=1 max=12 default=1 addr=9063 choices=\"1:January|February|March|April|May|June|July|August|September|October|November|December\"\n"
               "var MontlyDayCheck int min=1 max=31 default=1 addr=9064\n"
               "var 6MonthDayCheck int min=1 max=31 default=1 addr=9065\n"
               "var YearlyDayCheck int min=1 max=31 default=1 addr=9066\n"
               "var ScrCaptEnable bool addr=9067\n"
               "var ScrCaptMode int default=0 addr=9068 choices=\"Page on screen|Selected pages|All pages\"\n"
               "var ScrCaptKind int default=0 addr=9069 choices=\"PNG|PDF\"\n"
               "var EnScrCaptPag{1..3} int default=0 addr=9070 choices=\"None|Clamp|Injection|Dosing|Ejector\"\n"
               "end\n"
               "begin remote=plc dec=2 min=0 max=9999.99\n"
               "var STDAirB{1..4} int unit=sec addr=9100\n"
               "var ETDAirB{1..4} int unit=sec addr=9110 access=r\n"
               "var STAirB{1..4} int unit=sec addr=9120\n"
               "var ETAirB{1..4} int unit=sec addr=9130 access=r\n"
               "var STBlkAirB{1..4} int unit=sec addr=9140\n"
               "var PosClAirB{1..4} int unit=mm addr=9150\n"
               "var PosInjAirB{1..4} int unit=mm addr=9160\n"
               "var PosEjAirB{1..4} int unit=mm addr=9170\n"
               "end\n"
               "var ScrCaptSched int min=0 max=9999 default=60 remote=plc addr=9180\n"
               "var LAI_Tab8 int dec=1 unit=bar access=r remote=plc addr=9182\n"
               "var PVTeGC int dec=1 unit=°C access=r remote=plc addr=9184\n"
               "var PVTeCPO int dec=1 unit=°C access=r remote=plc addr=9186\n"
               "var RSHINTH int dec=1 unit=sec min=0 max=999.9 remote=plc addr=9188\n"
               "var RTSETSTB int unit=% min=0 max=100 remote=plc addr=9190\n")
        + QString::fromUtf8(f.readAll());
}

inline std::unique_ptr<PressconTest::PageHarness> makeHarness(int options = PressconTest::PageHarness::WithController)
{
    auto h = std::make_unique<PressconTest::PageHarness>(fixture(), options);
    // A harness that failed to start is returned as it is, not as null, so that init() can check
    // isReady() and print error(). The folder and the pictures are skipped in that case.
    if (!h->isReady())
        return h;
    // QFile::copy does not create folders, so the image folder has to exist before the loop.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    // Black is the picture for 0 on the lamps the tests check; blue or lime is the picture for 1.
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg", "led_circle_blue.svg"})
        QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                    h->filePath(QStringLiteral("image/")) + QLatin1String(n));
    // The core-pull page builds its lamp paths from this folder: its test expects the harness
    // folder followed by /image/led_circle_black.svg.
    PanelState::applicationDir = h->dir();
    return h;
}

} // namespace AuxiliaryTest
