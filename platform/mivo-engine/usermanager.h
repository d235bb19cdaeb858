#pragma once
// The user list inside the store, and the users file ("./.mb_bzds").
//
// Users file: UTF-8 text, LF line ends, written atomically (Mivo::writeFile) with mode 0600.
//   line 1: "mivo-users 1"
//   then one line per user: <name, percent-encoded> TAB <level> TAB <digest>
//   digest: "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>" (32-byte key)
// No password is ever stored in clear text.
//
// A file that exists but cannot be read or parsed is reported on standard error, the
// list stays as it was, and save() to that file is refused until a later load() of it
// succeeds: a file that fails to load is never overwritten. A missing file loads as an
// empty list.
#include "user.h"

#include <boost/optional.hpp>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Mivo {

class DataStore;

class UserManager {
public:
    explicit UserManager(DataStore* store = nullptr);

    // Replaces the list by the file's users. True when the file was read; false when it
    // is missing (list emptied) or fails to load (list kept, file protected).
    bool load(const std::string& path);
    // Writes the list. False when refused (the file failed to load) or not written.
    bool save(const std::string& path);
    // Whether save(path) would be refused because the file failed to load.
    bool isProtected(const std::string& path) const;

    boost::optional<User> findUser(const std::string& name) const;
    // Adds a user (its password is stored as a salted digest). Refuses a duplicate name
    // and an empty name.
    bool addUser(const User& user);
    // True when a user of that name was removed.
    bool delUser(const std::string& name);
    // Matches on the name only.
    bool delUser(const User& user);
    // A copy of the list, in the manager's order.
    std::vector<User> users() const;

    // True iff the user exists and the password matches. Then loggedIn() is that user
    // and the store's access level is set to the user's level (through accessLevel(int)).
    bool login(const std::string& name, const std::string& password);
    // Afterwards loggedIn() is empty; the store's access level is not changed.
    void logout();
    boost::optional<User> loggedIn() const;

private:
    DataStore* m_store;
    mutable std::mutex m_mutex;
    std::vector<User> m_users;
    boost::optional<User> m_loggedIn;
    std::set<std::string> m_protected; // absolute paths of files that failed to load
};

} // namespace Mivo
