// Keys of a hardware keyboard at the main window's numeric fields, against a controller: the
// digits typed while the keypad is open go into the keypad's entry, never into the field
// behind it, which shows the controller's value until Return writes the entry; a field the
// operator's Tab reaches opens the keypad only where the operator may change it, and a guest's
// Return there is refused with the gate's message, no keypad opening. Space on a focused
// check box that changes a safety setting asks its question first, every time.
#include "mainwindowfixture.h"
#include "returnkey.h"

#include "tinputvalue.h"
#include "writegate.h"

#include "plcsimserver.h"
#include <mivo/widgets/editinteger.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QSignalSpy>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestKeyboardKeys : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        QVERIFY(w->dataStore->userManager().addUser(Mivo::User("anna", "anna-pw", 1)));
        QVERIFY(f.controllerInt("EnAutoLogin", 0));
        // The keypad stays until the test closes it.
        w->keypad->setCloseInterval(600000);
    }

    void cleanupTestCase() { f.tearDown(); }

    void cleanup()
    {
        w->keypad->accept();
        w->switchPage(0, 0, 0);
    }

    // The field reached by a touch or by the operator's Tab; "77" typed at it, then Return.
    void digitsAndReturn_data()
    {
        QTest::addColumn<bool>("byTab");
        QTest::addColumn<int>("level");
        QTest::newRow("an operator's touch") << false << 1;
        QTest::newRow("an operator's Tab") << true << 1;
        QTest::newRow("a guest's Tab") << true << 0;
    }
    void digitsAndReturn()
    {
        QFETCH(bool, byTab);
        QFETCH(int, level);
        QVERIFY(f.controllerInt("SpdClOp9", 0));
        if (level >= 1)
            QVERIFY(f.signInAtOverlay("anna", "anna-pw"));
        else
            QVERIFY(f.signInAtOverlay(QString(), QString()));
        QCOMPARE(currentAccessLevel, level);
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        Mivo::Widgets::EditInteger* field = f.touchableField(QStringLiteral("SpdClOp9"));
        QVERIFY(field);
        const QString shown = field->text();
        QCOMPARE(shown.toDouble(), 0.0);
        const size_t requests = f.harness->controller()->writeRequests().size();
        QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);

        // The keys go to the main window (the keypad shown before may have taken them).
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        w->myClearFocus();
        w->showTime();
        if (byTab) {
            // Tab after Tab from where the panel puts the focus, a tick after each.
            for (int i = 0; i < 200 && w->focusWidget() != field; ++i) {
                QTest::keyClick(w->focusWidget(), Qt::Key_Tab);
                w->showTime();
            }
        } else {
            QTest::mouseClick(field, Qt::LeftButton);
            w->showTime();
        }
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(field));
        QCOMPARE(w->keypad->isVisible(), level >= 1);
        if (level == 0) {
            QVERIFY(!refused.isEmpty());
            QVERIFY2(refused.last().at(0).toString().endsWith(QStringLiteral(": access level 1 needed!")),
                     qPrintable(refused.last().at(0).toString()));
        }

        QTest::keyClicks(field, QStringLiteral("77"));
        QCOMPARE(field->text(), shown);
        if (level >= 1) {
            QCOMPARE(w->keypad->lineEditSet->text(), QStringLiteral("77"));
            QVERIFY(!PageHarness::saveScreen(w->keypad, QStringLiteral("TInputValue_typedKeys")).isEmpty());
        }
        const int refusals = refused.count();
        QTest::keyClick(field, Qt::Key_Return);
        for (int i = 0; i < 3; ++i)
            w->showTime();
        QVERIFY(!w->keypad->isVisible());
        if (level >= 1) {
            QTRY_COMPARE(f.harness->controllerInt("SpdClOp9"), 770);
            QTRY_COMPARE(field->text().toDouble(), 77.0);
        } else {
            // Refused as the digits were, told in the warning line.
            QCOMPARE(refused.count(), refusals + 1);
            const QString told = refused.last().at(0).toString();
            QVERIFY2(told.endsWith(QStringLiteral(": access level 1 needed!")), qPrintable(told));
            QCOMPARE(w->labelWarning->text(), told);
            QTest::qWait(300);
            QCOMPARE(field->text(), shown);
            QCOMPARE(f.harness->controllerInt("SpdClOp9"), 0);
            QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        }
    }

    // The vacuum valve's enable on the ejector's and on the air blows' page: Space on the
    // focused box asks "You are changing a safety configuration!" before anything changes.
    // Return on the question answers No and leaves the focus on the box: the next Space asks
    // again, and only its Yes changes the setting.
    void spaceOnASafetyBoxAsksFirst_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("ejector");
        QTest::addColumn<QString>("box");
        QTest::newRow("ejector page") << "menuEjector2" << true << "mivoCheckBox_16";
        QTest::newRow("air blows page") << "menuCore2" << false << "mivoCheckBox_15";
    }
    void spaceOnASafetyBoxAsksFirst()
    {
        QFETCH(QString, menu);
        QFETCH(bool, ejector);
        QFETCH(QString, box);
        QVERIFY(f.controllerInt("MSEnVacuum", 0));
        QVERIFY(f.signInAtOverlay("anna", "anna-pw"));
        w->menuChoosedPage(menu);
        QWidget* page = ejector ? static_cast<QWidget*>(w->tabEjector) : w->tabAirUnscrew;
        auto* vacuum = page->findChild<QAbstractButton*>(box);
        QVERIFY(vacuum);
        for (QWidget* p = vacuum; p; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs->setCurrentWidget(p);
        }
        QVERIFY(vacuum->isVisible() && vacuum->isEnabled() && !vacuum->isChecked());
        w->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(w));
        vacuum->setFocus(Qt::TabFocusReason);
        QVERIFY(vacuum->hasFocus());
        const auto asked = [this] {
            int n = 0;
            for (const auto& b : f.boxes->boxes)
                n += b.text == QStringLiteral("You are changing a safety configuration! Are you sure?") ? 1 : 0;
            return n;
        };
        f.boxes->clear();

        // Return on the question: No.
        f.boxes->answer = PressconTest::kReturnKey;
        QTest::keyClick(vacuum, Qt::Key_Space);
        QCOMPARE(asked(), 1);
        QCOMPARE(w->focusWidget(), static_cast<QWidget*>(vacuum));
        QTest::qWait(300);
        QVERIFY(!vacuum->isChecked());
        QCOMPARE(f.harness->controllerInt("MSEnVacuum"), 0);

        // The next Space asks again; Yes changes the setting.
        f.boxes->answer = QMessageBox::Yes;
        QTest::keyClick(vacuum, Qt::Key_Space);
        f.boxes->answer = QMessageBox::Ok;
        QCOMPARE(asked(), 2);
        QTRY_COMPARE(f.harness->controllerInt("MSEnVacuum"), 1);
        QVERIFY(vacuum->isChecked());
        w->switchPage(0, 0, 0);
    }
};

QTEST_MAIN(TestKeyboardKeys)
#include "tst_keyboardkeys.moc"
