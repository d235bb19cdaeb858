// The login overlay: the load progress, its fields and its fades.
#include "formuserlogin.h"
#include "myqlineedit.h"

#include <pageharness.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using PressconTest::PageHarness;

// Exercises the login overlay as a child of a bare 768 x 1366 window, without the main window
// around it. Qt Test runs init() before and cleanup() after every test function and data row, so
// each starts with a new harness, window and overlay that has been shown once. The tests then
// drive the overlay's widgets directly, standing in for the load loop, the operator and the main
// window. The fade tests rely on real elapsed time, so their waits have to stay longer than the
// fades.
class TestFormUserLogin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAsLoadProgress();
    void progressText_data();
    void progressText();
    void loadedSignInForm();
    void fieldsReportPresses();
    void firstShowDoesNotFadeLaterShowsDo();
    void cancelTwiceEndsHidden();
    void showDuringFadeOutStaysShown();

private:
    std::unique_ptr<PageHarness> m_h;
    // Raw pointers that the next init() overwrites; cleanup() releases the harness alone, after
    // handing it the window through adopt().
    QWidget* m_window = nullptr;
    formUserLogin* m_login = nullptr;
};

void TestFormUserLogin::init()
{
    m_h = std::make_unique<PageHarness>(QStringLiteral("var Dummy int\n"));
    // A failure here makes Qt Test skip the test function, so no test body runs with an unready
    // harness.
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    m_window = new QWidget;
    m_window->resize(768, 1366);
    // The window is the overlay's parent and deletes it, so the overlay needs no owner of its own.
    m_login = new formUserLogin(m_window);
    m_login->move(0, 0);
    m_login->raise();
    // A child shown before its window only becomes visible together with that window, so this call
    // alone puts nothing on the screen.
    m_login->show();
    m_h->adopt(m_window);
}

void TestFormUserLogin::cleanup()
{
    m_h.reset();
}

