// Display units: defaults per unit system, conversions (of values and of differences),
// change notification.
#include "displayunitmanager.h"
#include "displayunitnotifier.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <thread>

using namespace Mivo;

namespace {
// C2 B0 is the degree sign in UTF-8. The letter stands in a literal of its own because C and F are
// hex digits and would otherwise extend the escape.
const std::string degC = "\xC2\xB0" "C";
const std::string degF = "\xC2\xB0" "F";

// Turns a missing default into a visible text, so that a comparison fails with a readable message
// instead of reading through a null pointer.
std::string defaultName(int kind)
{
    const auto u = DisplayUnitManager::GetDefaultDisplayUnit(kind);
    return u ? u->name() : std::string("<none>");
}
} // namespace

class TestDisplayUnits : public QObject {
    Q_OBJECT

private slots:
    // QTest calls this before each test and each data row. The manager is one shared instance, so
    // without the reset a default set by one test would still be there in the next.
    void init() { DisplayUnitManager::Instance()->clearDefaults(); }
    void kindWithoutDefaultIsEmpty();
    void defaultsPerUnitSystem_data();
    void defaultsPerUnitSystem();
    void conversions_data();
    void conversions();
    void roundTrips_data();
    void roundTrips();
    void differenceUnits();
    void differenceConversions_data();
    void differenceConversions();
    void unknownNameIsIdentity();
    void changeIsNotifiedOnceAndOnlyOnChange();
    void changeFromAnotherThreadIsQueued();
};

void TestDisplayUnits::kindWithoutDefaultIsEmpty()
{
    QVERIFY(!DisplayUnitManager::GetDefaultDisplayUnit(UNIT_LENGTH));
    QVERIFY(!DisplayUnitManager::GetDefaultDisplayUnit(3));
    DisplayUnitManager::SetDefaultDisplayUnit(1, "in");
    QCOMPARE(defaultName(1), std::string("in"));
    QCOMPARE(int(DisplayUnitManager::GetDefaultDisplayUnit(1)->kind()), 1);
    // An empty name takes the default away again.
    DisplayUnitManager::SetDefaultDisplayUnit(1, "");
    QVERIFY(!DisplayUnitManager::GetDefaultDisplayUnit(1));
}

void TestDisplayUnits::defaultsPerUnitSystem_data()
{
    QTest::addColumn<int>("system");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("temperature");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("pressure");
    QTest::addColumn<QString>("acceleration");
    const QString c = QString::fromStdString(degC);
    const QString f = QString::fromStdString(degF);
    // Systems 0 and 2 differ in pressure only. The values 1, 3 and -1 all give the imperial set,
    // so a number other than 0 or 2 is not refused.
    QTest::newRow("0 metric") << 0 << "mm" << c << "mm/s" << "MPa" << "mm/s2";
    QTest::newRow("2 metric Kg/cm2") << 2 << "mm" << c << "mm/s" << "Kg/cm2" << "mm/s2";
    QTest::newRow("1 imperial") << 1 << "in" << f << "in/s" << "psi" << "in/s2";
    QTest::newRow("3 imperial") << 3 << "in" << f << "in/s" << "psi" << "in/s2";
    QTest::newRow("-1 imperial") << -1 << "in" << f << "in/s" << "psi" << "in/s2";
}

void TestDisplayUnits::defaultsPerUnitSystem()
{
    QFETCH(int, system);
    QFETCH(QString, length);
    QFETCH(QString, temperature);
    QFETCH(QString, speed);
    QFETCH(QString, pressure);
    QFETCH(QString, acceleration);
    // One call has to fill all five kinds, since init() has just emptied them.
    DisplayUnitManager::setDefaultsForSystem(system);
    QCOMPARE(QString::fromStdString(defaultName(1)), length);
    QCOMPARE(QString::fromStdString(defaultName(8)), temperature);
    QCOMPARE(QString::fromStdString(defaultName(5)), speed);
    QCOMPARE(QString::fromStdString(defaultName(7)), pressure);
    QCOMPARE(QString::fromStdString(defaultName(9)), acceleration);
    // Each default has the kind it is the default of.
    for (int kind : {1, 5, 7, 8, 9})
        QCOMPARE(int(DisplayUnitManager::GetDefaultDisplayUnit(kind)->kind()), kind);
}

