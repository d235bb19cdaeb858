/*
 * Holds the start-up checks as static functions that keep no state between calls: what they find
 * goes back as a value, into the given device or into the given user manager. Two of them change
 * files on disk: handleUpdateFiles() deletes and moves update files, and ensureBuiltInAccounts()
 * rewrites the users file. Media folders come from SystemPaths, account data from ShellSettings
 * and digests from UpdateArchives.
 */
#include "startupchecks.h"

#include "shellsettings.h"
#include "systempaths.h"
#include "updatearchives.h"

#include <mivo.h>
#include <mivo/widgets/boundwidget.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QObject>
#include <QWidget>

namespace {

// Pads but does not cut: a name of 34 characters in a column of 30 pushes the rest of its line to
// the right. The width is counted in characters before the conversion to UTF-8, so accented
// letters do not shift the columns.
QByteArray field(const QString& text, int width)
{
    return text.leftJustified(width, QLatin1Char(' ')).toUtf8();
}

QByteArray field(const std::string& text, int width)
{
    return field(QString::fromStdString(text), width);
}

// A missing file and an empty one both give 0.
qint64 fileSize(const QString& path)
{
    QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

} // namespace

StartupChecks::Installation StartupChecks::installationKind(const QString& dbPath)
{
    Installation kind;
    // The slash after the digits keeps the models apart: "zp400/presscon" is not contained in
    // "zp4000/presscon", so the order of these tests does not decide between them.
    if (dbPath.contains(QLatin1String("zp4000/presscon"))) {
        kind.production = true;
        kind.usbMediaDir = SystemPaths::get(SystemPaths::MediaLargeModel);
    } else if (dbPath.contains(QLatin1String("zp400/presscon"))) {
        kind.production = true;
        kind.usbMediaDir = SystemPaths::get(SystemPaths::MediaSmallModel);
    } else if (dbPath.contains(QLatin1String("zp4000/velmark"))) {
        // Uses the large model's media folder, yet production stays false.
        kind.usbMediaDir = SystemPaths::get(SystemPaths::MediaLargeModel);
    } else {
        kind.usbMediaDir = SystemPaths::get(SystemPaths::MediaDevelopment);
    }
    return kind;
}

std::array<qint64, 4> StartupChecks::handleUpdateFiles(const QString& workDir,
                                                       std::array<QString, 4>* digests)
{
    std::array<qint64, 4> sizes {0, 0, 0, 0};
    std::array<QString, 4> references;
    const QDir work(workDir);
    references[ProgramFile] = work.filePath(QStringLiteral("presscon"));
    sizes[ProgramFile] = fileSize(references[ProgramFile]);
    if (QFile::exists(work.filePath(QStringLiteral("presscon.new"))))
        QFile::remove(work.filePath(QStringLiteral("presscon.new")));

    const QString downloads = work.filePath(QStringLiteral("../Downloads/"));
    const QString scaricati = work.filePath(QStringLiteral("../Scaricati/"));
    // The order must match ArchiveIndex from WidgetArchive on: entry i goes to slot 1 + i of the
    // sizes, references and digests, slot 0 being the program file.
    const char* const archives[3] = {"Mivo-plugin.tar.bz2", "presscon.tar.gz", "zephra.tar.gz"};
    for (int i = 0; i < 3; ++i) {
        const QString name = QString::fromLatin1(archives[i]);
        const QString here = work.filePath(name);
        qint64& size = sizes[WidgetArchive + i];
        QString& reference = references[WidgetArchive + i];
        if (QFileInfo::exists(here)) {
            // Measured before the move, while the file is still under this path. The reference
            // starts here too and changes to the target after a successful move, so a failed one
            // leaves it at the file that still exists.
            size = fileSize(here);
            reference = here;
            // "../Downloads/" is preferred when it exists. When neither folder exists nothing is
            // moved and the warning below is logged.
            const QString folder = QDir(downloads).exists() ? downloads : scaricati;
            const QString target = QDir(folder).filePath(name);
            bool moved = false;
            if (QDir(folder).exists()) {
                // QFile::rename() does not overwrite, so an archive of the same name from an
                // earlier update has to go first.
                if (QFileInfo::exists(target))
                    QFile::remove(target);
                moved = QFile::rename(here, target);
            }
            if (moved)
                reference = target;
            else
                qWarning() << "update: cannot move" << here << "into" << QDir::cleanPath(folder);
        } else if (QFileInfo::exists(QDir(downloads).filePath(name))) {
            // Nothing new in the working folder: the archive moved by an earlier start is measured
            // where it lies.
            reference = QDir(downloads).filePath(name);
            size = fileSize(reference);
        } else if (QFileInfo::exists(QDir(scaricati).filePath(name))) {
            reference = QDir(scaricati).filePath(name);
            size = fileSize(reference);
        }
    }
    if (digests) {
        // Done after the moves, on the final paths. An archive found nowhere has an empty
        // reference and gets an empty digest, with its size left at 0.
        for (int i = 0; i < 4; ++i)
            (*digests)[i] = references[i].isEmpty() || !QFileInfo(references[i]).isFile()
                                ? QString()
                                : UpdateArchives::sha256(references[i]);
    }
    return sizes;
}

void StartupChecks::writeVariableDump(const Mivo::DataStore& store, QIODevice& out)
{
    const std::vector<Mivo::VariableDescr> descrs = store.getDescriptions();
    const QByteArray sep("  ");
    out.write("# variables: " + QByteArray::number(qulonglong(descrs.size())) + '\n');
    out.write(field(QStringLiteral("NAME"), 30) + sep + field(QStringLiteral("LOC-ADDR"), 8) + sep
              + field(QStringLiteral("REM-ADDR"), 8) + sep + field(QStringLiteral("KIND"), 5) + sep
              + field(QStringLiteral("STR-KIND"), 8) + sep + field(QStringLiteral("DEFAULT"), 10)
              + sep + field(QStringLiteral("BLOCK"), 5) + sep + "DESCR\n");
    for (const Mivo::VariableDescr& d : descrs) {
        const QString remote = d.isRemote() ? QString::number(d.remoteInfo.address())
                                            : QStringLiteral("local");
        // The local address column is twice the index: index 15 is printed as 30.
        out.write(field(d.name, 30) + sep + field(QString::number(d.index * 2), 8) + sep
                  + field(remote, 8) + sep + field(d.kindStr(), 5) + sep
                  + field(d.strKindStr(), 8) + sep + field(d.defaultValue.repr(), 10) + sep
                  + field(QString::number(d.blockNumber()), 5) + sep
                  + d.trDescription().toUtf8() + '\n');
        if (!d.choices.empty()) {
            out.write("CHOICES:\n");
            for (const Mivo::VariableDescr::choice_t& c : d.choices) {
                // The variable's name is passed as the disambiguation, so the same choice text can
                // be translated differently for two variables. Without a translation the text
                // itself comes back.
                const QString text = QObject::tr(c.text.c_str(), d.name.c_str());
                out.write("  " + QByteArray::number(c.number) + ':'
                          + QByteArray::fromStdString(c.value.asString()) + " = " + text.toUtf8()
                          + '\n');
            }
        }
        if (!d.recipeTypes.empty()) {
            out.write("RECIPES:\n");
            for (const std::string& type : d.recipeTypes)
                out.write("  " + QByteArray::fromStdString(type) + '\n');
        }
    }
}

bool StartupChecks::ensureBuiltInAccounts(Mivo::UserManager& users, const QString& path)
{
    const std::string file = path.toStdString();
    const bool loaded = users.load(file);
    // A users file that simply does not exist should not end up here: it is then written anew
    // below. The flag is taken before the accounts are changed.
    const bool unreadable = !loaded && users.isProtected(file);
    if (unreadable)
        qWarning() << "users: the users file" << path
                   << "could not be loaded; it is kept as it is and not rewritten";

    auto record = [](const ShellSettings::Account& a) {
        return Mivo::User(a.name.toStdString(), a.password.toStdString(), a.level);
    };
    const ShellSettings::Account builder = ShellSettings::builderAccount();
    // An existing builder record is kept with its stored password; the settings count just when it
    // is missing. The three accounts below are replaced at each start instead.
    if (!users.findUser(builder.name.toStdString()))
        users.addUser(record(builder));
    for (const ShellSettings::Account& a : {ShellSettings::serviceAccount(),
                                            ShellSettings::rootAccount(),
                                            ShellSettings::supportAccount()}) {
        // The old record is removed first, so that the password and level from the settings take
        // the place of the stored ones.
        if (users.findUser(a.name.toStdString()))
            users.delUser(a.name.toStdString());
        users.addUser(record(a));
    }
    if (users.findUser("guest"))
        users.delUser(Mivo::User("guest", std::string(), 0));

    // Returns after the accounts were added, so they are present in memory for this program run
    // although the file stays untouched.
    if (unreadable)
        return false;
    if (!users.save(file)) {
        qWarning() << "users: cannot save the users file" << path;
        return false;
    }
    return true;
}

StartupChecks::UndeclaredFields StartupChecks::undeclaredFields(const QWidget& root, const Mivo::DataStore& store)
{
    UndeclaredFields out;
    // Searches the whole tree below root, not root itself. An index of 0 or more means that the
    // field has found its variable.
    for (const QWidget* w : root.findChildren<QWidget*>()) {
        const auto* bound = dynamic_cast<const Mivo::Widgets::BoundWidget*>(w);
        if (!bound || bound->variableIndex() >= 0)
            continue;
        const QString name = bound->variableName().trimmed();
        // Fields without a name or with the placeholder name are not meant for a variable yet. A
        // name that the store does know is not reported either, even if the field has no index.
        if (name.isEmpty() || name == QLatin1String(Mivo::Widgets::BoundWidget::kPlaceholderName)
            || store.hasVariable(name.toStdString()))
            continue;
        // Counts fields, while names holds different names: three fields naming the same missing
        // variable give a count of 3 and one name.
        ++out.count;
        if (!out.names.contains(name))
            out.names << name;
    }
    return out;
}
