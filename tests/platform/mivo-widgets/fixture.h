/*
 * Supplies one database text with remote and local variables of several kinds, so that widget
 * tests can share the same names, units, limits and choices. The host and port are still
 * placeholders in the returned string, and both have to be replaced before the text is parsed.
 */
#pragma once
// The variable database the widget tests run on. @PLC_HOST@ and @PLC_PORT@ are the
// controller stand-in's address (PressconTest::PageHarness fills them in).
#include <QString>

inline QString widgetFixture()
{
    // Remote addresses must not overlap when a variable is added: the int at 104 is followed by
    // 106, but the bool at 106, with regs=1, by 107.
    return QStringLiteral(R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int descr="Reserved"
var RActPosCl int dec=2 unit=mm remote=plc addr=100 descr="Clamp position"
var TeZ1 int dec=1 unit=°C remote=plc addr=102 default=220.5 descr="Zone 1 temperature"
var SModInj_Cl int remote=plc addr=104 choices="Off|On|Auto" descr="Injection mode"
var EnAirBlow bool remote=plc addr=106 regs=1 descr="Air blow enable"
var HMI_MCmdClOp bool remote=plc addr=107 regs=1 descr="Manual mould open"
var StsLamp int remote=plc addr=108 descr="Lamp state"
var MachineName string default="Press 7" descr="Machine name"
var MoldIDCode cstring len=16 remote=plc addr=110 default="M-42" descr="Mould ID code"
var PrgBar int remote=plc addr=130 default=500 descr="Progress"
var NCav int remote=plc addr=132 default=4 min=1 max=64 descr="Cavities"
var ProtectedSel bool remote=plc addr=134 regs=1 level=3 descr="Protected switch"
var RActPosClMP int dec=2 unit=mm descr="Clamp position copy"
var NPSpdClCl int remote=plc addr=136 default=2 choices="2:2 steps|3 steps|4 steps" descr="Closing steps"
var SpeedInj real unit=mm/s remote=plc addr=138 default=12.5 descr="Injection speed"
var HMI_ReqSelAut bool remote=plc addr=140 regs=1 descr="Request automatic mode"
var HMI_ReqSelMan bool remote=plc addr=141 regs=1 descr="Request manual mode"
)");
}