void TestDisplayUnits::conversions_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    const QString c = QString::fromStdString(degC);
    const QString f = QString::fromStdString(degF);
    // The expected numbers follow from the factors: 254 mm/s divided by 25.4 is 10 in/s, and 100
    // degrees C is 100 * 9 / 5 + 32 = 212 degrees F. At -40 both temperature scales meet.
    QTest::newRow("in to mm") << "in" << "mm" << 1.0 << 25.4;
    QTest::newRow("mm/s to in/s") << "mm/s" << "in/s" << 254.0 << 10.0;
    QTest::newRow("in/s2 to mm/s2") << "in/s2" << "mm/s2" << 2.0 << 50.8;
    QTest::newRow("degC to degF 100") << c << f << 100.0 << 212.0;
    QTest::newRow("degC to degF 0") << c << f << 0.0 << 32.0;
    QTest::newRow("degC to degF -40") << c << f << -40.0 << -40.0;
    QTest::newRow("degF to degC 32") << f << c << 32.0 << 0.0;
    // The pressure factors are checked to the digits given here. With the tolerance used below, a
    // finer constant such as 10.1971621 would already fail, so factor and rows must change
    // together. The psi to Kg/cm2 row goes through both: 145.0377 psi is 1 MPa, which is 10.19716
    // Kg/cm2.
    QTest::newRow("MPa to Kg/cm2") << "MPa" << "Kg/cm2" << 1.0 << 10.19716;
    QTest::newRow("MPa to psi") << "MPa" << "psi" << 1.0 << 145.0377;
    QTest::newRow("psi to Kg/cm2") << "psi" << "Kg/cm2" << 145.0377 << 10.19716;
    // Units of different kinds, or a missing unit, hand the number back as it is. There is no
    // error to catch.
    QTest::newRow("across kinds: unchanged") << "mm" << "psi" << 7.0 << 7.0;
    QTest::newRow("to nothing: unchanged") << "mm" << "" << 7.0 << 7.0;
}

void TestDisplayUnits::conversions()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(double, value);
    QFETCH(double, expected);
    const auto m = DisplayUnitManager::Instance();
    const double got = DisplayUnitManager::convert(value, m->unit(from.toStdString()), m->unit(to.toStdString()));
    // The tolerance is relative for large results and absolute below 1: about 2e-7 for 212, but
    // 1e-9 for 0, where a purely relative one would allow no rounding at all.
    QVERIFY2(std::fabs(got - expected) < 1e-9 * std::max(1.0, std::fabs(expected)),
             qPrintable(QString::number(got, 'g', 17)));
}

void TestDisplayUnits::roundTrips_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("length") << "mm" << "in";
    QTest::newRow("speed") << "mm/s" << "in/s";
    QTest::newRow("acceleration") << "mm/s2" << "in/s2";
    QTest::newRow("pressure Kg/cm2") << "MPa" << "Kg/cm2";
    QTest::newRow("pressure psi") << "Kg/cm2" << "psi";
    QTest::newRow("temperature") << QString::fromStdString(degC) << QString::fromStdString(degF);
}

void TestDisplayUnits::roundTrips()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const auto m = DisplayUnitManager::Instance();
    const auto ua = m->unit(a.toStdString());
    const auto ub = m->unit(b.toStdString());
    // Needed because an unknown name converts as identity. A misspelt unit would then pass the
    // round trip without any conversion having taken place.
    QVERIFY(m->isKnown(a.toStdString()));
    QVERIFY(m->isKnown(b.toStdString()));
    // Covers absolute zero, both signs, zero itself and a large number, so that a lost offset or a
    // wrong inverse shows up at one of them.
    for (double v : {-273.15, -1.0, 0.0, 0.1, 42.0, 1234.5678, 1e6}) {
        const double there = DisplayUnitManager::convert(v, ua, ub);
        const double back = DisplayUnitManager::convert(there, ub, ua);
        QVERIFY2(std::fabs(back - v) < 1e-9 * std::max(1.0, std::fabs(v)), qPrintable(QString::number(v)));
    }
}

