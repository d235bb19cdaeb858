// Users and the users file: login, digests, atomic 0600 file, corrupt files kept.
#include "datastore.h"
#include "stderrcapture.h"
#include "user.h"
#include "usermanager.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sstream>
#include <sys/stat.h>

using namespace Mivo;

namespace {

// A file that cannot be opened reads as an empty array. A comparison with empty content therefore
// does not prove that the file exists; the corrupt-file test counts the directory entries for
// that.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// Replaces the whole content. An existing file keeps its permission bits, because it is truncated
// and not created anew. The data reaches the disk when f goes out of scope, so a caller may load
// the path straight after the call.
void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
}

mode_t fileMode(const QString& path)
{
    // Zeroed first, so a stat that fails gives mode 0, and a comparison with 0600 then fails
    // instead of reading stray memory.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // The mask drops the file type bits: a regular file's 0100600 becomes 0600.
    return st.st_mode & 0777;
}

} // namespace

// Exercises UserManager on its own and as part of a DataStore, where a login also sets the store's
// access level. The file tests run save and load against a path in a fresh temporary directory, so
// no slot depends on a file left by another. Load has three outcomes that the slots keep apart:
// success replaces the list, a missing file empties it, and a corrupt file leaves it alone and
// blocks later saves to that path.
class TestUsers : public QObject {
    Q_OBJECT

private slots:
    void loginRightAndWrong();
    void recordsAndPrinting();
    void fileRoundTripHoldsNoClearText();
    void secondLoadKeepsEachUserOnce();
    void missingFileLoadsEmpty();
    void corruptFileIsReportedAndKept_data();
    void corruptFileIsReportedAndKept();
    void successfulLoadLiftsProtection();
};

void TestUsers::loginRightAndWrong()
{
    const auto store = DataStore::fromText("var Dummy int\n");
    UserManager& um = store->userManager();
    QVERIFY(um.addUser(User("anna", "s3cr3t", 3)));
    QVERIFY(um.addUser(User("root", "t00r", 100)));

    // The refused attempts come first, while the level is still 0, so a level raised by a failed
    // login would show in the check after them.
    QVERIFY(!um.login("anna", "wrong"));
    QVERIFY(!um.login("anna", ""));
    QVERIFY(!um.login("nobody", "s3cr3t"));
    QVERIFY(!um.loggedIn());
    QCOMPARE(store->accessLevel(), 0);

    // Capturing starts after the failed logins, so the text examined below belongs to the
    // successful one.
    StderrCapture cap;
    QVERIFY(um.login("anna", "s3cr3t"));
    const QByteArray err = cap.text();
    QVERIFY(um.loggedIn());
    QCOMPARE(um.loggedIn()->username(), std::string("anna"));
    QCOMPARE(store->accessLevel(), 3);
    QVERIFY(err.contains("ENGINE: setting current access level to 3\n"));
    QVERIFY(!err.contains("s3cr3t"));

    um.logout();
    QVERIFY(!um.loggedIn());
    QCOMPARE(store->accessLevel(), 3); // the panel keeps its own level

    // The level kept after the logout is 3, so reading 100 next shows that a new login overwrites
    // it.
    QVERIFY(um.login("root", "t00r"));
    QCOMPARE(store->accessLevel(), 100);
}

