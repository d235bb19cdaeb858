// The user manager page: the list of level entries and users, creating users within the
// operator's own level, changing a password (old one checked, empty refused), deleting the
// chosen user only and after its question, the protected accounts, and the users file written
// through the engine.
#include "formctrlspassword.h"
#include "filesystemfull.h"
#include "panelstate.h"
#include "settingsfixture.h"
#include "shellsettings.h"
#include "returnkey.h"
#include "writegate.h"

#include <pageharness.h>

#include "datastore.h"
#include "user.h"
#include "usermanager.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using PressconTest::PageHarness;
using SettingsTest::BoxRecorder;

namespace {

// Database text each test's harness starts from. The tests here name neither variable; what they
// check comes from the users file that init() puts in place.
const char* const kDb = R"(
var Dummy int
var SDINP01 bool descr="Digital input 1"
)";

// Main text of the refusal box. The sentence that tells one refusal from another is in the
// informative text, which is why most checks compare that instead.
const QString kHeader = QStringLiteral("KAVIM-HMI USER MANAGER");

} // namespace

// Each test gets its own harness, users file and page from init(). A result is usually looked up
// in three places that have to agree: the page's list, the store's user manager in memory, and the
// users file read back by a second manager. A test that checks only one of them can miss a change
// that was shown but not saved, or saved but not taken over.
class TestFormCtrlsPassword : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsLevelsThenUsers();
    void levelSelector();
    void addUser();
    void fullDiskKeepsTheUsersFile();
    void fullDiskUndoesDeleteAndChange_data();
    void fullDiskUndoesDeleteAndChange();
    void addUserIgnoresMissingInput_data();
    void addUserIgnoresMissingInput();
    void addUserRefusals();
    void changePassword();
    void changePasswordRefusals_data();
    void changePasswordRefusals();
    void changePasswordNeedsAnOperator();
    void deleteEnabling_data();
    void deleteEnabling();
    void deleteChosenUser();
    void deleteLevelEntryKeepsIt();
    void deleteOnlyTheChosenEntry();
    void protectedAccounts();
    void keepsUsersTheManagerHolds();
    void unreadableUsersFileIsKept();
    void picture();

private:
    formCtrlsPassword* build();
    QListWidgetItem* entry(const QString& text) const;
    void choose(const QString& text);
    QPushButton* button(const char* box, QDialogButtonBox::StandardButton which) const;
    QPushButton* named(const char* name) const;
    QStringList listTexts() const;
    // A fresh manager reading the users file.
    boost::optional<Mivo::User> fromFile(const std::string& name) const;
    // Runs `act` on a full disk: one box says the users file was not written, and the file
    // holds what it held.
    void onFullDisk(const std::function<void()>& act);

    // Made once in initTestCase() and kept for the whole run, while the harness and the recorder
    // below are replaced for every test.
    std::unique_ptr<SettingsTest::IsolatedSettings> m_settings;
    std::unique_ptr<PageHarness> m_h;
    // Records the message boxes the page raises and answers them with its `answer`, so a click
    // that ends in a box does not wait for a person.
    std::unique_ptr<BoxRecorder> m_boxes;
    // The bytes of the prepared users file. init() writes them out for each test, and onFullDisk()
    // compares against them to prove that nothing was altered.
    QByteArray m_usersFile;
    // Points to the page built through m_h and is not deleted here. It is stale as soon as the
    // harness or the page goes, so cleanup() nulls it and tests that call destroy() assign it
    // again.
    formCtrlsPassword* m_page = nullptr;
};

