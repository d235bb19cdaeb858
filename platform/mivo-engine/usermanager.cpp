/*
 * Keeps the list of users and the logged-in user in memory, and moves the list to and from a text
 * file. load() parses into a local list and swaps it in only on success; on failure it records the
 * absolute path in m_protected, which save() consults before writing. addUser() converts passwords
 * to digests before storing them, and login() checks a copy of the user and then passes the level
 * to the store. One mutex guards the list, the login and the protected paths, while file access
 * and key derivation run outside it.
 */
#include "usermanager.h"
#include "fileoutput.h"

#include "datastore.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <algorithm>
#include <iostream>

namespace Mivo {

namespace {

const QByteArray kHeader = "mivo-users 1";

// Gives a relative path and its absolute form the same key in m_protected.
std::string absolutePath(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();
}

void report(const std::string& text)
{
    // The message is joined first and handed over in one piece, so its parts are not separate
    // writes that other output could split.
    std::cerr << ("ENGINE: " + text + "\n") << std::flush;
}

// Parses the whole file; false with a reason on the first fault.
bool parseUsers(const QByteArray& data, std::vector<User>& out, std::string& why)
{
    QList<QByteArray> lines = data.split('\n');
    // The line end after the last user leaves an empty last element, which is not a line of the
    // file.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty() || lines.first() != kHeader) {
        why = "line 1: not a users file";
        return false;
    }
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        if (line.isEmpty())
            continue;
        const QList<QByteArray> f = line.split('\t');
        if (f.size() != 3) {
            why = where + ": expected three fields";
            return false;
        }
        // Names are decoded only after the split, so a tab or line end inside a name cannot be
        // taken for a separator.
        const QByteArray name = QByteArray::fromPercentEncoding(f[0]);
        bool ok = false;
        const int level = f[1].toInt(&ok);
        if (name.isEmpty() || !ok) {
            why = where + ": bad user name or level";
            return false;
        }
        const std::string digest = f[2].toStdString();
        // fromDigest() accepts whatever it is given, so the digest has to be verified before the
        // user is built.
        if (!User::isDigestText(digest)) {
            why = where + ": bad password digest";
            return false;
        }
        const std::string n = name.toStdString();
        const bool dup = std::any_of(out.begin(), out.end(),
                                     [&](const User& u) { return u.username() == n; });
        // The first line with a name wins; later duplicates are dropped without failing the load.
        if (!dup)
            out.push_back(User::fromDigest(n, digest, level));
    }
    return true;
}

} // namespace

UserManager::UserManager(DataStore* store)
    : m_store(store)
{
}

bool UserManager::load(const std::string& path)
{
    const std::string abs = absolutePath(path);
    QFile file(QString::fromStdString(path));
    // With no file there is nothing to preserve, so the protection is lifted as well and a
    // following save() may create the file.
    if (!file.exists()) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_users.clear();
        m_protected.erase(abs);
        return false;
    }
    // Filled without the lock and moved into m_users at the end, so a fault halfway through the
    // file leaves the current list intact.
    std::vector<User> loaded;
    std::string why;
    bool ok = false;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString().toStdString();
    } else {
        const QByteArray data = file.readAll();
        // readAll() can return partial data after a read error, so the error state is tested
        // before the data is parsed.
        ok = file.error() == QFileDevice::NoError && parseUsers(data, loaded, why);
        // parseUsers() gives its own reason; an empty one means that the read itself failed.
        if (!ok && why.empty())
            why = file.errorString().toStdString();
    }
    std::lock_guard<std::mutex> lk(m_mutex);
    if (!ok) {
        m_protected.insert(abs);
        report("users file " + path + " cannot be loaded (" + why
               + "); it is kept and will not be overwritten");
        return false;
    }
    m_users = std::move(loaded);
    m_protected.erase(abs);
    return true;
}

bool UserManager::isProtected(const std::string& path) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_protected.count(absolutePath(path)) != 0;
}

bool UserManager::save(const std::string& path)
{
    QByteArray data = kHeader + '\n';
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_protected.count(absolutePath(path)) != 0) {
            report("users file " + path + " failed to load; it is not overwritten");
            return false;
        }
        // The text is built under the lock and written after its release, so a slow disk does not
        // hold up logins. The digest field is filled for each user, because load() and addUser()
        // put only digested users into the list.
        for (const User& u : m_users) {
            data += QByteArray::fromStdString(u.username()).toPercentEncoding() + '\t'
                + QByteArray::number(u.accessLevel()) + '\t'
                + QByteArray::fromStdString(u.digest()) + '\n';
        }
    }
    std::string why;
    if (!writeFile(path, data.toStdString(), true, why)) {
        report("users file " + path + " cannot be written: " + why);
        return false;
    }
    return true;
}

boost::optional<User> UserManager::findUser(const std::string& name) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    for (const User& u : m_users)
        if (u.username() == name)
            return u;
    return boost::none;
}

bool UserManager::addUser(const User& user)
{
    if (user.username().empty())
        return false;
    // A first check that spares a known name the costly derivation. findUser() locks by itself, so
    // it has to run before the lock below is taken.
    if (findUser(user.username()))
        return false;
    const User stored = user.digested(); // slow: outside the lock
    std::lock_guard<std::mutex> lk(m_mutex);
    // Checked again because another thread may have added the same name while the digest was being
    // computed.
    for (const User& u : m_users)
        if (u.username() == user.username())
            return false;
    m_users.push_back(stored);
    return true;
}

bool UserManager::delUser(const std::string& name)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto it = std::find_if(m_users.begin(), m_users.end(),
                                 [&](const User& u) { return u.username() == name; });
    if (it == m_users.end())
        return false;
    m_users.erase(it);
    return true;
}

bool UserManager::delUser(const User& user)
{
    return delUser(user.username());
}

std::vector<User> UserManager::users() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_users;
}

bool UserManager::login(const std::string& name, const std::string& password)
{
    // findUser() returns a copy, so the slow password check runs without the lock and is not
    // disturbed if the list changes meanwhile.
    const boost::optional<User> u = findUser(name);
    if (!u || !u->checkPassword(password))
        return false;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // This is a snapshot of the user; later changes to the list do not alter it.
        m_loggedIn = *u;
    }
    // The store is called after the lock is released, so the mutex is not held while the store
    // does its work.
    if (m_store)
        m_store->accessLevel(u->accessLevel());
    return true;
}

void UserManager::logout()
{
    std::lock_guard<std::mutex> lk(m_mutex);
    m_loggedIn = boost::none;
}

boost::optional<User> UserManager::loggedIn() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_loggedIn;
}

} // namespace Mivo