// A difference unit is named and shown like its unit and is of its kind, without an offset;
// in a kind without offsets a difference is in the unit itself.
void TestDisplayUnits::differenceUnits()
{
    const auto m = DisplayUnitManager::Instance();
    for (const std::string& name : {degC, degF}) {
        const auto d = m->differenceUnit(name);
        QVERIFY(d);
        QVERIFY(d->isDifference());
        // For a unit with an offset, the difference is a separate object. Comparing the names
        // cannot tell the two apart, so code has to ask isDifference().
        QVERIFY(d != m->unit(name));
        QCOMPARE(d->name(), name);
        QCOMPARE(int(d->kind()), int(UNIT_TEMPERATURE));
        QCOMPARE(d->factor(), m->unit(name)->factor());
        QCOMPARE(d->offset(), 0.0);
        // Asking again gives the same object, so pointers to difference units can be compared.
        QCOMPARE(m->differenceUnit(name).get(), d.get());
        QVERIFY(!m->unit(name)->isDifference());
    }
    // Without an offset there is nothing to leave out, and the plain unit itself is returned. This
    // also holds for "%", which is not one of the known units.
    for (const std::string& name : {std::string("mm"), std::string("psi"), std::string("%")})
        QCOMPARE(m->differenceUnit(name).get(), m->unit(name).get());
    // An empty name gives null, just as unit() does.
    QVERIFY(!m->differenceUnit(""));
}

// A difference on either side converts by the factors alone; values keep their offset.
void TestDisplayUnits::differenceConversions_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<bool>("fromDifference");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("toDifference");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    const QString c = QString::fromStdString(degC);
    const QString f = QString::fromStdString(degF);
    // The same 10 gives 18 as a band, 10 * 9 / 5, but 50 as a temperature further down, where 32
    // is added. It is enough that one side is marked as a difference.
    QTest::newRow("band degC to degF") << c << true << f << false << 10.0 << 18.0;
    QTest::newRow("band degC 5.0 to degF") << c << true << f << false << 5.0 << 9.0;
    QTest::newRow("band degC 20.0 to degF") << c << true << f << false << 20.0 << 36.0;
    QTest::newRow("band degC 0 to degF") << c << true << f << false << 0.0 << 0.0;
    QTest::newRow("band degC negative to degF") << c << true << f << false << -5.0 << -9.0;
    QTest::newRow("band limit degC 100.0 to degF") << c << true << f << false << 100.0 << 180.0;
    // The way back from an entry field: the typed unit is a plain one and only the target is a
    // difference, yet no 32 is subtracted.
    QTest::newRow("entry degF to band degC") << f << false << c << true << 18.0 << 10.0;
    QTest::newRow("band degC to degC") << c << true << c << false << 10.0 << 10.0;
    QTest::newRow("band degF to degC") << f << true << c << false << 18.0 << 10.0;
    QTest::newRow("band to band") << c << true << f << true << 10.0 << 18.0;
    QTest::newRow("temperature degC to degF") << c << false << f << false << 10.0 << 50.0;
    // For lengths the mark changes nothing, because the factor is all there is.
    QTest::newRow("length difference") << "in" << true << "mm" << false << 1.0 << 25.4;
    QTest::newRow("across kinds: unchanged") << c << true << "mm" << false << 7.0 << 7.0;
    QTest::newRow("to nothing: unchanged") << c << true << "" << false << 7.0 << 7.0;
}

