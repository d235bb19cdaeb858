#include "programstart.h"
#include "filewriter.h"

#include "modalbox.h"
#include "pagecapture.h"
#include "panellook.h"
#include "opcuavalues.h"
#include "processvalues.h"
#include "recipes.h"
#include "settingsfile.h"
#include "shellsettings.h"
#include "systempaths.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTextStream>
#include <QTranslator>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The pictures of the main window and the shared dialogs live in a static library; this
// registers them and keeps them linked in.
static void initPanelPictures()
{
    Q_INIT_RESOURCE(PressconPictures);
}

namespace {

const QString kQuestionMarks = QStringLiteral("???????????????");

// Secret files are the panel user's alone: a file readable by others is narrowed to 0600.
void narrowSecretFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return;
    const QFile::Permissions open = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (file.permissions() & open) {
        if (file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            qWarning() << "start: permissions of" << path << "narrowed to the owner";
        else
            qWarning() << "start: cannot narrow the permissions of" << path;
    }
}

QString readTextValue(const QString& path, const QString& whenEmpty, const QString& whenMissing)
{
    bool opened = false;
    const QString line = ProgramStart::readFirstLine(path, &opened);
    if (!opened)
        return whenMissing;
    return line.isEmpty() ? whenEmpty : line;
}

// Without TZ the C library looks at /etc/localtime again at every local-time conversion (many
// a second: clocks, history lines, logs). Naming the zone file once keeps the zone it read
// first; a zone changed on the system is taken at the next start. Set before any thread.
void keepTimeZone()
{
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
}

} // namespace

void ProgramStart::prepareApplication()
{
#ifdef __GLIBC__
    // The panel's threads allocate little; two malloc arenas keep each thread's freed memory
    // from staying resident in an arena of its own.
    mallopt(M_ARENA_MAX, 2);
#endif
    keepTimeZone();
    QApplication::setDesktopSettingsAware(false);
    PanelLook::substituteFonts();
    QApplication::setFont(PanelLook::applicationFont());
}

void ProgramStart::setupApplication()
{
    initPanelPictures();
    qDebug().nospace() << "style=" << QApplication::style() << " font=" << QApplication::font();
    // The font again, the style (Fusion: Qt 5 here has no "gtk+") and the style sheet.
    PanelLook::apply();
}

void ProgramStart::enterInstallationFolder()
{
    const QString folder = QCoreApplication::applicationDirPath();
    if (QFileInfo(QDir::currentPath()) == QFileInfo(folder))
        return;
    if (QDir::setCurrent(folder))
        qDebug().noquote() << "start: working folder" << folder;
    else
        qWarning().noquote() << "start: cannot enter the installation folder" << folder;
}

QString ProgramStart::translationFile(int language)
{
    switch (language) {
    case 1: return QStringLiteral("./translations/kor.qm");
    case 2: return QStringLiteral("./translations/chn.qm");
    case 3: return QStringLiteral("./translations/ger.qm");
    case 4: return QStringLiteral("./translations/ita.qm");
    default: return QStringLiteral("./translations/eng.qm");
    }
}

QString ProgramStart::qtTranslationName(int language)
{
    switch (language) {
    case 1: return QStringLiteral("qtbase_ko");
    case 2: return QStringLiteral("qtbase_zh_CN");
    case 3: return QStringLiteral("qtbase_de");
    case 4: return QStringLiteral("qtbase_it");
    default: return QString();
    }
}

namespace {
QTranslator& qtTranslator()
{
    static QTranslator translator;
    return translator;
}
} // namespace

bool ProgramStart::installQtTranslation(int language)
{
    removeQtTranslation();
    const QString name = qtTranslationName(language);
    if (name.isEmpty() || !qtTranslator().load(name, QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(&qtTranslator());
    return true;
}

void ProgramStart::removeQtTranslation()
{
    QCoreApplication::removeTranslator(&qtTranslator());
}

QString ProgramStart::readFirstLine(const QString& path, bool* opened)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (opened)
            *opened = false;
        return QString();
    }
    if (opened)
        *opened = true;
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString ProgramStart::uniqueCodeTime(const QString& code)
{
    const QString head = code.section(QLatin1Char('_'), 0, 0);
    bool ok = false;
    qulonglong seconds = head.toULongLong(&ok, 10);
    if (!ok)
        seconds = 0;
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC)
        .toLocalTime()
        .toString(QStringLiteral("[yyyy/MM/dd-hh:mm:ss]"));
}