// Builds the users through the engine's own manager, saves them to a temporary folder and keeps
// only the bytes. The folder is removed when the function returns; nothing later refers to it.
void TestFormCtrlsPassword::initTestCase()
{
    m_settings = std::make_unique<SettingsTest::IsolatedSettings>();
    QVERIFY(m_settings->isValid());

    // The users file as the main window leaves it before the page is built (made once: the
    // digests take their time).
    QTemporaryDir dir;
    Mivo::UserManager users;
    // The levels are chosen around the operator level 4 that init() sets: bob (3) is below it,
    // carol (4) equal to it, root (100) and the builder account (98) above it. Changing one of
    // them shifts the expected tool tips and the deleteEnabling() rows. The order of the calls is
    // the order expected in the list.
    QVERIFY(users.addUser(Mivo::User("root", "root-pw", 100)));
    QVERIFY(users.addUser(Mivo::User(ShellSettings::builderAccount().name.toStdString(), "b-pw", 98)));
    QVERIFY(users.addUser(Mivo::User("alice", "alice-pw", 1)));
    QVERIFY(users.addUser(Mivo::User("bob", "bob-pw", 3)));
    QVERIFY(users.addUser(Mivo::User("carol", "carol-pw", 4)));
    // This user shares its name with the level entry "User Level 2" but has level 1. The tests use
    // it to show that choosing the level entry never acts on a user of the same name.
    QVERIFY(users.addUser(Mivo::User("User Level 2", "x-pw", 1)));
    QVERIFY(users.save(dir.filePath(".mb_bzds").toStdString()));
    QFile file(dir.filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_usersFile = file.readAll();
}

// The order matters: the harness supplies the folder, the users file has to be there before the
// page is built because the page loads it then, and the operator level is set before the page can
// look at it.
void TestFormCtrlsPassword::init()
{
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    m_boxes = std::make_unique<BoxRecorder>();
    // Level 4 is the starting point the tests rely on: bob can be deleted, carol cannot, and users
    // of the levels 1 to 4 can be created. Tests that need another level set it themselves.
    PanelState::currentAccessLevel = 4;

    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write() returns a qint64 and QCOMPARE wants both sides of the same type, hence the
    // conversion of the size.
    QCOMPARE(file.write(m_usersFile), qint64(m_usersFile.size()));
    // Closing flushes QFile's buffer. Without it the page built on the next line could read an
    // empty or partial file.
    file.close();
    m_page = build();
}

// Runs after failed tests too. The access level is shared by the whole process, so it goes back to
// 0 here instead of leaking into the next test.
void TestFormCtrlsPassword::cleanup()
{
    m_h.reset();
    m_boxes.reset();
    m_page = nullptr;
    PanelState::currentAccessLevel = 0;
}

// Used by init() and by the two tests that destroy the first page in order to change what the next
// one finds when it loads.
formCtrlsPassword* TestFormCtrlsPassword::build()
{
    return m_h->build<formCtrlsPassword>(nullptr);
}

// Returns the first entry with this exact text, or null, which the tests also use as proof that an
// entry is gone. For "User Level 2" that is the level entry in row 1, never the user of that name
// in row 9.
QListWidgetItem* TestFormCtrlsPassword::entry(const QString& text) const
{
    auto* list = m_page->findChild<QListWidget*>("listUsers");
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return list->item(i);
    return nullptr;
}

// Chooses an entry with a real mouse click, so the page's own click handling runs. A failed check
// in here returns only from this helper; the calling test goes on to its next statement.
void TestFormCtrlsPassword::choose(const QString& text)
{
    auto* list = m_page->findChild<QListWidget*>("listUsers");
    QListWidgetItem* item = entry(text);
    QVERIFY2(item, qPrintable(text));
    // visualItemRect() is given in viewport coordinates. An entry scrolled out of view would have
    // a centre outside the viewport, and the click would miss it.
    list->scrollToItem(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(item).center());
    // The page copies the chosen text into this field. Checking it here makes sure the click
    // reached the entry before the caller presses Delete or Change.
    QCOMPARE(m_page->findChild<QLineEdit*>("leUserNameDel")->text(), text);
}

// `box` has to be the object name of a button box on the page, because the lookup result is used
// without a null check.
QPushButton* TestFormCtrlsPassword::button(const char* box, QDialogButtonBox::StandardButton which) const
{
    return m_page->findChild<QDialogButtonBox*>(box)->button(which);
}

QPushButton* TestFormCtrlsPassword::named(const char* name) const
{
    return m_page->findChild<QPushButton*>(name);
}

// Texts from top to bottom with duplicates kept, so comparing two snapshots shows added, removed
// and reordered entries alike.
QStringList TestFormCtrlsPassword::listTexts() const
{
    QStringList out;
    auto* list = m_page->findChild<QListWidget*>("listUsers");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The path is relative, so the process has to be in the harness's folder. The result is none both
// for a missing user and for a file that does not load. A test that expects a user to be gone
// therefore also looks up one who must still be there, such as alice.
boost::optional<Mivo::User> TestFormCtrlsPassword::fromFile(const std::string& name) const
{
    Mivo::UserManager fresh;
    if (!fresh.load("./.mb_bzds"))
        return boost::none;
    return fresh.findUser(name);
}

void TestFormCtrlsPassword::onFullDisk(const std::function<void()>& act)
{
    {
        // Half the length of the prepared file, so less than a complete copy of the same users
        // needs. The inner block ends the full-disk state before the file is read back below.
        PressconTest::FileSystemFull full(m_usersFile.size() / 2);
        // Stops here if the full disk could not be set up; otherwise the action would simply
        // succeed and the checks below would blame the page.
        QVERIFY(full.isActive());
        act();
    }
    // Told once (a delete's question before it aside).
    QList<BoxRecorder::Box> told;
    // A delete's question is the box that offers Yes. Leaving it out lets the same count of one
    // hold for adding, changing and deleting.
    for (const BoxRecorder::Box& box : m_boxes->boxes)
        if (!(box.buttons & QMessageBox::Yes))
            told << box;
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.at(0).informativeText, QStringLiteral("Sorry! The users file could not be written! Press OK to proceed."));
    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: a file cut short, or one rewritten with the same users in another
    // form, fails as well.
    QCOMPARE(file.readAll(), m_usersFile);
}

// Rows 0 to 3 are the fixed level entries, and the users follow in the order in which
// initTestCase() added them. The two blanks in "User Level  1" are part of the text the page uses.
void TestFormCtrlsPassword::listsLevelsThenUsers()
{
    QCOMPARE(listTexts(), QStringList({"User Level  1", "User Level 2", "User Level 3", "User Level 4",
                                       "root", ShellSettings::builderAccount().name, "alice", "bob",
                                       "carol", "User Level 2"}));
    auto* list = m_page->findChild<QListWidget*>("listUsers");
    // The tool tip holds the level. It is what separates the two "User Level 2" rows: row 1 says 2
    // for the level entry, row 9 says 1 for the user.
    const QStringList tips = {"1", "2", "3", "4", "100", "98", "1", "3", "4", "1"};
    for (int i = 0; i < list->count(); ++i)
        QCOMPARE(list->item(i)->toolTip(), tips[i]);
    auto* combo = m_page->findChild<QComboBox*>("cbNewLevel");
    // Users carry their level's icon; levels above 4 have none.
    QVERIFY(!list->item(6)->icon().isNull());
    QVERIFY(list->item(4)->icon().isNull());
    // Row 7 is bob with level 3, and selector index 3 is level 3 because index 0 means no
    // selection. QIcon has no comparison, so both icons are rendered at the same size and the
    // images compared.
    QCOMPARE(list->item(7)->icon().pixmap(24).toImage(), combo->itemIcon(3).pixmap(24).toImage());
    // With sorting on, the list would reorder itself and mix the users in among the level entries.
    QVERIFY(!list->isSortingEnabled());
}

// The index in the selector equals the level, with 0 for none chosen; the add tests depend on this
// when they pick a level by index. The blank at the end of "Level 2 Administrator " belongs to the
// text.
void TestFormCtrlsPassword::levelSelector()
{
    auto* combo = m_page->findChild<QComboBox*>("cbNewLevel");
    QCOMPARE(m_page->levelCombo, combo);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
        QVERIFY(!combo->itemIcon(i).isNull());
    }
    QCOMPARE(texts, QStringList({"Not Selected", "Level 1 User", "Level 2 Administrator ",
                                 "Level 3 Power User", "Level 4 Root"}));

    // The level changes while the page already exists, so the page is hidden and shown again to
    // make it take the new level up.
    PanelState::currentAccessLevel = 3;
    m_page->hide();
    m_page->show();
    // This limits how many rows the popup shows at once and removes no entry. The real limit is
    // the refusal tested in addUserRefusals().
    QCOMPARE(combo->maxVisibleItems(), 3);
}

