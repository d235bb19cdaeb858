#pragma once
// The injection pages' test database: the shipped injection fragment itself, behind the
// controller stand-in, plus the few variables of other fragments that the pages name.
#include <QFile>
#include <QString>

namespace InjectionFixture {

inline QString dbText()
{
    QString text = QStringLiteral(R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
begin remote=plc
var RActPosInj int dec=2 unit=mm access=r addr=100
var RActPrsInj int dec=1 unit=MPa access=r addr=102
var RActSpdInj int dec=1 unit=mm/s access=r addr=104
var ETCool int dec=2 access=r addr=106
var PVTeZ{0..5} int dec=1 unit=°C access=r addr=108
var InjMachineStroke int dec=2 unit=mm default=180.00 addr=130
var InjMachineSpeed int dec=1 unit=mm/s default=250.0 addr=132
var RActPosCH int dec=2 unit=mm access=r addr=134
var PVTeGC int dec=1 unit=°C access=r addr=136
var RMAXTEM int dec=1 unit=°C default=400.0 addr=138
var MSEnbAutPrg bool regs=1 addr=140
end
)");
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/40-injection.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return text + QString::fromUtf8(f.readAll());
}

} // namespace InjectionFixture
