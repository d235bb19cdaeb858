// Recipes page on a real store, real recipe files and the controller stand-in: folders and
// form, access rule, browser and filter, loading (with its refusals), saving (single, with
// the article code, all), the web server's list, copy, delete, pictures, the USB folder.
#include "recipes.h"
#include "filesystemfull.h"
#include "filewriter.h"
#include "programstart.h"

#include "recipesfixture.h"
#include "shellsettings.h"

#include "datastore.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTreeView>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace RecipesTest;
using PressconTest::PageHarness;

class TestRecipes : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for a test with data
    // once around each row, so no row sees files or values left by the row before.
    void init();
    void cleanup();
    // A slot ending in _data fills the table for the slot of the same name without the ending. The
    // test runs once per row and reads its columns with QFETCH, whose names and types must match
    // the addColumn calls.
    void usbFolderFromProgramFolder_data();
    void usbFolderFromProgramFolder();
    void builtPage();
    void localFolderMadeOrNamed();
    void listHeadersReadable();
    void listDatesInEveryLanguage();
    void accessRule_data();
    void accessRule();
    void filterPatterns_data();
    void filterPatterns();
    void pickLocalMouldShowsNameDescriptionAndPicture();
    void previewHoldsNoMoreThanItShows_data();
    void previewHoldsNoMoreThanItShows();
    void keyboardSelectionOnUsbList();
    void loadMouldReachesStoreAndController();
    void loadRefusals_data();
    void loadRefusals();
    void loadSetupAndMissingFile();
    void loadRecipeByName();
    void failedLoadChangesNothing();
    void valuesCheckedBeforeAnythingIsWritten();
    void incompleteRecipeAsksFirst_data();
    void incompleteRecipeAsksFirst();
    void progressIsTruncated_data();
    void progressIsTruncated();
    void saveSetupWritesRecipeAndDescription();
    void saveMouldWithArticleCode();
    void saveRefusesUnsafeNames_data();
    void saveRefusesUnsafeNames();
    void saveDeclinedOverwriteKeepsFiles();
    void questionsAnswerNoOnReturn_data();
    void questionsAnswerNoOnReturn();
    void savedUnderItsCodeKeepsPictureAndDescription_data();
    void savedUnderItsCodeKeepsPictureAndDescription();
    void saveFailureKeepsOldFile();
    void fullDiskKeepsTheRecipe();
    void killWhileSavingOverARecipe_data();
    void killWhileSavingOverARecipe();
    void setAsideRecipePutBackAtStart_data();
    void setAsideRecipePutBackAtStart();
    void allSave();
    void recipeList();
    void recipeListGate();
    void copyBothWays();
    void deleteRecipe();
    void nameHoldingItsSuffix();
    void attachPicture();
    void attachPictureTakesPicturesOnly_data();
    void attachPictureTakesPicturesOnly();
    void usbRefresh();
    void pictures();

private:
    // Stores the new page in the member that w() and recipeFolders() read, so neither may be used
    // before this has run.
    Recipes* buildPage();
    // An empty name gives the recipe folder itself with a trailing slash, which is how
    // localFolderMadeOrNamed() removes and checks it.
    QString local(const QString& name) const { return h->filePath("recipes/" + name); }
    // Agrees with the page's usbRecipesPath because init() points the media folder into the test's
    // own folder. The path alone creates nothing: a stick is present once a test makes this folder
    // or writes a file into it.
    QString usb(const QString& name) const { return h->filePath("media/ZP4000/recipes/" + name); }
    // Finds a child by object name and type. It gives null when no child matches both, so the
    // object names in the page are part of what these tests rely on, and renaming a widget there
    // means changing its name here.
    template <class T = QWidget>
    T* w(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
    // Waits until the list shows the file, then clicks it as the operator does.
    QModelIndex clickFile(QTreeView* view, QFileSystemModel* model, const QString& path);
    // Looks at the rows the model holds at this moment and does not wait. The model fills in the
    // background, so callers poll this for a file that should appear.
    bool listed(QFileSystemModel* model, const QString& folder, const QString& name) const;
    // Writes a real recipe through the store with the given PosClOp and then puts the store's own
    // value back, so a later load of the file is visible as a change of PosClOp.
    void saveRecipeFile(const QString& path, const char* type, int posClOp);
    // The same folder init() sets as the web server's JSON folder. The file exists only after the
    // page has written its list or a test has put a marker there.
    QString jsonPath() const { return h->filePath("jsons/Recipes-list-0.0.1.json"); }
    // The files of a folder by name, sorted as QStringList::sort sorts.
    static QStringList filesIn(const QString& folder)
    {
        // Hidden files are included so that a temporary file left behind by a save or copy makes
        // the comparison fail. A folder that does not exist gives an empty list.
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        files.sort();
        return files;
    }
    // Every file of the recipe folders (the stick's too) with its content.
    QMap<QString, QByteArray> recipeFolders() const
    {
        // The full path is the key, so two snapshots compare equal only when no file was added,
        // removed, renamed or changed in either folder.
        QMap<QString, QByteArray> files;
        // Reads the folders from the page, so the page must be built first. A missing stick simply
        // adds no files.
        for (const QString& folder : {page->localRecipesPath, page->usbRecipesPath})
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                files.insert(f.filePath(), readFile(f.filePath()));
        return files;
    }
    // The operator's level in the panel and in the engine, as a sign-in leaves them.
    void signedInAt(int level)
    {
        // Panel and store each hold a level of their own. Setting just one would let the keys
        // follow one rule and the store's writes another.
        PanelState::currentAccessLevel = level;
        // The panel uses -1 for nobody signed in, while the store is given nothing below 0: -1
        // becomes 0 here, and 3 stays 3.
        h->store()->accessLevel(std::max(0, level));
    }

    // Created from top to bottom in init(), but released by cleanup() in an order of its own,
    // because the page inside the harness still refers to the others.
    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<RecordingProcessLauncher> launcher;
    std::unique_ptr<Boxes> boxes;
    std::unique_ptr<MainWindowStandIn> mainWindow;
    // Not deleted through this pointer: the harness builds the page and destroys it, and cleanup()
    // just clears the pointer before the harness goes.
    Recipes* page = nullptr;
};

// A failed check here makes Qt Test skip the test function, so no test has to check again that the
// harness came up.
void TestRecipes::init()
{
    settings = std::make_unique<IsolatedSettings>();
    h = std::make_unique<PageHarness>(QString::fromLatin1(dbText()), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // Several tests compare values on the controller's side, so the connection has to be up before
    // any of them writes to the store.
    QVERIFY(h->waitOnline());
    resetPanelState(h->dir());
    // Takes the level that resetPanelState() left in the panel and hands it to the store too, so
    // both start a test with the same rights.
    signedInAt(PanelState::currentAccessLevel);
    // Made here because many tests save recipes through the store before a page exists, when the
    // page has not yet had a chance to make the folder itself.
    QVERIFY(QDir(h->dir()).mkpath("recipes"));
    QVERIFY(QDir(h->dir()).mkpath("jsons"));
    // Must be set before a page is built: the tests expect usbRecipesPath to point below this
    // folder right after construction. It also keeps a real stick in the machine out of the tests.
    SystemPaths::set(SystemPaths::MediaLargeModel, h->filePath("media/"));
    SystemPaths::set(SystemPaths::WebJsonFolder, h->filePath("jsons/"));
    launcher = std::make_unique<RecordingProcessLauncher>();
    boxes = std::make_unique<Boxes>();
    mainWindow = std::make_unique<MainWindowStandIn>();
}

void TestRecipes::cleanup()
{
    page = nullptr;
    h.reset();
    mainWindow.reset();
    boxes.reset();
    launcher.reset();
    settings.reset();
    // The chooser is static and outlives the page. Tests install lambdas that capture their local
    // variables by reference, so leaving one in place would let a later test call into variables
    // that are gone.
    Recipes::setPictureChooser({});
}

// Called after the test has prepared its files, store values and panel state. A test that needs a
// second page destroys the first one before calling this again, as localFolderMadeOrNamed() does.
Recipes* TestRecipes::buildPage()
{
    page = h->build<Recipes>(nullptr);
    // Stands in for what the main window does after making the page: it hands over the preview
    // label and the message frame that the picture and loading tests look at.
    page->setMainWindowWidgets(mainWindow->preview, mainWindow->frameMsg);
    return page;
}

// The comparison is exact, including case, so "abc.mould" and "ABC.MOULD" count as two different
// files even though the page's filter accepts both.
bool TestRecipes::listed(QFileSystemModel* model, const QString& folder, const QString& name) const
{
    const QModelIndex root = model->index(folder);
    for (int r = 0; r < model->rowCount(root); ++r)
        if (model->fileName(model->index(r, 0, root)) == name)
            return true;
    return false;
}

// Goes through a real mouse click, so the view's own selection and click signals fire as they do
// for the operator. It returns an invalid index when the file does not show up in time, which is
// why callers wrap it in QVERIFY.
QModelIndex TestRecipes::clickFile(QTreeView* view, QFileSystemModel* model, const QString& path)
{
    const QFileInfo info(path);
    if (!PageHarness::waitUntil([&] { return listed(model, info.absolutePath(), info.fileName()); }))
        return QModelIndex();
    // Column 0 is the name column. Its rectangle is the one clicked below, and it is visible in
    // both lists.
    const QModelIndex index = model->index(path, 0);
    view->scrollTo(index);
    // The view lays out its rows later than the model reports them. Until then the rectangle is
    // empty, and a click at its centre would land on no row.
    if (!PageHarness::waitUntil([&] { return view->visualRect(index).isValid(); }))
        return QModelIndex();
    // The click goes to the viewport, since that is the widget that receives an item view's mouse
    // events and visualRect() is given in its coordinates.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    return index;
}

// The type decides which variables the store writes, so the posClOp given here matters for MOULD
// recipes. For a SETUP recipe the caller sets BarrelSet itself beforehand.
void TestRecipes::saveRecipeFile(const QString& path, const char* type, int posClOp)
{
    const int before = h->store()->getValueAsInt("PosClOp");
    // The store saves its present values, so the wanted value has to be in the store for the
    // moment of the save. With 45678 here the file gets PosClOp=45678, while the store goes back
    // to what it held, usually 0.
    h->store()->setValue("PosClOp", posClOp);
    QVERIFY(h->store()->saveRecipe(path.toStdString(), type));
    h->store()->setValue("PosClOp", before);
}

// ---- folders and form --------------------------------------------------------------------

void TestRecipes::usbFolderFromProgramFolder_data()
{
    // The rows pin down that the user folder in the program's path selects the folder below
    // /media. The last row shows that the comparison respects case: "Mivo" is not taken for "mivo"
    // and gets the zp4000 folder.
    QTest::addColumn<QString>("programDir");
    QTest::addColumn<QString>("usbFolder");
    QTest::newRow("small model") << "/home/zp400/presscon" << "/media/zp400/ZP4000/recipes";
    QTest::newRow("large model") << "/home/zp4000/presscon" << "/media/zp4000/ZP4000/recipes";
    QTest::newRow("development") << "/home/mivo/presscon" << "/media/mivo/ZP4000/recipes";
    QTest::newRow("Mivo is not mivo") << "/opt/Mivo/presscon" << "/media/zp4000/ZP4000/recipes";
}

void TestRecipes::usbFolderFromProgramFolder()
{
    QFETCH(QString, programDir);
    QFETCH(QString, usbFolder);
    // The installation's own media folders; the program folder lies in the test's folder
    // (the page makes its recipe folder there).
    SystemPaths::set(SystemPaths::MediaLargeModel, SystemPaths::defaultPath(SystemPaths::MediaLargeModel));
    // Set before the page is built, because both recipe folders are derived from it during
    // construction. For the first row the local folder becomes the test's folder plus
    // "/home/zp400/presscon/recipes".
    PanelState::applicationDir = h->dir() + programDir;
    buildPage();
    QCOMPARE(page->usbRecipesPath, usbFolder);
    QCOMPARE(page->localRecipesPath, h->dir() + programDir + "/recipes");
    // No stick is expected below the real /media folders here, so the page starts without USB and
    // with the local list, "CF", as its source. builtPage() covers the start with a stick, where
    // no source is chosen.
    QVERIFY(!page->usbPresent);
    QCOMPARE(page->selectedSource, QStringLiteral("CF"));
}

void TestRecipes::builtPage()
{
    // An empty recipe folder on the stick is enough for the page to count the stick as present, so
    // it is made before the page is built.
    QVERIFY(QDir(h->dir()).mkpath("media/ZP4000/recipes"));
    buildPage();
    QCOMPARE(page->objectName(), QStringLiteral("Recipes"));
    QCOMPARE(page->size(), QSize(1413, 1149));
    auto* type = w<QComboBox>("recipeType");
    QCOMPARE(type->count(), 2);
    QCOMPARE(type->itemText(0), QStringLiteral("MOULD"));
    QCOMPARE(type->itemText(1), QStringLiteral("SETUP"));
    QCOMPARE(type->currentIndex(), 0);
    // The pattern follows the type selector, which starts on MOULD. filterPatterns() checks how
    // the search text changes it.
    QCOMPARE(page->nameFilters, QStringList{"*.MOULD"});
    QCOMPARE(page->recipeTypeCombo, type);
    QCOMPARE(page->recipeNameEdit, w<QLineEdit>("recipeName"));
    QCOMPARE(page->localRecipesPath, h->dir() + "/recipes");
    QCOMPARE(page->usbRecipesPath, h->filePath("media/ZP4000/recipes"));
    // A stick at start: no folder chosen until a list is used.
    QVERIFY(page->usbPresent);
    QCOMPARE(page->selectedSource, QString());
    QVERIFY(!w("labelMsg")->isVisible());
    QVERIFY(!w("progressBar")->isVisible());
    QVERIFY(!w("lbStdOut")->isVisible());
    QVERIFY(w<QTextEdit>("lbStdOut")->isReadOnly());
    QCOMPARE(w<QLabel>("labelMsg")->text(),
             QStringLiteral("\n\n\n \n \n \n \n  \n                              Waiting recipe is loading..."));
    QCOMPARE(w<QPushButton>("pushCopy")->text(), QStringLiteral("⇑ Copy  ⇑"));
    QCOMPARE(w<QLineEdit>("recipeFilter")->placeholderText(), QStringLiteral(" Search"));
    QCOMPARE(w<QPushButton>("buttonSave_2")->text(), QStringLiteral("&All Save"));
    QVERIFY(!w("mivoLabel")->isEnabled());
    QCOMPARE(w("mivoLabel")->property("variableName").toString(), QStringLiteral("SDINP01"));
    // The store carrier is never shown: nothing the page shows lies right of the 696 px the
    // main window gives it (the page would scroll sideways into empty space to a stray text).
    QVERIFY(w("mivoLabel")->isHidden());
    // Only direct children are measured, since deeper ones have coordinates relative to their own
    // parent. right() is x plus width minus 1, so a widget at 0 with a width of 696 ends at 695
    // and just passes. Hidden widgets and separate windows take no room and are skipped.
    for (QWidget* c : page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isHidden() && !c->isWindow())
            QVERIFY2(c->geometry().right() < 696, qPrintable(c->objectName()));
    auto* view = w<QTreeView>("treeViewCF");
    // In a QFileSystemModel columns 1, 2 and 3 are size, type and date, so the operator sees the
    // name and the date.
    QVERIFY(view->isColumnHidden(1) && view->isColumnHidden(2) && !view->isColumnHidden(3));
    // listHeadersReadable() samples a pixel near the right edge of this column, so a much narrower
    // name column would put the header's text under that sample.
    QCOMPARE(view->columnWidth(0), 225);
    // Nothing pressed, nothing loaded and no list written (the list is off).
    QVERIFY(boxes->list.isEmpty());
    // EnJsonApp has not been switched on in this test. recipeListGate() shows that with the switch
    // on, building the page already writes the file.
    QVERIFY(!QFile::exists(jsonPath()));
}

namespace {
// Kept outside the class because a Qt message handler is a plain function and cannot reach the
// test object. listHeadersReadable() clears it before use.
QStringList styleWarnings;
// While installed this replaces the normal handler and passes nothing on, so other messages of
// that period do not appear in the test's output.
void collectStyleWarnings(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (text.contains(QLatin1String("QCssParser")) || text.contains(QLatin1String("Could not parse")))
        styleWarnings << text;
}
} // namespace

// The two lists' column headers and captions are readable: every style sheet of the page
// parses, and the header sections are light behind dark text.
// The local recipe folder is made when it is missing; one that cannot be made leaves the
// list empty (never the whole file system) and a save names it.
void TestRecipes::localFolderMadeOrNamed()
{
    // init() made this folder, so it has to go again for the page to show that it makes a missing
    // one.
    QVERIFY(QDir(local("")).removeRecursively());
    buildPage();
    QVERIFY(QFileInfo(local("")).isDir());
    auto* view = w<QTreeView>("treeViewCF");
    QCOMPARE(view->model(), static_cast<QAbstractItemModel*>(page->localModel));
    QCOMPARE(page->localModel->filePath(view->rootIndex()), h->dir() + "/recipes");
    // Destroyed before the folder is replaced by a file, so the first page and its model no longer
    // watch that path while the second page is built.
    h->destroy(page);

    // A file where the folder should be: nothing can be made there.
    QVERIFY(QDir(local("")).removeRecursively());
    // A plain file under the folder's name makes creating the folder fail whatever rights the test
    // runs with, which changed permissions would not do for root.
    QVERIFY(writeFile(h->filePath("recipes"), "not a folder"));
    // Has to come before the page is built, since it applies to a message still to come. It also
    // acts as a check: Qt Test fails the test if this exact warning never arrives.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("recipes: the recipe folder " + h->dir()
                                                  + "/recipes is missing and cannot be made"));
    buildPage();
    view = w<QTreeView>("treeViewCF");
    // A file system model shown without a valid root index would list the top of the file system,
    // so the view is expected to have some other, empty model here.
    QVERIFY(view->model() != page->localModel);
    QCOMPARE(view->model()->rowCount(view->rootIndex()), 0);
    w<QLineEdit>("recipeName")->setText("NEW");
    page->recipeSaving();
    QCOMPARE(boxes->texts(), QStringList{"Recipe NOT saved!\n File Name : " + h->dir() + "/recipes/NEW.MOULD"});
    // The failed save must not have replaced or emptied the file that stands where the folder
    // should be.
    QCOMPARE(readFile(h->filePath("recipes")), QByteArray("not a folder"));
}

