/*
 * Holds one user's credentials and checks a typed password against them. m_password contains
 * either clear text or a digest text, and m_digest tells which. digested() turns the first form
 * into the second with a random salt and PBKDF2, and checkPassword() repeats that derivation with
 * the salt and iteration count read back from the digest text. Both forms end in the same
 * constant-time comparison.
 */
#include "user.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace Mivo {

namespace {

const char kPrefix[] = "pbkdf2-sha256";
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 1000000; // a tampered file must not stall a login for minutes

struct Digest {
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

bool parseDigest(const std::string& text, Digest& out)
{
    // The Base64 alphabet has no '$', so a well-formed digest splits into exactly four parts:
    // prefix, iterations, salt and key.
    const QList<QByteArray> parts = QByteArray::fromStdString(text).split('$');
    if (parts.size() != 4 || parts[0] != kPrefix)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations <= 0 || iterations > kMaxIterations)
        return false;
    // With the abort option a stray character makes the decoding fail; the default would skip it
    // and accept a damaged text.
    const auto salt = QByteArray::fromBase64Encoding(parts[2], QByteArray::AbortOnBase64DecodingErrors);
    const auto key = QByteArray::fromBase64Encoding(parts[3], QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !key || salt.decoded.isEmpty() || key.decoded.size() != kKeyBytes)
        return false;
    // The result is written only after all checks have passed, so a refused text leaves it
    // untouched.
    out.iterations = iterations;
    out.salt = salt.decoded;
    out.key = key.decoded;
    return true;
}

QByteArray derive(const std::string& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              QByteArray::fromStdString(password), salt,
                                              iterations, kKeyBytes);
}

// The loop runs over all bytes and gathers differences in one value, so its duration does not show
// where the first mismatch is. Only a difference in length returns early.
bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

User::User() = default;

User::User(const std::string& username, const std::string& password, int32_t accessLevel)
    : m_username(username)
    , m_password(password)
    , m_accessLevel(accessLevel)
{
}

User::~User() = default;

bool User::isDigestText(const std::string& text)
{
    Digest d;
    return parseDigest(text, d);
}

User User::fromDigest(const std::string& username, const std::string& digest, int32_t accessLevel)
{
    // The text is not checked here; callers pass one that isDigestText() accepted or that
    // digested() built.
    User u(username, digest, accessLevel);
    u.m_digest = true;
    return u;
}

User User::digested() const
{
    // Deriving again would hash the digest text itself, and the real password would no longer
    // match.
    if (m_digest)
        return *this;
    // A new salt for each call makes two users with the same password get different digests.
    QByteArray salt(kSaltBytes, '\0');
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = derive(m_password, salt, kIterations);
    const std::string digest = std::string(kPrefix) + "$" + std::to_string(kIterations) + "$"
        + salt.toBase64().toStdString() + "$" + key.toBase64().toStdString();
    return fromDigest(m_username, digest, m_accessLevel);
}

bool User::checkPassword(const std::string& text) const
{
    if (!m_digest)
        return equalConstantTime(QByteArray::fromStdString(m_password), QByteArray::fromStdString(text));
    Digest d;
    if (!parseDigest(m_password, d))
        return false;
    // The iteration count comes from the stored text, not from kIterations, so existing digests
    // keep working when that constant changes.
    return equalConstantTime(derive(text, d.salt, d.iterations), d.key);
}

std::ostream& operator<<(std::ostream& os, const User& user)
{
    return os << "User(" << user.username() << ", level " << user.accessLevel() << ")";
}

} // namespace Mivo
