// The shipped variable database declares every variable the I/O pages bind, and gives every
// point assignment of the diagnostics page the editor's function codes, so that a code
// copied between them means the same function.
#include "diagnosticsfixture.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QtTest>

// Parses the shipped database once into a shared store, then checks it by variable name in two
// data-driven tests, one row per form and one per point. The tests only read the store, so the
// rows don't depend on each other, but all of them need initTestCase to have filled it.
class TestDiagnosticsDatabase : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyBindingIsDeclared_data();
    void everyBindingIsDeclared();
    void assignmentsShareTheEditorsCodes_data();
    void assignmentsShareTheEditorsCodes();

private:
    std::shared_ptr<Mivo::DataStore> store;
};

void TestDiagnosticsDatabase::initTestCase()
{
    try {
        QString text = DiagnosticsFixture::shipped();
        // The fixture leaves placeholders in the connection line; they are filled in before
        // parsing, and no test here starts the link.
        text.replace(QStringLiteral("@PLC_HOST@"), QStringLiteral("127.0.0.1")).replace(QStringLiteral("@PLC_PORT@"), QStringLiteral("1502"));
        store = Mivo::DataStore::fromText(text.toStdString());
    } catch (const std::exception& e) {
        // A failure here makes QtTest skip the test functions, so none of them dereferences a null
        // store.
        QFAIL(e.what());
    }
}

void TestDiagnosticsDatabase::everyBindingIsDeclared_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("LED page") << "pages/diagnostics/formcrinout.ui";
    QTest::newRow("diagnostics page") << "pages/diagnostics/formtabdiaginout.ui";
}

void TestDiagnosticsDatabase::everyBindingIsDeclared()
{
    QFETCH(QString, form);
    const QStringList names = DiagnosticsFixture::formBindings(form);
    // Without a lower bound, an empty list would pass, as the loop would check nothing.
    QVERIFY(names.size() >= 192);
    for (const QString& name : names) {
        QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(name));
        // Lamps show a bit; the editor's lists show a function code.
        const bool lamp = !name.startsWith(QLatin1String("tmp"));
        // The equality works both ways: a tmp name must not be a bool, and any other name must be
        // one.
        QVERIFY2((store->getDescription(name.toStdString()).kind == Mivo::PLC_BOOL) == lamp, qPrintable(name));
    }
}

void TestDiagnosticsDatabase::assignmentsShareTheEditorsCodes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("editor");
    for (int n = 1; n <= 96; ++n) {
        // Pads to two digits, so 7 gives SDINP07 and 96 gives SDINP96.
        const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        QTest::newRow(qPrintable("SDINP" + number)) << "SDINP" + number << "tmpSDINP";
        QTest::newRow(qPrintable("SDOUT" + number)) << "SDOUT" + number << "tmpSDOUT";
    }
}

void TestDiagnosticsDatabase::assignmentsShareTheEditorsCodes()
{
    QFETCH(QString, name);
    QFETCH(QString, editor);
    QVERIFY(store->hasVariable(name.toStdString()));
    const Mivo::VariableDescr& point = store->getDescription(name.toStdString());
    const Mivo::VariableDescr& edit = store->getDescription(editor.toStdString());
    // Two empty lists would otherwise compare as equal.
    QVERIFY(edit.choices.size() > 1);
    QCOMPARE(point.kind, edit.kind);
    // Must come before the loop, which indexes the point's choices by the editor's count.
    QCOMPARE(point.choices.size(), edit.choices.size());
    for (size_t i = 0; i < edit.choices.size(); ++i) {
        // Entries are compared by position, so the same codes in another order fail too.
        QCOMPARE(point.choices[i].text, edit.choices[i].text);
        QCOMPARE(point.choices[i].value.asInt(), edit.choices[i].value.asInt());
    }
    // The point starts on one of the codes.
    QVERIFY(point.choiceIndex(store->getDefaultValue(name.toStdString())) >= 0);
}

QTEST_MAIN(TestDiagnosticsDatabase)
#include "tst_diagnosticsdatabase.moc"