void TestRecipes::listHeadersReadable()
{
    // Each list gets a file so that the waits below can tell when both models have been filled and
    // the views have something to draw.
    QVERIFY(writeFile(local("A.MOULD"), "x"));
    QVERIFY(writeFile(usb("U.MOULD"), "x"));
    styleWarnings.clear();
    // Installed before the page is built, because style sheets are parsed while widgets are set up
    // and first drawn.
    const QtMessageHandler previous = qInstallMessageHandler(collectStyleWarnings);
    buildPage();
    QTRY_VERIFY(listed(page->localModel, page->localRecipesPath, "A.MOULD"));
    QTRY_VERIFY(listed(page->usbModel, page->usbRecipesPath, "U.MOULD"));
    // repaint() draws at once instead of queueing, so warnings given while drawing arrive before
    // the normal handler is put back.
    page->repaint();
    qInstallMessageHandler(previous);
    QVERIFY2(styleWarnings.isEmpty(), qPrintable(styleWarnings.join(QLatin1Char('\n'))));
    for (const char* name : {"treeViewCF", "treeViewUSB"}) {
        QHeaderView* header = w<QTreeView>(name)->header();
        QVERIFY(header->isVisible());
        // Draws the header into an image, so the test judges the colours that really result from
        // the style sheet and not the text of the sheet.
        const QImage picture = header->grab().toImage();
        // Beside the name column's text: the section's background.
        const QColor background = picture.pixelColor(header->sectionSize(0) - 6, picture.height() / 2);
        // Lightness runs from 0 to 255, so above 200 means a clearly light background. The message
        // names the list and the colour found.
        QVERIFY2(background.lightness() > 200, qPrintable(QString("%1: %2").arg(name, background.name())));
    }
    QCOMPARE(w<QLabel>("labelUSB")->palette().color(QPalette::WindowText), QColor(60, 60, 60));
}

// Both lists give a recipe's date in the panel's numeric form, as the header's clock: no
// month or day name of the system's locale, whatever the operator's language.
void TestRecipes::listDatesInEveryLanguage()
{
    // The values leave no room for a mix-up: 17 cannot be a month, and 9, 5 and 7 need a leading
    // zero, so a wrong order or missing padding changes the text compared below.
    const QDateTime when(QDate(2026, 12, 17), QTime(9, 5, 7));
    QVERIFY(QDir(h->dir()).mkpath("media/ZP4000/recipes"));
    for (const QString& path : {local("A.MOULD"), usb("U.MOULD")}) {
        QVERIFY(writeFile(path, "x"));
        QFile file(path);
        // A file's time can be set only through an open file. It is done before the page is built,
        // so the model reads this time and not that of the write.
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    }
    buildPage();
    const QList<QPair<QFileSystemModel*, QString>> lists = {{page->localModel, local("A.MOULD")},
                                                            {page->usbModel, usb("U.MOULD")}};
    for (const auto& list : lists) {
        const QFileInfo info(list.second);
        QTRY_VERIFY(listed(list.first, info.absolutePath(), info.fileName()));
        // Column 3 is the date column. Its display text is compared, which is what the view draws.
        const QModelIndex date = list.first->index(list.second, 3);
        QCOMPARE(date.data().toString(), QStringLiteral("17.12.2026 09:05:07"));
    }
}

void TestRecipes::accessRule_data()
{
    // The rows give the lowest level for each right: the keys work from level 1 for moulds and
    // from level 2 for set-ups, and the type selector from level 3. Each limit is approached from
    // below as well.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("buttons");
    QTest::addColumn<bool>("selector");
    QTest::newRow("nobody, mould") << -1 << 0 << false << false;
    QTest::newRow("level 1, mould") << 1 << 0 << true << false;
    QTest::newRow("level 1, setup") << 1 << 1 << false << false;
    QTest::newRow("level 2, setup") << 2 << 1 << true << false;
    QTest::newRow("level 3, setup") << 3 << 1 << true << true;
}

void TestRecipes::accessRule()
{
    QFETCH(int, level);
    QFETCH(int, type);
    QFETCH(bool, buttons);
    QFETCH(bool, selector);
    buildPage();
    // Hidden first so that the show() below is the event that applies the new level. Changing the
    // level while the page is visible would not test that path.
    page->hide();
    // Set from code, which works even when the selector is disabled for the level, so a set-up can
    // be tested at level 1.
    w<QComboBox>("recipeType")->setCurrentIndex(type);
    signedInAt(level);
    page->show();
    for (const char* b : {"buttonLoad", "buttonSave", "buttonSave_2", "buttonDelete", "pushCopy", "pbLoadImmagini"})
        QVERIFY2(w(b)->isEnabled() == buttons, b);
    QCOMPARE(w("recipeType")->isEnabled(), selector);
    // OLD and OLDSET are the names in force before the page was built. The label has to switch
    // between them with the type, whatever the level.
    QCOMPARE(w<QLabel>("recipeCurrent")->text(),
             type == 0 ? QStringLiteral("Current mold: OLD") : QStringLiteral("Current setup: OLDSET"));
}

void TestRecipes::filterPatterns_data()
{
    // The search text goes between two stars, so "ab" finds "xaby.MOULD" in the middle of the
    // name. Matching ignores case, and the pattern has to fit to the end, which keeps
    // "ABC.MOULD.txt" out.
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("type only") << "" << "*.MOULD" << QStringList{"ABC.MOULD", "xaby.MOULD", "abc.mould"}
                               << QStringList{"ab.SETUP", "ABC.MOULD.txt", "ABC.png"};
    QTest::newRow("type and search") << "ab" << "*ab*.MOULD" << QStringList{"xaby.MOULD", "abc.mould", "ABC.MOULD"}
                                     << QStringList{"ab.SETUP", "ABC.MOULD.txt"};
}

void TestRecipes::filterPatterns()
{
    QFETCH(QString, search);
    QFETCH(QString, pattern);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    // One set of files serves both rows: two types, two spellings, a description and a picture, so
    // each row has something to show and something to leave out.
    for (const char* f : {"ABC.MOULD", "ABC.MOULD.txt", "xaby.MOULD", "ab.SETUP", "abc.mould", "ABC.png"})
        QVERIFY(writeFile(local(f), "x"));
    buildPage();
    PageHarness::typeInto(w("recipeFilter"), search, false);
    QCOMPARE(page->nameFilters, QStringList{pattern});
    const QString folder = page->localRecipesPath;
    // The files that must appear are waited for first. Once they are there the list is filled, and
    // the check for the hidden ones can then be made without waiting.
    for (const QString& f : shown)
        QTRY_VERIFY2(listed(page->localModel, folder, f), qPrintable(f));
    // Checked once, without a wait: asked for before the list was filled, this would pass for the
    // wrong reason.
    for (const QString& f : hidden)
        QVERIFY2(!listed(page->localModel, folder, f), qPrintable(f));
}

// ---- browser -----------------------------------------------------------------------------

