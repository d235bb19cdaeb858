#pragma once
// One panel user: name, password, access level.
// The password field holds either the clear text a caller passed to the constructor, or
// (for users kept by UserManager and read from the users file) a salted PBKDF2-SHA256
// digest "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>". checkPassword() hides
// the difference. operator<< prints no password.
#include <cstdint>
#include <ostream>
#include <string>

namespace Mivo {

class User {
public:
    User();
    User(const std::string& username, const std::string& password, int32_t accessLevel);
    User(const User& other) = default;
    User& operator=(const User& other) = default;
    ~User();

    const std::string& username() const { return m_username; }
    int accessLevel() const { return m_accessLevel; }
    bool checkPassword(const std::string& text) const;

    // True when the password field holds a digest.
    bool hasDigest() const { return m_digest; }
    // A copy whose password field is a freshly salted digest of this user's clear
    // password (or this user unchanged when it already holds a digest).
    User digested() const;
    // A record from a stored digest (users file).
    static User fromDigest(const std::string& username, const std::string& digest,
                           int32_t accessLevel);
    // The stored digest (empty for a user holding a clear password).
    std::string digest() const { return m_digest ? m_password : std::string(); }

    static bool isDigestText(const std::string& text);
    // Iterations of new digests.
    static constexpr int kIterations = 60000;

private:
    std::string m_username;
    std::string m_password;
    int32_t m_accessLevel = 0;
    bool m_digest = false;
};

// Prints "User(<name>, level <n>)": never the password.
std::ostream& operator<<(std::ostream& os, const User& user);

} // namespace Mivo
