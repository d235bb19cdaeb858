#pragma once
// What main() does before the main window exists: the application's font and style, the
// leftovers of saves a killed program did not end, the one-line settings files of the
// working folder, the "./production" folder, the translation, the marker file "reboot_plc",
// the desktop test and the program folder.
// Every relative path is relative to the working folder (the installation folder).
#include <QString>
#include <QStringList>

class ProgramStart {
public:
    // Before the application object exists: keep the time zone read once (TZ), ignore the
    // desktop's font and palette, map the forms' missing font families and set the
    // application font "Ubuntu" 9 pt.
    static void prepareApplication();
    // After the application object exists: log style and font, then the panel's look
    // (PanelLook): the font again, the widget style Fusion and the style sheet.
    static void setupApplication();
    // Makes the folder of the program file the working folder: db.cfg, the pictures, the
    // translations and the data folders are all found there, however the program was
    // started.
    static void enterInstallationFolder();
    // Removes the temporary files the panel's saves left when the program was ended midway
    // (a kill, a power cut) beside its own files, in its own folders, and puts back a mould
    // recipe an older panel set aside while saving over it (readWorkingFolder does it
    // first). Nothing else is removed: a person's copies stay.
    static void removeUnfinishedSaves();
    // The same on a USB stick (its folder), where the panel saves recipes and page pictures:
    // run when the stick is taken.
    static void removeUnfinishedSavesOnStick(const QString& stickFolder);
    // Reads the working folder into the process-wide values (arguments as
    // QCoreApplication::arguments(), the program first). A missing translation shows
    // the box "No translations found!" and start-up goes on after it.
    static void readWorkingFolder(const QStringList& arguments);

    // "./translations/eng.qm" ... by language index; English for any other index.
    static QString translationFile(int language);
    // Qt's own translation of the language ("qtbase_de" ...), empty for English.
    static QString qtTranslationName(int language);
    // Loads and installs Qt's own translation of the language from Qt's translations
    // folder (Debian: qttranslations5-l10n) when it is there; false when it is not.
    static bool installQtTranslation(int language);
    static void removeQtTranslation();
    // The first line of a file without its line end; `opened` tells whether the file
    // could be read.
    static QString readFirstLine(const QString& path, bool* opened);
    // "[yyyy/MM/dd-hh:mm:ss]" in local time of the seconds since 1970 UTC that begin the
    // code (before the first "_"); no number counts as 0.
    static QString uniqueCodeTime(const QString& code);
};