void TestRecipes::pickLocalMouldShowsNameDescriptionAndPicture()
{
    QVERIFY(writeFile(local("ABC.MOULD"), "x"));
    QVERIFY(writeFile(local("ABC.MOULD.txt"), "Mould for the red cap"));
    // The two pictures differ in colour and size, so the preview tells which file was read: red
    // and stretched for the .png, 20 by 10 for the .bmp.
    QImage big(2000, 1000, QImage::Format_RGB32);
    big.fill(Qt::red);
    QVERIFY(big.save(local("ABC.png")));
    QImage small(20, 10, QImage::Format_RGB32);
    small.fill(Qt::blue);
    QVERIFY(small.save(local("ABC.bmp")));
    buildPage();
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    QCOMPARE(w<QLineEdit>("recipeName")->text(), QStringLiteral("ABC"));
    QCOMPARE(page->selectedSource, QStringLiteral("CF"));
    // The click sets both paths. They are separate fields, and keyboardSelectionOnUsbList() shows
    // the difference: a pick on the stick leaves pickedPath empty.
    QCOMPARE(page->pickedPath, local("ABC.MOULD"));
    QCOMPARE(page->selectedPath, local("ABC.MOULD"));
    QCOMPARE(page->selectedFileName, QStringLiteral("/ABC.MOULD"));
    QVERIFY(page->copyToUsb);
    QCOMPARE(w<QPushButton>("pushCopy")->text(), QStringLiteral("⇩ Copy ⇩"));
    QCOMPARE(w<QPlainTextEdit>("plainTextEdit")->toPlainText(), QStringLiteral("Mould for the red cap"));
    // The .png comes before the .bmp; larger than the preview, so stretched to it.
    QVERIFY(!mainWindow->preview->isHidden());
    QCOMPARE(mainWindow->preview->pixmap(Qt::ReturnByValue).size(), mainWindow->preview->size());
    QCOMPARE(mainWindow->preview->pixmap(Qt::ReturnByValue).toImage().pixelColor(10, 10), QColor(Qt::red));
    QVERIFY(mainWindow->preview->hasScaledContents());

    // Without the .png the small .bmp shows at its own size.
    QVERIFY(QFile::remove(local("ABC.png")));
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    QCOMPARE(mainWindow->preview->pixmap(Qt::ReturnByValue).size(), QSize(20, 10));
    QVERIFY(!mainWindow->preview->hasScaledContents());

    // Hiding the page hides the preview.
    page->hide();
    QVERIFY(mainWindow->preview->isHidden());
}

// The preview holds a picture at the size it shows it: one larger than the preview is read
// scaled down to it, one of more pixels than any picture taken is not read at all.
void TestRecipes::previewHoldsNoMoreThanItShows_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("stretched");
    // In the "taller" row 300 by 3000 is too large in height alone, which is enough to have it
    // stretched. The last row has 144 million pixels, about 576 MB at four bytes each if it were
    // read.
    QTest::newRow("smaller than the preview") << 20 << 10 << true << false;
    QTest::newRow("larger than the preview") << 3000 << 2000 << true << true;
    QTest::newRow("taller than the preview") << 300 << 3000 << true << true;
    QTest::newRow("more pixels than any picture taken") << 12000 << 12000 << false << false;
}

void TestRecipes::previewHoldsNoMoreThanItShows()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, shown);
    QFETCH(bool, stretched);
    QVERIFY(writeFile(local("ABC.MOULD"), "x"));
    QVERIFY(writeFile(local("ABC.png"), blackPng(quint32(width), quint32(height))));
    // Keeps the picture files small, so the refusal of the last row has to come from the number of
    // pixels and not from the size of the file.
    QVERIFY(QFileInfo(local("ABC.png")).size() < 64 * 1024);
    buildPage();
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    const QPixmap held = mainWindow->preview->pixmap(Qt::ReturnByValue);
    // Both the label and the page's own copy are checked, since either one could keep a large
    // picture in memory.
    QCOMPARE(held.isNull(), !shown);
    QCOMPARE(page->previewPixmap.isNull(), !shown);
    if (shown)
        QCOMPARE(held.size(), stretched ? mainWindow->preview->size() : QSize(width, height));
    // For the refused picture stretched is false, so the label must not keep a stretch setting
    // from an earlier picture either.
    QCOMPARE(mainWindow->preview->hasScaledContents(), stretched);
}

void TestRecipes::keyboardSelectionOnUsbList()
{
    QVERIFY(writeFile(usb("JOB.MOULD"), "x"));
    QVERIFY(writeFile(usb("JOB.MOULD.txt"), "from the stick"));
    buildPage();
    auto* view = w<QTreeView>("treeViewUSB");
    const QFileInfo info(usb("JOB.MOULD"));
    QTRY_VERIFY(listed(page->usbModel, info.absolutePath(), info.fileName()));
    // Moves the current row without a mouse event, as the arrow keys do. This updates the name,
    // the description and the copy direction, but it is no pick: selectedSource stays empty until
    // the click below.
    view->setCurrentIndex(page->usbModel->index(usb("JOB.MOULD")));
    QCOMPARE(w<QPushButton>("pushCopy")->text(), QStringLiteral("⇧ Copy ⇧"));
    QVERIFY(!page->copyToUsb);
    QCOMPARE(w<QLineEdit>("recipeName")->text(), QStringLiteral("JOB"));
    QCOMPARE(w<QPlainTextEdit>("plainTextEdit")->toPlainText(), QStringLiteral("from the stick"));
    QCOMPARE(page->selectedSource, QString());
    // A click on the stick's recipe picks it: no picture, no local pick.
    QVERIFY(clickFile(view, page->usbModel, usb("JOB.MOULD")).isValid());
    QCOMPARE(page->selectedSource, QStringLiteral("USB"));
    QCOMPARE(page->pickedPath, QString());
    QVERIFY(mainWindow->preview->isHidden());
}

// ---- loading -----------------------------------------------------------------------------

void TestRecipes::loadMouldReachesStoreAndController()
{
    // The store goes back to 0 after this save, so 45678 found later can only have come from the
    // loaded file.
    saveRecipeFile(local("ABC.MOULD"), "MOULD", 45678);
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());

    // Declined: nothing changes.
    boxes->answers = {QMessageBox::No};
    PageHarness::click(w("buttonLoad"));
    QCOMPARE(boxes->list.size(), 1);
    QCOMPARE(boxes->list[0].text, "You are going to load the recipe " + local("ABC.MOULD") + "\nAre you sure?");
    QCOMPARE(boxes->list[0].informativeText, QStringLiteral("Press Yes to confirm.\n Press No to discard."));
    QCOMPARE(boxes->list[0].icon, QMessageBox::Question);
    QVERIFY(boxes->list[0].flags & Qt::WindowStaysOnTopHint);
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));

    // Same selection, second press: a declined load must leave the picked recipe in place so that
    // it can be loaded without a new click.
    PageHarness::click(w("buttonLoad"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 45678);
    // The store has the value at once, but the controller gets it over the connection a little
    // later, so this comparison repeats until it fits or time runs out.
    QTRY_COMPARE(h->controllerInt("PosClOp"), 45678);
    QCOMPARE(PanelState::currentMould, QStringLiteral("ABC"));
    // The name is also kept in a file beside the program's data, so three places must agree after
    // a load: the panel state, this file and the MoldIDCode variable.
    QCOMPARE(readFile(h->filePath("curr_mould")), QByteArray("ABC"));
    QCOMPARE(h->store()->getValueAsString("MoldIDCode"), std::string("ABC"));
    QTRY_COMPARE(QByteArray(h->controllerCString("MoldIDCode").c_str()), QByteArray("ABC"));
    QCOMPARE(w<QLabel>("recipeCurrent")->text(), QStringLiteral("Current mold: ABC"));
    // One load gives one signal. failedLoadChangesNothing() checks that a load that fails gives
    // none.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("ABC"));
    QCOMPARE(w<QProgressBar>("progressBar")->value(), 100);
    QVERIFY(!w("labelMsg")->isVisible());
    QVERIFY(!w("progressBar")->isVisible());
}

void TestRecipes::loadRefusals_data()
{
    // The rows show two separate rules. In the automatic states a load is refused below level 100
    // with a box, as 99 and 100 show. With an open cloud job a mould load stops with the message
    // frame, while a set-up still loads.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("outcome"); // refused, frame, loaded
    QTest::newRow("automatic, level 99") << 0x08 << 99 << false << 5 << 0 << "refused";
    QTest::newRow("semi-automatic, level 3") << 0x10 << 3 << false << 5 << 0 << "refused";
    QTest::newRow("automatic, level 100") << 0x08 << 100 << false << 5 << 0 << "loaded";
    QTest::newRow("cloud job open, mould") << 0 << 3 << true << 3 << 0 << "frame";
    QTest::newRow("cloud job closed, mould") << 0 << 3 << true << 5 << 0 << "loaded";
    QTest::newRow("cloud job open, setup") << 0 << 3 << true << 3 << 1 << "loaded";
}

void TestRecipes::loadRefusals()
{
    QFETCH(int, flags);
    QFETCH(int, level);
    QFETCH(bool, cloud);
    QFETCH(int, state);
    QFETCH(int, type);
    QFETCH(QString, outcome);
    const char* typeName = type == 0 ? "MOULD" : "SETUP";
    // A SETUP recipe holds BarrelSet and a MOULD recipe PosClOp, so both are given a known value
    // for the save and the same code serves both types.
    h->store()->setValue("BarrelSet", 2200);
    saveRecipeFile(local(QStringLiteral("R.") + typeName), typeName, 777);
    // Back to 0 before the load, so 2200 in the store afterwards proves that the set-up was
    // loaded.
    h->store()->setValue("BarrelSet", 0);
    buildPage();
    w<QComboBox>("recipeType")->setCurrentIndex(type);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local(QStringLiteral("R.") + typeName)).isValid());
    // The machine state is set after the file has been picked, so the refusal has to be decided at
    // the moment of loading and not when the page was built or the file chosen.
    PanelState::statusFlags = flags;
    signedInAt(level);
    PanelState::clavoraEnabled = cloud;
    h->store()->setValue("RStatVexo", state);
    // Called directly and not through the key, so the method's own checks are tested whether or
    // not the key is enabled at this level.
    page->recipeLoading();
    const bool loaded = type == 0 ? h->store()->getValueAsInt("PosClOp") == 777
                                  : h->store()->getValueAsInt("BarrelSet") == 2200;
    QCOMPARE(loaded, outcome == QLatin1String("loaded"));
    // The frame and the box exclude each other: the frame stands for the open cloud job, the box
    // for the automatic state, and a load that succeeds shows no frame.
    QCOMPARE(!mainWindow->frameMsg->isHidden(), outcome == QLatin1String("frame"));
    if (outcome == QLatin1String("refused")) {
        QCOMPARE(boxes->texts(), QStringList{"Recipe loading not permitted in Automatic State."});
        QCOMPARE(boxes->list[0].informativeText, QStringLiteral("Press OK to proceed."));
    }
    if (outcome == QLatin1String("frame"))
        QVERIFY(boxes->list.isEmpty());
}

void TestRecipes::loadSetupAndMissingFile()
{
    // Saved straight through the store, since saveRecipeFile() changes just PosClOp, which is of
    // no use in a set-up.
    h->store()->setValue("BarrelSet", 2345);
    QVERIFY(h->store()->saveRecipe(local("Job7.SETUP").toStdString(), "SETUP"));
    h->store()->setValue("BarrelSet", 0);
    buildPage();
    w<QComboBox>("recipeType")->setCurrentIndex(1);
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("Job7.SETUP")).isValid());
    PageHarness::click(w("buttonLoad"));
    QTRY_COMPARE(h->controllerInt("BarrelSet"), 2345);
    QCOMPARE(PanelState::currentSetup, QStringLiteral("Job7"));
    QCOMPARE(readFile(h->filePath("curr_setup")), QByteArray("Job7"));
    // Loading a set-up must leave the mould's name alone. The signal count below belongs to the
    // same rule: currentRecipeChanged is given for moulds only.
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    QCOMPARE(w<QLabel>("recipeCurrent")->text(), QStringLiteral("Current setup: Job7"));
    QCOMPARE(changed.count(), 0);

    // A missing recipe on the chosen folder: the box names the path, the name is cleared.
    boxes->list.clear();
    // The folder is still the local one from the click above, and the name comes from the field.
    // With no such file the error comes instead of the question, so exactly one box is expected.
    w<QLineEdit>("recipeName")->setText("Gone");
    page->recipeLoading();
    QCOMPARE(boxes->texts(),
             QStringList{"Recipe does not exist!\n Please select the file to load.\n Name : " + local("Gone.SETUP")});
    QCOMPARE(w<QLineEdit>("recipeName")->text(), QString());
}

