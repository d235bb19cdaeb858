// The software version page: the 44 version variables from VerMnFwPlc joined into the
// "a.b.c" and "Sw c.d.e Fw a.b" cells on every show, "Refresh" fetching them from the
// controller only while the link is online, and the cells the creator writes.
#include "formswversion.h"

#include <pageharness.h>

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/label.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

// The version block is read by the page only (block 5 is not polled), so that every value
// the store holds came from the defaults or from a fetch.
QString fixture()
{
    QString db = QStringLiteral(
        "connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
        "block 5 refresh=-1\n"
        "var Dummy int\n"
        "var HMIVerDate int default=20251119\n"
        "var HMIModName int default=1 choices=\"-|ZP-HMI 15\"\n"
        "var PlcSwVerDate int default=20250301\n"
        "var PlcSwModName int default=1 choices=\"-|LLEXEC 3\"\n"
        "var PlcCpuVerDate int default=20250302\n"
        "var PlcCpuModName int default=1 choices=\"-|ZP-CPU 4000\"\n"
        "var PlcBBVerDate int default=20250303\n"
        "var PlcBBModName int default=1 choices=\"-|TAVISK APP\"\n"
        "var EjeKevraVerDate int default=20240101\n"
        "var EjeKevraModName int default=1 choices=\"-|KEVRA 4\"\n"
        "var FFEKevraVerDate int default=20240102\n"
        "var FFEKevraModName int default=1 choices=\"-|KEVRA 5\"\n"
        "var ClaKevraVerDate int default=20240103\n"
        "var ClaKevraModName int default=1 choices=\"-|KEVRA 22\"\n"
        "var InjKevraVerDate int default=20240104\n"
        "var InjKevraModName int default=1 choices=\"-|KEVRA 30\"\n"
        "var DosKevraVerDate int default=20240105\n"
        "var DosKevraModName int default=1 choices=\"-|KEVRA 11\"\n"
        "var IOExpBVerDate int default=20230901\n"
        "var IOExpBModName int default=1 choices=\"-|IOX 96\"\n"
        "var QtPlgVerDate int default=20251001\n"
        "begin block=5 remote=plc\n");
    // Defaults: position p holds p, except the cases below.
    QMap<int, int> defaults = {{0, 2}, {1, 15}, {2, 0}, {9, 1}, {10, 4}, {11, 2}, {12, 0}, {13, 7}, {20, -1}};
    for (int p = 0; p < formSwVersion::kVersionCount; ++p) {
        const QString name = p == 0 ? QStringLiteral("VerMnFwPlc") : QStringLiteral("Ver%1").arg(p);
        db += QStringLiteral("var %1 int default=%2 addr=%3\n")
                  .arg(name)
                  .arg(defaults.value(p, p))
                  .arg(1000 + 2 * p);
    }
    db += QStringLiteral("end\n"
                         "block 6 refresh=0\n"
                         "var LinkAlive int remote=plc addr=900 block=6\n");
    return db;
}

} // namespace

class TestFormSwVersion : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void cellsBeforeFirstShow();
    void showJoinsVersionBlock();
    void showNeverFetches();
    void refreshFetchesWhenOnline();
    void refreshDoesNothingOffline();
    void creatorCellsKept();
    void datesAndModelNames();
    void picture();

private:
    QLabel* cell(QWidget* page, int n) const
    {
        return page->findChild<QLabel*>(QStringLiteral("labelVer%1").arg(n));
    }
    int versionIndex(int position) const
    {
        return m_h->store()->indexOf("VerMnFwPlc") + position;
    }

    std::unique_ptr<PageHarness> m_h;
};

void TestFormSwVersion::init()
{
    m_h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    QVERIFY(m_h->waitOnline());
}

void TestFormSwVersion::cleanup()
{
    m_h.reset();
}

void TestFormSwVersion::cellsBeforeFirstShow()
{
    formSwVersion page(nullptr);
    for (int n = 0; n <= 12; ++n)
        QCOMPARE(cell(&page, n)->text(), QString("00.00.00"));
    QCOMPARE(page.labelVer0, cell(&page, 0));
    QCOMPARE(page.labelVer12, cell(&page, 12));
}

void TestFormSwVersion::showJoinsVersionBlock()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    const QStringList expected = {
        "00.00.00",                // 0 HMI: the creator's
        "3.4.5",                   // 1 PLC LLEXEC: positions 3..5
        "2.15.0",                  // 2 PLC FW: positions 0..2
        "6.7.8",                   // 3 PLC SW Application
        "Sw 26.27.28 Fw 24.25",    // 4 Ejector: 24..28
        "Sw 31.32.33 Fw 29.30",    // 5 FFE: 29..33
        "Sw 21.22.23 Fw 19.-1",    // 6 Clamp: 19..23, position 20 holds -1
        "Sw 2.0.7 Fw 1.4",         // 7 Injection: 9..13 = 1, 4, 2, 0, 7
        "Sw 16.17.18 Fw 14.15",    // 8 Dosing
        "00.00.00",                // 9 I/O Board: nobody
        "Sw 36.37.38 Fw 34.35",    // 10 Injection slave
        "Sw 41.42.43 Fw 39.40",    // 11 Injection unit pump
        "00.00.00",                // 12 plug-ins: the creator's
    };
    for (int n = 0; n <= 12; ++n)
        QCOMPARE(cell(page, n)->text(), expected[n]);

    // A group of zeros, and a new value seen at the next show.
    auto s = m_h->store();
    for (int p = 6; p <= 8; ++p)
        s->setValue(versionIndex(p), 0);
    page->hide();
    page->show();
    QCOMPARE(cell(page, 3)->text(), QString("0.0.0"));
}

