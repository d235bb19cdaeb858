// The shipped variable database holds every variable the engineer overview pages bind, of a
// kind their widgets can show: check boxes on bools, point-count combo boxes on variables
// with choices, edit fields and value labels on numbers.
#include "datastore.h"
#include "variabledescr.h"
#include "variablevalue.h"

#include "shippeddb.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

// Checks the bindings in the designer files against the database text, without building a page.
// The database is parsed once into store, which the later tests use unchecked, so initTestCase has
// to succeed first. For each form the test scans the .ui source for widgets with a variable name
// and looks up each variable's description. The expected count per form guards the scan itself,
// since a binding the pattern missed would otherwise pass unnoticed.
class TestEngineerOverviewDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void bindings_data();
    void bindings();
    void injectionRampsAreAllDeclared();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestEngineerOverviewDatabase::initTestCase()
{
    try {
        // A parse error arrives as an exception; catching it puts its text in the test report.
        store = Mivo::DataStore::fromText(PressconTest::shippedDbText().toStdString(), "db.cfg");
    } catch (const std::exception& e) {
        QFAIL(e.what());
    }
}

void TestEngineerOverviewDatabase::bindings_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<int>("count");
    QTest::newRow("all functions") << "pages/engineer/formallfunction.ui" << 108;
    QTest::newRow("function setting") << "pages/engineer/formengsetting.ui" << 108;
    QTest::newRow("all timers") << "pages/engineer/formalltimer.ui" << 128;
    QTest::newRow("delay timers") << "pages/engineer/engineeralldelaytimer.ui" << 140;
    QTest::newRow("ramps") << "pages/engineer/formtabramps.ui" << 237;
}

void TestEngineerOverviewDatabase::bindings()
{
    QFETCH(QString, form);
    QFETCH(int, count);
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/") + form);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The lookahead stops the search at the first closing widget tag, so a widget without a
    // variable name cannot pick up the one of the widget after it. Dots must match line breaks
    // because a widget spans several lines.
    static const QRegularExpression widget(QStringLiteral(
        "<widget class=\"Mivo::Widgets::(\\w+)\" name=\"\\w+\">(?:(?!</widget>).)*?"
        "<property name=\"variableName\"><string notr=\"true\">([^<]+)</string>"),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList problems;
    int bound = 0;
    auto it = widget.globalMatch(QString::fromUtf8(f.readAll()));
    while (it.hasNext()) {
        const auto m = it.next();
        // Counted before the lookup, so undeclared variables still belong to the total.
        ++bound;
        const QString cls = m.captured(1);
        const std::string name = m.captured(2).toStdString();
        if (!store->hasVariable(name)) {
            problems << m.captured(2) + QStringLiteral(" is not declared");
            continue;
        }
        const Mivo::VariableDescr& d = store->getDescription(name);
        // A check box shows a bool, or a number kept to 0 and 1.
        const bool onOff = d.kind == Mivo::PLC_BOOL || (d.hasMax && d.maxValue.asInt() == 1);
        if (cls == QLatin1String("CheckBox") && !onOff)
            problems << QStringLiteral("%1 on a %2").arg(m.captured(2), cls);
        // A combo box on a bool without choices is reported twice, here and by the next check.
        if (cls != QLatin1String("CheckBox") && d.kind == Mivo::PLC_BOOL)
            problems << QStringLiteral("%1 on a %2").arg(m.captured(2), cls);
        if (cls == QLatin1String("ComboBox") && d.choices.empty())
            problems << m.captured(2) + QStringLiteral(" has no choices");
    }
    // Compared first, so a wrong count ends the row before the collected problems are printed.
    QCOMPARE(bound, count);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

void TestEngineerOverviewDatabase::injectionRampsAreAllDeclared()
{
    // Covers the ten names SpdRmpInjF0 to SpdRmpInjF9, whether or not a form binds them.
    for (int i = 0; i <= 9; ++i)
        QVERIFY(store->hasVariable("SpdRmpInjF" + std::to_string(i)));
}

QTEST_MAIN(TestEngineerOverviewDatabase)
#include "tst_engineeroverviewdatabase.moc"