void TestRecipes::loadRecipeByName()
{
    saveRecipeFile(local("ABC.MOULD"), "MOULD", 31000);
    // Has the header of the current format but no end line, which is how a file cut off while
    // being written looks.
    QVERIFY(writeFile(local("Broken.MOULD"), "# presscon recipe 2\ntype=MOULD\nPosClOp=12"));
    // A complete older-format recipe lying one folder above the recipes. Its value 999 would show
    // in PosClOp if the path were followed.
    QVERIFY(writeFile(h->filePath("Outside.MOULD"), "# presscon recipe\ntype=MOULD\nPosClOp=999\n"));
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    auto* name = w<QLineEdit>("recipeName");

    name->setText("ABC");
    // The name field holds a good recipe here, yet an empty argument alone is enough to refuse.
    QVERIFY(!page->loadRecipeByName(QString()));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);

    // The argument is not part of the path: the name field is.
    QVERIFY(page->loadRecipeByName("anything"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 31000);
    QCOMPARE(PanelState::currentMould, QStringLiteral("ABC"));
    QCOMPARE(changed.count(), 1);
    // A job's load runs without an operator in front of it, so unlike the load key it must not
    // open a question.
    QVERIFY(boxes->list.isEmpty());

    // A job naming a file outside the recipe folder loads nothing.
    name->setText("../Outside");
    // The field reads "../Outside", which would lead to the existing Outside.MOULD. PosClOp
    // staying at 31000 shows that the file was not used.
    QVERIFY(!page->loadRecipeByName("../Outside"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 31000);
    QCOMPARE(PanelState::currentMould, QStringLiteral("ABC"));

    // A damaged recipe (cut short) is reported, and changes no value.
    name->setText("Broken");
    QVERIFY(!page->loadRecipeByName("Broken"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 31000);
    // A missing one too; a load that failed makes nothing current.
    name->setText("Missing");
    QVERIFY(!page->loadRecipeByName("Missing"));
    // All the places that carry the current mould's name are compared after three failed loads in
    // a row, so each failure has to leave the earlier, good load untouched.
    QCOMPARE(PanelState::currentMould, QStringLiteral("ABC"));
    QCOMPARE(readFile(h->filePath("curr_mould")), QByteArray("ABC"));
    QCOMPARE(h->store()->getValueAsString("MoldIDCode"), std::string("ABC"));
    QCOMPARE(w<QLabel>("recipeCurrent")->text(), QStringLiteral("Current mold: ABC"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!w("labelMsg")->isVisible());
}

// The operator's load of a damaged recipe: said so, nothing made current.
void TestRecipes::failedLoadChangesNothing()
{
    saveRecipeFile(local("ABC.MOULD"), "MOULD", 31000);
    QVERIFY(writeFile(local("Broken.MOULD"), "# presscon recipe 2\ntype=MOULD\nPosClOp=12"));
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("Broken.MOULD")).isValid());
    PageHarness::click(w("buttonLoad"));
    QCOMPARE(boxes->texts(), (QStringList{"You are going to load the recipe " + local("Broken.MOULD") + "\nAre you sure?",
                                          "Recipe NOT loaded!\n Name : " + local("Broken.MOULD")
                                              + "\nThe file cannot be loaded: line 3: no end line: damaged"}));
    QCOMPARE(boxes->list.last().informativeText, QStringLiteral("Press OK to proceed."));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    // The test never had a current mould file, so a missing file proves that the failed load wrote
    // none.
    QVERIFY(!QFile::exists(h->filePath("curr_mould")));
    QCOMPARE(w<QLabel>("recipeCurrent")->text(), QStringLiteral("Current mold: OLD"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(!w("labelMsg")->isVisible());
    QVERIFY(!w("progressBar")->isVisible());
}

void TestRecipes::progressIsTruncated_data()
{
    // 42.9 has to show as 42, where rounding would give 43. With truncation the bar reads 100 only
    // once the load is really at 100.
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("shown");
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("42.9") << 42.9 << 42;
    QTest::newRow("100") << 100.0 << 100;
}

void TestRecipes::progressIsTruncated()
{
    QFETCH(double, percent);
    QFETCH(int, shown);
    buildPage();
    // Called as the store calls it during a load, without loading anything. The call itself has to
    // make the bar and the message visible, since both are hidden on a new page.
    page->loadProgress(*h->store(), "x", "MOULD", percent);
    QCOMPARE(w<QProgressBar>("progressBar")->value(), shown);
    QVERIFY(w("progressBar")->isVisible());
    QVERIFY(w("labelMsg")->isVisible());
}

// ---- saving ------------------------------------------------------------------------------

void TestRecipes::saveSetupWritesRecipeAndDescription()
{
    // Switched on so that the missing "sudo" call below means something: a set-up save must not
    // write the web server's list even when the list is enabled.
    h->store()->setValue("EnJsonApp", true);
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    w<QComboBox>("recipeType")->setCurrentIndex(1);
    // Building the page with the list switched on already writes the list and starts a process, so
    // the record is emptied before the save.
    launcher->clear();
    w<QLineEdit>("recipeName")->setText("Job7");
    w<QPlainTextEdit>("plainTextEdit")->setPlainText("Two cavities\nblue");
    h->store()->setValue("BarrelSet", 1999);
    page->recipeSaving();
    QCOMPARE(boxes->texts(), QStringList{"Saved File Name : Job7.SETUP"});
    QVERIFY(QFile::exists(local("Job7.SETUP")));
    // The description goes into a file named after the whole recipe file, ending included, so
    // Job7.MOULD and Job7.SETUP can have different ones.
    QCOMPARE(readFile(local("Job7.SETUP.txt")), QByteArray("Two cavities\nblue"));
    QCOMPARE(readFile(h->filePath("curr_setup")), QByteArray("Job7"));
    QCOMPARE(PanelState::currentSetup, QStringLiteral("Job7"));
    QCOMPARE(w<QLabel>("recipeCurrent")->text(), QStringLiteral("Current setup: Job7"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(launcher->callsOf("sudo").isEmpty());
    // The saved values come back exactly.
    h->store()->setValue("BarrelSet", 0);
    QVERIFY(h->store()->loadRecipe(local("Job7.SETUP").toStdString(), "SETUP", nullptr));
    QCOMPARE(h->store()->getValueAsInt("BarrelSet"), 1999);
}

// A value the write gate refuses (outside its limits) loads nothing of the recipe, and the
// operator is told which value.
void TestRecipes::valuesCheckedBeforeAnythingIsWritten()
{
    // The order matters. MouldNote is valid and stands before the bad value, so writing line by
    // line would already have changed it. The end line counts the variables and not the type line:
    // three here.
    QVERIFY(writeFile(local("Bad.MOULD"), "# presscon recipe 2\ntype=MOULD\nMouldNote=\"new note\"\nPosClOp=99999\nRSMlTck=0\n# end 3\n"));
    h->store()->setCString("MouldNote", "old note");
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("Bad.MOULD")).isValid());
    PageHarness::click(w("buttonLoad"));
    QCOMPARE(boxes->list.size(), 2);
    // The raw 99999 is reported as 999.99, with the two decimals of this variable, so the operator
    // reads the value in the form shown on the panel.
    QVERIFY2(boxes->list.last().text.contains(QStringLiteral("PosClOp: 999.99 is out of range")),
             qPrintable(boxes->list.last().text));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);
    // The proof that all values are checked first: the valid note ahead of the bad value has not
    // been written either.
    QCOMPARE(h->store()->getValueAsString("MouldNote"), std::string("old note"));
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    QCOMPARE(changed.count(), 0);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestRecipes::incompleteRecipeAsksFirst_data()
{
    // Each file carries PosClOp=12300 and differs in one respect. In the last two rows the end
    // line counts all variables in the file, known or not (5 and 4), so the files are complete and
    // the question is about the names alone.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("said"); // in the question
    QTest::newRow("values missing") << QByteArray("# presscon recipe 2\ntype=MOULD\nPosClOp=12300\nRSMlTck=0\n# end 2\n")
                                    << "1 of 3 values are missing and keep their present value: MouldNote";
    QTest::newRow("older format") << QByteArray("# presscon recipe\ntype=MOULD\nPosClOp=12300\nMouldNote=\"n\"\nRSMlTck=0\n")
                                  << "The file is of an older format.";
    QTest::newRow("another format") << QByteArray("type=MOULD\nPosClOp=12300\nMouldNote=\"n\"\nRSMlTck=0\n")
                                    << "The file is not a recipe of this panel's format.";
    QTest::newRow("unknown variables")
        << QByteArray("# presscon recipe 2\ntype=MOULD\nPosClOp=12300\nMouldNote=\"n\"\nRSMlTck=0\nBogus=5\nOther=1\n# end 5\n")
        << "Unknown variables, not loaded: Bogus, Other";
    QTest::newRow("another recipe type")
        << QByteArray("# presscon recipe 2\ntype=MOULD\nPosClOp=12300\nMouldNote=\"n\"\nRSMlTck=0\nBarrelSet=5\n# end 4\n")
        << "Variables of another recipe type, not loaded: BarrelSet";
}

// A recipe that is partial, of another format or names unknown variables loads only after
// the operator agreed to the list of what it will not load; declined, nothing changes.
void TestRecipes::incompleteRecipeAsksFirst()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, said);
    QVERIFY(writeFile(local("Part.MOULD"), file));
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("Part.MOULD")).isValid());
    // Yes to loading the recipe, then No to the list of what would be left out.
    boxes->answers = {QMessageBox::Yes, QMessageBox::No};
    PageHarness::click(w("buttonLoad"));
    // Three boxes: the load question, the question about the incomplete file and the message that
    // nothing was loaded.
    QCOMPARE(boxes->list.size(), 3);
    QVERIFY2(boxes->list.at(1).text.contains(said), qPrintable(boxes->list.at(1).text));
    QCOMPARE(boxes->list.at(1).buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(boxes->list.at(2).text.startsWith(QStringLiteral("Recipe NOT loaded!")));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    // A job's load asks nothing: such a recipe is refused.
    w<QLineEdit>("recipeName")->setText("Part");
    // Nobody can agree to the list during a job, so a file that the operator may still load is
    // refused here.
    QVERIFY(!page->loadRecipeByName("Part"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 0);
    // Agreed: the rest is loaded and the mould made current.
    boxes->list.clear();
    boxes->answers = {QMessageBox::Yes, QMessageBox::Yes};
    PageHarness::click(w("buttonLoad"));
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 12300);
    QTRY_COMPARE(h->controllerInt("PosClOp"), 12300);
    QCOMPARE(PanelState::currentMould, QStringLiteral("Part"));
    QCOMPARE(changed.count(), 1);
    // Waits for the controller's answers to the writes, since the history is read right after
    // this.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("PosClOp"));
    QCOMPARE(lines.size(), 1);
    // The fields of a history line are separated by tabs, and the second holds the user. The added
    // "(recipe)" tells a value set by a load from one typed in by the same user.
    QCOMPARE(lines.first().split('\t').value(1), PanelState::currentUser + QStringLiteral(" (recipe)"));
}

void TestRecipes::saveMouldWithArticleCode()
{
    // With this switch on, the article code joins the file name in braces: name ABC and code 123
    // give ABC{123}.MOULD. The current mould stays plain ABC, without the code.
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "123");
    h->store()->setValue("PosClOp", 5555);
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    w<QLineEdit>("recipeName")->setText("ABC");
    page->recipeSaving();
    QVERIFY(QFile::exists(local("ABC{123}.MOULD")));
    QVERIFY(QFile::exists(local("ABC{123}.MOULD.txt")));
    QCOMPARE(PanelState::currentMould, QStringLiteral("ABC"));
    QCOMPARE(readFile(h->filePath("curr_mould")), QByteArray("ABC"));
    QCOMPARE(h->store()->getValueAsString("MoldIDCode"), std::string("ABC"));
    // The mould height is the recipe's mould thickness, and the controller's once it is saved.
    QVERIFY(readFile(local("ABC{123}.MOULD")).contains("\nRSMlTck=12345\n"));
    QCOMPARE(h->store()->getValueAsInt("RSMlTck"), 12345);
    QTRY_COMPARE(h->controllerInt("RSMlTck"), 12345);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("RSMlTck")).size(), 1);
    QCOMPARE(changed.count(), 1);

    // A different code in braces: reported, the file still gets the article's code.
    boxes->list.clear();
    // The name already carries 999 while the article is 123. The file becomes XYZ{123}.MOULD, with
    // the code replaced and not added a second time, but the current mould keeps the name as
    // typed.
    w<QLineEdit>("recipeName")->setText("XYZ{999}");
    page->recipeSaving();
    QCOMPARE(boxes->list.size(), 2);
    QVERIFY(boxes->list[0].text.startsWith("Recipe file already contains a different article code"));
    QVERIFY(QFile::exists(local("XYZ{123}.MOULD")));
    QCOMPARE(PanelState::currentMould, QStringLiteral("XYZ{999}"));

    // The plain recipe without code is asked about; Yes removes it and saves with the code.
    saveRecipeFile(local("P.MOULD"), "MOULD", 1);
    boxes->list.clear();
    w<QLineEdit>("recipeName")->setText("P");
    page->recipeSaving();
    QCOMPARE(boxes->list[0].text, "Recipe file already exist! Overwrite it?\n File Name : " + local("P.MOULD"));
    QVERIFY(!QFile::exists(local("P.MOULD")));
    QVERIFY(!QFile::exists(local("P.MOULD_tmp")));
    QVERIFY(QFile::exists(local("P{123}.MOULD")));
}

void TestRecipes::saveRefusesUnsafeNames_data()
{
    // Two dots are refused anywhere in the name, as "x..y" shows, and not just as a folder of
    // their own. The code becomes part of the file name, so it has to pass the same checks.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("slash") << "a/b" << "";
    QTest::newRow("parent folder") << ".." << "";
    QTest::newRow("dots inside") << "x..y" << "";
    QTest::newRow("slash in the article code") << "ABC" << "1/2";
    QTest::newRow("parent in the article code") << "ABC" << "..";
}

