// The shipped variable database against the heater set-up and mould heating zone forms:
// every bound variable is declared, every remote variable bounded by RMAXTEM counts in the
// same decimals (the clamp compares stored values directly), and each temperature input
// starts on its own channel.
#include "datastore.h"
#include "shippeddb.h"

#include <QtTest>

class TestSetupThermoDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared_data();
    void everyBoundVariableIsDeclared();
    void clampedVariablesShareTheMaximumsDecimals();
    void inputsStartOnTheirChannel();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestSetupThermoDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestSetupThermoDatabase::everyBoundVariableIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("bindings");
    QTest::newRow("heater set-up") << "pages/heating/setupthermo.ui" << 384;
    QTest::newRow("mould heating zones") << "pages/heating/formmoldheating.ui" << 68;
}

void TestSetupThermoDatabase::everyBoundVariableIsDeclared()
{
    QFETCH(QString, form);
    QFETCH(int, bindings);
    const QStringList names = PressconTest::formBindings(form);
    QCOMPARE(names.size(), bindings);
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestSetupThermoDatabase::clampedVariablesShareTheMaximumsDecimals()
{
    const Mivo::VariableDescr max = store->getDescriptionCopy("RMAXTEM");
    QStringList clamped;
    QStringList mismatched;
    for (const Mivo::VariableDescr& d : store->getDescriptions()) {
        if (!d.isRemote() || d.maxRefName != "RMAXTEM")
            continue;
        clamped << QString::fromStdString(d.name);
        if (d.decimals != max.decimals)
            mismatched << QString::fromStdString(d.name);
    }
    QVERIFY2(mismatched.isEmpty(), qPrintable(mismatched.join(QLatin1Char(' '))));
    // The zones' set temperatures and the stand-by set point are among them.
    for (int z = 0; z <= 13; ++z)
        QVERIFY(clamped.contains(QStringLiteral("RTSETZ%1").arg(z)));
    QVERIFY(clamped.contains(QStringLiteral("RTSETSTB")));
}

void TestSetupThermoDatabase::inputsStartOnTheirChannel()
{
    for (int c = 0; c <= 16; ++c) {
        const std::string name = "SAINP_Te" + std::to_string(c);
        QCOMPARE(store->getValueAsInt(name), c);
        QCOMPARE(int(store->getDescriptionCopy(name).choices.size()), 17);
    }
}

QTEST_MAIN(TestSetupThermoDatabase)
#include "tst_setupthermo_database.moc"
