// The shipped variable database holds every variable the calibration and sensor pages
// bind, and the calibration page's raw families are adjacent series in channel order.
#include "datastore.h"
#include "shippeddb.h"

#include <QtTest>

class TestFormSetupDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared_data();
    void everyBoundVariableIsDeclared();
    void rawFamiliesAreAdjacent_data();
    void rawFamiliesAreAdjacent();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestFormSetupDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestFormSetupDatabase::everyBoundVariableIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("bindings");
    QTest::newRow("analog inputs") << "pages/engineer/formsetupadc.ui" << QStringList{} << 70;
    QTest::newRow("analog outputs") << "pages/engineer/formsetupdac.ui" << QStringList{} << 96;
    // The strain-gauge labels are bound by the page itself.
    QTest::newRow("sensors") << "pages/engineer/formengsensor.ui"
                             << QStringList{"UPVStG1", "UPVStG2", "UPVStG3", "UPVStG4", "PVStG1", "PVStG2", "PVStG3", "PVStG4"}
                             << 16;
}

void TestFormSetupDatabase::everyBoundVariableIsDeclared()
{
    QFETCH(QString, form);
    QFETCH(QStringList, extra);
    QFETCH(int, bindings);
    QStringList names = PressconTest::formBindings(form);
    QCOMPARE(names.size(), bindings);
    names << extra;
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestFormSetupDatabase::rawFamiliesAreAdjacent_data()
{
    QTest::addColumn<QString>("family");
    for (const char* f : {"LADC_Tab", "MinLADC_Tab", "MaxLADC_Tab"})
        QTest::newRow(f) << f;
}

void TestFormSetupDatabase::rawFamiliesAreAdjacent()
{
    QFETCH(QString, family);
    const int base = store->indexOf((family + QLatin1Char('0')).toStdString());
    QVERIFY(base >= 0);
    for (int n = 1; n < 10; ++n)
        QCOMPARE(store->indexOf((family + QString::number(n)).toStdString()), base + n);
    // One scale, so that a raw reading is a raw calibration point as it is.
    QCOMPARE(store->getDescription((family + QLatin1Char('0')).toStdString()).decimals,
             store->getDescription("LADC_Tab0").decimals);
}

QTEST_MAIN(TestFormSetupDatabase)
#include "tst_formsetupdatabase.moc"