void TestUsers::recordsAndPrinting()
{
    UserManager um;
    const User anna("anna", "pw-anna", 2);
    QVERIFY(anna.checkPassword("pw-anna"));
    // One character short of the real password: a matching prefix must not be enough.
    QVERIFY(!anna.checkPassword("pw-ann"));
    QVERIFY(um.addUser(anna));
    QVERIFY(!um.addUser(User("anna", "other", 4))); // duplicate name
    QVERIFY(!um.addUser(User("", "x", 1)));
    QVERIFY(um.addUser(User("guest", "", 0)));
    // Four adds were tried and two accepted, anna and guest. An empty password is allowed, an
    // empty name or a name already in the list is not.
    QCOMPARE(um.users().size(), std::size_t(2));
    QCOMPARE(um.users()[0].username(), std::string("anna"));

    const auto found = um.findUser("anna");
    QVERIFY(found);
    QVERIFY(found->hasDigest());
    QVERIFY(found->checkPassword("pw-anna"));
    QCOMPARE(found->accessLevel(), 2);
    // A copied record must carry the digest with it, or the password check on the copy would fail.
    const User copy = *found;
    QVERIFY(copy.checkPassword("pw-anna"));
    QVERIFY(!um.findUser("bob"));

    std::ostringstream os;
    // Prints a record fetched from the manager and the one built here, since neither may show the
    // password or its digest.
    os << *found << anna;
    QVERIFY(os.str().find("pw-anna") == std::string::npos);
    QVERIFY(os.str().find("pbkdf2") == std::string::npos);
    QVERIFY(os.str().find("anna") != std::string::npos);

    QVERIFY(um.delUser(User("guest", "", 0))); // record form matches on the name
    // The call before has already removed guest, so deleting by name finds nothing and returns
    // false.
    QVERIFY(!um.delUser("guest"));
    QVERIFY(um.delUser("anna"));
    QVERIFY(um.users().empty());
}

void TestUsers::fileRoundTripHoldsNoClearText()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(".mb_bzds");
    writeAll(path, ""); // an existing file with the usual umask mode
    // Sets 0644 explicitly, whatever the umask. The 0600 found after the save must then come from
    // save itself.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ReadOther);
    // The header line alone is a valid file with no users, unlike a file of zero length, which
    // counts as corrupt.
    writeAll(path, "mivo-users 1\n");
    {
        // This manager is gone before the file is read back, so the later checks depend on what
        // was written.
        UserManager um;
        QVERIFY(um.load(path.toStdString()));
        QVERIFY(um.addUser(User("anna", "Passw0rd!", 3)));
        // The file separates its fields with tabs. A space and UTF-8 bytes in the name must
        // survive the round trip, and a tab in the password must not split the line.
        QVERIFY(um.addUser(User("Jos\xC3\xA9 M", "tab\there", 4)));
        QVERIFY(um.addUser(User("svc98", "svc-pass-98", 98)));
        QVERIFY(um.save(path.toStdString()));
    }
    QCOMPARE(fileMode(path), mode_t(0600));
    const QByteArray data = readAll(path);
    QVERIFY(!data.contains("Passw0rd!"));
    QVERIFY(!data.contains("tab\there"));
    QVERIFY(!data.contains("svc-pass-98"));
    QVERIFY(data.contains("pbkdf2-sha256$"));

    UserManager again;
    QVERIFY(again.load(path.toStdString()));
    const auto users = again.users();
    QCOMPARE(users.size(), std::size_t(3));
    // Checked by position: users come back in the order in which they were added.
    QCOMPARE(users[1].username(), std::string("Jos\xC3\xA9 M"));
    QCOMPARE(users[2].accessLevel(), 98);
    QVERIFY(again.login("Jos\xC3\xA9 M", "tab\there"));
    // Differs from the real password in the case of one letter only.
    QVERIFY(!again.login("anna", "passw0rd!"));
    QVERIFY(again.login("anna", "Passw0rd!"));
    // Digests are salted: the same password twice gives two different lines.
    UserManager twins;
    twins.addUser(User("a", "same", 1));
    twins.addUser(User("b", "same", 1));
    QVERIFY(twins.findUser("a")->digest() != twins.findUser("b")->digest());
}

// The manager already holds both users when it loads them again. If load appended, the list would
// grow from 2 to 4 and then to 6.
void TestUsers::secondLoadKeepsEachUserOnce()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("users").toStdString();
    UserManager um;
    um.addUser(User("anna", "a", 1));
    um.addUser(User("bert", "b", 2));
    QVERIFY(um.save(path));
    QVERIFY(um.load(path));
    QVERIFY(um.load(path));
    QCOMPARE(um.users().size(), std::size_t(2));
}

