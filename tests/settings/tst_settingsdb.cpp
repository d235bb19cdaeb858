// The settings pages on the shipped variable database: every bound widget of every page
// finds its variable, and the version block is 44 consecutive integer variables from
// VerMnFwPlc.
#include "formcontrollersetting.h"
#include "formctrlspassword.h"
#include "formswversion.h"
#include "formusersetting.h"
#include "settingsfixture.h"

#include <pageharness.h>

#include "datastore.h"

#include <QTest>

#include <functional>
#include <memory>

using PressconTest::PageHarness;

// Qt Test calls initTestCase() once, then init() and cleanup() around each test function and each
// data row, so every page is built on a fresh harness loaded from the shipped database. The
// isolated settings last for the whole run. The page test builds one form per row and checks its
// bindings, while the version test reads the store directly and builds no page.
class TestSettingsDb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pagesFindTheirVariables_data();
    void pagesFindTheirVariables();
    void versionBlock();

private:
    // Declared before m_h, so it is destroyed after the harness.
    std::unique_ptr<SettingsTest::IsolatedSettings> m_settings;
    std::unique_ptr<PageHarness> m_h;
};

void TestSettingsDb::initTestCase()
{
    m_settings = std::make_unique<SettingsTest::IsolatedSettings>();
    QVERIFY(m_settings->isValid());
}

void TestSettingsDb::init()
{
    const QString db = SettingsTest::shippedDb();
    QVERIFY(!db.isEmpty());
    m_h = std::make_unique<PageHarness>(db, PageHarness::WithController);
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
}

void TestSettingsDb::cleanup()
{
    // Without this, the assignment in init() would construct the next harness while the old one
    // still existed.
    m_h.reset();
}

void TestSettingsDb::pagesFindTheirVariables_data()
{
    QTest::addColumn<QString>("page");
    QTest::newRow("formControllerSetting") << "formControllerSetting";
    QTest::newRow("formCtrlsPassword") << "formCtrlsPassword";
    QTest::newRow("formUserSetting") << "formUserSetting";
    QTest::newRow("formSwVersion") << "formSwVersion";
}

void TestSettingsDb::pagesFindTheirVariables()
{
    QFETCH(QString, page);
    // Factories rather than widgets, so a row builds only its own page.
    const QHash<QString, std::function<QWidget*()>> make = {
        {"formControllerSetting", [this] { return m_h->build<formControllerSetting>(nullptr); }},
        {"formCtrlsPassword", [this] { return m_h->build<formCtrlsPassword>(nullptr); }},
        {"formUserSetting", [this] { return m_h->build<formUserSetting>(nullptr); }},
        {"formSwVersion", [this] { return m_h->build<formSwVersion>(nullptr); }},
    };
    // The row's name must be a key of the table: value() returns an empty function for an unknown
    // one, and calling that throws.
    QWidget* w = make.value(page)();
    QCOMPARE(w->objectName(), page);
    QStringList unbound;
    QVERIFY2(SettingsTest::allBound(w, &unbound), qPrintable(unbound.join(", ")));
}

void TestSettingsDb::versionBlock()
{
    auto s = m_h->store();
    const int base = s->indexOf("VerMnFwPlc");
    QVERIFY(base >= 0);
    // Keeps getDescription() in range below: 44 entries from base 100 need at least 144 variables,
    // the last at index 143.
    QVERIFY(base + formSwVersion::kVersionCount <= int(s->getNVariables()));
    for (int p = 0; p < formSwVersion::kVersionCount; ++p) {
        const Mivo::VariableDescr& d = s->getDescription(base + p);
        QVERIFY2(QString::fromStdString(d.name).startsWith("Ver"), d.name.c_str());
        QCOMPARE(d.kind, 3); // int
        QVERIFY(d.isRemote());
    }
}

QTEST_MAIN(TestSettingsDb)
#include "tst_settingsdb.moc"