namespace {

// Files the panel saves whole into one folder (FileWriter, the engine's recipes and users
// file): the temporary files of its saves ended midway beside them go, nothing else.
struct OwnFiles {
    QString folder;
    QStringList files;
    bool recursive;
};

// The recipe folders, the panel's and the stick's: recipes, descriptions and pictures.
OwnFiles recipeFiles(const QString& folder)
{
    return {folder,
            {QStringLiteral("*.MOULD"), QStringLiteral("*.SETUP"), QStringLiteral("*.DRIVES"), QStringLiteral("*.txt"),
             QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp")},
            false};
}

// Page pictures and job report sheets, in folders by date.
OwnFiles captureFiles(const QString& folder)
{
    return {folder, {QStringLiteral("*.pdf"), QStringLiteral("*.png")}, true};
}

void removeUnfinishedSavesIn(const QList<OwnFiles>& own)
{
    for (const OwnFiles& o : own)
        FileWriter::removeUnfinishedSaves(o.folder, o.files, o.recursive);
}

} // namespace

void ProgramStart::removeUnfinishedSaves()
{
    const QFileInfo telegramLog(SystemPaths::get(SystemPaths::TelegramLog));
    const QFileInfo settings(SettingsFile::path());
    removeUnfinishedSavesIn({
        {QStringLiteral("."),
         {QStringLiteral(".mb_bzds"), QStringLiteral("curr_language"), QStringLiteral("curr_mould"),
          QStringLiteral("curr_setup"), QStringLiteral("cloud_addr"), QStringLiteral("unique_json_code"),
          QStringLiteral("bot_token"), QStringLiteral("chat_id"), QStringLiteral("reboot_plc"),
          QStringLiteral("shutdown"), QStringLiteral("AlarmsHistory.txt"), QStringLiteral("AlarmsHistory.txt.unreadable-*"),
          QStringLiteral("badProductMemo.txt"), QStringLiteral("modificationHistory.csv"), QStringLiteral("QHISTORY"),
          QStringLiteral("QHISTORY.clear")},
         false},
        recipeFiles(QStringLiteral("recipes")),
        {QStringLiteral("production"), {QStringLiteral("*.json"), QStringLiteral("*.rep"), QStringLiteral("*.sending")}, false},
        {QStringLiteral("SPCdata"), {QStringLiteral("*.xml"), QStringLiteral("*.rep"), QStringLiteral("*.csv")}, false},
        {QStringLiteral("graphs"), {QStringLiteral("*.csv")}, false},
        captureFiles(QStringLiteral("screen_capture")),
        {QLatin1String(OpcUa::kSecurityFolder), {QStringLiteral("*.der")}, true},
        // The web folder's job files (OPC UA) and recipe list.
        {SystemPaths::get(SystemPaths::WebJsonFolder), {QStringLiteral("*.json")}, false},
        {telegramLog.absolutePath(), {telegramLog.fileName()}, false},
        {settings.absolutePath(), {settings.fileName()}, false},
    });
    PageCapture::removeUnfinishedPdfs(QStringLiteral("screen_capture"));
    Recipes::restoreSetAsideRecipes(QStringLiteral("recipes"));
}

void ProgramStart::removeUnfinishedSavesOnStick(const QString& stickFolder)
{
    const QDir stick(stickFolder);
    removeUnfinishedSavesIn({recipeFiles(stick.filePath(QStringLiteral("recipes"))),
                             captureFiles(stick.filePath(QStringLiteral("screen_capture")))});
}

void ProgramStart::readWorkingFolder(const QStringList& arguments)
{
    using namespace PanelState;

    removeUnfinishedSaves();

    // Dump request: only as the first argument.
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("dump_req"))
        dumpRequested = true;

    // Language index.
    {
        bool opened = false;
        const QString line = readFirstLine(QStringLiteral("curr_language"), &opened);
        if (opened) {
            bool ok = false;
            currentLanguage = line.toInt(&ok, 10);
            qDebug() << "currLang : " << currentLanguage;
            if (!ok)
                currentLanguage = 0;
        } else {
            currentLanguage = 0;
            FileWriter::write(QStringLiteral("curr_language"), "0");
        }
    }

    if (!QDir(QStringLiteral("./production")).exists())
        QDir().mkpath(QStringLiteral("./production"));

    cloudAddress = ShellSettings::defaultCloudAddress();
    cloudAddress = readTextValue(QStringLiteral("cloud_addr"), cloudAddress, cloudAddress);
    qDebug() << "cloud Address = " << cloudAddress;

    {
        bool opened = false;
        const QString line = readFirstLine(QStringLiteral("unique_json_code"), &opened);
        if (opened) {
            uniqueJsonCode = line;
            if (line.isEmpty())
                uniqueJsonCode = QStringLiteral("????");
            else
                uniqueJsonCodeTime = uniqueCodeTime(line);
        }
        qDebug() << "unique Json Code = " << uniqueJsonCode;
    }

    // Translation: installed whether or not it loaded.
    const QString qm = translationFile(currentLanguage);
    const bool loaded = translator.load(qm);
    // Qt's own texts first, so that the panel's file has the last word.
    if (!installQtTranslation(currentLanguage) && currentLanguage != 0)
        qDebug() << "no Qt translation for language" << currentLanguage;
    QCoreApplication::installTranslator(&translator);
    PanelLook::applyLanguageFonts(currentLanguage);
    if (!loaded) {
        QMessageBox box;
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint);
        box.setIcon(QMessageBox::Information);
        box.setText(QCoreApplication::translate("main", "No translations found!"));
        box.setInformativeText(QCoreApplication::translate("main", "Press OK to proceed."));
        box.setStandardButtons(QMessageBox::Ok);
        ModalBox::exec(box);
    }

    currentMould = readTextValue(QStringLiteral("curr_mould"), kQuestionMarks, QString());
    currentSetup = readTextValue(QStringLiteral("curr_setup"), kQuestionMarks, QString());

    narrowSecretFile(QStringLiteral("bot_token"));
    narrowSecretFile(QStringLiteral("chat_id"));
    botToken = readTextValue(QStringLiteral("bot_token"), QString(), QString());
    chatId = readTextValue(QStringLiteral("chat_id"), QString(), QString());
    qDebug() << "notification settings read";

    FileWriter::write(QStringLiteral("reboot_plc"), QByteArray());

    isUbuntu = QDir(SystemPaths::get(SystemPaths::GnomeLogFolder)).exists();
    qDebug() << " isUbuntu=" << isUbuntu;

    applicationDir = QCoreApplication::applicationDirPath();
}
