// The production, cycle history and recipe pages as the main window joins them, against the
// controller stand-in: the machine state that closes an order lets a mould recipe load, the
// production report carries the production page's material, and a USB stick of any volume
// label becomes the recipe page's USB folder and shows on the header's one USB picture, the
// USB key; the recipe's picture leaves every key of the window within reach.
#include "mainwindowfixture.h"
#include "mancom.h"

#include "formpiecehistory.h"
#include "formtabproducounter.h"
#include "mainwindowpages.h"
#include "productionvalues.h"
#include "recipes.h"
#include "servicevalues.h"
#include "systempaths.h"

#include <datastore.h>
#include <mivo/widgets/combobox.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QImage>
#include <QPropertyAnimation>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestProductionPages : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;
    QTemporaryDir system; // media folder, mount table, kernel device folder, web folder

    QString media() const { return system.filePath(QStringLiteral("media")) + QLatin1Char('/'); }

    void controllerInt(const char* name, int value) { QVERIFY(f.controllerInt(name, value)); }
    void controllerBool(const char* name, bool value) { QVERIFY(f.controllerBool(name, value)); }
    Recipes* recipes() const { return static_cast<Recipes*>(w->recipesPage); }
    template <class T = QWidget>
    T* recipeWidget(const char* name) const { return w->recipesPage->findChild<T*>(QLatin1String(name)); }

    QStringList listed(QTreeView* view) const
    {
        QStringList names;
        auto* model = qobject_cast<QFileSystemModel*>(view->model());
        if (!model)
            return names;
        const QModelIndex root = view->rootIndex();
        for (int r = 0; r < model->rowCount(root); ++r)
            names << model->fileName(model->index(r, 0, root));
        return names;
    }
    // The header's widgets that show a USB picture, each as "name: on" or "name: off".
    QStringList headerUsbPictures() const
    {
        const QImage on = QImage(QStringLiteral(":/usbON.png")).convertToFormat(QImage::Format_ARGB32);
        const QImage off = QImage(QStringLiteral(":/usbOFF.png")).convertToFormat(QImage::Format_ARGB32);
        QStringList out;
        for (QWidget* c : w->findChild<QWidget*>(QStringLiteral("topFrame"))->findChildren<QWidget*>()) {
            if (!c->isVisible())
                continue;
            QImage shown;
            if (auto* label = qobject_cast<QLabel*>(c))
                shown = label->pixmap(Qt::ReturnByValue).toImage();
            else if (auto* button = qobject_cast<QAbstractButton*>(c))
                shown = button->icon().pixmap(on.size()).toImage();
            shown = shown.convertToFormat(QImage::Format_ARGB32);
            if (shown == on || shown == off)
                out << c->objectName() + (shown == on ? QStringLiteral(": on") : QStringLiteral(": off"));
        }
        return out;
    }
    void writeMtab(const QStringList& mountPoints)
    {
        QFile mtab(system.filePath(QStringLiteral("mtab")));
        QVERIFY(mtab.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString& point : mountPoints)
            mtab.write(("/dev/sdc1 " + point + " vfat rw,nosuid,nodev 0 0\n").toUtf8());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(system.isValid());
        QVERIFY(QDir().mkpath(media()));
        QVERIFY(QDir().mkpath(system.filePath(QStringLiteral("usb-storage"))));
        QVERIFY(QDir().mkpath(system.filePath(QStringLiteral("jsons"))));
        for (auto key : {SystemPaths::MediaDevelopment, SystemPaths::MediaLargeModel, SystemPaths::MediaSmallModel})
            SystemPaths::set(key, media());
        SystemPaths::set(SystemPaths::Mtab, system.filePath(QStringLiteral("mtab")));
        SystemPaths::set(SystemPaths::UsbStorageProc, system.filePath(QStringLiteral("usb-storage")) + '/');
        SystemPaths::set(SystemPaths::WebJsonFolder, system.filePath(QStringLiteral("jsons")) + '/');
        writeMtab({});
        f.prepareFolder = [](const QString& dir) {
            QDir(dir).mkpath(QStringLiteral("recipes"));
            QDir(dir).mkpath(QStringLiteral("production"));
        };
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        f.signIn(QStringLiteral("anna"), 3);
        statusFlags = 0;
    }

    void cleanupTestCase() { f.tearDown(); }

    // The picture of the mould recipe chosen in the local list shows, and leaves every key of
    // the window within reach: a touch on any key shown reaches that key, the manual-command
    // panel's too once it has slid in.
    void picturePreviewLeavesKeysReachable()
    {
        QImage photo(2000, 1000, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        QVERIFY(photo.save(f.harness->filePath("recipes/RP.png")));
        QVERIFY(w->dataStore->saveRecipe(f.harness->filePath("recipes/RP.MOULD").toStdString(), "MOULD"));
        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        QVERIFY(ShellTest::MainWindowFixture::clickFile(recipeWidget<QTreeView>("treeViewCF"), f.harness->filePath("recipes/RP.MOULD")));
        QLabel* preview = w->lbImagePreview;
        QTRY_VERIFY(preview->isVisible());
        QVERIFY(!preview->pixmap(Qt::ReturnByValue).isNull());
        QVERIFY(w->rect().contains(preview->geometry()));

        // The sub-page bar waits under the side menu until it slides in.
        auto* subPageBar = w->findChild<QWidget*>(QStringLiteral("frameSubButton"));
        QVERIFY(subPageBar && subPageBar->x() >= 696);
        const auto unreachableKeys = [this, subPageBar] {
            QStringList covered;
            for (QAbstractButton* key : w->findChildren<QAbstractButton*>()) {
                if (!key->isVisible() || key->window() != w || subPageBar->isAncestorOf(key))
                    continue;
                const QPoint centre = key->mapTo(w, key->rect().center());
                if (!w->rect().contains(centre))
                    continue;
                QWidget* touched = w->childAt(centre);
                if (touched != key && !key->isAncestorOf(touched))
                    covered << key->objectName() + QStringLiteral(" under ")
                            + (touched ? touched->objectName() : QStringLiteral("nothing"));
            }
            return covered;
        };
        PageHarness::saveScreen(w, QStringLiteral("recipes_picturePreview"));
        QStringList covered = unreachableKeys();
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
        w->showManualPanel();
        w->manualPanelSlide->setCurrentTime(w->manualPanelSlide->totalDuration());
        QCoreApplication::processEvents();
        QVERIFY(w->manualPanel->isVisible() && w->manualPanel->y() < w->height());
        QVERIFY(preview->isVisible());
        PageHarness::saveScreen(w, QStringLiteral("recipes_picturePreview_manualPanel"));
        covered = unreachableKeys();
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QStringLiteral(", "))));
        // Another page hides the picture.
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        QVERIFY(!preview->isVisible());
    }

    // With cloud jobs on, a mould recipe loads only once the order is closed on the
    // production page; closing it leaves the counters for the operator to confirm.
    void closedOrderLetsMouldLoad()
    {
        controllerInt("SpdClOp3", 4321);
        QVERIFY(w->dataStore->saveRecipe(f.harness->filePath("recipes/M7.MOULD").toStdString(), "MOULD"));
        controllerInt("SpdClOp3", 0);
        controllerBool("RAbCloud", true);
        controllerBool("EnJsonApp", true);
        controllerInt("RStatVexo", 3);
        controllerInt("RvPrdPcsG", 120);
        controllerInt("RvPrdPcsW", 4);
        controllerInt("RealGood", 118);
        controllerInt("RealTrash", 6);
        currentMould = QStringLiteral("BEFORE");

        // The production page shows the order in production.
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        formTabProducounter* production = w->tabProducounter;
        QVERIFY(production->isVisible());
        QVERIFY(clavoraEnabled);
        QCOMPARE(production->machineState, 3);
        QVERIFY(production->pbProduzione->isChecked());

        // A mould recipe is refused while the order runs.
        w->frameMsg->hide();
        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        QVERIFY(recipes()->isVisible());
        QVERIFY(ShellTest::MainWindowFixture::clickFile(recipeWidget<QTreeView>("treeViewCF"),
                                                        f.harness->filePath("recipes/M7.MOULD")));
        f.boxes->clear();
        PageHarness::click(recipeWidget("buttonLoad"));
        QVERIFY(w->frameMsg->isVisible());
        QVERIFY(f.boxes->boxes.isEmpty());
        QCOMPARE(w->dataStore->getValueAsInt("SpdClOp3"), 0);
        QCOMPARE(currentMould, QString("BEFORE"));
        w->frameMsg->hide();

        // The operator closes the order.
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        QTRY_VERIFY(production->pbInattivita->isEnabled());
        production->pbInattivita->click();
        QCOMPARE(production->machineState, 5);
        QCOMPARE(w->dataStore->getValueAsInt("RStatVexo"), 5);
        QTRY_COMPARE(f.harness->controllerInt("RStatVexo"), 5);
        // The correction panel shows the counted pieces; the counters stay until the operator
        // confirms.
        QVERIFY(production->findChild<QFrame*>(QStringLiteral("frameConferma"))->isVisible());
        QCOMPARE(w->dataStore->getValueAsInt("RvPrdPcsG"), 120);
        QCOMPARE(w->dataStore->getValueAsInt("RvPrdPcsW"), 4);
        QCOMPARE(w->dataStore->getValueAsInt("RealGood"), 120);
        QCOMPARE(w->dataStore->getValueAsInt("RealTrash"), 4);
        // The panel slid open for the picture.
        production->findChild<QPushButton*>(QStringLiteral("pbShowPanel"))->click();
        QTRY_COMPARE(production->clavoraPanel->x(), 1);
        PageHarness::saveScreen(w, QStringLiteral("productionpages_order_closed"));
        production->findChild<QPushButton*>(QStringLiteral("pbShowPanel"))->click();
        QTRY_COMPARE(production->clavoraPanel->x(), 670);

        // Now the mould recipe loads through the recipe page of the main window.
        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        QVERIFY(ShellTest::MainWindowFixture::clickFile(recipeWidget<QTreeView>("treeViewCF"),
                                                        f.harness->filePath("recipes/M7.MOULD")));
        f.boxes->clear();
        f.boxes->answer = QMessageBox::Yes;
        PageHarness::click(recipeWidget("buttonLoad"));
        f.boxes->answer = QMessageBox::Ok;
        QVERIFY(!w->frameMsg->isVisible());
        QCOMPARE(f.boxes->boxes.size(), 1); // the confirmation only
        QCOMPARE(w->dataStore->getValueAsInt("SpdClOp3"), 4321);
        QTRY_COMPARE(f.harness->controllerInt("SpdClOp3"), 4321);
        QCOMPARE(currentMould, QString("M7"));
        QCOMPARE(recipeWidget<QLabel>("recipeCurrent")->text(), QString("Current mold: M7"));
        PageHarness::saveScreen(w, QStringLiteral("productionpages_mould_loaded"));
        controllerBool("RAbCloud", false);
        w->menuChoosedPage(QStringLiteral("menuProduction4"));
        QVERIFY(!clavoraEnabled);
    }

    // The production report of a cycle carries the material the production page shows,
    // from the start on, and follows a change of it.
    void reportCarriesMaterial()
    {
        auto* history = qobject_cast<formPieceHistory*>(w->topPages.value(11));
        QVERIFY(history);
        QTRY_VERIFY(history->isHistoryLoaded());
        const QString shown = w->tabProducounter->resinTypeCombo->currentText();
        QVERIFY(!shown.isEmpty());
        controllerInt("IDJsonApp", 7);
        controllerBool("EnJsonApp", true);
        controllerInt("RSMldCav", 1);
        f.cycle(); // the main window's clock runs
        QVERIFY(PanelState::panelClock.unixTime != 0);

        auto report = [&](int counter) {
            QDir production(QStringLiteral("production"));
            for (const QString& name : production.entryList({"*.json"}, QDir::Files))
                production.remove(name);
            const int before = history->rows();
            controllerInt("RvPrdMCyCnt", counter);
            if (!PageHarness::waitUntil([&] { return history->rows() == before + 1; }, 10000))
                return QJsonObject();
            const QStringList files = production.entryList({"7*.json"}, QDir::Files);
            if (files.size() != 1)
                return QJsonObject();
            QFile file(production.filePath(files.first()));
            if (!file.open(QIODevice::ReadOnly))
                return QJsonObject();
            return QJsonDocument::fromJson(file.readAll()).object();
        };
        const QJsonObject first = report(1001);
        QVERIFY(!first.isEmpty());
        const QJsonObject whare =
            first["Variables"].toObject()["read-write"].toObject()["Whare"].toObject();
        QCOMPARE(whare["Material"].toString(), shown);

        // The resin type changes on the production page: the next report follows.
        const int other = w->tabProducounter->resinTypeCombo->currentIndex() == 2 ? 3 : 2;
        controllerInt("SelResinType", other);
        QTRY_COMPARE(w->tabProducounter->resinTypeCombo->currentIndex(), other);
        const QString changed = w->tabProducounter->resinTypeCombo->currentText();
        QVERIFY(changed != shown);
        const QJsonObject second = report(1002);
        QVERIFY(!second.isEmpty());
        QCOMPARE(second["Variables"].toObject()["read-write"].toObject()["Whare"].toObject()["Material"].toString(),
                 changed);
        QCOMPARE(resinType, changed);
    }

    // A stick mounted under another volume label is found by the housekeeping, and the
    // recipe page lists its recipes; pulled out, the USB list is empty again.
    void usbStickOfAnyLabel()
    {
        const QString stick = media() + QStringLiteral("KINGSTON 8G");
        QVERIFY(QDir().mkpath(stick + QStringLiteral("/recipes")));
        QVERIFY(w->dataStore->saveRecipe((stick + QStringLiteral("/recipes/FROMSTICK.MOULD")).toStdString(), "MOULD"));
        QString escaped = stick;
        escaped.replace(QLatin1String(" "), QLatin1String("\\040"));
        writeMtab({escaped});

        w->menuChoosedPage(QStringLiteral("menuRecipes0"));
        auto* usbList = recipeWidget<QTreeView>("treeViewUSB");
        QVERIFY(!recipes()->usbPresent);
        QVERIFY(listed(usbList).isEmpty());
        QCOMPARE(headerUsbPictures(), QStringList{"pbusbStick: off"});

        w->timer1min();
        QCOMPARE(recipes()->usbRecipesPath, stick + QStringLiteral("/recipes"));
        QVERIFY(recipes()->usbPresent);
        QCOMPARE(headerUsbPictures(), QStringList{"pbusbStick: on"});
        QCOMPARE(recipeWidget<QLabel>("labelUSB")->text(), QString("- USB DISK"));
        QTRY_COMPARE(listed(usbList), QStringList{"FROMSTICK.MOULD"});
        QVERIFY(QDir(stick).exists(QStringLiteral("screen_capture")));
        PageHarness::saveScreen(w, QStringLiteral("productionpages_usb_stick"));

        // A recipe of the stick copies into the local folder.
        QVERIFY(ShellTest::MainWindowFixture::clickFile(usbList, stick + QStringLiteral("/recipes/FROMSTICK.MOULD")));
        f.boxes->clear();
        PageHarness::click(recipeWidget("pushCopy"));
        QVERIFY(QFile::exists(f.harness->filePath("recipes/FROMSTICK.MOULD")));

        // Pulled out without a release.
        writeMtab({});
        QVERIFY(QDir(stick).removeRecursively());
        w->timer1min();
        QVERIFY(!recipes()->usbPresent);
        QCOMPARE(headerUsbPictures(), QStringList{"pbusbStick: off"});
        QCOMPARE(recipeWidget<QLabel>("labelUSB")->text(), QString("- NO USB DISK FOUND !"));
        QVERIFY(listed(usbList).isEmpty());
        QCOMPARE(usbList->model()->rowCount(usbList->rootIndex()), 0);
    }
};

QTEST_MAIN(TestProductionPages)
#include "tst_productionpages.moc"