// Goes through typing, choosing and clicking as an operator would, then follows the new user into
// the store, the file, the list and the emptied inputs.
void TestFormCtrlsPassword::addUser()
{
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewUserName"), "dave", false);
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewPassword"), "dave-pw", false);
    PageHarness::choose(m_page->findChild<QComboBox*>("cbNewLevel"), 2);
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));

    QVERIFY(m_boxes->boxes.isEmpty());
    const auto inStore = m_h->store()->userManager().findUser("dave");
    QVERIFY(inStore);
    QCOMPARE(inStore->accessLevel(), 2);
    // Read back by a separate manager, so this cannot pass on what the store merely holds in
    // memory. The level and the password both have to survive the save.
    const auto saved = fromFile("dave");
    QVERIFY(saved);
    QCOMPARE(saved->accessLevel(), 2);
    QVERIFY(saved->checkPassword("dave-pw"));
    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file must not contain the password as typed; that checkPassword() still accepts it shows
    // that something derived from it was stored.
    QVERIFY(!file.readAll().contains("dave-pw"));

    QCOMPARE(listTexts().last(), QString("dave"));
    QCOMPARE(entry("dave")->toolTip(), QString("2"));
    QVERIFY(m_page->findChild<QLineEdit*>("leNewUserName")->text().isEmpty());
    QVERIFY(m_page->findChild<QLineEdit*>("leNewPassword")->text().isEmpty());
    QCOMPARE(m_page->findChild<QComboBox*>("cbNewLevel")->currentIndex(), 0);
}