void TestRecipes::saveRefusesUnsafeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, code);
    // Rows without a code leave the switch off, so their refusal can come only from the name
    // itself.
    h->store()->setValue("RSRicArt", !code.isEmpty());
    h->store()->setCString("WhareIDCode", code.toStdString());
    buildPage();
    // Taken after the page is built, so folders the page makes are already in it. It covers the
    // folder above the recipes, where a name such as ".." could have put a file.
    const QStringList before = QDir(h->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    w<QLineEdit>("recipeName")->setText(name);
    page->recipeSaving();
    QCOMPARE(boxes->list.size(), 1);
    QCOMPARE(boxes->list[0].text, "Recipe name empty or with / character not allowed!\n Please check properly.\n File Name : "
                                      + name + "\nArticle code:" + code);
    QCOMPARE(QDir(page->localRecipesPath).entryList(QDir::Files), QStringList());
    // Together with the check of the recipe folder this shows that the refused save wrote nothing
    // inside it and nothing one level up.
    QCOMPARE(QDir(h->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
}

void TestRecipes::saveDeclinedOverwriteKeepsFiles()
{
    QVERIFY(writeFile(local("ABC.MOULD"), "old recipe"));
    QVERIFY(writeFile(local("ABC.MOULD.txt"), "old description"));
    buildPage();
    w<QLineEdit>("recipeName")->setText("ABC");
    boxes->answers = {QMessageBox::No};
    page->recipeSaving();
    QCOMPARE(boxes->texts(), QStringList{"Recipe file already exist! Overwrite it?\n File Name : " + local("ABC.MOULD")});
    QCOMPARE(readFile(local("ABC.MOULD")), QByteArray("old recipe"));
    QCOMPARE(readFile(local("ABC.MOULD.txt")), QByteArray("old description"));

    // With the article switch on, No puts the moved recipe back.
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "7");
    boxes->answers = {QMessageBox::No};
    page->recipeSaving();
    QCOMPARE(readFile(local("ABC.MOULD")), QByteArray("old recipe"));
    QVERIFY(!QFile::exists(local("ABC.MOULD_tmp")));
    QVERIFY(!QFile::exists(local("ABC{7}.MOULD")));
}

// Every question of the page loads over, overwrites or removes: Return on it answers No, and
// nothing changes.
void TestRecipes::questionsAnswerNoOnReturn_data()
{
    // The key column holds the object name of the button that is pressed. Both save rows press the
    // same key, and the article switch decides which of the two questions comes up.
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("articleCode");
    QTest::newRow("delete") << "buttonDelete" << false;
    QTest::newRow("save over") << "buttonSave" << false;
    QTest::newRow("save with the article code over the recipe without") << "buttonSave" << true;
    QTest::newRow("save all over") << "buttonSave_2" << false;
    QTest::newRow("copy over") << "pushCopy" << false;
    QTest::newRow("load") << "buttonLoad" << false;
}

void TestRecipes::questionsAnswerNoOnReturn()
{
    QFETCH(QString, key);
    QFETCH(bool, articleCode);
    // Together these files make sure that each row meets its question: a recipe to delete, load or
    // save over, and one of the same name on the stick for the copy.
    saveRecipeFile(local("ABC.MOULD"), "MOULD", 111);
    QVERIFY(writeFile(local("ABC.MOULD.txt"), "its description"));
    QVERIFY(writeFile(local("ABC.png"), pictureBytes("png")));
    QVERIFY(writeFile(usb("ABC.MOULD"), "the stick's recipe"));
    h->store()->setValue("RSRicArt", articleCode);
    h->store()->setCString("WhareIDCode", "7");
    // The file holds 111 and the store 222, so either direction shows: a load would turn the store
    // to 111, and a save would put 222 into the file.
    h->store()->setValue("PosClOp", 222);
    buildPage();
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    // Taken after the click, so the comparison covers just what the key does.
    const QMap<QString, QByteArray> before = recipeFolders();
    boxes->list.clear();
    // Presses the Return key on the box instead of choosing an answer, so the box's own default
    // button decides.
    boxes->answers = {PressconTest::kReturnKey};
    PageHarness::click(w(key.toLatin1().constData()));
    // One question and nothing after it. For the key that saves all types this also means that No
    // on the first type ends the whole run.
    QCOMPARE(boxes->list.size(), 1);
    QCOMPARE(boxes->list[0].icon, QMessageBox::Question);
    QCOMPARE(boxes->list[0].buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(recipeFolders(), before);
    QCOMPARE(h->store()->getValueAsInt("PosClOp"), 222);
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
}

// A mould recipe saved under its article code in place of the recipe without it takes that
// recipe's picture (where the browser shows one: the local folder) and description along;
// a person's files beside them stay.
void TestRecipes::savedUnderItsCodeKeepsPictureAndDescription_data()
{
    QTest::addColumn<bool>("onStick");
    QTest::addColumn<bool>("codedHasPicture"); // K1_2{AB12}.MOULD is there with a picture of its own
    QTest::addColumn<QStringList>("after");    // the folder after the save
    // Names that begin like the recipe's but belong to no recipe. They catch a clean-up that
    // removes by the start of the name, such as everything matching K1_2*.
    const QStringList persons{"K1_2.MOULD.txt.before", "K1_2.png.backup", "K1_23.png"};
    // The plain recipe's three files are gone, and each has a counterpart with the code. A
    // leftover or a missing one changes the list.
    QTest::newRow("local") << false << false
                           << QStringList{"K1_2{AB12}.MOULD", "K1_2{AB12}.MOULD.txt", "K1_2{AB12}.png"} + persons;
    // Here K1_2.png is gone and no coded .png appears: the picture the coded recipe already has
    // wins over the one of the recipe it replaces.
    QTest::newRow("local, over a coded recipe with its own picture")
        << false << true << QStringList{"K1_2{AB12}.MOULD", "K1_2{AB12}.MOULD.txt", "K1_2{AB12}.jpg"} + persons;
    // The stick holds no recipe's picture: a picture there is a person's.
    QTest::newRow("on the stick") << true << false
                                  << QStringList{"K1_2.png", "K1_2{AB12}.MOULD", "K1_2{AB12}.MOULD.txt"} + persons;
}

void TestRecipes::savedUnderItsCodeKeepsPictureAndDescription()
{
    QFETCH(bool, onStick);
    QFETCH(bool, codedHasPicture);
    QFETCH(QStringList, after);
    const auto in = [&](const QString& name) { return onStick ? usb(name) : local(name); };
    // The store writes the recipe below straight into this folder, so on the stick it has to exist
    // first. This also makes the stick present when the page is built.
    QVERIFY(QDir().mkpath(QFileInfo(in("K1_2.MOULD")).absolutePath()));
    saveRecipeFile(in("K1_2.MOULD"), "MOULD", 111);
    QVERIFY(writeFile(in("K1_2.MOULD.txt"), "Mould for the red cap"));
    // 8 by 8 here and 16 by 16 for the coded recipe's own picture, so the size in the preview at
    // the end tells which one was kept.
    const QByteArray picture = pictureBytes("png", 8);
    QVERIFY(writeFile(in("K1_2.png"), picture));
    for (const char* person : {"K1_2.MOULD.txt.before", "K1_2.png.backup", "K1_23.png"})
        QVERIFY(writeFile(in(QLatin1String(person)), "a person's"));
    const QByteArray own = pictureBytes("jpg", 16);
    if (codedHasPicture) {
        saveRecipeFile(in("K1_2{AB12}.MOULD"), "MOULD", 333);
        QVERIFY(writeFile(in("K1_2{AB12}.jpg"), own));
    }
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "AB12");
    buildPage();
    if (onStick)
        QVERIFY(clickFile(w<QTreeView>("treeViewUSB"), page->usbModel, usb("K1_2.MOULD")).isValid());
    else
        QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("K1_2.MOULD")).isValid());
    // The description has to be in the text field before the save, because saving writes the
    // field's text beside the new recipe.
    QCOMPARE(w<QPlainTextEdit>("plainTextEdit")->toPlainText(), QStringLiteral("Mould for the red cap"));
    PageHarness::click(w("buttonSave"));

    // The expected names were put together from two lists, while filesIn() returns them sorted.
    after.sort();
    QCOMPARE(filesIn(onStick ? page->usbRecipesPath : page->localRecipesPath), after);
    QCOMPARE(readFile(in("K1_2{AB12}.MOULD.txt")), QByteArray("Mould for the red cap"));
    for (const char* person : {"K1_2.MOULD.txt.before", "K1_2.png.backup", "K1_23.png"})
        QCOMPARE(readFile(in(QLatin1String(person))), QByteArray("a person's"));
    if (onStick) {
        QCOMPARE(readFile(usb("K1_2.png")), picture);
        return;
    }
    const QString shown = local(codedHasPicture ? "K1_2{AB12}.jpg" : "K1_2{AB12}.png");
    QCOMPARE(readFile(shown), codedHasPicture ? own : picture);
    // The browser shows it with the saved recipe.
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("K1_2{AB12}.MOULD")).isValid());
    QCOMPARE(mainWindow->preview->pixmap(Qt::ReturnByValue).size(), codedHasPicture ? QSize(16, 16) : QSize(8, 8));
}

// A save that cannot be written says so, shows no "Saved" and keeps what was there.
void TestRecipes::saveFailureKeepsOldFile()
{
    // Replacing a recipe without code by one with it: the old one comes back.
    QVERIFY(writeFile(local("ABC.MOULD"), "old recipe"));
    // The folder occupies the name of the new recipe, so the save gets past both questions and
    // fails at the very end, after the old recipe has been dealt with.
    QVERIFY(QDir().mkpath(local("ABC{7}.MOULD"))); // a folder: no file can be written there
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "7");
    buildPage();
    QSignalSpy changed(page, &Recipes::currentRecipeChanged);
    w<QLineEdit>("recipeName")->setText("ABC");
    page->recipeSaving();
    // Three boxes in order: replacing the plain recipe, overwriting the coded name (the folder
    // counts as existing) and the failure. No "Saved" box may follow.
    QCOMPARE(boxes->texts(), (QStringList{"Recipe file already exist! Overwrite it?\n File Name : " + local("ABC.MOULD"),
                                          "Recipe file already exist! Overwrite it?\n File Name : " + local("ABC{7}.MOULD"),
                                          "Recipe NOT saved!\n File Name : " + local("ABC{7}.MOULD")}));
    QCOMPARE(readFile(local("ABC.MOULD")), QByteArray("old recipe"));
    QVERIFY(!QFile::exists(local("ABC.MOULD_tmp")));
    // A description beside a recipe that was never written would belong to nothing, so it must not
    // be stored either.
    QVERIFY(!QFile::exists(local("ABC{7}.MOULD.txt")));
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    QCOMPARE(changed.count(), 0);

    // A stick that has gone: not saved, and not reported as saved.
    QVERIFY(writeFile(usb("S.MOULD"), "x"));
    // Off again so that the plain name S.MOULD is written and the article code plays no part in
    // the second half.
    h->store()->setValue("RSRicArt", false);
    page->refreshUsbDisk();
    QVERIFY(clickFile(w<QTreeView>("treeViewUSB"), page->usbModel, usb("S.MOULD")).isValid());
    // Taken away after the click, so the page still has the stick chosen as its folder and has not
    // been told that it is gone.
    QVERIFY(QDir(h->filePath("media")).removeRecursively());
    boxes->list.clear();
    page->recipeSaving();
    QCOMPARE(boxes->texts(), QStringList{"Recipe NOT saved!\n File Name : " + usb("S.MOULD")});
    boxes->list.clear();
    page->recipeAllSaving();
    // One box, though saving all would go on to further types: the first failure ends the run.
    QCOMPARE(boxes->texts(), QStringList{"Recipe NOT saved!\n File Name : " + page->usbRecipesPath + "//S.MOULD"});
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));
    // No recipe saved: no mould thickness for the controller either.
    QCOMPARE(h->store()->getValueAsInt("RSMlTck"), 0);
    QVERIFY(PageHarness::historyLinesOf(QStringLiteral("RSMlTck")).isEmpty());
}

// The file system runs full while a mould recipe is saved over an existing one: the old
// recipe stays whole and the operator reads that it was not saved (never "Saved File Name").
void TestRecipes::fullDiskKeepsTheRecipe()
{
    buildPage();
    w<QLineEdit>("recipeName")->setText("M1");
    page->recipeSaving();
    QCOMPARE(boxes->texts(), QStringList{"Saved File Name : M1.MOULD"});
    const QByteArray old = readFile(local("M1.MOULD"));
    // Half of this size is the limit set below, so the recipe needs enough bytes for the cut to
    // fall inside it.
    QVERIFY2(old.size() > 20, old.constData());
    boxes->list.clear();
    boxes->answers = {QMessageBox::Yes};
    // The store now differs from the saved file, so an overwrite, even a partial one, would change
    // the bytes compared at the end.
    h->store()->setValue("PosClOp", 12345);
    h->store()->setValue("RActPosDieH", 23456);
    {
        // Limits writing to half of the old recipe, so the new file starts and then cannot be
        // finished. The braces end the limit before the checks run, so the rest of the test can
        // write again.
        PressconTest::FileSystemFull full(old.size() / 2);
        QVERIFY(full.isActive());
        page->recipeSaving();
    }
    QCOMPARE(boxes->texts(), (QStringList{"Recipe file already exist! Overwrite it?\n File Name : " + local("M1.MOULD"),
                                          "Recipe NOT saved!\n File Name : " + local("M1.MOULD")}));
    QCOMPARE(readFile(local("M1.MOULD")), old);
    // The controller keeps the thickness of the recipe saved before.
    QCOMPARE(h->store()->getValueAsInt("RSMlTck"), 12345);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("RSMlTck")).size(), 1);
}

