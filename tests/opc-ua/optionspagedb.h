#pragma once
// The variables the options page binds, for the db.cfg fixtures of the server tests.
inline const char* optionsPageVariables()
{
    return R"(
var Dummy int
var Ip_Addr_CIM{1..4} int default=1
var NM_Addr_CIM{1..4} int default=255
var Gw_Addr_CIM{1..4} int default=1
var EnIpAddrCIM bool default=0
var MAuEnOpcUa bool default=0
var ConvUnitSel int default=0 choices="Metric|Imperial|Metric Kg/cm2"
var SUrlI40Addr string
var DosUnitSel int default=0 choices="mm|g"
)";
}