// A missing file makes load return false just as a corrupt one does, but here the list is emptied
// and the path stays writable, so a first save can create the file.
void TestUsers::missingFileLoadsEmpty()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(".mb_bzds").toStdString();
    UserManager um;
    um.addUser(User("x", "y", 1));
    QVERIFY(!um.load(path));
    QVERIFY(um.users().empty());
    QVERIFY(!um.isProtected(path));
    um.addUser(User("root", "r", 100));
    QVERIFY(um.save(path));
    QCOMPARE(fileMode(QString::fromStdString(path)), mode_t(0600));
}

void TestUsers::corruptFileIsReportedAndKept_data()
{
    QTest::addColumn<QByteArray>("content");
    // The literal has 21 characters, so the length of 22 takes in its terminating zero byte too.
    QTest::newRow("garbage") << QByteArray("\x01\x02\xff not a users file\n", 22);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("clear-text password") << QByteArray("mivo-users 1\nanna\t3\tsecret\n");
    QTest::newRow("truncated digest") << QByteArray("mivo-users 1\nanna\t3\tpbkdf2-sha256$60000$AAAA\n");
    // The digest has all four of its parts between the $ signs, so the row is aimed at the level,
    // which is a word instead of a number.
    QTest::newRow("bad level") << QByteArray(
        "mivo-users 1\nanna\tthree\tpbkdf2-sha256$1000$c2FsdHNhbHQ=$"
        "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n");
    QTest::newRow("missing field") << QByteArray("mivo-users 1\nanna\t3\n");
}

void TestUsers::corruptFileIsReportedAndKept()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.filePath(".mb_bzds");
    writeAll(path, content);
    UserManager um;
    // Added before the load to show that a corrupt file, unlike a missing one, does not clear the
    // list.
    um.addUser(User("kept", "k", 2));

    StderrCapture cap;
    QVERIFY(!um.load(path.toStdString()));
    QVERIFY(um.isProtected(path.toStdString()));
    QCOMPARE(um.users().size(), std::size_t(1)); // the list stays as it was
    // Gives the manager a changed list to write; save must refuse all the same.
    um.addUser(User("builtin", "b", 99));
    QVERIFY(!um.save(path.toStdString()));
    const QByteArray err = cap.text();
    QVERIFY2(err.contains("cannot be loaded"), err.constData());
    QVERIFY(err.contains(path.toUtf8()));
    QVERIFY(err.contains("not overwritten"));
    QCOMPARE(readAll(path), content); // byte for byte
    // Hidden is needed because the file name starts with a dot. A temporary file left by the
    // refused save would raise the count to 2.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no stray files
    // A relative spelling of the same file is protected too.
    const QString cwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    const bool saved = um.save("./.mb_bzds");
    // The working directory is restored before the check, because a failing QVERIFY returns at
    // once and would leave the process in the temporary directory.
    QDir::setCurrent(cwd);
    QVERIFY(!saved);
    QCOMPARE(readAll(path), content);
}

// Protection belongs to the path as this manager last saw it. Replacing the broken content is not
// what lifts it; the good load in between is, and only then does save write.
void TestUsers::successfulLoadLiftsProtection()
{
    QTemporaryDir dir;
    const std::string path = dir.filePath(".mb_bzds").toStdString();
    writeAll(QString::fromStdString(path), "broken");
    UserManager um;
    QVERIFY(!um.load(path));
    QVERIFY(!um.save(path));
    writeAll(QString::fromStdString(path), "mivo-users 1\n");
    QVERIFY(um.load(path));
    um.addUser(User("anna", "a", 1));
    QVERIFY(um.save(path));
    // A fresh manager proves that the user reached the file and is not just still in memory.
    UserManager check;
    QVERIFY(check.load(path));
    QVERIFY(check.findUser("anna"));
}

QTEST_GUILESS_MAIN(TestUsers)
#include "tst_users.moc"