// The panel ended (a kill, a power cut) at any moment of saving a mould recipe with its article
// code over the recipe without code: after the next start one of them is there whole, the old
// one until the new one is in place.
void TestRecipes::killWhileSavingOverARecipe_data()
{
    // Each row names the moment at which the folder is copied, and "kept" what a start makes of
    // that copy. Between "commit" and "described" the new recipe appears beside the old one, and
    // the old one goes last, so one whole recipe is there throughout.
    QTest::addColumn<QString>("moment");
    QTest::addColumn<QStringList>("kept"); // the recipe folder after the next start
    const QStringList old{"K1_2.MOULD"};
    QTest::newRow("question open") << "question" << old;
    QTest::newRow("new recipe being written") << "write" << old;
    QTest::newRow("new recipe written, not yet in place") << "commit" << old;
    QTest::newRow("new recipe in place") << "described" << QStringList{"K1_2.MOULD", "K1_2{7}.MOULD"};
    QTest::newRow("saved") << "saved" << QStringList{"K1_2{7}.MOULD", "K1_2{7}.MOULD.txt"};
}

void TestRecipes::killWhileSavingOverARecipe()
{
    QFETCH(QString, moment);
    QFETCH(QStringList, kept);
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "7");
    saveRecipeFile(local("K1_2.MOULD"), "MOULD", 111);
    const QByteArray old = readFile(local("K1_2.MOULD"));
    // The old file has 111 and the new one gets 222, so a file found under the new name can be
    // told from a copy of the old one.
    h->store()->setValue("PosClOp", 222);
    buildPage();
    w<QLineEdit>("recipeName")->setText("K1_2");

    // What a kill leaves: the recipe folder as it stands at that moment.
    QTemporaryDir killed;
    QVERIFY(QDir(killed.path()).mkpath("recipes"));
    // Only the first copy counts. A save can open more than one box, and the call after the save
    // runs in every row, so without this a later state would overwrite the one wanted.
    bool taken = false;
    const auto keepWhatAKillLeaves = [&] {
        if (taken)
            return;
        taken = true;
        // Hidden files are copied too, because unfinished files of a save have to be in the copy
        // for the next start to clear them away.
        for (const QFileInfo& f : QDir(page->localRecipesPath).entryInfoList(QDir::Files | QDir::Hidden))
            QFile::copy(f.filePath(), killed.filePath("recipes/" + f.fileName()));
    };
    // Stops the file writer at the given step for the named file until it is released. The rows
    // "question" and "saved" need none: the first copies when the box opens, the second after the
    // save has returned.
    std::unique_ptr<FileWriter::HoldPoint> hold;
    if (moment == QLatin1String("question"))
        boxes->onBox = keepWhatAKillLeaves;
    else if (moment == QLatin1String("write"))
        hold = std::make_unique<FileWriter::HoldPoint>(FileWriter::Step::Write, "K1_2{7}.MOULD");
    else if (moment == QLatin1String("commit"))
        hold = std::make_unique<FileWriter::HoldPoint>(FileWriter::Step::Commit, "K1_2{7}.MOULD");
    else if (moment == QLatin1String("described"))
        hold = std::make_unique<FileWriter::HoldPoint>(FileWriter::Step::Open, "K1_2{7}.MOULD.txt");
    // The save runs on this thread and stands still at the hold point, so copying and releasing
    // have to be done by another one.
    std::thread watcher;
    if (hold)
        watcher = std::thread([&] {
            // The limit of 20 seconds keeps the test from hanging if the step is never reached.
            // The check of hits() after the save then fails it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (hold->hits() == 0 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // The copy is taken before the release. The other way round the writer would go on
            // while the files are being copied, and the copy would show a mixed state.
            keepWhatAKillLeaves();
            hold->release();
        });
    page->recipeSaving();
    // Joined before the next use of "taken" and of the copied folder, so the two threads never
    // touch them at the same time.
    if (watcher.joinable())
        watcher.join();
    // Makes the copy for the "saved" row. In the others it was made earlier, and this call does
    // nothing.
    keepWhatAKillLeaves();
    QVERIFY(hold == nullptr || hold->hits() > 0);
    // Until the new recipe is stored whole the old one stands under its name: a kill leaves
    // it listed, before any start puts anything back.
    if (kept.contains("K1_2.MOULD"))
        QCOMPARE(readFile(killed.filePath("recipes/K1_2.MOULD")), old);

    // The next start, in the folder the kill left.
    const QString home = QDir::currentPath();
    // The start-up clean-up is called without a path and works from the current folder, so the
    // test moves there and goes back straight after.
    QVERIFY(QDir::setCurrent(killed.path()));
    ProgramStart::removeUnfinishedSaves();
    QVERIFY(QDir::setCurrent(home));
    // An exact list, hidden files included: neither an unfinished file nor a second copy of a
    // recipe may remain after the start.
    QCOMPARE(QDir(killed.filePath("recipes")).entryList(QDir::Files | QDir::Hidden), kept);
    if (kept.contains("K1_2.MOULD"))
        QCOMPARE(readFile(killed.filePath("recipes/K1_2.MOULD")), old);
    if (kept.contains("K1_2{7}.MOULD")) {
        Mivo::DataStore::RecipeContents recipe;
        // Read by the store itself, so the file has to be a complete recipe and not just be there.
        // The value 222 then shows that it is the new one.
        QVERIFY(h->store()->readRecipe(killed.filePath("recipes/K1_2{7}.MOULD").toStdString(), "MOULD", recipe));
        QVERIFY(readFile(killed.filePath("recipes/K1_2{7}.MOULD")).contains("\nPosClOp=222\n"));
    }
    // The callback refers to local variables of this function, while the box recorder lives on
    // until cleanup().
    boxes->onBox = nullptr;
}

// A mould recipe an older panel set aside as "<name>.MOULD_tmp" while it saved over it, and
// never put back because it was ended there, is put back by the next start when no recipe
// has its name; anything else named so stays as it is.
void TestRecipes::setAsideRecipePutBackAtStart_data()
{
    // The rows separate the two conditions: the file set aside must read as a recipe, in the
    // current or the older format, and its plain name must be free.
    QTest::addColumn<QByteArray>("aside");  // "K1_2.MOULD_tmp"
    QTest::addColumn<QByteArray>("beside"); // "K1_2.MOULD" before the start, empty: none
    QTest::addColumn<bool>("putBack");
    const QByteArray recipe = "# presscon recipe 2\ntype=MOULD\nPosClOp=111\n# end 1\n";
    QTest::newRow("recipe set aside") << recipe << QByteArray() << true;
    QTest::newRow("older format set aside") << QByteArray("# presscon recipe\ntype=MOULD\nPosClOp=5\n") << QByteArray()
                                            << true;
    // The recipe beside it is cut short on purpose: that a file of this name exists is enough to
    // leave both alone, whatever state it is in.
    QTest::newRow("a recipe of that name") << recipe << QByteArray("# presscon recipe 2\nnewer") << false;
    QTest::newRow("no recipe") << QByteArray("a person's notes") << QByteArray() << false;
}

void TestRecipes::setAsideRecipePutBackAtStart()
{
    QFETCH(QByteArray, aside);
    QFETCH(QByteArray, beside);
    QFETCH(bool, putBack);
    QVERIFY(writeFile(local("K1_2.MOULD_tmp"), aside));
    // No file is written for an empty value, so an empty "beside" means that the name is free and
    // not that an empty recipe lies there.
    if (!beside.isEmpty())
        QVERIFY(writeFile(local("K1_2.MOULD"), beside));
    const QString home = QDir::currentPath();
    QVERIFY(QDir::setCurrent(h->dir()));
    // Run before the page is built, as at a real start, so the page's list finds the recipe
    // already under its own name.
    ProgramStart::removeUnfinishedSaves();
    QVERIFY(QDir::setCurrent(home));
    buildPage();
    if (putBack) {
        QCOMPARE(QDir(page->localRecipesPath).entryList(QDir::Files), QStringList{"K1_2.MOULD"});
        QCOMPARE(readFile(local("K1_2.MOULD")), aside);
        QTRY_VERIFY(listed(page->localModel, page->localRecipesPath, "K1_2.MOULD"));
    } else {
        QCOMPARE(readFile(local("K1_2.MOULD_tmp")), aside);
        // In the row without a recipe beside it both sides are empty, so this also checks that the
        // notes were not moved to the plain name.
        QCOMPARE(readFile(local("K1_2.MOULD")), beside);
    }
}

void TestRecipes::allSave()
{
    h->store()->setValue("EnJsonApp", true);
    // An old set-up file alone, so the mould step runs through without a question and the second
    // step is the first to ask.
    QVERIFY(writeFile(local("X.SETUP"), "old"));
    buildPage();
    w<QLineEdit>("recipeName")->setText("X");
    launcher->clear();
    // Ok for the "Saved" box of the mould step, then No for the question about the set-up.
    boxes->answers = {QMessageBox::Ok, QMessageBox::No};
    page->recipeAllSaving();
    QCOMPARE(boxes->texts(), (QStringList{"Saved File Name : X.MOULD",
                                          "Recipe file already exist! Overwrite it?\n File Name : " + page->localRecipesPath
                                              + "//X.SETUP"}));
    QVERIFY(QFile::exists(local("X.MOULD")));
    QCOMPARE(readFile(local("X.SETUP")), QByteArray("old"));
    // The drives step comes after the set-up, so No there ends the run, while the mould saved
    // before it stays.
    QVERIFY(!QFile::exists(local("X.DRIVES")));
    QVERIFY(!QFile::exists(local("X.MOULD.txt")));
    // The one process call comes from the mould step, which rewrites the web server's list. The
    // record was emptied after the page had written its first one.
    QCOMPARE(launcher->callsOf("sudo").size(), 1);
    // Unlike the normal save, saving all types makes nothing current and writes no description.
    QCOMPARE(PanelState::currentMould, QStringLiteral("OLD"));

    boxes->list.clear();
    page->recipeAllSaving();
    // The order is MOULD, SETUP, DRIVES. The drives step asks no question because the first run
    // never got as far as writing that file.
    QCOMPARE(boxes->texts(), (QStringList{"Recipe file already exist! Overwrite it?\n File Name : " + page->localRecipesPath
                                              + "//X.MOULD",
                                          "Saved File Name : X.MOULD",
                                          "Recipe file already exist! Overwrite it?\n File Name : " + page->localRecipesPath
                                              + "//X.SETUP",
                                          "Saved File Name : X.SETUP", "Saved File Name : X.DRIVES"}));
    QVERIFY(QFile::exists(local("X.DRIVES")));

    // An empty name does nothing at all.
    boxes->list.clear();
    w<QLineEdit>("recipeName")->clear();
    page->recipeAllSaving();
    QVERIFY(boxes->list.isEmpty());
}

// ---- recipe list -------------------------------------------------------------------------

