// The shipped variable database holds every variable the injection pages name, with the
// gate series adjacent and the choices the pages' combo boxes rely on.
#include "datastore.h"
#include "shippeddb.h"
#include "variabledescr.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestInjectionDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyNamedVariableIsDeclared();
    void gateSeriesAreAdjacent_data();
    void gateSeriesAreAdjacent();
    void modeChoices_data();
    void modeChoices();
    void holdingPressuresShareOneScale();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestInjectionDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestInjectionDatabase::everyNamedVariableIsDeclared()
{
    QStringList names;
    for (const char* form : {"formtabinjector.ui", "forminjanimation.ui", "formdosinganimation.ui"}) {
        const QStringList bound = PressconTest::formBindings(QStringLiteral("pages/injection/") + QLatin1String(form));
        QVERIFY2(!bound.isEmpty(), form);
        names << bound;
    }
    QVERIFY(names.size() > 200);
    // What the pages read and write by name.
    names << QStringLiteral("TrqInjHFrs") << QStringLiteral("SModHlInj") << QStringLiteral("MSVGatInjCl")
          << QStringLiteral("RActPosInj") << QStringLiteral("PosInjLim") << QStringLiteral("PosSbkLim");
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestInjectionDatabase::gateSeriesAreAdjacent_data()
{
    QTest::addColumn<QString>("prefix");
    for (const char* p : {"MSEnbVGat", "ODOpVGat", "STDlyVGat", "ETDlyVGat", "STRunVGat", "ETRunVGat", "STDOffVGat",
                          "ETDOffVGat", "STOVGat", "ETOVGat", "HMI_MCmdOpVGat"})
        QTest::newRow(p) << QString::fromLatin1(p);
    QTest::newRow("holding pressures") << QStringLiteral("TrqInjH");
}

void TestInjectionDatabase::gateSeriesAreAdjacent()
{
    QFETCH(QString, prefix);
    const int first = prefix == QLatin1String("TrqInjH") ? 0 : 1;
    const int last = prefix == QLatin1String("TrqInjH") ? 9 : 12;
    const int base = store->indexOf((prefix + QString::number(first)).toStdString());
    QVERIFY(base >= 0);
    for (int k = first + 1; k <= last; ++k)
        QCOMPARE(store->indexOf((prefix + QString::number(k)).toStdString()), base + k - first);
}

void TestInjectionDatabase::modeChoices_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("choices");
    // The page goes by the entry's position; position and value must agree.
    QTest::newRow("interlock mode") << "SModInj_Cl"
                                    << QStringList{"NOT ENABLED", "ENABLE CLAMPING", "INJECTION ADVANCE"};
    QTest::newRow("valve gate start") << "MSVGatInjCl" << QStringList{"Injection position", "Clamp position"};
}

void TestInjectionDatabase::modeChoices()
{
    QFETCH(QString, name);
    QFETCH(QStringList, choices);
    const auto& d = store->getDescription(name.toStdString());
    QCOMPARE(int(d.choices.size()), choices.size());
    for (int i = 0; i < choices.size(); ++i) {
        QCOMPARE(d.choices[i].value.asInt(), i);
        QCOMPARE(QString::fromStdString(d.choices[i].text), choices.at(i));
    }
}

void TestInjectionDatabase::holdingPressuresShareOneScale()
{
    // The first holding pressure is copied raw from the switch-over pressure or the first
    // holding step and drawn with them at a tenth of its stored value: one decimal, MPa.
    QStringList names{"TrqInjHFrs", "TrqEnInjH"};
    for (int k = 0; k < 10; ++k)
        names << QStringLiteral("TrqInjH%1").arg(k);
    for (const QString& n : names) {
        const auto& d = store->getDescription(n.toStdString());
        QVERIFY2(d.decimals == 1, qPrintable(n));
        QVERIFY2(d.unit() == "MPa", qPrintable(n));
    }
}

QTEST_MAIN(TestInjectionDatabase)
#include "tst_injectiondatabase.moc"
