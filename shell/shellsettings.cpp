/*
 * Hands out the built-in accounts, the sudo password and the cloud address from the settings
 * store, with a fallback for what is not stored. The getters go through value(), which opens the
 * store anew, so a changed setting counts from the next call on.
 */
#include "shellsettings.h"

#include <QSettings>

const char* const ShellSettings::kBuilderName = "accounts/builderName";
const char* const ShellSettings::kBuilderPassword = "accounts/builderPassword";
const char* const ShellSettings::kServiceName = "accounts/serviceName";
const char* const ShellSettings::kServicePassword = "accounts/servicePassword";
const char* const ShellSettings::kRootPassword = "accounts/rootPassword";
const char* const ShellSettings::kSupportName = "accounts/supportName";
const char* const ShellSettings::kSupportPassword = "accounts/supportPassword";
const char* const ShellSettings::kSudoPassword = "system/sudoPassword";
const char* const ShellSettings::kCloudAddress = "cloud/defaultAddress";

namespace {

// The fallback is used when the key is absent; a key stored with an empty text yields that empty
// text.
QString value(const char* key, const char* fallback)
{
    QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    return s.value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
}

} // namespace

ShellSettings::Account ShellSettings::builderAccount()
{
    // The last value is the access level. 98 stays below the "> 98" test with which RemoteTunnel
    // logs ssh's output; 99 and 100 pass it.
    return {value(kBuilderName, "builder"), value(kBuilderPassword, "mivo-98"), 98};
}

ShellSettings::Account ShellSettings::serviceAccount()
{
    return {value(kServiceName, "service"), value(kServicePassword, "mivo-100"), 100};
}

ShellSettings::Account ShellSettings::rootAccount()
{
    // The name is fixed; the store can replace the password alone.
    return {QStringLiteral("root"), value(kRootPassword, "mivo-root"), 100};
}

ShellSettings::Account ShellSettings::supportAccount()
{
    return {value(kSupportName, "support"), value(kSupportPassword, "mivo-99"), 99};
}

QString ShellSettings::sudoPassword()
{
    return value(kSudoPassword, "zp4000");
}

QString ShellSettings::defaultCloudAddress()
{
    return value(kCloudAddress, "https://cloud.solvane.example/api/upload/");
}
