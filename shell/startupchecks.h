#pragma once
// The checks the main window runs while it is built: the installation kind (by the
// program's path), the update files left in the working folder, the variable dump of a
// "dump_req" start, the built-in service accounts of the users file, and the fields that
// name variables the database does not declare.
#include <QString>
#include <QStringList>

#include <array>

class QIODevice;
class QWidget;

namespace Mivo {
class DataStore;
class UserManager;
} // namespace Mivo

class StartupChecks {
public:
    struct Installation {
        bool production = false; // full screen, shut-down asks first
        QString usbMediaDir;     // folder under which USB media appear
    };
    // By the database path: "zp4000/presscon" and "zp400/presscon" are production
    // installations, anything else (also in other letter case) a development one.
    static Installation installationKind(const QString& dbPath);

    // Reference sizes of the update files: the program file "presscon", then
    // "Mivo-plugin.tar.bz2", "presscon.tar.gz" and "zephra.tar.gz". Deletes
    // "presscon.new" and moves the archives found in the working folder into
    // "../Downloads/" (or "../Scaricati/"); a move that fails is reported. With `digests`,
    // also their SHA-256 (lowercase hex; empty where there is no file), read from the same
    // files as the sizes.
    enum ArchiveIndex { ProgramFile, WidgetArchive, ProgramArchive, ControllerArchive };
    static std::array<qint64, 4> handleUpdateFiles(const QString& workDir = QStringLiteral("."),
                                                   std::array<QString, 4>* digests = nullptr);

    // The variable table of the store: "# variables: N", the column line, one line per
    // variable with its CHOICES and RECIPES lines.
    static void writeVariableDump(const Mivo::DataStore& store, QIODevice& out);

    // Loads the users file, makes sure the built-in accounts exist with the passwords of
    // the settings, removes a stored "guest" and saves the file. A file that exists but
    // fails to load is reported and left as it is (only the built-in accounts would be
    // left in it). Returns false in that case or when the file could not be saved.
    static bool ensureBuiltInAccounts(Mivo::UserManager& users, const QString& path);

    // The bound widgets under `root` that name a variable the store does not declare (a
    // database cut short): how many, and their names, each once, in the order found.
    struct UndeclaredFields {
        int count = 0;
        QStringList names;
    };
    static UndeclaredFields undeclaredFields(const QWidget& root, const Mivo::DataStore& store);
};
