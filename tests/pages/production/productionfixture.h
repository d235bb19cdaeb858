#pragma once
// Shared fixture of the production page tests: the production fragment behind the test
// controller, with the variables that other fragments declare, and a settings store of
// the process kept in a temporary folder.
#include "shippeddb.h"

#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

namespace ProductionTest {

// Variables of other fragments that the production pages name, plus a few test variables
// for the job data check (a value with one decimal, a plain number with limits, a flag, a
// text and a C string), recipe variables as a job may set them.
inline QString fixture()
{
    const QString head = QStringLiteral(
        "var RvPrdPcsG int default=0 remote=plc addr=100\n"
        "var OrderIDCode cstring len=64 remote=plc addr=102\n"
        "var EnJsonApp bool default=1 regs=1 remote=plc addr=140\n"
        "var csvEnabled bool default=0 regs=1 remote=plc addr=141\n"
        "var MIMachIDNum string default=\"\"\n"
        "var CustomerID int default=3 remote=plc addr=142\n"
        "var IDJsonApp int default=159 remote=plc addr=144\n"
        "var SStartupCC int default=0 remote=plc addr=146\n"
        "var RvStartupCC int default=0 remote=plc addr=148\n"
        "var RvPrdPcsW int default=0 remote=plc addr=150\n"
        "var RvPrdPcs int default=0 remote=plc addr=152\n"
        "var SCntGodPrd int default=0 remote=plc addr=154\n"
        "var MoldIDCode cstring len=64 recipe=MOULD remote=plc addr=160\n"
        "var WhareIDCode cstring len=64 remote=plc addr=200\n"
        "var WhareName cstring len=64 remote=plc addr=240\n"
        "var RSRicArt bool default=0 regs=1 remote=plc addr=280\n"
        "var RvPrdMCyCnt int default=0 remote=plc addr=282\n"
        "var RvPrdHr int default=0 remote=plc addr=284\n"
        "var RSMldCav int default=1 min=1 max=64 recipe=MOULD remote=plc addr=286\n"
        "var SWghSht int dec=1 default=0 remote=plc addr=288\n"
        "var OrderKWhCons int default=5 remote=plc addr=290\n"
        "var RvCntCnsWst int default=0 remote=plc addr=292\n"
        "var MSStpCWstP bool default=0 regs=1 remote=plc addr=294\n"
        "var MSSumGoodW bool default=0 regs=1 remote=plc addr=295\n"
        "var SMaxCnsWst int default=0 remote=plc addr=296\n"
        "var SHLCycT int dec=1 min=0 max=10.0 recipe=MOULD remote=plc addr=300\n"
        "var SLLCycT int dec=1 min=0 recipe=MOULD remote=plc addr=302\n"
        "var TestCount int min=-5 max=10 recipe=MOULD remote=plc addr=304\n"
        "var TestFlag bool default=1 regs=1 recipe=MOULD remote=plc addr=306\n"
        "var TestAText string default=\"\" recipe=MOULD\n");
    return PressconTest::fragmentFixture({QStringLiteral("65-production.cfg")}, head);
}

// Keeps the settings store (and with it the system paths) of this process in a folder.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace ProductionTest
