// The engineer's settings on the production page's last tab, through the main window: the
// machine serial number, the alarm chat's group and token and the remote-support ports.
// Below level 9 each is locked and looks it (not as an open field), a touch on it says why
// with the gate's message in the message bar, and no entry reaches the serial number; at
// level 9 they open. The serial number takes the same level on the engineer's machine
// information page and at the gate.
// Against a controller holding a configured machine, in both start orders.
#include "mainwindowfixture.h"

#include "writegate.h"
#include "mainwindowpages.h"

#include "datastore.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

const std::pair<const char*, int> kMachine[] = {{"IDJsonApp", 7}, {"ConvUnitSel", 2}};
const char* const kSerial = "PX360-2207-015";

// The engineer's fields and the caption that names each in the refusal.
const std::pair<const char*, const char*> kFields[] = {
    {"mivoESIDNum", "Machine serial number"}, {"chat_id", "TELEGRAM GROUP ID"},
    {"bot_token", "BOT TELEGRAM TOKEN"},     {"ed_I_VNCsPort", "Porta tunnel VNC"},
};

// The serial number as the panel's store holds it (a C string: what lies before its end).
QString serialIn(formGeneral* w)
{
    return QString::fromStdString(w->dataStore->getCString("MIMachIDNum")).section(QChar(0), 0, 0);
}
QString controllerSerial(const PressconTest::PageHarness& h)
{
    return QString::fromStdString(h.controllerCString("MIMachIDNum")).section(QChar(0), 0, 0);
}

// The field as drawn.
QImage look(QWidget* field)
{
    return field->grab().toImage();
}

} // namespace