// The disk is full when a user is added: the users file keeps every user that could sign in
// before, and the page says it was not written; the addition is undone (not listed, cannot
// sign in), so that the same user can be added once the disk has room.
void TestFormCtrlsPassword::fullDiskKeepsTheUsersFile()
{
    const QStringList before = listTexts();
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewUserName"), "dave", false);
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewPassword"), "dave-pw", false);
    PageHarness::choose(m_page->findChild<QComboBox*>("cbNewLevel"), 2);
    onFullDisk([&] { PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok)); });
    // A failed check inside onFullDisk() returns from that helper only. Without this test the
    // function would run on and add failures that follow from the first.
    if (QTest::currentTestFailed())
        return;
    const auto alice = fromFile("alice");
    QVERIFY(alice && alice->checkPassword("alice-pw"));

    Mivo::UserManager& users = m_h->store()->userManager();
    QVERIFY(!users.findUser("dave"));
    // The sign-in is tried as well as the lookup, since an addition undone only in the list or
    // only in the file would leave dave able to sign in until the next start.
    QVERIFY(!users.login("dave", "dave-pw"));
    QCOMPARE(listTexts(), before);

    // Room again: the same user is added, not refused as existing.
    m_boxes->boxes.clear();
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewUserName"), "dave", false);
    PageHarness::typeInto(m_page->findChild<QLineEdit*>("leNewPassword"), "dave-pw", false);
    PageHarness::choose(m_page->findChild<QComboBox*>("cbNewLevel"), 2);
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));
    QVERIFY(m_boxes->boxes.isEmpty());
    QCOMPARE(listTexts(), before + QStringList{"dave"});
    const auto saved = fromFile("dave");
    QVERIFY(saved && saved->checkPassword("dave-pw"));
}

// The disk is full when a user is deleted or a password changed: the users file keeps what
// it held, and so does the panel (the user is still listed and signs in with the old
// password only), so that the next start finds what the operator was shown; with room
// again the same action goes through.
void TestFormCtrlsPassword::fullDiskUndoesDeleteAndChange_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("delete") << true;
    QTest::newRow("change password") << false;
}

// Runs one and the same action twice, first on a full disk and then with room. That shows both
// that the failure was undone completely and that it left nothing behind to block a second try.
void TestFormCtrlsPassword::fullDiskUndoesDeleteAndChange()
{
    QFETCH(bool, deleting);
    const QStringList before = listTexts();
    Mivo::UserManager& users = m_h->store()->userManager();
    m_boxes->answer = QMessageBox::Yes; // the delete's question
    // The entry is chosen and the password fields are filled on every run, so the second run does
    // not depend on what the first left in them.
    const auto act = [&] {
        choose("bob");
        if (!deleting) {
            m_page->findChild<QLineEdit*>("leOldPassword")->setText("bob-pw");
            m_page->findChild<QLineEdit*>("leChgPassword")->setText("new-pw");
            m_page->findChild<QLineEdit*>("lePConfPassword")->setText("new-pw");
        }
        PageHarness::click(named(deleting ? "pbDelete" : "pbChange"));
    };
    onFullDisk(act);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(listTexts(), before);
    QVERIFY(users.findUser("bob"));
    QCOMPARE(users.findUser("bob")->accessLevel(), 3);
    // Both passwords are tried: the new one must not work and the old one must. Checking only the
    // old one would not notice a manager that had taken the new one over as well.
    QVERIFY(!users.login("bob", "new-pw"));
    QVERIFY(users.login("bob", "bob-pw"));

    // Drops the boxes of the failed attempt, so that the count below covers only the second run.
    m_boxes->boxes.clear();
    act();
    if (deleting) {
        // One box in all: the question. A delete that goes through raises no further message,
        // unlike a password change, which confirms.
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.first().text, QString("Delete user bob?"));
        QVERIFY(!users.findUser("bob"));
        QVERIFY(!fromFile("bob"));
        QVERIFY(!entry("bob"));
    } else {
        QCOMPARE(m_boxes->lastInformativeText(), QString("Password updated! Press OK to proceed."));
        const auto saved = fromFile("bob");
        QVERIFY(saved && saved->checkPassword("new-pw"));
        QVERIFY(users.login("bob", "new-pw"));
    }
    // bob missing from the file would also be the result of a file that no longer loads; alice
    // being found rules that out.
    QVERIFY(fromFile("alice"));
}

// Each row leaves out exactly one of the three inputs and fills the other two, so each of the
// page's conditions is tested by itself.
void TestFormCtrlsPassword::addUserIgnoresMissingInput_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("no name") << "" << "pw" << 1;
    QTest::newRow("no password") << "erin" << "" << 1;
    QTest::newRow("no level") << "erin" << "pw" << 0;
}

