// Every file dialog the panel opens is read-only and opens in its own folder, through the
// main window as the panel runs: the recipe picture (with and without a stick), the graph
// page's "Load" and the screensaver's video. The dialog is caught as it appears: its list
// offers no rename, delete or new folder (the context menu's entries and the new-folder key
// are off), it shows the folder it is for, and the files around it are as they were.
#include "mainwindowfixture.h"
#include "usbfolders.h"

#include "formscreensaver.h"
#include "usbmedia.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

struct Seen {
    bool found = false;
    bool readOnly = false;
    bool native = true;
    QString folder;
    bool newFolderKey = true;
    QStringList enabledEdits;   // context-menu entries that would change the folder
    bool menuShown = false;
};

// The dialog shown now: the modal one, or one opened (not modal) on `owner`.
QFileDialog* shownDialog(QWidget* owner)
{
    if (auto* modal = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
        return modal;
    for (auto* d : owner->findChildren<QFileDialog*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

// Opens the context menu of the dialog's list over `file` and notes the entries that
// would rename, delete or make a folder and are on.
void contextMenuOver(QFileDialog* dialog, const QString& file, Seen& seen)
{
    QAbstractItemView* view = nullptr;
    for (const char* name : {"listView", "treeView"}) {
        auto* v = dialog->findChild<QAbstractItemView*>(QLatin1String(name));
        if (v && v->isVisible())
            view = v;
    }
    auto* model = view ? qobject_cast<QFileSystemModel*>(view->model()) : nullptr;
    if (!model)
        return;
    QModelIndex index;
    if (!PageHarness::waitUntil([&] {
            index = model->index(file);
            return index.isValid() && view->visualRect(index).isValid();
        }))
        return;
    QTimer::singleShot(0, dialog, [&seen] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.menuShown = true;
        for (QAction* a : menu->actions())
            if (a->isEnabled()
                && (a->objectName() == QLatin1String("qt_rename_action") || a->objectName() == QLatin1String("qt_delete_action")
                    || a->objectName() == QLatin1String("qt_new_folder_action")))
                seen.enabledEdits << a->objectName();
        menu->close();
    });
    emit view->customContextMenuRequested(view->visualRect(index).center());
}

} // namespace

class TestFileDialogs : public QObject {
    Q_OBJECT

    ShellTest::UsbFolders usb;
    QString media() const { return usb.media(); }

    static void writeFile(const QString& path)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }

private slots:
    void readOnlyDialogs_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("folder");   // relative to the working folder, or "media:..." / "stick:..."
        QTest::addColumn<QString>("file");     // a file in it
        QTest::newRow("recipe picture from the stick") << "picture" << "stick:recipes" << "stick:recipes/RB.png";
        QTest::newRow("recipe picture, no stick") << "picture" << "media:" << "media:old.png";
        QTest::newRow("graph load") << "graphs" << "graphs" << "graphs/trace-1.csv";
        QTest::newRow("screensaver video") << "video" << "videos" << "videos/clip.mp4";
    }
    void readOnlyDialogs()
    {
        QFETCH(QString, opener);
        QFETCH(QString, folder);
        QFETCH(QString, file);
        QVERIFY(usb.isValid());
        usb.clear();

        ShellTest::MainWindowFixture fixture;
        fixture.prepareFolder = [this](const QString& dir) {
            usb.pointPanelHere();
            QDir(dir).mkpath(QStringLiteral("recipes"));
            writeFile(QDir(dir).filePath(QStringLiteral("recipes/RA.MOULD")));
            writeFile(QDir(dir).filePath(QStringLiteral("production/report.json")));
        };
        QVERIFY2(fixture.setUp(), qPrintable(fixture.error));
        formGeneral* w = fixture.w;
        fixture.signIn(QStringLiteral("anna"), 1);
        const QString stick = media() + QStringLiteral("STICK/");
        auto resolve = [&](const QString& p) {
            if (p.startsWith(QLatin1String("stick:")))
                return stick + p.mid(6);
            if (p.startsWith(QLatin1String("media:")))
                return media() + p.mid(6);
            return fixture.harness->filePath(p);
        };
        if (folder.startsWith(QLatin1String("stick:"))) {
            QVERIFY(QDir().mkpath(stick + QStringLiteral("recipes")));
            usb.writeMtab(QDir::cleanPath(stick));
            w->timer1min();
            QVERIFY(w->usb->stickKnown());
        }
        const QString path = resolve(file);
        writeFile(path);

        // The key the operator touches.
        QAbstractButton* key = nullptr;
        QWidget* owner = w;
        if (opener == QLatin1String("picture")) {
            w->menuChoosedPage(QStringLiteral("menuRecipes0"));
            w->recipesPage->findChild<QLineEdit*>(QStringLiteral("recipeName"))->setText(QStringLiteral("RA"));
            key = w->recipesPage->findChild<QPushButton*>(QStringLiteral("pbLoadImmagini"));
        } else if (opener == QLatin1String("graphs")) {
            // "Load" is offered while "Graph Plotting" is ticked.
            w->menuChoosedPage(QStringLiteral("menuGraphSetting"));
            auto* plotting = w->findChild<QAbstractButton*>(QStringLiteral("graphEnable"));
            QVERIFY(plotting);
            if (!plotting->isChecked())
                QTest::mouseClick(plotting, Qt::LeftButton);
            key = w->findChild<QPushButton*>(QStringLiteral("pbLoad"));
        } else {
            screenSaverMode = 2;
            w->screenSaver->raise();
            w->screenSaver->show();
            owner = w->screenSaver;
            key = w->screenSaver->findChild<QPushButton*>(QStringLiteral("openButton"));
        }
        QVERIFY(key && key->isVisible() && key->isEnabled());

        Seen seen;
        QTimer catcher;
        connect(&catcher, &QTimer::timeout, this, [&] {
            QFileDialog* dialog = shownDialog(owner);
            if (!dialog || seen.found)
                return;
            seen.found = true;
            catcher.stop();
            seen.readOnly = dialog->testOption(QFileDialog::ReadOnly);
            seen.native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            seen.folder = dialog->directory().canonicalPath();
            auto* newFolder = dialog->findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            seen.newFolderKey = newFolder && newFolder->isVisible() && newFolder->isEnabled();
            contextMenuOver(dialog, path, seen);
            dialog->reject();
        });
        catcher.start(20);
        const QPoint at = key->mapTo(key->window(), key->rect().center());
        QTest::mouseClick(key->window()->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(PageHarness::waitUntil([&] { return seen.found && !shownDialog(owner); }));

        QVERIFY(seen.readOnly);
        QVERIFY(!seen.native);
        QCOMPARE(seen.folder, QFileInfo(resolve(folder)).canonicalFilePath());
        QVERIFY(!seen.newFolderKey);
        QVERIFY(seen.menuShown);
        QCOMPARE(seen.enabledEdits, QStringList());
        QVERIFY(QFile::exists(path));
        QVERIFY(QFile::exists(fixture.harness->filePath(QStringLiteral("recipes/RA.MOULD"))));
        QVERIFY(QFile::exists(fixture.harness->filePath(QStringLiteral("production/report.json"))));
        w->screenSaver->hide();
        fixture.tearDown();
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