void TestDisplayUnits::differenceConversions()
{
    QFETCH(QString, from);
    QFETCH(bool, fromDifference);
    QFETCH(QString, to);
    QFETCH(bool, toDifference);
    QFETCH(double, value);
    QFETCH(double, expected);
    const auto m = DisplayUnitManager::Instance();
    // Picks the plain or the difference unit by the row's flag. The row with an empty name gets a
    // null unit from here.
    const auto unit = [&](const QString& name, bool difference) {
        return difference ? m->differenceUnit(name.toStdString()) : m->unit(name.toStdString());
    };
    const double got = DisplayUnitManager::convert(value, unit(from, fromDifference), unit(to, toDifference));
    QVERIFY2(std::fabs(got - expected) < 1e-9 * std::max(1.0, std::fabs(expected)),
             qPrintable(QString::number(got, 'g', 17)));
}

void TestDisplayUnits::unknownNameIsIdentity()
{
    const auto m = DisplayUnitManager::Instance();
    const auto pct = m->unit("%");
    QVERIFY(pct);
    QCOMPARE(pct->name(), std::string("%"));
    // Kind 0 is what a unit outside the known kinds gets. It matches no real kind, so its values
    // stay as they are.
    QCOMPARE(int(pct->kind()), 0);
    // The unit is kept after the first request, and later requests return the same object.
    QCOMPARE(m->unit("%").get(), pct.get());
    // isKnown() is the way to tell a real unit from a made-up one, as unit() returns an object for
    // either.
    QVERIFY(!m->isKnown("Nm"));
    QCOMPARE(DisplayUnitManager::convert(12.5, pct, m->unit("mm")), 12.5);
    QCOMPARE(DisplayUnitManager::convert(12.5, m->unit("mm"), m->unit("Nm")), 12.5);
    QVERIFY(!m->unit(""));
    // A page may make it a default; it is then shown unconverted.
    DisplayUnitManager::SetDefaultDisplayUnit(1, "Nm");
    QCOMPARE(defaultName(1), std::string("Nm"));
}

void TestDisplayUnits::changeIsNotifiedOnceAndOnlyOnChange()
{
    // Created after init() has run, so the spy counts only what this test does itself.
    QSignalSpy spy(DisplayUnitManager::Instance()->notifier(), &DisplayUnitNotifier::defaultsChanged);
    DisplayUnitManager::SetDefaultDisplayUnit(7, "MPa");
    QCOMPARE(spy.count(), 1); // synchronous in the owner thread
    // Setting the name that is already the default sends nothing, which spares listeners a
    // needless update.
    DisplayUnitManager::SetDefaultDisplayUnit(7, "MPa");
    QCOMPARE(spy.count(), 1);
    DisplayUnitManager::SetDefaultDisplayUnit(7, "psi");
    QCOMPARE(spy.count(), 2);
}

void TestDisplayUnits::changeFromAnotherThreadIsQueued()
{
    QThread* gui = QThread::currentThread();
    // Atomic because the handler below would run in the worker if the signal were sent from there.
    std::atomic<int> wrongThread{0};
    int seen = 0;
    auto* n = DisplayUnitManager::Instance()->notifier();
    // The direct connection makes the handler run in whichever thread emits the signal, and so
    // reveals that thread. An automatic connection would queue the call itself and hide a signal
    // sent from the worker.
    const auto c = connect(n, &DisplayUnitNotifier::defaultsChanged, n, [&] {
        if (QThread::currentThread() != gui)
            ++wrongThread;
        ++seen;
    }, Qt::DirectConnection);
    // init() has emptied the defaults, so this is a real change and must lead to one signal.
    std::thread worker([] { DisplayUnitManager::SetDefaultDisplayUnit(5, "in/s"); });
    worker.join();
    // The worker has ended, but this thread has not yet returned to its event loop, so the
    // notification is still waiting.
    QCOMPARE(seen, 0); // not delivered in the worker
    // QTRY_COMPARE runs the event loop while it waits, and that delivers the queued notification.
    // A plain QCOMPARE would still see 0.
    QTRY_COMPARE(seen, 1);
    QCOMPARE(wrongThread.load(), 0);
    // The handler refers to local variables of this function, while the notifier lives on with the
    // manager, so the connection has to go before they do.
    disconnect(c);
}

// A QCoreApplication is enough here, and its event handling is what lets the queued notification
// arrive.
QTEST_GUILESS_MAIN(TestDisplayUnits)
#include "tst_displayunits.moc"