void TestRecipes::recipeList()
{
    h->store()->setValue("EnJsonApp", true);
    h->store()->setValue("IDJsonApp", -5);
    // Holds quotes and a backslash, which have to be escaped in the JSON text. The bytes are
    // compared below and then parsed back to the same string.
    h->store()->setCString("MICustName", "Acme \"Caps\"\\");
    h->store()->setCString("MIMachModel", "ZP 400");
    buildPage();
    // No mould recipe: an empty list counted as 1.
    QByteArray text = readFile(jsonPath());
    // Compared byte for byte, spacing included, so the layout of the text is fixed and not just
    // its meaning as JSON.
    QVERIFY(text.startsWith("{  \"Name\": \"Recipe List\",  \"Version\": \"0.0.1\",  \"Customer\": \"Acme \\\"Caps\\\"\\\\\","));
    QVERIFY(text.contains(" \"Machine ID\": -5, "));
    QVERIFY(text.endsWith(" \"RecipesNum\": \"1\",  \"Recipes\": {  }  } "));
    QCOMPARE(QJsonDocument::fromJson(text).object().value("Customer").toString(), QStringLiteral("Acme \"Caps\"\\"));

    const auto sudo = launcher->callsOf("sudo");
    QCOMPARE(sudo.size(), 1);
    // With -S sudo reads the password from its standard input, which is why the input checked next
    // ends in a newline.
    QCOMPARE(sudo[0].arguments, (QStringList{"-S", "chown", "-f", "zp4000:www-data", jsonPath()}));
    QCOMPARE(sudo[0].input, ShellSettings::sudoPassword().toUtf8() + '\n');
    QCOMPARE(sudo[0].mode, RecordingProcessLauncher::Mode::Async); // the page does not wait for it

    // The files around the new recipe mark the limits of the search: subfolders and lower-case
    // endings count, while hidden files, set-ups and descriptions do not. Together with A.MOULD
    // that makes two.
    QVERIFY(writeFile(local("sub/B.mould"), "x"));
    QVERIFY(writeFile(local(".hidden.MOULD"), "x"));
    QVERIFY(writeFile(local("C.SETUP"), "x"));
    QVERIFY(writeFile(local("A.MOULD.txt"), "x"));
    w<QLineEdit>("recipeName")->setText("A");
    // A mould save rewrites the list, so the files placed after the page was built are picked up
    // here.
    page->recipeSaving();
    text = readFile(jsonPath());
    QVERIFY(!text.contains('\n'));
    const QJsonObject list = QJsonDocument::fromJson(text).object();
    // Eight fields at the top level: Name, Version, Customer, Machine ID, Machine Model, Date,
    // RecipesNum and Recipes.
    QCOMPARE(list.keys().size(), 8);
    QCOMPARE(list.value("Machine Model").toString(), QStringLiteral("ZP 400"));
    QCOMPARE(list.value("RecipesNum").toString(), QStringLiteral("2"));
    const QJsonObject recipes = list.value("Recipes").toObject();
    QStringList names;
    for (const QString& k : recipes.keys())
        names << recipes.value(k).toString();
    // Sorted here because the test does not fix the order in which the recipes are listed, just
    // which ones are there and that the keys are numbered from 1.
    names.sort();
    QCOMPARE(names, (QStringList{"A.MOULD", "B.mould"}));
    QCOMPARE(recipes.keys(), (QStringList{"RecipeDescr1", "RecipeDescr2"}));
    // The date is a string holding the seconds since 1970. An hour's tolerance is enough to notice
    // another unit or an old value.
    QVERIFY(QDateTime::currentSecsSinceEpoch() - list.value("Date").toString().toLongLong() < 3600);
}

void TestRecipes::recipeListGate()
{
    h->store()->setValue("EnJsonApp", true);
    // A marker text: as long as it is still there, the list has not been written again.
    QVERIFY(writeFile(jsonPath(), "older"));
    buildPage();
    QVERIFY(readFile(jsonPath()) != "older");
    // The selector on the set-up type: the mould step of an all save leaves the list alone.
    QVERIFY(writeFile(jsonPath(), "older"));
    w<QComboBox>("recipeType")->setCurrentIndex(1);
    w<QLineEdit>("recipeName")->setText("Q");
    page->recipeAllSaving();
    // The mould file itself was written, so the list was left alone because of the selector and
    // not because the step was skipped.
    QVERIFY(QFile::exists(local("Q.MOULD")));
    QCOMPARE(readFile(jsonPath()), QByteArray("older"));
    // Switched off: a mould save leaves it alone too.
    w<QComboBox>("recipeType")->setCurrentIndex(0);
    h->store()->setValue("EnJsonApp", false);
    w<QLineEdit>("recipeName")->setText("R");
    page->recipeSaving();
    QCOMPARE(readFile(jsonPath()), QByteArray("older"));
}

// ---- copy, delete, pictures, USB ---------------------------------------------------------

void TestRecipes::copyBothWays()
{
    h->store()->setValue("EnJsonApp", true);
    QVERIFY(writeFile(local("ABC.MOULD"), "local recipe"));
    QVERIFY(writeFile(local("ABC.MOULD.txt"), "local description"));
    // A description without its recipe on the stick. The copy asks no question about it, and the
    // text is replaced by the one that belongs to the copied recipe.
    QVERIFY(writeFile(usb("ABC.MOULD.txt"), "stick description"));
    QVERIFY(writeFile(usb("JOB.MOULD"), "stick recipe"));
    buildPage();

    // Nothing chosen: nothing copied.
    launcher->clear();
    page->copyRecipe();
    // The record would show a "sync" if anything had been copied, so an empty one covers both
    // directions.
    QVERIFY(launcher->calls().isEmpty());

    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    PageHarness::click(w("pushCopy"));
    QCOMPARE(readFile(usb("ABC.MOULD")), QByteArray("local recipe"));
    // The description travels with the recipe; a copy to the stick writes no list.
    QCOMPARE(readFile(usb("ABC.MOULD.txt")), QByteArray("local description"));
    // One "sync" per copy, so the data is on the stick before the operator pulls it out.
    QCOMPARE(launcher->callsOf("sync").size(), 1);
    QVERIFY(launcher->callsOf("sudo").isEmpty());

    // Overwrite declined: both stay as they were.
    QVERIFY(writeFile(local("ABC.MOULD"), "changed"));
    boxes->answers = {QMessageBox::No};
    PageHarness::click(w("pushCopy"));
    QCOMPARE(boxes->list.last().text, "Recipe file already exist! Overwrite it?\nFile Name : " + local("ABC.MOULD"));
    QCOMPARE(readFile(usb("ABC.MOULD")), QByteArray("local recipe"));

    // Overwrite confirmed: recipe and description replaced whole; a recipe without a
    // description leaves none of the older one behind.
    QVERIFY(QFile::remove(local("ABC.MOULD.txt")));
    PageHarness::click(w("pushCopy"));
    QCOMPARE(readFile(usb("ABC.MOULD")), QByteArray("changed"));
    QVERIFY(!QFile::exists(usb("ABC.MOULD.txt")));
    // Hidden files are listed as well, so a temporary file left on the stick by the copy would
    // show up.
    QCOMPARE(QDir(h->filePath("media/ZP4000/recipes")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"ABC.MOULD", "JOB.MOULD"}));

    // From the stick into the local folder: the list is rewritten.
    QVERIFY(clickFile(w<QTreeView>("treeViewUSB"), page->usbModel, usb("JOB.MOULD")).isValid());
    QCOMPARE(w<QPushButton>("pushCopy")->text(), QStringLiteral("⇧ Copy ⇧"));
    PageHarness::click(w("pushCopy"));
    QCOMPARE(readFile(local("JOB.MOULD")), QByteArray("stick recipe"));
    QCOMPARE(launcher->callsOf("sudo").size(), 1);

    // A copy that cannot be written is reported once "sync" has ended; meanwhile the page
    // goes on.
    QVERIFY(QDir(page->localRecipesPath).removeRecursively());
    boxes->list.clear();
    // Keeps the recorded "sync" running until release(), which gives the test time to look at the
    // page in between.
    launcher->hold("sync");
    PageHarness::click(w("pushCopy"));
    QCOMPARE(launcher->heldCount("sync"), 1);
    QCOMPARE(launcher->callsOf("sync").last().mode, RecordingProcessLauncher::Mode::Async);
    bool served = false;
    // A timer of zero fires on the next turn of the event loop. That it fires while "sync" is held
    // shows that the page is not blocked waiting for it.
    QTimer::singleShot(0, page, [&] { served = true; });
    QTRY_VERIFY(served);
    // The copy has already failed at this point, but the message is held back until the process
    // has ended.
    QVERIFY(boxes->texts().isEmpty());
    QVERIFY(launcher->release("sync"));
    QTRY_COMPARE(boxes->texts(), QStringList{"Recipe NOT copied!\nFile Name : " + local("JOB.MOULD")});
    launcher->releaseAll();
}

void TestRecipes::deleteRecipe()
{
    h->store()->setValue("EnJsonApp", true);
    QVERIFY(writeFile(local("ABC.MOULD"), "x"));
    QVERIFY(writeFile(local("ABC.MOULD.txt"), "x"));
    QVERIFY(writeFile(local("ABC.png"), "x"));
    QVERIFY(writeFile(local("ABC.jpg"), "x"));
    // Listed in sorted order, because the comparison below is with the sorted result of filesIn().
    // Each name resembles one of the recipe's files but has another ending or a longer name.
    const QStringList persons{"ABC.MOULD.txt.old", "ABC.SETUP.txt", "ABC.png.backup", "ABCD.png"};
    for (const QString& person : persons)
        QVERIFY(writeFile(local(person), "a person's"));
    QVERIFY(writeFile(usb("U.MOULD"), "x"));
    QVERIFY(writeFile(usb("U.MOULD.txt"), "x"));
    QVERIFY(writeFile(usb("U.png"), "a person's"));
    buildPage();
    launcher->clear();
    // Nothing has been selected yet, so the method has to stop with a message and not delete
    // something from an empty path.
    page->deleteRecipe();
    QCOMPARE(boxes->texts(), QStringList{"Recipe does not exist!\n Please select the file to delete."});

    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("ABC.MOULD")).isValid());
    boxes->list.clear();
    boxes->answers = {QMessageBox::No};
    PageHarness::click(w("buttonDelete"));
    QCOMPARE(boxes->texts(), QStringList{"Do you really want delete recipe?\nFile name : " + local("ABC.MOULD")});
    QVERIFY(QFile::exists(local("ABC.MOULD")));
    // No answer is set for this second press, so the question is agreed to and the deletion goes
    // ahead.
    PageHarness::click(w("buttonDelete"));
    // Its description and pictures go with it; a person's files beside them stay.
    QCOMPARE(filesIn(page->localRecipesPath), persons);
    // Deleting a local mould rewrites the web server's list once. The declined attempt before it
    // wrote none.
    QCOMPARE(launcher->callsOf("sudo").size(), 1);

    // On the stick its description goes; a picture there is no recipe's.
    QVERIFY(clickFile(w<QTreeView>("treeViewUSB"), page->usbModel, usb("U.MOULD")).isValid());
    PageHarness::click(w("buttonDelete"));
    // The recipe and its description are gone from the stick. In the local folder ABC.png went
    // with its recipe, while U.png stays here.
    QCOMPARE(filesIn(page->usbRecipesPath), QStringList{"U.png"});
}

// A recipe named "K7.MOULD" (the file "K7.MOULD.MOULD") is not recipe K7: only a name's last
// ".MOULD" is its suffix. Picked, it shows its own name and picture; deleted, its own files
// go and recipe K7's stay.
void TestRecipes::nameHoldingItsSuffix()
{
    QVERIFY(writeFile(local("K7.MOULD"), "x"));
    QVERIFY(writeFile(local("K7.MOULD.txt"), "K7's"));
    QVERIFY(writeFile(local("K7.png"), pictureBytes("png", 8)));
    QVERIFY(writeFile(local("K7.MOULD.MOULD"), "x"));
    QVERIFY(writeFile(local("K7.MOULD.MOULD.txt"), "K7.MOULD's"));
    QVERIFY(writeFile(local("K7.MOULD.png"), pictureBytes("png", 16)));
    buildPage();
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("K7.MOULD.MOULD")).isValid());
    QCOMPARE(w<QLineEdit>("recipeName")->text(), QStringLiteral("K7.MOULD"));
    QCOMPARE(w<QPlainTextEdit>("plainTextEdit")->toPlainText(), QStringLiteral("K7.MOULD's"));
    // 16 by 16 is the picture K7.MOULD.png. Cutting the name at the first ".MOULD" would lead to
    // K7.png, which is 8 by 8.
    QCOMPARE(mainWindow->preview->pixmap(Qt::ReturnByValue).size(), QSize(16, 16));
    boxes->answers = {QMessageBox::Yes};
    PageHarness::click(w("buttonDelete"));
    QCOMPARE(filesIn(page->localRecipesPath), (QStringList{"K7.MOULD", "K7.MOULD.txt", "K7.png"}));

    // Saved under its article code, it keeps its name.
    h->store()->setValue("RSRicArt", true);
    h->store()->setCString("WhareIDCode", "AB12");
    // K7.MOULD.MOULD was deleted above, so nothing of that plain name is there to be replaced, and
    // the code goes behind the whole name: K7.MOULD{AB12}.MOULD.
    w<QLineEdit>("recipeName")->setText(QStringLiteral("K7.MOULD"));
    PageHarness::click(w("buttonSave"));
    QCOMPARE(filesIn(page->localRecipesPath),
             (QStringList{"K7.MOULD", "K7.MOULD.txt", "K7.MOULD{AB12}.MOULD", "K7.MOULD{AB12}.MOULD.txt", "K7.png"}));
}