void TestFormCtrlsPassword::addUserIgnoresMissingInput()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, level);
    m_page->findChild<QLineEdit*>("leNewUserName")->setText(name);
    m_page->findChild<QLineEdit*>("leNewPassword")->setText(password);
    m_page->findChild<QComboBox*>("cbNewLevel")->setCurrentIndex(level);
    const QStringList before = listTexts();
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));
    QCOMPARE(listTexts(), before);
    // In the row without a name there is no "erin" to find; there the unchanged list is the check
    // that counts.
    QVERIFY(!m_h->store()->userManager().findUser("erin"));
    // Missing input is passed over in silence. The refusals with a message are for complete input
    // that is not allowed.
    QVERIFY(m_boxes->boxes.isEmpty());
    // The fields keep what was typed.
    QCOMPARE(m_page->findChild<QLineEdit*>("leNewUserName")->text(), name);
    QCOMPARE(m_page->findChild<QComboBox*>("cbNewLevel")->currentIndex(), level);
}

// Three steps on one page: a name already taken, a level above the operator's, and the same
// request at the operator's own level. They build on each other and cannot be reordered.
void TestFormCtrlsPassword::addUserRefusals()
{
    auto* name = m_page->findChild<QLineEdit*>("leNewUserName");
    auto* password = m_page->findChild<QLineEdit*>("leNewPassword");
    auto* level = m_page->findChild<QComboBox*>("cbNewLevel");

    // An existing name: the inputs are cleared, nothing is saved.
    name->setText("alice");
    password->setText("other");
    // Level 3 is within the operator's level 4, so the taken name is the only reason left for a
    // refusal.
    level->setCurrentIndex(3);
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));
    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(m_boxes->boxes.last().text, kHeader);
    QCOMPARE(m_boxes->lastInformativeText(), QString("Sorry! This user already exists! Press OK to proceed."));
    QCOMPARE(m_boxes->boxes.last().icon, QMessageBox::Information);
    QVERIFY(name->text().isEmpty() && password->text().isEmpty());
    QCOMPARE(level->currentIndex(), 0);
    // alice still has her old password, so the refused request did not overwrite her account with
    // the password "other".
    QVERIFY(m_h->store()->userManager().findUser("alice")->checkPassword("alice-pw"));

    // A level above the operator's own is refused.
    PanelState::currentAccessLevel = 2;
    // The operator level was lowered to 2 after the page was built. The refusal below shows that
    // the page compares against the level at the time of the click and not one it remembered.
    name->setText("frank");
    password->setText("frank-pw");
    level->setCurrentIndex(3);
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));
    QCOMPARE(m_boxes->lastInformativeText(),
             QString("Sorry! You cannot create a user above your own level! Press OK to proceed."));
    QVERIFY(!m_h->store()->userManager().findUser("frank"));
    QVERIFY(!fromFile("frank"));
    QVERIFY(!entry("frank"));

    // Its own level is allowed.
    level->setCurrentIndex(2);
    // Name and password are not entered again: a refusal for the level leaves the inputs as they
    // were, while a name already taken clears them. Only the level has to be corrected from 3 to
    // 2.
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));
    QVERIFY(fromFile("frank"));
    QCOMPARE(fromFile("frank")->accessLevel(), 2);
}

// The successful case. The old password is right, and the new one is not empty and confirmed; the
// refusals below each break one of these conditions.
void TestFormCtrlsPassword::changePassword()
{
    choose("alice");
    m_page->findChild<QLineEdit*>("leOldPassword")->setText("alice-pw");
    m_page->findChild<QLineEdit*>("leChgPassword")->setText("new-pw");
    m_page->findChild<QLineEdit*>("lePConfPassword")->setText("new-pw");
    PageHarness::click(named("pbChange"));

    QCOMPARE(m_boxes->lastInformativeText(), QString("Password updated! Press OK to proceed."));
    const auto saved = fromFile("alice");
    QVERIFY(saved);
    QVERIFY(saved->checkPassword("new-pw"));
    QVERIFY(!saved->checkPassword("alice-pw"));
    // The level is checked because a change that stored the user anew could lose it while the
    // password still looked right.
    QCOMPARE(saved->accessLevel(), 1);
    QVERIFY(m_h->store()->userManager().login("alice", "new-pw"));
    for (const char* field : {"leOldPassword", "leChgPassword", "lePConfPassword"})
        QVERIFY(m_page->findChild<QLineEdit*>(field)->text().isEmpty());
    // The choice and the list stay.
    QCOMPARE(m_page->findChild<QLineEdit*>("leUserNameDel")->text(), QString("alice"));
    QVERIFY(entry("alice"));
}

