#pragma once
// Fixture of the option and limit pages: the shipped fragment of these pages behind the test's
// controller, and local stand-ins for the variables other fragments declare.
#include "shippeddb.h"

#include <QString>

namespace AlarmsTest {

// The fixture without a controller: the link points at a loopback address where nothing
// listens, so the store keeps the values the test writes.
inline QString offline(QString text)
{
    text.replace(QStringLiteral("@PLC_HOST@"), QStringLiteral("127.0.0.254"));
    text.replace(QStringLiteral("@PLC_PORT@"), QStringLiteral("1"));
    return text;
}

inline QString optionsFixture()
{
    return PressconTest::fragmentFixture({QStringLiteral("76-alarms.cfg")}, QStringLiteral(R"(
var MSOpClPrt bool
var MSEj_Enb bool
var MSEj_Osc bool
var MSEj_StFrn bool
var MSEj_PrtFw bool
var MSEj_OpnT bool
var MSEj_OpnP bool
var MSTableCP1 bool
var SEnbExtr bool
var SInjMaxTe bool
var STDNghAlr int dec=2 max=999.99 default=30.00
var ETDNghAlr int dec=2
var STDBzrAlr int dec=2 max=99.99 default=0.5
var ETDBzrAlr int dec=2
var TEMPVALUEBOOL bool
var HMI_ReqStrCyc bool
var MSEnbCshAlr bool
var MSMaxCush bool
var RQMinCushion int dec=2 unit=mm default=2.00
var RQMaxCushion int dec=2 unit=mm default=15.00
var SStartupCC int
var RvStartupCC int
var RvPrdCycT int dec=3 unit=sec
var RvPrdClsT int dec=2 unit=sec
var RvPrdOpnT int dec=2 unit=sec
var RvPrdInjT int dec=2 unit=sec
var RvPrdHldMinPos int dec=2 unit=mm
var RvPrdHldMaxPos int dec=2 unit=mm
var RvPrdHldStrPrs int dec=1 unit=MPa
var MSEjeEnQA bool
var RvPrdTCycT int dec=3
var EnGavazzi bool
var KWhGaPrdCo int dec=1
)"));
}

} // namespace AlarmsTest