class TestEngineerSettings : public QObject {
    Q_OBJECT

private slots:
    void lockedBelowLevelNine_data()
    {
        QTest::addColumn<bool>("linkAfterPages");
        QTest::addColumn<int>("level");
        QTest::newRow("level 1, link up first") << false << 1;
        QTest::newRow("level 4, link up first") << false << 4;
        QTest::newRow("level 4, link up after the pages") << true << 4;
    }
    void lockedBelowLevelNine()
    {
        QFETCH(bool, linkAfterPages);
        QFETCH(int, level);
        ShellTest::MainWindowFixture f;
        f.holdMachine(kMachine);
        QVERIFY2(f.setUp(QString(), linkAfterPages), qPrintable(f.error));
        formGeneral* w = f.w;
        QVERIFY(f.harness->setControllerCString("MIMachIDNum", kSerial));
        QVERIFY(PageHarness::waitUntil([w] { return serialIn(w) == QLatin1String(kSerial); }));
        auto field = [w](const char* name) { return w->tabProducounter->findChild<QWidget*>(QLatin1String(name)); };
        auto openTab = [w] {
            w->menuChoosedPage(QStringLiteral("menuProduction4"));
            w->tabProducounter->setCurrentIndex(4);
        };

        // The open look, as the engineer sees it.
        f.signIn(QStringLiteral("root"), 9);
        openTab();
        QHash<QString, QImage> open;
        for (const auto& k : kFields) {
            QVERIFY2(field(k.first)->isEnabled(), k.first);
            open.insert(QLatin1String(k.first), look(field(k.first)));
        }
        w->switchPage(0, 0, 0);

        f.signIn(QStringLiteral("anna"), level);
        openTab();
        PageHarness::saveScreen(w, QStringLiteral("engineerSettings_level%1").arg(level));
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        for (const auto& k : kFields) {
            QWidget* locked = field(k.first);
            QVERIFY2(locked && locked->isVisible() && !locked->isEnabled(), k.first);
            // Not drawn as the open field is.
            QVERIFY2(look(locked) != open.value(QLatin1String(k.first)), k.first);
            // A touch on it says why, through the main window's notice.
            refused.clear();
            const QPoint at = locked->mapTo(w, locked->rect().center());
            QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, at);
            QCOMPARE(refused.count(), 1);
            QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("%1: access level 9 needed!").arg(k.second));
            QVERIFY(w->labelWarning->text().contains(QLatin1String(k.second)));
        }
        // What the operator types lands nowhere: the serial number stays.
        QWidget* serial = field("mivoESIDNum");
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, serial->mapTo(w, serial->rect().center()));
        QTest::keyClick(w->windowHandle(), Qt::Key_X);
        QTest::keyClick(w->windowHandle(), Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(serialIn(w), QString::fromLatin1(kSerial));
        QCOMPARE(controllerSerial(*f.harness), QString::fromLatin1(kSerial));
        QCOMPARE(machineSerialNumber, QString::fromLatin1(kSerial));

        // The engineer's entry is taken.
        w->switchPage(0, 0, 0);
        f.signIn(QStringLiteral("root"), 9);
        openTab();
        QVERIFY(serial->isEnabled());
        PageHarness::typeInto(serial, QStringLiteral("PX360-2207-016"));
        QTRY_COMPARE(controllerSerial(*f.harness), QStringLiteral("PX360-2207-016"));
        f.tearDown();
    }

    // The serial number takes one level wherever it is edited: on the engineer's machine
    // information page too it is locked below level 9 and looks it, a touch says why, and the
    // gate refuses a lower level's entry (in the operator's words); level 9 enters it.
    void serialNumberOneLevelEverywhere_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("level 3") << 3;
        QTest::newRow("level 8") << 8;
    }
    void serialNumberOneLevelEverywhere()
    {
        QFETCH(int, level);
        ShellTest::MainWindowFixture f;
        f.holdMachine(kMachine);
        QVERIFY2(f.setUp(), qPrintable(f.error));
        formGeneral* w = f.w;
        QVERIFY(f.harness->setControllerCString("MIMachIDNum", kSerial));
        QVERIFY(PageHarness::waitUntil([w] { return serialIn(w) == QLatin1String(kSerial); }));
        QVERIFY(w->machineInfoPage);
        auto* serial = w->machineInfoPage->findChild<QLineEdit*>(QStringLiteral("mivoESIDNum"));
        QVERIFY(serial);
        auto openPage = [w] {
            w->showEngineerSideMenu();
            w->switchPage(40, 18, 11);
        };

        f.signIn(QStringLiteral("root"), 9);
        openPage();
        QVERIFY(serial->isVisible() && serial->isEnabled());
        const QImage open = look(serial);
        w->switchPage(0, 0, 0);

        f.signIn(QStringLiteral("anna"), level);
        openPage();
        PageHarness::saveScreen(w, QStringLiteral("engineerSettings_machineInfo_level%1").arg(level));
        QVERIFY(serial->isVisible() && !serial->isEnabled());
        QVERIFY(look(serial) != open);
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
        QTest::mouseClick(w->windowHandle(), Qt::LeftButton, {}, serial->mapTo(w, serial->rect().center()));
        QCOMPARE(refused.count(), 1);
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("Machine ID Number/Code: access level 9 needed!"));
        QVERIFY(w->labelWarning->text().contains(QLatin1String("Machine ID Number/Code")));
        // The gate holds the same level for an entry that reaches it any other way.
        QString why;
        QVERIFY(!WriteGate::setText(*w->dataStore, w->dataStore->indexOf("MIMachIDNum"), "PX360-0000-001",
                                    WriteGate::Origin::Operator, &why));
        QCOMPARE(why, QStringLiteral("Machine serial number: access level 9 needed!"));
        QTest::qWait(300);
        QCOMPARE(serialIn(w), QString::fromLatin1(kSerial));
        QCOMPARE(controllerSerial(*f.harness), QString::fromLatin1(kSerial));

        w->switchPage(0, 0, 0);
        f.signIn(QStringLiteral("root"), 9);
        openPage();
        QVERIFY(serial->isEnabled());
        PageHarness::typeInto(serial, QStringLiteral("PX360-2207-017"));
        QTRY_COMPARE(controllerSerial(*f.harness), QStringLiteral("PX360-2207-017"));
        f.tearDown();
    }
};

QTEST_MAIN(TestEngineerSettings)
#include "tst_engineersettings.moc"
