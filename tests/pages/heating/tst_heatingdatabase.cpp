// The shipped variable database holds every variable the ejector tab and heating pages
// name, with the families they reach by store index adjacent and in order.
#include "datastore.h"
#include "shippeddb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestHeatingDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBoundVariableIsDeclared_data();
    void everyBoundVariableIsDeclared();
    void familiesAreAdjacent_data();
    void familiesAreAdjacent();
    void controlModesNameThePercentMode();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestHeatingDatabase::initTestCase()
{
    QString error;
    store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
}

void TestHeatingDatabase::everyBoundVariableIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("bindings");
    QTest::newRow("ejector tab") << "pages/ejector/formtabejector.ui" << 119;
    QTest::newRow("barrel overview") << "pages/heating/thermoreg.ui" << 53;
    QTest::newRow("barrel settings") << "pages/heating/formthermoset.ui" << 33;
    QTest::newRow("mould settings") << "pages/heating/formmoldheatset.ui" << 40;
}

void TestHeatingDatabase::everyBoundVariableIsDeclared()
{
    QFETCH(QString, form);
    QFETCH(int, bindings);
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/") + form);
    QVERIFY(f.open(QIODevice::ReadOnly));
    static const QRegularExpression binding(
        QStringLiteral("<property name=\"variableName\"><string(?: notr=\"true\")?>([^<]+)</string>"));
    QStringList names;
    auto it = binding.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext())
        names << it.next().captured(1);
    QCOMPARE(names.size(), bindings);
    // Read or written by name or as a family's first member by the pages themselves.
    names << QStringLiteral("HwCfgEj") << QStringLiteral("TrqEjFw0") << QStringLiteral("TrqEjPFw0")
          << QStringLiteral("TrqEjBw0") << QStringLiteral("TrqEjPBw0") << QStringLiteral("RMAXTEM");
    QStringList missing;
    for (const QString& n : names)
        if (!store->hasVariable(n.toStdString()))
            missing << n;
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestHeatingDatabase::familiesAreAdjacent_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    for (const char* f : {"RSMTEZ", "RTMAXZ", "RTMINZ", "RTSETPurgZ", "RPWMZ", "RStsHeatZ", "PVTeZ"})
        QTest::newRow(f) << f << 0 << 13;
    // The barrel zones' set values stand with the injection values, the mould zones' here.
    QTest::newRow("RTSETZ barrel") << "RTSETZ" << 0 << 5;
    QTest::newRow("RTSETZ mould") << "RTSETZ" << 6 << 13;
    for (const char* f : {"TrqEjFw", "TrqEjPFw", "TrqEjBw", "TrqEjPBw"})
        QTest::newRow(f) << f << 0 << 3;
}

void TestHeatingDatabase::familiesAreAdjacent()
{
    QFETCH(QString, prefix);
    QFETCH(int, first);
    QFETCH(int, last);
    const int base = store->indexOf((prefix + QString::number(first)).toStdString());
    QVERIFY(base >= 0);
    for (int k = first + 1; k <= last; ++k)
        QCOMPARE(store->indexOf((prefix + QString::number(k)).toStdString()), base + k - first);
}

void TestHeatingDatabase::controlModesNameThePercentMode()
{
    // The set value of a zone in mode 3 is an output level; the choices list it there.
    const auto& d = store->getDescription("RSMTEZ0");
    QVERIFY(d.choices.size() > 3);
    QCOMPARE(d.choices[3].value.asInt(), 3);
    QVERIFY(QString::fromStdString(d.choices[3].text).contains(QLatin1Char('%')));
}

QTEST_MAIN(TestHeatingDatabase)
#include "tst_heatingdatabase.moc"