void TestFormCtrlsPassword::changePasswordRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("oldPassword");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // Each row breaks one rule only. Here the new password and its confirmation match, so only the
    // old password can be the cause.
    QTest::newRow("wrong old password") << "alice" << "guess" << "n" << "n"
                                        << "Sorry! Wrong previous password! Press OK to proceed.";
    QTest::newRow("confirmation differs") << "alice" << "alice-pw" << "n1" << "n2"
                                          << "Sorry! New passwords do not match! Press OK to proceed.";
    // Both new fields are empty and therefore equal, so the comparison with the confirmation lets
    // this pass; it takes a check of its own to refuse it.
    QTest::newRow("empty new password") << "alice" << "alice-pw" << "" << ""
                                        << "Sorry! The new password must not be empty! Press OK to proceed.";
    QTest::newRow("level entry") << "User Level 3" << "x" << "n" << "n"
                                 << "Sorry! User name does not match! Press OK to proceed.";
    // A user who happens to carry a level entry's name is not reached through that entry.
    QTest::newRow("level entry, user of that name") << "User Level 2" << "x-pw" << "n" << "n"
                                                    << "Sorry! User name does not match! Press OK to proceed.";
    // The built-in service accounts: the message says why, also with the right password.
    const QString builtIn = "Sorry! This is a built-in service account: its password is set by the "
                            "installation and cannot be changed here! Press OK to proceed.";
    // Both service accounts are tried with their right passwords, so the refusal has to come from
    // the account itself and not from the password check.
    QTest::newRow("root") << "root" << "root-pw" << "n" << "n" << builtIn;
    QTest::newRow("builder") << ShellSettings::builderAccount().name << "b-pw" << "n" << "n" << builtIn;
}

// One pattern for all rows: the expected message appears, the file stays the same byte for byte,
// and the three password fields are emptied so that nothing typed stays on the screen.
void TestFormCtrlsPassword::changePasswordRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, oldPassword);
    QFETCH(QString, newPassword);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    // Closed before the click so the test holds no open handle while the page works. Opening it
    // again below reads whatever is at that path by then, even if the file was replaced.
    file.close();

    choose(user);
    m_page->findChild<QLineEdit*>("leOldPassword")->setText(oldPassword);
    m_page->findChild<QLineEdit*>("leChgPassword")->setText(newPassword);
    m_page->findChild<QLineEdit*>("lePConfPassword")->setText(confirm);
    PageHarness::click(named("pbChange"));

    QCOMPARE(m_boxes->lastInformativeText(), message);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    for (const char* field : {"leOldPassword", "leChgPassword", "lePConfPassword"})
        QVERIFY(m_page->findChild<QLineEdit*>(field)->text().isEmpty());
}

// A guest who knows a user's password changes nothing in the users file: refused with the
// gate's message before anything is asked or written.
void TestFormCtrlsPassword::changePasswordNeedsAnOperator()
{
    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    choose(QStringLiteral("alice"));
    m_page->findChild<QLineEdit*>("leOldPassword")->setText(QStringLiteral("alice-pw"));
    m_page->findChild<QLineEdit*>("leChgPassword")->setText(QStringLiteral("guest-pw"));
    m_page->findChild<QLineEdit*>("lePConfPassword")->setText(QStringLiteral("guest-pw"));
    // Set up before the click, because a spy only records signals sent after it was connected.
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    // Guest level in the store for the click alone, raised to 1 again straight after. The old
    // password is right and the new one confirmed, so the access level is the only thing that can
    // stop the change.
    m_h->store()->accessLevel(0);
    PageHarness::click(named("pbChange"));
    m_h->store()->accessLevel(1);

    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("Change: access level 1 needed!"));
    QVERIFY(m_boxes->boxes.isEmpty());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(m_h->store()->userManager().findUser("alice")->checkPassword("alice-pw"));
    for (const char* field : {"leOldPassword", "leChgPassword", "lePConfPassword"})
        QVERIFY(m_page->findChild<QLineEdit*>(field)->text().isEmpty());
}

// The rows follow one rule: the entry's level has to be below the operator's, and equal is not
// enough. For level 4, bob (3) gives true and carol (4) false; for level 99, the builder account
// (98) gives true. Level entries follow the same rule as users.
void TestFormCtrlsPassword::deleteEnabling_data()
{
    QTest::addColumn<int>("operatorLevel");
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("1: level 1 entry") << 1 << "User Level  1" << false;
    QTest::newRow("1: user of level 1") << 1 << "alice" << false;
    QTest::newRow("4: level 3 entry") << 4 << "User Level 3" << true;
    QTest::newRow("4: user of level 3") << 4 << "bob" << true;
    QTest::newRow("4: user of level 4") << 4 << "carol" << false;
    QTest::newRow("4: level 4 entry") << 4 << "User Level 4" << false;
    QTest::newRow("4: builder") << 4 << ShellSettings::builderAccount().name << false;
    QTest::newRow("99: builder") << 99 << ShellSettings::builderAccount().name << true;
    QTest::newRow("100: root") << 100 << "root" << false;
}

