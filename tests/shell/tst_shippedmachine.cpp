// The shipped database's defaults are one consistent machine: they satisfy the rules the
// pages derive from an operator's entry (limits 2.00 mm beyond the strokes, holding at 0.8 of
// the injection maximum, ejector force steps at their limit with the fourth off, the dose of
// the stroke), every default is one of its choices and within a limit that refers to another
// variable. So a fresh controller stand-in and a fresh panel agree from the first read.
#include "shippeddb.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QtTest>

#include <cmath>

class TestShippedMachine : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString error;
        store = PressconTest::shippedStore(&error);
        QVERIFY2(store, qPrintable(error));
    }

    void limitsBeyondTheStrokes_data()
    {
        QTest::addColumn<QString>("stroke");
        QTest::addColumn<QString>("limit");
        QTest::newRow("injection") << "InjMachineStroke" << "PosSbkLim";
        QTest::newRow("clamp") << "ClampMachineStroke" << "PosClLimOp";
        QTest::newRow("ejector") << "EjMachineStroke" << "PosEjLimFw";
    }
    void limitsBeyondTheStrokes()
    {
        QFETCH(QString, stroke);
        QFETCH(QString, limit);
        QCOMPARE(value(limit) - value(stroke), 200);
        QVERIFY(value(stroke) >= 0);
    }

    void holdingMaximum()
    {
        QCOMPARE(value("MaxHoldPrs"), int(std::lround(value("MaxPrsSInj") * 0.8)));
    }

    void ejectorForceSteps()
    {
        for (const char* family : {"TrqEjFw", "TrqEjPFw", "TrqEjBw", "TrqEjPBw"}) {
            const QString f = QLatin1String(family);
            for (int step = 0; step < 2; ++step)
                QCOMPARE(value(f + QString::number(step)), value(f + "2"));
            QCOMPARE(value(f + "3"), 0);
        }
    }

    void doseOfTheStroke()
    {
        const double radius = double(float(store->getDefaultValue("ScrPlDmtInj").asDouble() * 0.05));
        const double stroke = value("InjMachineStroke") * 0.01;
        const double dose = std::pow(radius, 2.0) * stroke * 0.001 * 3.141592653589793;
        QVERIFY2(std::fabs(store->getDefaultValue("InjMachineDosVol").asDouble() - dose) < 1e-5,
                 qPrintable(QString::number(dose, 'g', 9)));
    }

    // What a job, the count correction, the pages' rules and the process-monitoring check boxes
    // write is writable.
    void valuesThePanelWritesAreWritable()
    {
        QStringList readOnly;
        for (const char* name : {"SCntGodPrd", "SCntGodLot", "SMaxCnsWst", "MSStpCWstP", "MSAlrLotRch",
                                 "MSAlrPrdRch", "OrderIDCode", "RvPrdPcsG", "RvPrdPcsW", "InjMachineDosVol",
                                 "MSMntPar00", "MSMntPar07", "MSMainMntP", "MSSumGoodW"}) {
            const Mivo::VariableDescr d = store->getDescription(name);
            if (d.index < 0 || !(d.access & 2))
                readOnly << QString::fromLatin1(name);
        }
        QVERIFY2(readOnly.isEmpty(), qPrintable(readOnly.join(QLatin1Char(' '))));
    }

    void defaultsWithinChoicesAndReferredLimits()
    {
        QStringList wrong;
        for (const Mivo::VariableDescr& d : store->getDescriptions()) {
            if (!d.choices.empty() && d.choiceIndex(d.defaultValue) < 0)
                wrong << QString::fromStdString(d.name) + QStringLiteral(": no choice");
            if (d.hasMax && d.maxRef >= 0 && d.defaultValue.asDouble() > store->getDefaultValue(d.maxRef).asDouble())
                wrong << QString::fromStdString(d.name) + QStringLiteral(": above ") + QString::fromStdString(d.maxRefName);
            if (d.hasMin && d.minRef >= 0 && d.defaultValue.asDouble() < store->getDefaultValue(d.minRef).asDouble())
                wrong << QString::fromStdString(d.name) + QStringLiteral(": below ") + QString::fromStdString(d.minRefName);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

private:
    int value(const QString& name) const { return store->getDefaultValue(name.toStdString()).asInt(); }
    std::shared_ptr<Mivo::DataStore> store;
};

QTEST_GUILESS_MAIN(TestShippedMachine)
#include "tst_shippedmachine.moc"