void TestFormUserLogin::startsAsLoadProgress()
{
    QCOMPARE(m_login->size(), QSize(768, 1366));
    QVERIFY(m_login->progressBar->isVisible());
    QCOMPARE(m_login->progressBar->maximum(), 74);
    QCOMPARE(m_login->progressBar->value(), 0);
    QCOMPARE(m_login->progressBar->text(), QString("0/74 page loaded"));
    QCOMPARE(m_login->labelBoot->text(),
             QString("Please wait! The application is loading all data......"));
    // The two own fields replace the designer's, disabled until the pages are loaded.
    QVERIFY(m_login->userField && m_login->passwordField);
    QVERIFY(!m_login->userField->isEnabled());
    QVERIFY(!m_login->passwordField->isEnabled());
    // The designer's line edits still exist and can be found by name; they are only hidden beneath
    // the replacements.
    QVERIFY(m_login->findChild<QLineEdit*>("edLogin")->isHidden());
    QVERIFY(m_login->findChild<QLineEdit*>("edPassword")->isHidden());
    QCOMPARE(m_login->userField->geometry(), QRect(210, 754, 351, 58));
    QCOMPARE(m_login->passwordField->geometry(), QRect(210, 815, 351, 56));
    QCOMPARE(m_login->passwordField->echoMode(), QLineEdit::Password);
    QCOMPARE(m_login->userField->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QCOMPARE(m_login->userField->placeholderText(), QString("   user ID"));
    QCOMPARE(m_login->passwordField->placeholderText(), QString("   password"));
    QVERIFY(m_login->pbCancel->isHidden());
    QCOMPARE(m_login->pbLogin->text(), QString("Sign In"));
    QVERIFY(m_login->graphicsEffect() == nullptr);   // the first show does not fade
    QVERIFY(!PageHarness::saveScreen(m_login, "formUserLogin_loading").isEmpty());
}

void TestFormUserLogin::progressText_data()
{
    QTest::addColumn<int>("steps");
    QTest::addColumn<QString>("text");
    QTest::newRow("first page") << 1 << "1/74 page loaded";
    QTest::newRow("halfway") << 37 << "37/74 page loaded";
    QTest::newRow("full") << 74 << "74/74 page loaded";
    // QProgressBar ignores a value above its maximum: step 75 asks for 75, the value stays 74, and
    // so do the five steps after it.
    QTest::newRow("beyond the maximum") << 80 << "74/74 page loaded";
}

void TestFormUserLogin::progressText()
{
    QFETCH(int, steps);
    QFETCH(QString, text);
    // The refresh cycle adds one per page created.
    for (int i = 0; i < steps; ++i) {
        // Counts on from the bar's own value, so the bar is the only counter.
        m_login->progressBar->setValue(m_login->progressBar->value() + 1);
        m_login->labelBoot->setText(QStringLiteral("Please wait! The application is loading all data...... Page ")
                                    + QStringLiteral("formHome") + QStringLiteral(" loaded!"));
    }
    QCOMPARE(m_login->progressBar->text(), text);
    if (steps == 37)
        QVERIFY(!PageHarness::saveScreen(m_login, "formUserLogin_progress").isEmpty());
}

void TestFormUserLogin::loadedSignInForm()
{
    // End of loading: bar and message go, fields are enabled and the user field focused.
    m_login->progressBar->hide();
    m_login->labelBoot->hide();
    m_login->userField->setEnabled(true);
    m_login->passwordField->setEnabled(true);
    m_window->activateWindow();
    // A widget has keyboard focus only inside the active window, so the focus checks below would
    // fail without this wait.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_login->userField->setFocus();
    QTRY_VERIFY(m_login->userField->hasFocus());

    // Enter in the user field moves to the password field.
    QTest::keyClicks(m_login->userField, "anna");
    QTest::keyClick(m_login->userField, Qt::Key_Return);
    QTRY_VERIFY(m_login->passwordField->hasFocus());
    QVERIFY(!PageHarness::saveScreen(m_login, "formUserLogin").isEmpty());
}

void TestFormUserLogin::fieldsReportPresses()
{
    // Disabled widgets receive no mouse presses, and the fields start disabled.
    m_login->userField->setEnabled(true);
    m_login->passwordField->setEnabled(true);
    QSignalSpy user(m_login->userField, &myQLineEdit::mouseClicked);
    QSignalSpy password(m_login->passwordField, &myQLineEdit::mouseClicked);
    PageHarness::click(m_login->userField);
    PageHarness::click(m_login->userField);   // already focused: reported again
    PageHarness::click(m_login->passwordField);
    QCOMPARE(user.count(), 2);
    QCOMPARE(password.count(), 1);
}

void TestFormUserLogin::firstShowDoesNotFadeLaterShowsDo()
{
    // The show in init() has already used up the one without a fade, so the next show has to fade.
    QVERIFY(m_login->shownOnce);
    QVERIFY(m_login->graphicsEffect() == nullptr);
    m_login->hide();
    m_login->show();
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_login->graphicsEffect());
    QVERIFY(effect);
    // Read before the event loop runs again, so it catches the fade near its start; the following
    // line polls until it reaches full opacity.
    QVERIFY(effect->opacity() < 0.5);
    QTRY_COMPARE_WITH_TIMEOUT(effect->opacity(), 1.0, 3000);
    QVERIFY(m_login->isVisible());
}

void TestFormUserLogin::cancelTwiceEndsHidden()
{
    // The button starts hidden and has to be shown before it can be clicked.
    m_login->pbCancel->show();
    // The overlay's own connection and the main window's both fade out.
    connect(m_login->pbCancel, &QPushButton::clicked, m_login, &formUserLogin::myHide);
    PageHarness::click(m_login->pbCancel);
    QVERIFY(m_login->isVisible());   // fading
    QTRY_VERIFY_WITH_TIMEOUT(m_login->isHidden(), 3000);
    // Leaves time for the second fade to finish as well, in case its end changes the visibility
    // again.
    QTest::qWait(1200);
    QVERIFY(m_login->isHidden());
}

void TestFormUserLogin::showDuringFadeOutStaysShown()
{
    m_login->myHide();
    // Long enough for the fade-out to be under way, short enough that it has not ended.
    QTest::qWait(200);
    m_login->show();   // e.g. a log-out right after the sign-in
    // Outlasts the interrupted fade-out, so a hide left over from it would show up in the checks
    // below.
    QTest::qWait(1500);
    QVERIFY(m_login->isVisible());
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_login->graphicsEffect());
    QVERIFY(effect);
    QCOMPARE(effect->opacity(), 1.0);
}

QTEST_MAIN(TestFormUserLogin)
#include "tst_formuserlogin.moc"