void TestFormCtrlsPassword::deleteEnabling()
{
    QFETCH(int, operatorLevel);
    QFETCH(QString, entryText);
    QFETCH(bool, enabled);
    // Set before the click on the entry, since the buttons are enabled or disabled when an entry
    // is chosen.
    PanelState::currentAccessLevel = operatorLevel;
    choose(entryText);
    QCOMPARE(m_page->findChild<QDialogButtonBox*>("buttonBoxDelete")->isEnabled(), enabled);
}

// Delete asks "Delete user bob?" first, No the default: Return keeps the user; Yes deletes
// the user, from the list and from the users file.
void TestFormCtrlsPassword::deleteChosenUser()
{
    // Filled by the handler below, which runs while the click on Delete is still being handled;
    // the values can be checked once the click returns.
    QStringList asked;
    QString picture;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A handler of its own, because this half has to look at the box itself and answer it with the
    // Return key, which takes whatever button is the default.
    ModalBox::setHandler([&](QMessageBox& box) {
        asked << box.text() << box.informativeText();
        buttons = box.standardButtons();
        icon = box.icon();
        // The picture is queued and not taken at once, since the box is not on the screen yet when
        // the handler starts. With the box as context, the call is dropped if the box is gone by
        // then.
        QTimer::singleShot(0, &box, [&] { picture = PageHarness::saveScreen(&box, "formCtrlsPassword_deleteQuestion"); });
        return PressconTest::answerWithReturn(box);
    });
    choose("bob");
    PageHarness::click(named("pbDelete"));
    // The handler above refers to variables of this function, so a recorder has to take over
    // again. The old one is destroyed first: a plain assignment would make the new recorder while
    // the old one still existed.
    m_boxes.reset();
    m_boxes = std::make_unique<BoxRecorder>();
    QCOMPARE(asked, QStringList({"Delete user bob?", "Press Yes to confirm.\n Press No to discard."}));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(icon, QMessageBox::Question);
    QVERIFY(!picture.isEmpty());
    QVERIFY(m_h->store()->userManager().findUser("bob"));
    QVERIFY(fromFile("bob"));
    QVERIFY(entry("bob"));

    choose("bob");
    m_boxes->answer = QMessageBox::Yes;
    PageHarness::click(named("pbDelete"));
    // Back to Ok once the question is answered, so later boxes are not answered with Yes.
    m_boxes->answer = QMessageBox::Ok;
    QCOMPARE(m_boxes->boxes.size(), 1);
    QCOMPARE(m_boxes->boxes.first().text, QString("Delete user bob?"));
    QVERIFY(!m_h->store()->userManager().findUser("bob"));
    QVERIFY(!fromFile("bob"));
    QVERIFY(fromFile("alice"));
    QVERIFY(!entry("bob"));
    QVERIFY(m_page->findChild<QLineEdit*>("leUserNameDel")->text().isEmpty());
    // Both the name field and the selection have to be empty after a delete; a selection left
    // behind would let the next Delete act on a neighbouring entry.
    QVERIFY(m_page->findChild<QListWidget*>("listUsers")->selectedItems().isEmpty());

    // Delete without a choice changes nothing.
    const QStringList before = listTexts();
    PageHarness::click(named("pbDelete"));
    QCOMPARE(listTexts(), before);
}

void TestFormCtrlsPassword::deleteLevelEntryKeepsIt()
{
    // The level entry "User Level 2" stands for no user: neither it nor the user who happens
    // to carry that name goes.
    choose("User Level 2");
    // The operator has level 4 and the entry level 2, so the button is enabled and the click
    // really reaches the delete code.
    QVERIFY(m_page->findChild<QDialogButtonBox*>("buttonBoxDelete")->isEnabled());
    PageHarness::click(named("pbDelete"));
    QCOMPARE(listTexts().mid(0, 4), QStringList({"User Level  1", "User Level 2", "User Level 3", "User Level 4"}));
    // The user of that name must remain in memory and in the file: the page has to go by the entry
    // that was chosen and not look its text up among the users.
    QVERIFY(m_h->store()->userManager().findUser("User Level 2"));
    QVERIFY(fromFile("User Level 2"));
    QVERIFY(m_page->findChild<QLineEdit*>("leUserNameDel")->text().isEmpty());
}