void TestFormSwVersion::showNeverFetches()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    m_h->setControllerInt("VerMnFwPlc", 9);
    m_h->store()->connector().setPollInterval(60000);
    QTest::qWait(300);
    m_h->controller()->resetStats();
    page->hide();
    page->show();
    QTest::qWait(300);
    QCOMPARE(m_h->controller()->stats().readRequests, 0L);
    QCOMPARE(cell(page, 2)->text(), QString("2.15.0"));
    QCOMPARE(m_h->store()->getValueAsInt("VerMnFwPlc"), 2);
}

void TestFormSwVersion::refreshFetchesWhenOnline()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    for (int p = 0; p < formSwVersion::kVersionCount; ++p) {
        const std::string name = p == 0 ? std::string("VerMnFwPlc") : "Ver" + std::to_string(p);
        QVERIFY(m_h->setControllerInt(name, 100 + p));
    }
    QTest::qWait(300); // the link does not poll the version block
    QCOMPARE(cell(page, 2)->text(), QString("2.15.0"));

    // The link's own polls (of LinkAlive) pause, so that every read counted is a fetch.
    m_h->store()->connector().setPollInterval(60000);
    QTest::qWait(300);
    m_h->controller()->resetStats();
    PageHarness::click(page->findChild<QPushButton*>("pbRefresh"));
    QCOMPARE(cell(page, 2)->text(), QString("100.101.102"));
    QCOMPARE(cell(page, 1)->text(), QString("103.104.105"));
    QCOMPARE(cell(page, 3)->text(), QString("106.107.108"));
    QCOMPARE(cell(page, 7)->text(), QString("Sw 111.112.113 Fw 109.110"));
    QCOMPARE(cell(page, 11)->text(), QString("Sw 141.142.143 Fw 139.140"));
    for (int p = 0; p < formSwVersion::kVersionCount; ++p)
        QCOMPARE(m_h->store()->getValueAsInt(versionIndex(p)), 100 + p);
    // One fetch per variable of the block.
    QCOMPARE(m_h->controller()->stats().readRequests, long(formSwVersion::kVersionCount));
}

void TestFormSwVersion::refreshDoesNothingOffline()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    m_h->controller()->stop();
    QVERIFY(PageHarness::waitUntil([this] { return !m_h->store()->isOnline(); }, 10000));
    const long reads = m_h->controller()->stats().readRequests;

    // The cells follow the store; Refresh offline asks the controller for nothing.
    m_h->store()->setValue(versionIndex(0), 42);
    QCOMPARE(cell(page, 2)->text(), QString("42.15.0"));
    PageHarness::click(page->findChild<QPushButton*>("pbRefresh"));
    QCOMPARE(cell(page, 2)->text(), QString("42.15.0"));
    QCOMPARE(m_h->store()->getValueAsInt(versionIndex(0)), 42);
    QCOMPARE(m_h->controller()->stats().readRequests, reads);
}

void TestFormSwVersion::creatorCellsKept()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    page->labelVer0->setText("TAVISK 2.0.63-OpcUA-2025-11-19");
    page->labelVer12->setText(" Ver.Plugin 1.0.0 2025-10-01");
    page->hide();
    page->show();
    PageHarness::click(page->findChild<QPushButton*>("pbRefresh"));
    QCOMPARE(cell(page, 0)->text(), QString("TAVISK 2.0.63-OpcUA-2025-11-19"));
    QCOMPARE(cell(page, 12)->text(), QString(" Ver.Plugin 1.0.0 2025-10-01"));
    QCOMPARE(cell(page, 9)->text(), QString("00.00.00"));
}

void TestFormSwVersion::datesAndModelNames()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    const QList<Mivo::Widgets::ComboBox*> combos = page->findChildren<Mivo::Widgets::ComboBox*>();
    QCOMPARE(combos.size(), 12);
    for (Mivo::Widgets::ComboBox* c : combos)
        QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
    QCOMPARE(page->findChild<QComboBox*>("mivoComboBox_5")->currentText(), QString("KEVRA 30"));
    // The slave and the pump rows show the injection driver's date and model.
    for (const char* n : {"mivoComboBox_11", "mivoComboBox_12"})
        QCOMPARE(page->findChild<QComboBox*>(n)->currentText(), QString("KEVRA 30"));
    for (const char* n : {"mivoLabel_8", "mivoLabel_11", "mivoLabel_12"})
        QCOMPARE(page->findChild<QLabel*>(n)->text(), QString("20240104"));
    QCOMPARE(page->findChild<QLabel*>("mivoLabel")->text(), QString("20251119"));
    auto* anchor = page->findChild<Mivo::Widgets::Label*>("mivoLbVer");
    QCOMPARE(anchor->variableName(), QString("VerMnFwPlc"));
    QVERIFY(anchor->x() >= page->width());
}

void TestFormSwVersion::picture()
{
    auto* page = m_h->build<formSwVersion>(nullptr);
    page->labelVer0->setText("TAVISK 2.0.63-OpcUA-2025-11-19");
    page->labelVer12->setText(" Ver.Plugin 1.0.0 2025-10-01");
    QVERIFY(!PageHarness::saveScreen(page, "formSwVersion").isEmpty());
}

QTEST_MAIN(TestFormSwVersion)
#include "tst_formswversion.moc"
