// Signing in while the pages load, through the main window as the panel starts, against a
// controller holding a configured machine whose automatic guest is on, in both start orders:
// the name and password the operator types meanwhile stay in the fields, and "Sign In" (pressed
// meanwhile or once the pages are there) signs in that user, never the guest.
#include "mainwindowfixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

using namespace PanelState;

namespace {

const std::pair<const char*, int> kMachine[] = {
    {"EnAutoLogin", 2}, {"SpdClOp9", 4000}, {"TrqClCl8", 2000}, {"ConvUnitSel", 2},
};

// The operator touches the field and types on the keyboard: the keys go where the focus is.
void typeInto(formGeneral* w, QLineEdit* field, const QString& text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : w->focusWidget();
    QTest::keyClicks(focus ? focus : w, text);
}

} // namespace

class TestSignInWhileLoading : public QObject {
    Q_OBJECT

private slots:
    void typedWhileThePagesLoad_data()
    {
        QTest::addColumn<bool>("linkAfterPages");
        QTest::addColumn<bool>("pressedWhileLoading");
        for (bool linkAfterPages : {false, true}) {
            const char* order = linkAfterPages ? "link up after the pages" : "link up first";
            QTest::addRow("%s, Sign In once loaded", order) << linkAfterPages << false;
            QTest::addRow("%s, Sign In while loading", order) << linkAfterPages << true;
        }
    }
    void typedWhileThePagesLoad()
    {
        QFETCH(bool, linkAfterPages);
        QFETCH(bool, pressedWhileLoading);
        // As in a program just started.
        currentAccessLevel = 0;
        appliedMenuLevel = -1;
        currentUser = noUser();
        ShellTest::MainWindowFixture fixture;
        fixture.holdMachine(kMachine);

        // The operator's hand, while the window builds its pages.
        bool typed = false;
        bool pressed = false;
        QTimer hand;
        connect(&hand, &QTimer::timeout, this, [&] {
            formGeneral* w = fixture.w;
            if (typed || !w || !w->isVisible() || w->pagesLoaded || w->loginOverlay->progressBar->value() < 10)
                return;
            typeInto(w, w->loginOverlay->userField, QStringLiteral("root"));
            typeInto(w, w->loginOverlay->passwordField, QStringLiteral("mivo-root"));
            typed = !w->pagesLoaded;
            if (!linkAfterPages && !pressedWhileLoading)
                PressconTest::PageHarness::saveScreen(w, QStringLiteral("formGeneral_signInWhileLoading"));
            if (pressedWhileLoading) {
                QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
                pressed = !w->pagesLoaded;
            }
        });
        hand.start(5);
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        hand.stop();
        formGeneral* w = fixture.w;
        QVERIFY(typed);
        QCOMPARE(pressed, pressedWhileLoading);
        if (!pressedWhileLoading) {
            // The overlay as the panel leaves it after loading (the fixture hides it for
            // pictures): the operator presses "Sign In".
            QVERIFY(fixture.harness->waitForStoreInt("EnAutoLogin", 2, 10000));
            w->loginOverlay->show();
            w->loginOverlay->raise();
            QTest::mouseClick(w->loginOverlay->pbLogin, Qt::LeftButton);
        }
        QTRY_COMPARE(currentUser, QString("root"));
        QCOMPARE(currentAccessLevel, 100);
        QVERIFY(w->dataStore->userManager().loggedIn());
        QVERIFY(w->engineerMode);
        for (const auto& box : fixture.boxes->boxes)
            QVERIFY2(!box.text.contains(QLatin1String("Wrong password")), qPrintable(box.text));
        // The automatic guest, once the controller's setting is read, leaves the user signed in.
        QVERIFY(fixture.harness->waitForStoreInt("EnAutoLogin", 2, 10000));
        QTest::qWait(200);
        QCOMPARE(currentUser, QString("root"));
        fixture.tearDown();
    }
};

QTEST_MAIN(TestSignInWhileLoading)
#include "tst_signinwhileloading.moc"