void TestFormCtrlsPassword::deleteOnlyTheChosenEntry()
{
    auto* field = m_page->findChild<QLineEdit*>("leUserNameDel");
    // Read-only stops typing but not setText(), which the next step uses to bring the field and
    // the chosen entry out of step.
    QVERIFY(field->isReadOnly());

    // A name put into the field after the choice deletes nobody.
    choose("bob");
    field->setText("alice");
    // The field says alice while the chosen entry is bob. Neither may go, which needs field and
    // choice to agree before anything is deleted.
    PageHarness::click(named("pbDelete"));
    QVERIFY(fromFile("alice"));
    QVERIFY(fromFile("bob"));
    QVERIFY(entry("alice") && entry("bob"));

    // Cancel empties the field but keeps the choice; Delete then only clears the choice.
    choose("bob");
    PageHarness::click(button("buttonBoxDelete", QDialogButtonBox::Cancel));
    QVERIFY(field->text().isEmpty());
    // The field is empty but bob is still selected in the list. Acting on the selection alone
    // would delete him here.
    PageHarness::click(named("pbDelete"));
    QVERIFY(fromFile("bob"));
    QVERIFY(entry("bob"));

    // The operator's level is checked again when Delete runs.
    choose("bob");
    PanelState::currentAccessLevel = 2;
    // The buttons were enabled when bob (level 3) was chosen at level 4 and are not updated by the
    // change to 2, so the click still gets through and the check has to be made again at this
    // point.
    PageHarness::click(named("pbDelete"));
    QCOMPARE(m_boxes->lastInformativeText(), QString("Sorry! You cannot delete this user! Press OK to proceed."));
    QVERIFY(fromFile("bob"));
}

void TestFormCtrlsPassword::protectedAccounts()
{
    // 101 is above both accounts (100 and 98), so the comparison of levels would allow the delete.
    // The refusal has to come from the accounts being protected.
    PanelState::currentAccessLevel = 101;
    for (const QString& name : {QStringLiteral("root"), ShellSettings::builderAccount().name}) {
        m_boxes->clear();
        choose(name);
        PageHarness::click(named("pbDelete"));
        QCOMPARE(m_boxes->lastInformativeText(), QString("Sorry! You cannot delete this user! Press OK to proceed."));
        QVERIFY(fromFile(name.toStdString()));
        QVERIFY(entry(name));
        // The choice stays after the refusal.
        QCOMPARE(m_page->findChild<QLineEdit*>("leUserNameDel")->text(), name);
    }
}

void TestFormCtrlsPassword::keepsUsersTheManagerHolds()
{
    // A user the manager holds but the file does not (a built-in account the main window
    // made) survives the page's load.
    m_h->destroy(m_page);
    Mivo::UserManager& users = m_h->store()->userManager();
    // Added to the manager only, between two pages and without a save, so the file does not know
    // this user when the next page loads it.
    QVERIFY(users.addUser(Mivo::User("service", "svc-pw", 100)));
    m_page = build();
    QVERIFY(users.findUser("service"));
    QVERIFY(users.findUser("service")->checkPassword("svc-pw"));
    QStringList names;
    for (const Mivo::User& u : users.users())
        names << QString::fromStdString(u.username());
    // alice and root are both held by the manager and present in the file. A load that merely
    // appended would list them twice, one that replaced everything would lose "service"; merging
    // by name satisfies both checks.
    QCOMPARE(names.count("alice"), 1);
    QCOMPARE(names.count("root"), 1);
    QVERIFY(entry("service"));
    QCOMPARE(listTexts().count("alice"), 1);
}

void TestFormCtrlsPassword::unreadableUsersFileIsKept()
{
    // The page has already loaded the good file, so it has to go first; the broken one is then
    // what the next page finds when it is built.
    m_h->destroy(m_page);
    const QByteArray broken("this is not a users file\n\x01\x02");
    {
        // The block closes the file, and so flushes it, before the new page reads it.
        QFile file(m_h->filePath(".mb_bzds"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(broken);
    }
    m_page = build();
    m_page->findChild<QLineEdit*>("leNewUserName")->setText("erin");
    m_page->findChild<QLineEdit*>("leNewPassword")->setText("erin-pw");
    m_page->findChild<QComboBox*>("cbNewLevel")->setCurrentIndex(1);
    // A valid request, so only the unreadable file can be in the way. Saving here would replace
    // contents the page could not read, and with them whatever users they held.
    PageHarness::click(button("buttonBoxNewUser", QDialogButtonBox::Ok));

    // The failure is said, and the file stays as it was.
    QCOMPARE(m_boxes->lastInformativeText(),
             QString("Sorry! The users file could not be written! Press OK to proceed."));
    QFile file(m_h->filePath(".mb_bzds"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), broken);
}

// Fills the inputs and chooses an entry so that the picture shows the page in use. The check is
// only that a picture was saved; its content is compared with nothing.
void TestFormCtrlsPassword::picture()
{
    choose("bob");
    m_page->findChild<QLineEdit*>("leNewUserName")->setText("dave");
    m_page->findChild<QLineEdit*>("leNewPassword")->setText("secret");
    m_page->findChild<QComboBox*>("cbNewLevel")->setCurrentIndex(2);
    QVERIFY(!PageHarness::saveScreen(m_page, "formCtrlsPassword").isEmpty());
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included because
// the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestFormCtrlsPassword)
#include "tst_formctrlspassword.moc"
