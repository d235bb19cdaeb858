#include "shellsettings.h"

#include "filewriter.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString value(const char* key, const char* fallback)
{
    QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    return s.value(QLatin1String(key), QString::fromUtf8(fallback)).toString();
}

} // namespace

ShellSettings::Account ShellSettings::builderAccount()
{
    return {value(kBuilderName, "builder"), value(kBuilderPassword, "mivo-98"), 98};
}

ShellSettings::Account ShellSettings::serviceAccount()
{
    return {value(kServiceName, "service"), value(kServicePassword, "mivo-100"), 100};
}

ShellSettings::Account ShellSettings::rootAccount()
{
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

bool ShellSettings::protectStore()
{
    const QString path = QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon")).fileName();
    const QString folder = QFileInfo(path).absolutePath();
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The folder first: once it is the owner's alone, nobody else reaches the file.
    bool ok = QDir().mkpath(folder)
        && QFile::setPermissions(folder, owner | QFileDevice::ExeOwner);
    if (ok && !QFile::exists(path))
        ok = FileWriter::write(path, QByteArray(), nullptr, owner);
    ok = ok && QFile::setPermissions(path, owner);
    if (!ok)
        qWarning().noquote() << "settings: the store" << path << "cannot be narrowed to its owner";
    return ok;
}