void TestRecipes::attachPicture()
{
    const QByteArray jpeg = pictureBytes("jpg");
    const QByteArray png = pictureBytes("png");
    QVERIFY(writeFile(h->filePath("stick/photo.jpeg"), jpeg));
    QVERIFY(writeFile(h->filePath("stick/PIC.PNG"), png));
    // The chooser below captures these by reference. Changing "offered" between presses therefore
    // changes the file it returns next, and the other three keep what the page last asked for.
    QString offered, askedTitle, askedFolder, askedFilter;
    Recipes::setPictureChooser([&](QWidget*, const QString& title, const QString& folder, const QString& filter) {
        askedTitle = title;
        askedFolder = folder;
        askedFilter = filter;
        return offered;
    });
    buildPage();
    auto* name = w<QLineEdit>("recipeName");
    // The name field is still empty, so the page has to refuse before any file is chosen.
    PageHarness::click(w("pbLoadImmagini"));
    QCOMPARE(boxes->list.last().text, QStringLiteral("Selezionare una ricetta a cui associare l'immagine!"));
    QCOMPARE(boxes->list.last().title, QStringLiteral("TERMINAL"));

    name->setText("ABC");
    offered = h->filePath("stick/photo.jpeg");
    PageHarness::click(w("pbLoadImmagini"));
    QCOMPARE(readFile(local("ABC.jpeg")), jpeg);
    QCOMPARE(askedTitle, QStringLiteral("Carica immagine"));
    // The dialog starts in the stick's recipe folder, even though this test has no stick there.
    QCOMPARE(askedFolder, page->usbRecipesPath);
    QCOMPARE(askedFilter, QStringLiteral("File immagini (*.png *.jpg *.bmp *.jpeg)"));
    // An upper-case extension is stored in lower case, where the browser looks; the older
    // picture would be found first and goes.
    offered = h->filePath("stick/PIC.PNG");
    PageHarness::click(w("pbLoadImmagini"));
    QCOMPARE(readFile(local("ABC.png")), png);
    QVERIFY(!QFile::exists(local("ABC.PNG")));
    QVERIFY(!QFile::exists(local("ABC.jpeg")));

    // A name that leaves the recipe folder gets no picture.
    name->setText("../../evil");
    boxes->list.clear();
    PageHarness::click(w("pbLoadImmagini"));
    QCOMPARE(boxes->texts(), QStringList{"Selezionare una ricetta a cui associare l'immagine!"});
    // From the recipe folder "../../evil" leads one level above the test's folder, which is where
    // a stored picture would have landed.
    QVERIFY(!QFile::exists(h->filePath("../evil.png")));

    // Pictures belong to moulds alone. The name is valid again here, so the refusal comes from the
    // type.
    w<QComboBox>("recipeType")->setCurrentIndex(1);
    name->setText("ABC");
    PageHarness::click(w("pbLoadImmagini"));
    QCOMPARE(boxes->list.last().text, QStringLiteral("Immagini associabili solo a ricette stampo!"));
}

// The picture key takes the type from the name's suffix and only a regular file of a picture's
// size (in bytes and in pixels) that reads as a picture, never a link (to a system file or to a
// picture elsewhere); the old picture goes only once the new one is stored whole. A FIFO is
// never opened: nothing waits for a writer.
void TestRecipes::attachPictureTakesPicturesOnly_data()
{
    QTest::addColumn<QString>("chosen"); // under the stick's folder
    QTest::addColumn<QString>("kind");   // "picture", "text", "empty", "link to a system file",
                                         // "link to a picture", "fifo", "folder", "too large",
                                         // "too many pixels", "4096 pixels wide"
    QTest::addColumn<QString>("stored"); // the recipe's picture after it, empty when refused
    // The last ending counts, so "photo.jpeg.png" is stored as RA.png. The stored name is made of
    // the recipe's name and this ending in lower case.
    QTest::newRow("two suffixes") << "photo.jpeg.png" << "picture" << "RA.png";
    QTest::newRow("upper-case type") << "PHOTO.JPG" << "picture" << "RA.jpg";
    QTest::newRow("jpeg") << "cap.jpeg" << "picture" << "RA.jpeg";
    QTest::newRow("bmp") << "cap.bmp" << "picture" << "RA.bmp";
    // The content is a real picture here and in the next row, and just the name is wrong. "png"
    // without a dot is a whole name and has no ending at all.
    QTest::newRow("no picture type") << "notes.txt" << "picture" << "";
    QTest::newRow("no type") << "png" << "picture" << "";
    QTest::newRow("text named .png") << "notes.png" << "text" << "";
    QTest::newRow("empty .png") << "empty.png" << "empty" << "";
    QTest::newRow("link to a system file") << "x.png" << "link to a system file" << "";
    QTest::newRow("link to a picture elsewhere") << "y.png" << "link to a picture" << "";
    QTest::newRow("fifo") << "pipe.png" << "fifo" << "";
    QTest::newRow("folder") << "album.png" << "folder" << "";
    QTest::newRow("too large") << "huge.png" << "too large" << "";
    // A small file of more pixels than any preview needs (12000 x 12000 in 18 KB).
    QTest::newRow("too many pixels") << "wide.png" << "too many pixels" << "";
    QTest::newRow("as wide as taken") << "wide.png" << "4096 pixels wide" << "RA.png";
}

void TestRecipes::attachPictureTakesPicturesOnly()
{
    QFETCH(QString, chosen);
    QFETCH(QString, kind);
    QFETCH(QString, stored);
    const QByteArray old = pictureBytes("png", 16);
    // The old picture differs in size from those offered, so it can be recognised afterwards: it
    // has to survive each refusal and go after each success.
    QVERIFY(writeFile(local("RA.png"), old));
    const QString path = h->filePath("stick/" + chosen);
    QVERIFY(QDir().mkpath(h->filePath("stick")));
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    // The bytes are made in the format the name promises. Names without a picture ending get PNG
    // data, so those rows fail because of the name and not the content.
    QByteArray picture = pictureBytes(suffix == "jpg" || suffix == "jpeg" || suffix == "bmp" ? suffix.toLatin1() : "png");
    if (kind == QLatin1String("fifo")) {
        // A FIFO has a picture's name but no data. Opening it for reading in the usual way would
        // block until a writer comes and freeze the page.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == QLatin1String("text")) {
        QVERIFY(writeFile(path, "not a picture, only named like one\n"));
    } else if (kind == QLatin1String("empty")) {
        QVERIFY(writeFile(path, QByteArray()));
    } else if (kind.startsWith(QLatin1String("link"))) {
        // What the link points to lies outside the stick: a file of the system, or a picture.
        const QString target = h->filePath(kind.endsWith("system file") ? "system/passwd" : "elsewhere/photo.png");
        QVERIFY(writeFile(target, kind.endsWith("system file") ? QByteArray("root:x:0:0:root:/root:/bin/sh\n") : picture));
        // The link itself has a proper picture name. One of the two targets is a real picture, so
        // that row can be refused only for being a link.
        QVERIFY(QFile::link(target, path));
    } else if (kind == QLatin1String("too many pixels")) {
        picture = blackPng(12000, 12000);
        QVERIFY(writeFile(path, picture));
    } else if (kind == QLatin1String("4096 pixels wide")) {
        picture = blackPng(4096, 300);
        QVERIFY(writeFile(path, picture));
    } else {
        QVERIFY(writeFile(path, picture));
        // The file begins with a valid picture and is then made one byte longer than allowed, so
        // the limit itself is tested and not damaged content.
        if (kind == QLatin1String("too large"))
            QVERIFY(QFile(path).resize(Recipes::kMaxPictureBytes + 1));
    }
    Recipes::setPictureChooser([&](QWidget*, const QString&, const QString&, const QString&) { return path; });
    buildPage();
    w<QLineEdit>("recipeName")->setText("RA");

    // A writer that comes as soon as anybody opens the FIFO for reading.
    std::atomic<bool> stop{false};
    std::atomic<bool> readerCame{false};
    std::thread writer;
    if (kind == QLatin1String("fifo"))
        writer = std::thread([&] {
            while (!stop) {
                // Opening a FIFO for writing with O_NONBLOCK fails as long as nobody has it open
                // for reading. Success therefore means that the page opened it. The loop tries
                // again every 5 ms until then or until it is told to stop.
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    readerCame = true;
                    ::close(fd);
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    boxes->list.clear();
    PageHarness::click(w("pbLoadImmagini"));
    // Set after the key has done its work and before the join, or the writer would go on trying
    // for ever when no reader comes.
    stop = true;
    if (writer.joinable())
        writer.join();
    QVERIFY(!readerCame);

    const QStringList pictures = QDir(page->localRecipesPath).entryList({"RA*"}, QDir::Files);
    if (stored.isEmpty()) {
        // The refused picture left no second file under the recipe's name, and the old one is
        // unchanged down to its bytes.
        QCOMPARE(pictures, QStringList{"RA.png"});
        QCOMPARE(readFile(local("RA.png")), old);
        QCOMPARE(boxes->texts().size(), 1);
        QVERIFY2(boxes->texts().first().startsWith(QStringLiteral("Immagine NON salvata!\n")),
                 qPrintable(boxes->texts().first()));
    } else {
        // Exactly one picture may remain. For a .jpg, .jpeg or .bmp this means that the old RA.png
        // was removed, since the browser could otherwise find it first.
        QCOMPARE(pictures, QStringList{stored});
        QCOMPARE(readFile(local(stored)), picture);
        QCOMPARE(boxes->texts(), QStringList());
    }
}

void TestRecipes::usbRefresh()
{
    QVERIFY(writeFile(local("L.MOULD"), "local"));
    buildPage();
    auto* label = w<QLabel>("labelUSB");
    auto* usbList = w<QTreeView>("treeViewUSB");
    QVERIFY(!page->usbPresent);
    QCOMPARE(label->text(), QStringLiteral("- USB DISK"));
    // Without a stick the USB list is empty, and a copy towards it goes nowhere.
    QCOMPARE(usbList->model()->rowCount(usbList->rootIndex()), 0);
    QVERIFY(clickFile(w<QTreeView>("treeViewCF"), page->localModel, local("L.MOULD")).isValid());
    QVERIFY(page->copyToUsb);
    launcher->clear();
    // The selection and the direction towards the stick are valid and just the stick is missing.
    // No process may start and no folder for it may be made below "media".
    PageHarness::click(w("pushCopy"));
    QVERIFY(launcher->calls().isEmpty());
    QVERIFY(!QFile::exists(h->filePath("L.MOULD")));
    QCOMPARE(QDir(h->filePath("media")).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
    QFileSystemModel* first = page->usbModel;
    // Nothing has changed since the page was built, so a refresh keeps the same model. Compare the
    // check after the stick has come, where a new one is expected.
    page->refreshUsbDisk();
    QCOMPARE(page->usbModel, first);

    // The stick comes: its recipes are listed under the current pattern.
    QVERIFY(writeFile(usb("S.MOULD"), "x"));
    QVERIFY(writeFile(usb("S.SETUP"), "x"));
    page->refreshUsbDisk();
    QVERIFY(page->usbPresent);
    QVERIFY(page->usbModel != first);
    QCOMPARE(label->text(), QStringLiteral("- USB DISK"));
    QTRY_VERIFY(listed(page->usbModel, page->usbRecipesPath, "S.MOULD"));
    // Needs no wait, because S.MOULD is already listed and both files were there before the model
    // was made.
    QVERIFY(!listed(page->usbModel, page->usbRecipesPath, "S.SETUP"));
    // The new list still reports its selection.
    w<QTreeView>("treeViewUSB")->setCurrentIndex(page->usbModel->index(usb("S.MOULD")));
    QCOMPARE(page->selectedPath, usb("S.MOULD"));

    // The main window reports the stick gone.
    page->usbRecipesPath = h->filePath("media/no_usb_insert");
    page->refreshUsbDisk();
    QVERIFY(!page->usbPresent);
    QCOMPARE(label->text(), QStringLiteral("- NO USB DISK FOUND !"));
    QCOMPARE(usbList->model()->rowCount(usbList->rootIndex()), 0);
    // A selection on the gone stick copies nothing and deletes nothing.
    QVERIFY(QDir(h->filePath("media")).removeRecursively());
    launcher->clear();
    // The path of S.MOULD is still selected from before, so both methods have to check that the
    // file exists and not rely on the selection alone.
    page->copyRecipe();
    QVERIFY(launcher->calls().isEmpty());
    page->deleteRecipe();
    QCOMPARE(boxes->texts(), QStringList{"Recipe does not exist!\n Please select the file to delete."});
}

void TestRecipes::pictures()
{
    QVERIFY(writeFile(local("Stampo A.MOULD"), "x"));
    QVERIFY(writeFile(local("Stampo B{12}.MOULD"), "x"));
    QVERIFY(writeFile(usb("Cap 2.MOULD"), "x"));
    // Set before the page is built, so that its label already shows this name in the picture.
    PanelState::currentMould = QStringLiteral("Stampo A");
    buildPage();
    // The lists fill in the background, so both are waited for. Otherwise the picture could show
    // them empty.
    QTRY_VERIFY(listed(page->localModel, page->localRecipesPath, "Stampo B{12}.MOULD"));
    QTRY_VERIFY(listed(page->usbModel, page->usbRecipesPath, "Cap 2.MOULD"));
    w<QPlainTextEdit>("plainTextEdit")->setPlainText("Mould for the blue caps, 4 cavities.");
    // An empty result means that no picture was saved, so the test fails then. How the picture
    // looks is not compared here.
    QVERIFY(!PageHarness::saveScreen(page, "Recipes").isEmpty());
    // The loading message over the bar.
    page->loadProgress(*h->store(), "", "MOULD", 60);
    QVERIFY(!PageHarness::saveScreen(page, "Recipes_loading").isEmpty());
}

// Provides main() with a GUI application, which the widgets need. The .moc file included after it
// holds the meta-object code of the test class, because a class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(TestRecipes)
#include "tst_recipes.moc"
