// Production tab page on the controller stand-in: the job-list request, job files of a real
// folder (checks, load, delete), the job data transfer, the stop timers, the operating
// figures, the machine state with the count correction, and the cloud and remote-support
// settings; pictures of the five tabs.
#include "formtabproducounter.h"

#include "boxrecorder.h"
#include "pageharness.h"
#include "productionfixture.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "processvalues.h"
#include "productionvalues.h"
#include "recordingprocesslauncher.h"
#include "servicevalues.h"
#include "systempaths.h"
#include "writegate.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/editstring.h>
#include <mivo/widgets/label.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileSystemModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

using PressconTest::BoxRecorder;
using PressconTest::PageHarness;
using namespace PanelState;

namespace {

// Plays an operator at the production tab page: job files are written to a real folder, clicked in
// its list, and loaded or deleted, while a test controller, a box recorder and signal spies catch
// what the page sends and says. One page, built once, serves the tests, so values in the store and
// the controller carry over and each test sets those it needs. The page reads much of its state
// when shown, which is why many tests hide and show it. Stop timing is tested on extra pages whose
// clocks can be replaced.
QJsonObject goodJob(const QString& order = QStringLiteral("ORD7"), int date = 1700000000)
{
    // The recipe is the file initTestCase creates. Counts are given partly as text ("1200", "4")
    // and partly as a number (50), and loadJob expects both kinds to arrive as plain numbers.
    QJsonObject variables{{"RecipesName", "M1.MOULD"},
                          {"OrderCode", order},
                          {"StopWaste", "true"},
                          {"StopLot", "false"},
                          {"StopOrder", "true"},
                          {"OrderPiecesNum", "1200"},
                          {"LotPieceNum", 50},
                          {"ConsWasteNum", "4"}};
    // Customer 3 and machine 159 equal the defaults of CustomerID and IDJsonApp in the fixture, so
    // the job passes those checks. The order code and the date must also appear in the file's
    // name, as in ORD7_1700000000.json.
    return QJsonObject{{"Customer", 3}, {"Machine Id", 159}, {"Date", date}, {"Variables", variables}};
}

// The counter resets a job load asks the controller for.
const char* const kResetRequests[] = {"HMI_ReqPrdRes", "HMI_ReqPrdPcsG", "HMI_ReqLotRes", "HMI_ReqPrdPcsW"};

} // namespace

// The slots run in the order of their declaration. That matters in places: loadFailsWithoutRecipe,
// for one, first waits for the writes loadJob has left on their way.
class TestFormTabProducounter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void construction();
    void jobListRequest();
    void jobChecks_data();
    void jobChecks();
    void extraDataPreview();
    void loadJob_data();
    void loadJob();
    void loadFailsWithoutRecipe();
    void loadStopsWhereTheGateRefuses_data();
    void loadStopsWhereTheGateRefuses();
    void keepCurrentMould_data();
    void keepCurrentMould();
    void extraDataWritten();
    void extraDataRefusals_data();
    void extraDataRefusals();
    void deleteJob_data();
    void deleteJob();
    void stopTimers();
    void stopTimesMonotonic();
    void runningStopNotLost();
    void operatingFigures_data();
    void operatingFigures();
    void stateButtons();
    void showRestoresState();
    void showWritesNothingBack_data();
    void showWritesNothingBack();
    void pageRefreshRunsWhileShown();
    void countCorrection();
    void countCorrectionUnchanged();
    void telegramSettings();
    void tunnelPorts_data();
    void tunnelPorts();
    void cloudSwitch();
    void vncPreferences();
    void pictures();

private:
    QString jobsDir() const { return h->filePath(QStringLiteral("jsons")); }
    QString writeJob(const QString& name, const QByteArray& content);
    QString writeJob(const QString& name, const QJsonObject& job)
    {
        return writeJob(name, QJsonDocument(job).toJson());
    }
    // Clicks the job file's row in the folder view as the operator does (column 0 or 1).
    bool clickJob(const QString& name, int column = 0);
    // The controller before a load: no reset requested, `name` holding `value` (the store
    // has read it).
    void controllerBeforeLoad(const char* name, int value)
    {
        // The QVERIFY macros leave only this helper when they fail; the calling test is marked as
        // failed but runs on. Clearing the requests lets a load's own 1 be told from one left by
        // an earlier load.
        for (const char* request : kResetRequests)
            QVERIFY(h->setControllerInt(request, 0));
        QVERIFY(h->setControllerInt(name, value));
        QVERIFY(h->waitForStoreInt(name, value));
    }
    // Finds the button by its object name and gives null when there is none, so a wrong name shows
    // up as a crash at the first use rather than as a failed check.
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    QLabel* label(const char* name) const { return page->findChild<QLabel*>(name); }

    std::unique_ptr<ProductionTest::IsolatedSettings> settings;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<BoxRecorder> boxes;
    // Built once in initTestCase and given back through h->destroy; tests that need a page with
    // other clocks or start values build a second one beside it.
    formTabProducounter* page = nullptr;
};

void TestFormTabProducounter::initTestCase()
{
    // Settings are redirected first, so the harness and the page made after it keep theirs in the
    // temporary folder.
    settings.reset(new ProductionTest::IsolatedSettings);
    h.reset(new PageHarness(ProductionTest::fixture(), PageHarness::WithController));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QVERIFY(QDir(h->dir()).mkpath(QStringLiteral("jsons")));
    QVERIFY(QDir(h->dir()).mkpath(QStringLiteral("recipes")));
    QVERIFY(QDir(h->dir()).mkpath(QStringLiteral("production")));
    // The job checks ask whether the mould recipe exists. This file makes "M1.MOULD" a known
    // recipe; the recipe itself is never loaded here, as the tests answer the load signal
    // themselves.
    QFile recipe(h->filePath(QStringLiteral("recipes/M1.MOULD")));
    QVERIFY(recipe.open(QIODevice::WriteOnly));
    recipe.write("# presscon recipe\n");
    recipe.close();
    // The paths are set before the page is built, so that its folder view and its key file check
    // work inside the harness folder.
    SystemPaths::set(SystemPaths::WebJsonFolder, jobsDir() + QLatin1Char('/'));
    SystemPaths::set(SystemPaths::TunnelKeyFile, h->filePath(QStringLiteral("id_ecdsa")));
    applicationDir = h->dir();
    boxes.reset(new BoxRecorder);
    statusFlags = 0;
    clavoraEnabled = false;
    page = h->build<formTabProducounter>();
}

// Runs even when initTestCase failed, so both pointers are checked. The page goes first, because
// it was built with the harness that is released last.
void TestFormTabProducounter::cleanupTestCase()
{
    if (h && page)
        h->destroy(page);
    page = nullptr;
    boxes.reset();
    h.reset();
}

// Only the flags and the box recorder are put back. Values in the store and on the controller stay
// as the test before left them.
void TestFormTabProducounter::init()
{
    statusFlags = 0;
    boxes->clear();
    boxes->answer = QMessageBox::Ok;
}

// Writes the file anew and returns its full path, in the form the page reports in jobFilePath, or
// an empty string when the file cannot be opened. It is closed before the return, so a click that
// follows reads the complete job.
QString TestFormTabProducounter::writeJob(const QString& name, const QByteArray& content)
{
    const QString path = QDir(jobsDir()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    f.write(content);
    f.close();
    return path;
}

bool TestFormTabProducounter::clickJob(const QString& name, int column)
{
    auto* view = page->findChild<QTreeView*>(QStringLiteral("lwDisk"));
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    if (!view || !model)
        return false;
    // The job list is on the tab with index 3; a row can be clicked only when its view is on
    // screen.
    page->setCurrentIndex(3);
    QModelIndex index;
    const QString path = QDir(jobsDir()).filePath(name);
    // The file system model fills itself in the background, so a file just written is not listed
    // at once. The wait asks for the index again each time and ends when the row has a place in
    // the view.
    const bool listed = PageHarness::waitUntil([&] {
        index = model->index(path, column);
        return index.isValid() && view->visualRect(index).isValid();
    });
    if (!listed)
        return false;
    view->scrollTo(index);
    // The rectangle is asked for again after scrolling, since the row may have moved. True means
    // only that the click was sent; the tests check what the page made of it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(index).center());
    return true;
}

void TestFormTabProducounter::construction()
{
    QCOMPARE(page->objectName(), QString("formTabProducounter"));
    QCOMPARE(page->count(), 5);
    QCOMPARE(page->tabText(3), QString("   Clavora Json   "));
    // No job has been selected yet, so there is no job date.
    QCOMPARE(page->getJsonProdData(), 0);
    QVERIFY(page->findChild<QListView*>("lvJson")->isHidden());
    // The closed position of the cloud panel; cloudSwitch expects it back here after opening and
    // closing it.
    QCOMPARE(page->findChild<QFrame*>("frameClavora")->pos(), QPoint(670, 30));
    // The stop-time block and the label bound to its first variable.
    QCOMPARE(page->stopTimerBase, h->store()->indexOf("TotStopTimer01"));
    QCOMPARE(page->findChild<QListWidget*>("listUsers")->currentRow(), 0);
    QCOMPARE(page->findChild<QListWidget*>("listUsers")->item(8)->text(), QString("Inspector's standing by"));
    // Its machine serial number field is bound through the texts step.
    auto* serial = page->findChild<Mivo::Widgets::EditString*>("mivoESIDNum");
    QVERIFY(serial);
    QCOMPARE(serial->variableName(), QString("MIMachIDNum"));
    const QString serialText = QStringLiteral("SN-4711");
    // The field follows the store variable, and the page copies the text on to
    // machineSerialNumber, which the next check polls.
    QVERIFY(h->store()->setValue("MIMachIDNum", serialText.toStdString()));
    QTRY_COMPARE(machineSerialNumber, serialText);
    // State buttons in the order the main window uses them.
    QCOMPARE(page->stateButtons[0], page->pbInattivita);
    QCOMPARE(page->stateButtons[4], page->pbAllarme);
    QVERIFY(!page->pbAllarme->isEnabled());
}

void TestFormTabProducounter::jobListRequest()
{
    QSignalSpy requests(page, &formTabProducounter::joblist_request_event);
    // Starting from another tab makes the move to index 3 a real change. Choosing the tab that is
    // already open changes nothing, and so must not ask for the job list a second time.
    page->setCurrentIndex(0);
    page->setCurrentIndex(3);
    QCOMPARE(requests.count(), 1);
    page->setCurrentIndex(3);
    QCOMPARE(requests.count(), 1);
    page->setCurrentIndex(4);
    QCOMPARE(requests.count(), 1);
}

// The last column holds the error lines expected at the end of the job's summary. With an empty
// list the compare in jobChecks says nothing about the summary, so such rows rest on the button
// text and the delete button.
void TestFormTabProducounter::jobChecks_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("loadable");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<bool>("deleteShown");
    QTest::addColumn<QStringList>("lines");

    const QByteArray good = QJsonDocument(goodJob()).toJson();
    QTest::newRow("loadable") << "ORD7_1700000000.json" << good << 0 << true << "Load Production" << false
                              << QStringList();
    // The job itself is fine and only the running cycle blocks it, so deleting is not offered. The
    // rows with a faulty job do offer it.
    QTest::newRow("cycle running") << "ORD7_1700000000.json" << good << int(StatusAutomatic) << false
                                   << "Cycle running!" << false << QStringList();

    QJsonObject job = goodJob();
    // The customer is given as text here and still compared as a number. The message names the
    // job's value first and the panel's second: 7 against 3.
    job["Customer"] = "7";
    QTest::newRow("customer") << "ORD7_1700000000.json" << QJsonDocument(job).toJson() << 0 << false
                              << "Cust.Err.7<>3" << true << QStringList{"Cust.Err.7<>3"};

    job = goodJob();
    job.remove("Machine Id");
    // A second spelling of the machine key is accepted as well, so this job stays loadable.
    job["Machine ID"] = 159;
    QTest::newRow("writer's machine key") << "ORD7_1700000000.json" << QJsonDocument(job).toJson() << 0 << true
                                          << "Load Production" << false << QStringList();

    job = goodJob();
    // toObject gives a copy, so the changed variables must be put back into the job to take
    // effect.
    QJsonObject vars = job["Variables"].toObject();
    vars["RecipesName"] = "NOPE";
    job["Variables"] = vars;
    QTest::newRow("recipe missing") << "ORD7_1700000000.json" << QJsonDocument(job).toJson() << 0 << false
                                    << "Recipe Missing" << true << QStringList{"Recipe Missing"};

    // This name leads out of the recipes folder and back into it. It is refused as missing, like a
    // recipe that does not exist.
    vars["RecipesName"] = "../recipes/M1";
    job["Variables"] = vars;
    QTest::newRow("recipe outside the folder") << "ORD7_1700000000.json" << QJsonDocument(job).toJson() << 0
                                               << false << "Recipe Missing" << true << QStringList{"Recipe Missing"};

    // Neither 1700000000 nor ORD7 is in the file name. Both errors are listed, the date first, and
    // the button shows the last of them.
    QTest::newRow("date and order code not in the name")
        << "OTHER_123.json" << good << 0 << false << "Order Code Err." << true
        << QStringList{"Order Date Err.", "Order Code Err."};

    // The object is cut off, so the parser's own message appears on the button. The job cannot be
    // read, but its file can still be deleted.
    QTest::newRow("not json") << "ORD7_1700000000.json" << QByteArray("{\"Customer\": 3,") << 0 << false
                              << "unterminated object" << true << QStringList();

    job = goodJob();
    job["Machine Id"] = 0;
    QTest::newRow("machine 0 without description")
        << "ORD7_1700000000.json" << QJsonDocument(job).toJson() << 0 << false << "Cod.Mac.Err.0<>159" << true
        << QStringList{"Cod.Mac.Err.0<>159"};
}

void TestFormTabProducounter::jobChecks()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(int, flags);
    QFETCH(bool, loadable);
    QFETCH(QString, buttonText);
    QFETCH(bool, deleteShown);
    QFETCH(QStringList, lines);

    // A loadable job first, so that every refusal below has to disable the button.
    const QString earlier = writeJob(QStringLiteral("EARLY_1600000000.json"),
                                     goodJob(QStringLiteral("EARLY"), 1600000000));
    // This click leaves the button enabled and the job date at 1600000000, a state that the click
    // on the row's own file must replace.
    QVERIFY(clickJob(QStringLiteral("EARLY_1600000000.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());
    QCOMPARE(page->getJsonProdData(), 1600000000);

    const QString path = writeJob(file, content);
    // The running flag is set only around the click, when the page makes its checks, and is taken
    // back before a failing compare can leave the function.
    statusFlags = flags;
    QVERIFY(clickJob(file));
    statusFlags = 0;
    QCOMPARE(page->jobFilePath, path);
    QCOMPARE(button("pbRecipeJSON")->isEnabled(), loadable);
    // The text is searched, not compared as a whole, because a parser message may carry more than
    // the part named in the row.
    QVERIFY2(button("pbRecipeJSON")->text().contains(buttonText), qPrintable(button("pbRecipeJSON")->text()));
    QCOMPARE(!button("pbDeleteJSON")->isHidden(), deleteShown);
    // The error lines follow the summary lines.
    QCOMPARE(page->jobInfoLines->mid(page->jobInfoLines->size() - lines.size()), lines);
    // Both files go, so that the folder view of the next row does not list them.
    QFile::remove(path);
    QFile::remove(earlier);
}

void TestFormTabProducounter::extraDataPreview()
{
    QJsonObject job = goodJob(QStringLiteral("XD"), 1700000100);
    job["ExtraDataSet"] = QJsonObject{{"S_material", "PA66"}, {"SHLCycT", 9.5}, {"TestFlag", 1}};
    QJsonObject vars = job["Variables"].toObject();
    vars["RecipesName"] = "MISSING";
    job["Variables"] = vars;
    const QString path = writeJob(QStringLiteral("XD_1700000100.json"), job);
    // The click lands in column 3, the file's modification date, and must still select the file of
    // that row.
    QVERIFY(clickJob(QStringLiteral("XD_1700000100.json"), 3));
    QCOMPARE(page->jobFilePath, path);
    // Its mould recipe is missing: a job with extra data cannot load without it either.
    QVERIFY(!button("pbRecipeJSON")->isEnabled());
    QCOMPARE(button("pbRecipeJSON")->text(), QString("Recipe Missing"));
    QVERIFY(!button("pbDeleteJSON")->isHidden());
    QCOMPARE(page->jobCheckMask, 0x7Bu);
    // Selecting a job only previews its extra data. The label keeps its bare caption, while the
    // value PA66 appears in the list below.
    QCOMPARE(label("material")->text(), QString("Material:"));
    auto* list = page->findChild<QListView*>("lvJson");
    QVERIFY(list->isVisible());
    const QStringList& lines = *page->jobInfoLines;
    QCOMPARE(lines.first(), QString("Customer ID = 3"));
    // Numbers are listed with two decimals, also for a flag: 9.5 reads 9.50 and 1 reads 1.00.
    // Texts are listed as they stand.
    QVERIFY(lines.contains("SHLCycT=9.50"));
    QVERIFY(lines.contains("S_material=PA66"));
    QVERIFY(lines.contains("TestFlag=1.00"));
    QCOMPARE(lines.last(), QString("Recipe Missing"));
    QCOMPARE(list->model()->rowCount(), lines.size());
    PageHarness::saveScreen(page, QStringLiteral("formTabProducounter_jobpreview"));

    // A value above the limit in force refuses the job with the entry's message.
    job["ExtraDataSet"] = QJsonObject{{"SHLCycT", 12.5}, {"SLLCycT", 1.0}};
    // The same file is written again with other content and clicked again, so the page must read
    // it afresh and not rely on the preview before.
    writeJob(QStringLiteral("XD_1700000100.json"), job);
    QVERIFY(clickJob(QStringLiteral("XD_1700000100.json")));
    QVERIFY(!button("pbRecipeJSON")->isEnabled());
    // The fixture gives SHLCycT a maximum of 10.0, and 12.5 lies above it. This job shows its
    // refusal without the preview list.
    QCOMPARE(button("pbRecipeJSON")->text(), QString("dMax Err.SHLCycT=12.50"));
    QVERIFY(!button("pbDeleteJSON")->isHidden());
    QVERIFY(list->isHidden());
    QFile::remove(path);
}

void TestFormTabProducounter::loadJob_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("resets");
    // A null message leaves the key "Msg2machine" out of the job altogether.
    QTest::newRow("no message") << QString() << true;
    QTest::newRow("small letters") << "no reset please" << true;
    // The words count in capitals only, and also within a longer message: "no reset please" does
    // not hold the resets back, "keep counters: NO RESET" does.
    QTest::newRow("NO RESET") << "keep counters: NO RESET" << false;
}

void TestFormTabProducounter::loadJob()
{
    QFETCH(QString, message);
    QFETCH(bool, resets);
    // OrderKWhCons starts at 5, so it can be seen whether the load sets it to 0 or leaves it
    // alone.
    controllerBeforeLoad("OrderKWhCons", 5);
    // Reports waiting for upload: plain files go, a dot file and a subfolder stay.
    const QString reports = h->filePath(QStringLiteral("production"));
    for (const char* name : {"1591700000001.json", "last_sent_ok.sent", ".keep"}) {
        QFile f(QDir(reports).filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(reports).mkpath(QStringLiteral("sub")));

    QJsonObject job = goodJob(QStringLiteral("LOAD1"), 1700000200);
    if (!message.isNull())
        job["Msg2machine"] = message;
    const QString path = writeJob(QStringLiteral("LOAD1_1700000200.json"), job);
    QVERIFY(clickJob(QStringLiteral("LOAD1_1700000200.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());

    QStringList loaded;
    QList<int> phases;
    // The signal returns a value, and the page takes the answer of the connected function as the
    // result of the recipe load. Answering true lets the load go on, and the list keeps the name
    // that was asked for.
    auto loader = connect(page, &formTabProducounter::loadMouldRecipe, this, [&loaded](const QString& name) {
        loaded << name;
        return true;
    });
    auto phaseConnection = connect(page, &formTabProducounter::loadingRecipe, this, [&phases](int p) { phases << p; });
    QSignalSpy cleared(page, &formTabProducounter::clearCycleHistory);
    uniqueJsonCode = QStringLiteral("1600000000_M0_X");
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    // Taken off before the checks. A loader left connected would answer later loads too, among
    // them the one in loadFailsWithoutRecipe that must go unanswered.
    disconnect(loader);
    disconnect(phaseConnection);

    // The job says "M1.MOULD"; the request carries the name without its suffix.
    QCOMPARE(loaded, QStringList{"M1"});
    QCOMPARE(phases, (QList<int>{0, 1}));
    QVERIFY(!button("pbRecipeJSON")->isEnabled());
    // Only the first five characters are compared, since the controller's text field is longer
    // than the order code.
    QTRY_COMPARE(QString::fromStdString(h->controllerCString("OrderIDCode")).left(5), QString("LOAD1"));
    QTRY_COMPARE(h->controllerInt("SCntGodPrd"), 1200);
    QTRY_COMPARE(h->controllerInt("SCntGodLot"), 50);
    QTRY_COMPARE(h->controllerInt("SMaxCnsWst"), 4);
    QTRY_VERIFY(h->controllerInt("MSStpCWstP") != 0);
    QTRY_VERIFY(h->controllerInt("MSAlrPrdRch") != 0);
    // The job gives its stop flags as the texts "true" and "false". Only StopLot is false, so this
    // flag stays 0 while the two above are set.
    QCOMPARE(h->controllerInt("MSAlrLotRch"), 0);
    // The four requests go out together or not at all. In the "NO RESET" row they were cleared
    // before the load and must still be 0.
    for (const char* name : kResetRequests)
        QTRY_COMPARE(h->controllerInt(name), resets ? 1 : 0);
    QTRY_COMPARE(h->controllerInt("OrderKWhCons"), resets ? 0 : 5);
    QCOMPARE(cleared.count(), resets ? 1 : 0);
    // The old unique code is replaced by "json" in each row, with or without resets.
    QCOMPARE(uniqueJsonCode, QString("json"));
    QCOMPARE(page->getJsonProdData(), 1700000200);

    // The waiting reports are removed in each row: "NO RESET" protects the counters, not the
    // files. The dot file and the subfolder stay.
    QCOMPARE(QDir(reports).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{".keep"});
    QVERIFY(QDir(reports).exists(QStringLiteral("sub")));
    QVERIFY(!QFile::exists(path));
    // The job file is renamed rather than deleted, which takes it out of the jobs still to load,
    // while jobFilePath keeps the name it had when selected.
    QVERIFY(QFile::exists(path + QStringLiteral(".loaded")));
    QCOMPARE(page->jobFilePath, path);
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes.last().text, QString("Clavora Recipe loaded!"));
    QCOMPARE(boxes->boxes.last().informativeText, QString("Press OK to proceed."));
    QVERIFY(boxes->boxes.last().flags & Qt::WindowStaysOnTopHint);
    QFile::remove(path + QStringLiteral(".loaded"));
    QDir(reports).rmdir(QStringLiteral("sub"));
}

void TestFormTabProducounter::loadFailsWithoutRecipe()
{
    // The writes of the load before must have reached the controller first.
    QTRY_COMPARE(h->controllerInt("SCntGodPrd"), h->store()->getValueAsInt("SCntGodPrd"));
    // 7 differs from the job's 1200, so a target written in spite of the failed recipe load would
    // show.
    QVERIFY(h->setControllerInt("SCntGodPrd", 7));
    QVERIFY(h->waitForStoreInt("SCntGodPrd", 7));
    const QString path = writeJob(QStringLiteral("NOREC_1700000300.json"), goodJob(QStringLiteral("NOREC"), 1700000300));
    QVERIFY(clickJob(QStringLiteral("NOREC_1700000300.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());
    // Nothing answers the recipe load: it failed, and the operator is told so.
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    // A signal with no function connected returns false, which the page takes as a failed load.
    // The button goes off, so the operator has to select the job again before another try.
    QVERIFY(!button("pbRecipeJSON")->isEnabled());
    QVERIFY(QFile::exists(path));
    // The order data stays unwritten, because the recipe load comes before it and has failed. The
    // job file also keeps its name.
    QCOMPARE(h->store()->getValueAsInt("SCntGodPrd"), 7);
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes.first().text, QString("Clavora Recipe NOT loaded!\nRecipe not loaded: M1"));
    QCOMPARE(boxes->boxes.first().icon, QMessageBox::Warning);
    QFile::remove(path);
}

// "told" holds the messages that come through the write gate's notifier, "shown" the texts of
// message boxes. Each refusal uses only one of the two ways.
void TestFormTabProducounter::loadStopsWhereTheGateRefuses_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("resetLevel");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QStringList>("shown");
    // A guest is refused at the press: the gate's message on the panel, no box.
    QTest::newRow("guest") << 0 << 0 << QStringList{"Load Production: access level 1 needed!"} << QStringList();
    // A reset request the operator may not send ends the load before anything changes, and
    // the load's box says why.
    QTest::newRow("a reset above the operator's level")
        << 1 << 2 << QStringList()
        << QStringList{"Clavora Recipe NOT loaded!\nRequest: general production reset: access level 2 needed!"};
}

void TestFormTabProducounter::loadStopsWhereTheGateRefuses()
{
    QFETCH(int, level);
    QFETCH(int, resetLevel);
    QFETCH(QStringList, told);
    QFETCH(QStringList, shown);
    controllerBeforeLoad("SCntGodPrd", 7);
    const QString reports = h->filePath(QStringLiteral("production"));
    QFile report(QDir(reports).filePath(QStringLiteral("1591700000002.json")));
    QVERIFY(report.open(QIODevice::WriteOnly));
    report.close();
    // The job is a good one and is selected at the operator's level, so the button is enabled and
    // only the press can be refused.
    const QString path = writeJob(QStringLiteral("GATE_1700000600.json"), goodJob(QStringLiteral("GATE"), 1700000600));
    QVERIFY(clickJob(QStringLiteral("GATE_1700000600.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());

    // This points at the description the store itself uses, so changing the level here raises the
    // requirement for the real request. The old level is kept to be put back.
    const auto reset = h->store()->getDescriptionPtr("HMI_ReqPrdRes");
    const int editLevel = reset->levels[3];
    reset->levels[3] = resetLevel;
    h->store()->accessLevel(level);
    QStringList loaded;
    // The loader would answer true, so a load that wrongly went on would leave a name in the list
    // instead of failing for want of an answer.
    auto loader = connect(page, &formTabProducounter::loadMouldRecipe, this, [&loaded](const QString& name) {
        loaded << name;
        return true;
    });
    QSignalSpy cleared(page, &formTabProducounter::clearCycleHistory);
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    uniqueJsonCode = QStringLiteral("1600000000_M0_X");
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    disconnect(loader);
    // Both levels are restored before the checks: a failing check returns at once, and later tests
    // would then run as a guest or meet a request they may not send.
    h->store()->accessLevel(1);
    reset->levels[3] = editLevel;

    // Nothing was loaded, sent, cleared, removed or renamed, and no "loaded!" was said.
    QCOMPARE(loaded, QStringList());
    QCOMPARE(cleared.count(), 0);
    QCOMPARE(uniqueJsonCode, QStringLiteral("1600000000_M0_X"));
    QVERIFY(QFile::exists(path));
    QVERIFY(!QFile::exists(path + QStringLiteral(".loaded")));
    QVERIFY(report.exists());
    // That nothing was sent can be judged only after a pause long enough for a write to arrive.
    QTest::qWait(300);
    QCOMPARE(h->controllerInt("SCntGodPrd"), 7);
    for (const char* name : kResetRequests)
        QCOMPARE(h->controllerInt(name), 0);
    // The messages are collected as texts, so that count, order and wording are compared in one
    // step and a failure shows them.
    QStringList refusals;
    for (const QList<QVariant>& r : refused)
        refusals << r.first().toString();
    QCOMPARE(refusals, told);
    QStringList texts;
    for (const BoxRecorder::Box& b : boxes->boxes)
        texts << b.text;
    QCOMPARE(texts, shown);
    report.remove();
    QFile::remove(path);
}

void TestFormTabProducounter::keepCurrentMould_data()
{
    // "current" and "ignore" keep the mould loaded now, exactly as a job file writes them;
    // any other name, one that merely holds them too, is a recipe to load.
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<QStringList>("loaded");
    QTest::newRow("current") << "current" << QStringList{};
    QTest::newRow("ignore") << "ignore" << QStringList{};
    QTest::newRow("recurrent_part") << "recurrent_part" << QStringList{"recurrent_part"};
    QTest::newRow("ignored-set") << "ignored-set" << QStringList{"ignored-set"};
    QTest::newRow("Current, another spelling") << "Current" << QStringList{"Current"};
    // Only the name's last ".MOULD" is its suffix.
    QTest::newRow("a name holding the suffix") << "K7.MOULD" << QStringList{"K7.MOULD"};
    // The test adds ".MOULD" once more, so the job says "current.MOULD.MOULD". One suffix is taken
    // off, and the rest, "current.MOULD", is not the word that keeps the mould.
    QTest::newRow("current.MOULD") << "current.MOULD" << QStringList{"current.MOULD"};
}

void TestFormTabProducounter::keepCurrentMould()
{
    QFETCH(QString, recipe);
    QFETCH(QStringList, loaded);
    // Only a recipe to load needs its file.
    QFile mould(h->filePath(QStringLiteral("recipes/") + recipe + QStringLiteral(".MOULD")));
    // For "current" and "ignore" no file is made, and the button must be enabled all the same: a
    // mould that is kept needs no recipe.
    if (!loaded.isEmpty()) {
        QVERIFY(mould.open(QIODevice::WriteOnly));
        mould.close();
    }
    QJsonObject job = goodJob(QStringLiteral("KEEP"), 1700000500);
    QJsonObject variables = job["Variables"].toObject();
    variables["RecipesName"] = recipe + QStringLiteral(".MOULD");
    job["Variables"] = variables;
    const QString path = writeJob(QStringLiteral("KEEP_1700000500.json"), job);
    QVERIFY(clickJob(QStringLiteral("KEEP_1700000500.json")));
    QVERIFY2(button("pbRecipeJSON")->isEnabled(), qPrintable(button("pbRecipeJSON")->text()));
    QStringList asked;
    auto loader = connect(page, &formTabProducounter::loadMouldRecipe, this, [&asked](const QString& name) {
        asked << name;
        return true;
    });
    // The load completes in each row. Where the mould is kept, the loader is simply not asked and
    // the rest of the job is taken over.
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    disconnect(loader);
    QCOMPARE(asked, loaded);
    QCOMPARE(boxes->boxes.last().text, QString("Clavora Recipe loaded!"));
    QFile::remove(path + QStringLiteral(".loaded"));
    mould.remove();
}

void TestFormTabProducounter::extraDataWritten()
{
    QJsonObject job = goodJob(QStringLiteral("XW"), 1700000400);
    // Holds the counter resets back, so that this test is about the extra data alone.
    job["Msg2machine"] = "NO RESET";
    // Covers each kind of target: numbers with one decimal, a whole number given as 3.5, a flag, a
    // text held in the store, a text on the controller, and two "S_" entries that go to labels of
    // the page.
    const QJsonObject good{{"SLLCycT", 12.37},
                           {"SHLCycT", 3.5},
                           {"S_lotIDCode", "lot 42"},
                           {"S_ProductionDatasetDescription", "DS1"},
                           {"RSMldCav", 3.5},
                           {"TestAText", "hello"},
                           {"MoldIDCode", "MOLD-9"},
                           {"TestFlag", false}};
    job["ExtraDataSet"] = good;
    const QString path = writeJob(QStringLiteral("XW_1700000400.json"), job);
    QVERIFY(clickJob(QStringLiteral("XW_1700000400.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());
    // A known 0 to start from, so that a value written by the refused load would be seen.
    QVERIFY(h->setControllerInt("SLLCycT", 0));
    QVERIFY(h->waitForStoreInt("SLLCycT", 0));

    // Between selection and load the job's data set gains a failing entry: the load reads
    // the whole job again and refuses it before anything is written.
    QJsonObject extra = good;
    // The fixture limits TestCount to 10, so 11 fails. SLLCycT comes before it in key order, so a
    // load that checked and wrote entry by entry would already have written SLLCycT.
    extra["TestCount"] = 11.0;
    job["ExtraDataSet"] = extra;
    writeJob(QStringLiteral("XW_1700000400.json"), job);
    // The same list and the same loader serve both presses. It must be empty after the refused one
    // and hold a single "M1" after the good one.
    QStringList loaded;
    auto loader = connect(page, &formTabProducounter::loadMouldRecipe, this, [&loaded](const QString& name) {
        loaded << name;
        return true;
    });
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    QVERIFY(loaded.isEmpty());
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes.first().text, QString("Clavora Recipe NOT loaded!\nErr.IMax TestCount=11.00"));
    QVERIFY(!button("pbRecipeJSON")->isEnabled());
    QVERIFY(!button("pbDeleteJSON")->isHidden());
    QVERIFY(QFile::exists(path));
    QCOMPARE(h->store()->getValueAsInt("SLLCycT"), 0);
    // TestFlag is 1 by default and the job would set it to false; still true means it was not
    // written.
    QVERIFY(h->store()->getValueAsBool("TestFlag"));
    QCOMPARE(label("lotIDCode")->text() == QString("JobDescription:lot 42"), false);

    // The job put right: selected and loaded, every entry is written in key order.
    job["ExtraDataSet"] = good;
    writeJob(QStringLiteral("XW_1700000400.json"), job);
    QVERIFY(clickJob(QStringLiteral("XW_1700000400.json")));
    QVERIFY(button("pbRecipeJSON")->isEnabled());
    // The refusal's box is cleared away, so the count after the second press is that of the good
    // load alone.
    boxes->clear();
    QTest::mouseClick(button("pbRecipeJSON"), Qt::LeftButton);
    disconnect(loader);
    QCOMPARE(loaded, QStringList{"M1"});
    // The store keeps one decimal as a whole number of tenths. 12.37 becomes 123, the second
    // decimal being cut off and not rounded; 3.5 becomes 35.
    QTRY_COMPARE(h->controllerInt("SLLCycT"), 123);
    QTRY_COMPARE(h->controllerInt("SHLCycT"), 35);
    // A variable without decimals is rounded: 3.5 cavities become 4.
    QTRY_COMPARE(h->controllerInt("RSMldCav"), 4);
    QTRY_COMPARE(QString::fromStdString(h->controllerCString("MoldIDCode")).left(6), QString("MOLD-9"));
    QTRY_COMPARE(h->controllerInt("TestFlag"), 0);
    // TestAText has no address on the controller in the fixture, so it is read from the store.
    QCOMPARE(QString::fromStdString(h->store()->getValueAsString("TestAText")), QString("hello"));
    QCOMPARE(label("lotIDCode")->text(), QString("JobDescription:lot 42"));
    QCOMPARE(label("productionDatasetDescription")->text(), QString("ProductionDatasetDescription:DS1"));
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes.first().text, QString("Clavora Recipe loaded!"));
    QVERIFY(QFile::exists(path + QStringLiteral(".loaded")));
    QFile::remove(path + QStringLiteral(".loaded"));
}

void TestFormTabProducounter::extraDataRefusals_data()
{
    QTest::addColumn<QJsonObject>("extra");
    QTest::addColumn<QString>("refusal"); // empty: the job can be loaded
    // "Err.Var." refuses the target: neither the reset request nor the counter SCntGodPrd belongs
    // to a recipe. "Err.Val." refuses a value that does not fit a target which would be allowed.
    QTest::newRow("a command") << QJsonObject{{"HMI_ReqPrdRes", 1}} << "Err.Var.HMI_ReqPrdRes=1.00";
    QTest::newRow("a counter") << QJsonObject{{"SCntGodPrd", 5}} << "Err.Var.SCntGodPrd=5.00";
    // A value that is no number is reported as 0.00, here the word "fast" and below an object.
    QTest::newRow("a word for a number") << QJsonObject{{"SHLCycT", "fast"}} << "Err.Val.SHLCycT=0.00";
    // A text that reads as a number is accepted for a numeric variable.
    QTest::newRow("a number as text") << QJsonObject{{"SHLCycT", "2.5"}} << QString();
    QTest::newRow("an object for a number") << QJsonObject{{"TestCount", QJsonObject()}} << "Err.Val.TestCount=0.00";
    // A flag takes 1, as the next row shows, but not 2.
    QTest::newRow("2 for a flag") << QJsonObject{{"TestFlag", 2}} << "Err.Val.TestFlag=2.00";
    QTest::newRow("1 for a flag") << QJsonObject{{"TestFlag", 1}} << QString();
    QTest::newRow("a number for a text") << QJsonObject{{"TestAText", 7}} << "Err.Val.TestAText=7.00";
    QTest::newRow("a number for a label") << QJsonObject{{"S_material", 5}} << "Err.Val.S_material=5.00";
}

// Extra data sets recipe values only, and only values that read as what their target holds.
void TestFormTabProducounter::extraDataRefusals()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QString, refusal);
    QJsonObject job = goodJob(QStringLiteral("XR"), 1700000600);
    job["ExtraDataSet"] = extra;
    const QString path = writeJob(QStringLiteral("XR_1700000600.json"), job);
    // The refusal comes when the job is selected, before any press on the load button.
    QVERIFY(clickJob(QStringLiteral("XR_1700000600.json")));
    QCOMPARE(button("pbRecipeJSON")->isEnabled(), refusal.isEmpty());
    if (!refusal.isEmpty()) {
        QCOMPARE(button("pbRecipeJSON")->text(), refusal);
        QVERIFY(!button("pbDeleteJSON")->isHidden());
        // The button and the last line of the job's summary give the same reason.
        QCOMPARE(page->jobInfoLines->last(), refusal);
    }
    QFile::remove(path);
}

void TestFormTabProducounter::deleteJob_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("refusal"); // "": the file goes
    QTest::newRow("an operator's press") << 1 << QString();
    // A guest's press is refused with the gate's message: the file and the key stay.
    QTest::newRow("a guest's press") << 0 << "Delete Production: access level 1 needed!";
}

void TestFormTabProducounter::deleteJob()
{
    QFETCH(int, level);
    QFETCH(QString, refusal);
    QJsonObject job = goodJob(QStringLiteral("DEL"), 1700000500);
    // Customer 99 does not match the panel's 3, so the job is refused, and that is what makes the
    // delete button appear.
    job["Customer"] = 99;
    const QString path = writeJob(QStringLiteral("DEL_1700000500.json"), job);
    QVERIFY(clickJob(QStringLiteral("DEL_1700000500.json")));
    QVERIFY(!button("pbDeleteJSON")->isHidden());
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    h->store()->accessLevel(level);
    QTest::mouseClick(button("pbDeleteJSON"), Qt::LeftButton);
    // Back to the operator's level before the checks, as a failing check would leave the function
    // with the guest's level still in force.
    h->store()->accessLevel(1);
    // The file and the button go together: after an operator's press both are gone, after a
    // guest's press both are still there.
    QCOMPARE(QFile::exists(path), !refusal.isEmpty());
    QCOMPARE(button("pbDeleteJSON")->isHidden(), refusal.isEmpty());
    // The path of the selected job is kept even when its file has been deleted.
    QCOMPARE(page->jobFilePath, path);
    QCOMPARE(refused.count(), refusal.isEmpty() ? 0 : 1);
    if (!refusal.isEmpty())
        QCOMPARE(refused.first().first().toString(), refusal);
    QFile::remove(path);
}

void TestFormTabProducounter::stopTimers()
{
    Mivo::DataStore& s = *h->store();
    // Eleven stop times in seconds lie one after the other from this index, one for each row of
    // the list. The entry behind them, base + 11, holds the date of the last start or stop.
    const int base = page->stopTimerBase;
    for (int k = 0; k <= 10; ++k)
        s.setValue(base + k, k == 2 ? 360000 : 10);
    auto* list = page->findChild<QListWidget*>("listUsers");
    page->setCurrentIndex(1);
    list->setCurrentRow(2);
    // 360000 s are 100 hours, so the hours run past two digits. The total adds the ten other
    // timers of 10 s each: 360100 s are 100:01:40.
    QCOMPARE(label("labelSubTotal")->text(), QString("100:00:00"));
    QCOMPARE(label("labelTotal")->text(), QString("100:01:40"));
    list->setCurrentRow(4);
    QCOMPARE(label("labelSubTotal")->text(), QString("00:00:10"));
    // A row of -1 means that no row is chosen; the text of the last one stays.
    page->stopTimersChoosed(-1);
    QCOMPARE(label("labelSubTotal")->text(), QString("00:00:10"));

    // Two stops of the same reason add up: each its whole seconds between the two presses,
    // measured from outside the presses (at most) and between them (at least).
    int least = 0;
    int most = 0;
    for (int run = 1; run <= 2; ++run) {
        // One clock is started before the start press and read after the stop press, the other
        // runs strictly between them. The page's own time lies between the two, so the test holds
        // on a slow machine too.
        QElapsedTimer outside;
        outside.start();
        QTest::mouseClick(button("startButton"), Qt::LeftButton);
        QElapsedTimer between;
        between.start();
        QVERIFY(!button("startButton")->isEnabled());
        QVERIFY(button("stopButton")->isEnabled());
        // The list is locked during a stop, so the seconds cannot land on another reason halfway.
        QVERIFY(!list->isEnabled());
        // The date is stored as whole seconds since 1970, and a stop overwrites the date its start
        // has written.
        QCOMPARE(s.getValueAsUInt(base + 11), unsigned(page->stopStartTime));
        QVERIFY(label("labelDateStart")->text().contains(QStringLiteral(" \t ")));
        least += int(between.elapsed() / 1000);
        QTest::mouseClick(button("stopButton"), Qt::LeftButton);
        most += int(outside.elapsed() / 1000);
        QVERIFY(button("startButton")->isEnabled());
        QVERIFY(list->isEnabled());
        QCOMPARE(s.getValueAsUInt(base + 11), unsigned(page->stopNowTime));
    }
    // The timer of row 4 began at 10 s, so both bounds are counted from there. Stops add to the
    // stored time and do not replace it.
    const int stored = s.getValueAsInt(base + 4);
    QVERIFY2(stored >= 10 + least && stored <= 10 + most,
             qPrintable(QStringLiteral("%1 stored, %2 to %3 expected").arg(stored).arg(10 + least).arg(10 + most)));
    QCOMPARE(page->chosenStopSeconds, stored);
    QCOMPARE(label("labelSubTotal")->text(),
             QStringLiteral("%1:%2:%3")
                 .arg(stored / 3600, 2, 10, QLatin1Char('0'))
                 .arg(stored % 3600 / 60, 2, 10, QLatin1Char('0'))
                 .arg(stored % 60, 2, 10, QLatin1Char('0')));
    // The variables count from 01 and the rows from 0, so row 4 is TotStopTimer05.
    QTRY_COMPARE(h->controllerInt("TotStopTimer05"), stored);
    // The date text: a tab between spaces, two colons after the hour.
    const QDateTime when = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
    s.setValue(base + 11, unsigned(when.toSecsSinceEpoch()));
    // A page reads the stored date when it is built, so a second page shows what a restart of the
    // program would show. With one date stored, start and stop read the same.
    formTabProducounter* second = h->build<formTabProducounter>();
    QCOMPARE(second->findChild<QLabel*>("labelDateStart")->text(), QString("2024.03.05 \t 14::07:09"));
    QCOMPARE(second->findChild<QLabel*>("labelDateStop")->text(), QString("2024.03.05 \t 14::07:09"));
    h->destroy(second);
    // No stop recorded yet: no date at all, never the first day of 1970.
    s.setValue(base + 11, 0u);
    formTabProducounter* unset = h->build<formTabProducounter>();
    QCOMPARE(unset->findChild<QLabel*>("labelDateStart")->text(), QString());
    QCOMPARE(unset->findChild<QLabel*>("labelDateStop")->text(), QString());
    h->destroy(unset);
}

// The panel's clock set back during a stop: the durations follow the monotonic clock, the
// dates the wall clock.
void TestFormTabProducounter::stopTimesMonotonic()
{
    Mivo::DataStore& s = *h->store();
    const int base = page->stopTimerBase;
    // A page of its own, so that the replaced clocks do not reach the page the other tests share.
    formTabProducounter* second = h->build<formTabProducounter>();
    QDateTime wall(QDate(2025, 6, 1), QTime(10, 0, 0));
    qint64 mono = 50000;
    // Both functions refer to the local variables, so changing wall or mono moves the page's time
    // without any waiting.
    second->wallClock = [&wall] { return wall; };
    second->monotonicMs = [&mono] { return mono; };
    s.setValue(base + 6, 100);
    auto* list = second->findChild<QListWidget*>("listUsers");
    list->setCurrentRow(6);
    QTest::mouseClick(second->findChild<QPushButton*>("startButton"), Qt::LeftButton);
    QCOMPARE(s.getValueAsUInt(base + 11), unsigned(wall.toSecsSinceEpoch()));

    wall = wall.addSecs(-3600); // the clock is set back an hour
    // 5400 ms count as 5 whole seconds. Added to the 100 s already stored they give 105 s, shown
    // as 00:01:45, although the wall clock has gone back an hour.
    mono += 5400;
    QVERIFY(QMetaObject::invokeMethod(second, "refreshStopTimers"));
    QCOMPARE(second->findChild<QLabel*>("labelSubTotal")->text(), QString("00:01:45"));
    QCOMPARE(second->findChild<QLabel*>("labelDateStop")->text(), QString("2025.06.01 \t 09::00:00"));

    wall = wall.addSecs(7);
    mono += 7000;
    QTest::mouseClick(second->findChild<QPushButton*>("stopButton"), Qt::LeftButton);
    // The stop lasted 5400 + 7000 = 12400 ms, which is 12 whole seconds on top of the 100 before
    // it.
    QCOMPARE(s.getValueAsInt(base + 6), 112);
    QCOMPARE(second->findChild<QLabel*>("labelSubTotal")->text(), QString("00:01:52"));
    // The date comes from the wall clock as it reads now, so the end of the stop lies before its
    // start: 09:00:07 after 10:00:00.
    QCOMPARE(s.getValueAsUInt(base + 11), unsigned(wall.toSecsSinceEpoch()));
    QTRY_COMPARE(h->controllerInt("TotStopTimer07"), 112);
    h->destroy(second);
}

// A stop that runs when the page goes (the program ends) is ended and stored; while it runs,
// its time so far is kept in the controller each second.
void TestFormTabProducounter::runningStopNotLost()
{
    Mivo::DataStore& s = *h->store();
    const int base = page->stopTimerBase;
    s.setValue(base + 3, 20);
    formTabProducounter* second = h->build<formTabProducounter>();
    qint64 mono = 0;
    second->monotonicMs = [&mono] { return mono; };
    second->findChild<QListWidget*>("listUsers")->setCurrentRow(3);
    QTest::mouseClick(second->findChild<QPushButton*>("startButton"), Qt::LeftButton);
    QVERIFY(second->stopRunning());
    mono = 61000;
    QVERIFY(QMetaObject::invokeMethod(second, "refreshStopTimers"));
    // 61000 ms on top of the 20 s stored before the start. The refresh writes the start value plus
    // the time so far, so repeated refreshes do not add up.
    QCOMPARE(s.getValueAsInt(base + 3), 81);
    QTRY_COMPARE(h->controllerInt("TotStopTimer04"), 81);
    mono = 90500;
    // Destroying the page ends the stop: 90500 ms are 90 whole seconds, and 20 + 90 = 110, not 81
    // + 90.
    h->destroy(second);
    QCOMPARE(s.getValueAsInt(base + 3), 110);
    QTRY_COMPARE(h->controllerInt("TotStopTimer04"), 110);
}

void TestFormTabProducounter::operatingFigures_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("good");
    QTest::addColumn<int>("waste");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("remaining");
    QTest::addColumn<QString>("rate");
    // 119 minutes are one full hour, 1000 - 400 leaves 600 pieces, and (900 - 30) / 900 is 96.7 %.
    QTest::newRow("running") << 119 << 1000 << 400 << 30 << 900 << "1" << "600" << "96.7 %";
    QTest::newRow("no waste") << 6000 << 10 << 10 << 0 << 10 << "100" << "0" << "100.0 %";
    // Without pieces there is nothing to divide by; the rate then reads "0 %", without a decimal.
    QTest::newRow("nothing yet") << 0 << 0 << 0 << 0 << 0 << "0" << "0" << "0 %";
    // Eight good pieces against a target of 5 leave 0 to make, not -3. The rate is not held at 0:
    // (3 - 5) / 3 gives -66.7 %.
    QTest::newRow("more waste than pieces") << 59 << 5 << 8 << 5 << 3 << "0" << "0" << "-66.7 %";
}

void TestFormTabProducounter::operatingFigures()
{
    QFETCH(int, minutes);
    QFETCH(int, target);
    QFETCH(int, good);
    QFETCH(int, waste);
    QFETCH(int, pieces);
    QFETCH(QString, hours);
    QFETCH(QString, remaining);
    QFETCH(QString, rate);
    QVERIFY(h->setControllerInt("RvAutT", minutes));
    QVERIFY(h->setControllerInt("SCntGodPrd", target));
    QVERIFY(h->setControllerInt("RvPrdPcsG", good));
    QVERIFY(h->setControllerInt("RvPrdPcsW", waste));
    QVERIFY(h->setControllerInt("RvPrdPcs", pieces));
    // Only two of the five values are waited for; the compares of the labels poll and so cover the
    // others.
    QVERIFY(h->waitForStoreInt("RvPrdPcs", pieces));
    QVERIFY(h->waitForStoreInt("RvAutT", minutes));
    page->setCurrentIndex(0);
    QTRY_COMPARE(label("lbAutoH")->text(), hours);
    QTRY_COMPARE(label("mivoLabel_4")->text(), remaining);
    QTRY_COMPARE(label("mivoLabel_5")->text(), rate);
}

void TestFormTabProducounter::stateButtons()
{
    Mivo::DataStore& s = *h->store();
    // Both counters start at 7, a value that none of the handlers below writes, so each change can
    // be seen.
    s.setValue("SStartupCC", 7);
    s.setValue("RvStartupCC", 7);
    // Checking the button runs its handler, as a press would: start-up is state 2 and sets the
    // counter SStartupCC to 10.
    page->pbAvviamento->setChecked(true);
    QCOMPARE(page->machineState, 2);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 2);
    QCOMPARE(s.getValueAsInt("SStartupCC"), 10);
    // Production is state 3. It releases the start-up button and sets both start-up counters to 0.
    page->pbProduzione->setChecked(true);
    QVERIFY(!page->pbAvviamento->isChecked());
    QCOMPARE(page->machineState, 3);
    QCOMPARE(s.getValueAsInt("SStartupCC"), 0);
    QCOMPARE(s.getValueAsInt("RvStartupCC"), 0);
    // Back to production from an alarm keeps the start-up counters.
    page->pbAllarme->setChecked(true);
    QCOMPARE(page->machineState, 4);
    // A value of 4 shows whether the step from alarm to production touches the counter; it must
    // still be there afterwards.
    s.setValue("SStartupCC", 4);
    page->pbProduzione->setChecked(true);
    QCOMPARE(s.getValueAsInt("SStartupCC"), 4);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 3);
    // The checked button cannot be unchecked.
    page->pbProduzione->setChecked(false);
    QVERIFY(page->pbProduzione->isChecked());
    // The main window's moves: manual operation on the alarm button is reported as 6, an
    // alarm as 4; a move to the state whose button is checked runs its handler again.
    page->enterMachineState(6);
    QVERIFY(page->pbAllarme->isChecked());
    QCOMPARE(page->machineState, 6);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 6);
    page->enterMachineState(4);
    QCOMPARE(page->machineState, 4);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 4);
    page->enterMachineState(3);
    // The stored state and machineState are changed behind the page's back while the production
    // button stays checked. Checking it again would change nothing, so entering state 3 must run
    // the handler itself. As the state before is 2 and not the alarm, the counter goes to 0.
    s.setValue("RStatVexo", 0);
    page->machineState = 2;
    page->enterMachineState(3);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 3);
    QCOMPARE(s.getValueAsInt("SStartupCC"), 0);
    // Closing the order leaves the counters alone until the operator confirms the counts.
    s.setValue("RvPrdPcsG", 55);
    // The real count differs from the counted one, so a counter changed too early would read 50
    // instead of 55.
    s.setValue("RealGood", 50);
    page->enterMachineState(5);
    QCOMPARE(page->machineState, 5);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 5);
    QCOMPARE(s.getValueAsInt("RvPrdPcsG"), 55);
    page->enterMachineState(3);
    // The correction panel belongs to state 5 and goes away when another state is entered.
    QVERIFY(page->findChild<QFrame*>("frameConferma")->isHidden());
    // The enabling rules, while the panel is on screen.
    clavoraEnabled = true;
    page->setCurrentIndex(3);
    page->findChild<QFrame*>("frameClavora")->show();
    statusFlags = StatusAutomatic;
    // Polled, because the page works out the enabling when it refreshes itself. In automatic
    // operation production can be chosen and inactivity cannot; in manual operation it is the
    // other way round.
    QTRY_VERIFY(page->pbProduzione->isEnabled() && !page->pbInattivita->isEnabled());
    statusFlags = StatusManual;
    QTRY_VERIFY(!page->pbProduzione->isEnabled() && page->pbInattivita->isEnabled());
    QVERIFY(!page->pbCambioStampo->isEnabled());
    QVERIFY(!page->pbAllarme->isEnabled());
    clavoraEnabled = false;
}

void TestFormTabProducounter::showRestoresState()
{
    Mivo::DataStore& s = *h->store();
    s.setValue("RvPrdPcsG", 300);
    s.setValue("RvPrdPcsW", 9);
    // The real counts differ from the counted 300 and 9, so it can be seen that showing the page
    // in state 5 fills them from the counters.
    s.setValue("RealGood", 321);
    s.setValue("RealTrash", 12);
    s.setValue("RStatVexo", 5);
    chatId = QStringLiteral("-100200");
    botToken = QStringLiteral("123:secret");
    uniqueJsonCode = QStringLiteral("170_M1_ORD");
    // The state and the settings are read when the page is shown, so it is hidden and shown again
    // after they have been set.
    page->hide();
    boxes->clear();
    page->show();
    QCOMPARE(page->machineState, 5);
    // State 5 has no button of its own; it checks the inactivity button and opens the correction
    // panel.
    QVERIFY(page->pbInattivita->isChecked());
    QVERIFY(!page->findChild<QFrame*>("frameConferma")->isHidden());
    // The correction panel shows the counted pieces; the counters change only when the
    // operator confirms.
    QCOMPARE(s.getValueAsInt("RvPrdPcsG"), 300);
    QCOMPARE(s.getValueAsInt("RvPrdPcsW"), 9);
    QCOMPARE(s.getValueAsInt("RealGood"), 300);
    QCOMPARE(s.getValueAsInt("RealTrash"), 9);
    QCOMPARE(page->findChild<QLineEdit*>("chat_id")->text(), QString("-100200"));
    QCOMPARE(page->findChild<QLineEdit*>("bot_token")->echoMode(), QLineEdit::PasswordEchoOnEdit);
    QCOMPARE(label("lbJsonCode")->text(), QString("Json unique code = 170_M1_ORD"));
    // A new code shows with the Italian caption at the next page refresh.
    uniqueJsonCode = QStringLiteral("171_M1_ORD");
    QTRY_COMPARE(label("lbJsonCode")->text(), QString("Codice univoco Json = 171_M1_ORD"));
    // State 6 checks the alarm button; manual operation stays reported as manual.
    s.setValue("RStatVexo", 6);
    page->hide();
    page->show();
    QVERIFY(page->pbAllarme->isChecked());
    QCOMPARE(page->machineState, 6);
    QCOMPARE(s.getValueAsInt("RStatVexo"), 6);
    QVERIFY(page->findChild<QFrame*>("frameConferma")->isHidden());
}

// State 5 has no row, because showing the page in that state does write: it fills RealGood and
// RealTrash, as showRestoresState checks.
void TestFormTabProducounter::showWritesNothingBack_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("mould change") << 1;
    QTest::newRow("start-up") << 2;
    QTest::newRow("production") << 3;
    QTest::newRow("alarm") << 4;
    QTest::newRow("manual") << 6;
}

// The buttons follow the state the controller holds: showing the page writes nothing back,
// neither the state nor the start-up counters its buttons' handlers set when pressed.
void TestFormTabProducounter::showWritesNothingBack()
{
    QFETCH(int, state);
    page->hide();
    // The page is first shown in another state, 2 for the mould change and 1 for the others, so
    // that its buttons really have to move when the state of the row is shown.
    QVERIFY(h->setControllerInt("RStatVexo", state == 1 ? 2 : 1));
    QVERIFY(h->waitForStoreInt("RStatVexo", state == 1 ? 2 : 1));
    page->show();
    page->hide();
    // The two counters hold 7 and 5, values that the start-up and production handlers would
    // overwrite if showing the page ran them.
    const struct {
        const char* name;
        int raw;
    } held[] = {{"SStartupCC", 7}, {"RvStartupCC", 5}, {"RStatVexo", state}};
    for (const auto& v : held) {
        QVERIFY(h->setControllerInt(v.name, v.raw));
        QVERIFY(h->waitForStoreInt(v.name, v.raw));
    }
    // The count of writes starts only now, after the values have been set and read, so what
    // follows comes from showing the page.
    h->controller()->resetStats();
    page->show();
    QCOMPARE(page->machineState, state);
    // Indexed by the state number. States 4 and 6 share the alarm button; 0 and 5 are not among
    // the rows and so have no entry.
    QPushButton* const buttons[] = {nullptr, page->pbCambioStampo, page->pbAvviamento, page->pbProduzione,
                                    page->pbAllarme, nullptr, page->pbAllarme};
    QVERIFY(buttons[state]->isChecked());
    QTest::qWait(300);
    for (const auto& v : held)
        QCOMPARE(h->controllerInt(v.name), v.raw);
    // The compare above would miss a write that repeats the value already held; a count of 0 write
    // requests rules that out too.
    QCOMPARE(h->controller()->stats().writeRequests, 0L);
}

void TestFormTabProducounter::pageRefreshRunsWhileShown()
{
    Mivo::DataStore& s = *h->store();
    auto* refresh = page->findChild<QTimer*>(QStringLiteral("pageTimer"));
    auto* operating = page->findChild<QTimer*>(QStringLiteral("operatingTimer"));
    QVERIFY(refresh && operating);
    QVERIFY(refresh->isActive());
    QCOMPARE(refresh->interval(), 500);

    // Hidden, the page refresh rests; the operating time counts on.
    page->hide();
    QVERIFY(!refresh->isActive());
    // The operating time has a timer of its own, which must not rest with the page refresh.
    QVERIFY(operating->isActive());

    // Shown again with the cloud panel on its tab: the state buttons are enabled at once.
    QList<QPair<int, int>> cloudSwitches;
    // Both cloud switches are turned on, since the cloud panel shows only then. Each one's index
    // and old value are kept for the end of the test.
    for (const char* box : {"mivoCBRAbCloud", "mivoCBJsonAl"}) {
        auto* check = page->findChild<Mivo::Widgets::CheckBox*>(QLatin1String(box));
        QVERIFY2(check, box);
        cloudSwitches << qMakePair(check->variableIndex(), s.getValueAsInt(check->variableIndex()));
        s.setValue(check->variableIndex(), 1);
    }
    page->setCurrentIndex(3);
    statusFlags = StatusAutomatic;
    page->show();
    QVERIFY(refresh->isActive());
    QVERIFY(page->findChild<QFrame*>("frameClavora")->isVisible());
    // Checked without waiting: the enabling must be right as soon as the page is shown, not half a
    // second later at the first refresh.
    QVERIFY(page->pbProduzione->isEnabled());
    QVERIFY(!page->pbInattivita->isEnabled());
    statusFlags = StatusManual;
    QTRY_VERIFY(!page->pbProduzione->isEnabled() && page->pbInattivita->isEnabled());
    statusFlags = 0;
    // The switches go back to their old values, and the page is shown once more to take them over.
    for (const auto& sw : cloudSwitches)
        s.setValue(sw.first, sw.second);
    page->hide();
    page->show();
}

void TestFormTabProducounter::countCorrection()
{
    Mivo::DataStore& s = *h->store();
    s.setValue("RvPrdPcsG", 400);
    s.setValue("RvPrdPcsW", 20);
    // The good count is unchanged and only the waste differs, 25 against the counted 20, so one
    // changed figure is enough to need the question and a new report.
    s.setValue("RealGood", 400);
    s.setValue("RealTrash", 25);
    const QString last = h->filePath(QStringLiteral("production/last_sent_ok.sent"));
    QFile f(last);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The corrected report is made from this one. Its uneven spacing and the note "400", which
    // equals the count, show whether anything but the waste and the date is changed.
    f.write("{\"Cycle\": 400, \"TotCounter\": 400, \"WasteCounter\" : 20, \"Date\": \"1700000000\", \"Note\": \"400\"}");
    f.close();
    // The list of files before the press tells the new report from those already there.
    const QStringList before = QDir(h->filePath(QStringLiteral("production"))).entryList(QDir::Files);
    // The panel asks before it changes the machine's counters: "No" keeps them.
    boxes->answer = QMessageBox::No;
    QTest::mouseClick(page->findChild<QPushButton*>("pbConfirmReal"), Qt::LeftButton);
    QCOMPARE(boxes->boxes.size(), 1);
    QCOMPARE(boxes->boxes.last().text,
             QStringLiteral("Change the produced pieces from 400 good and 20 waste to 400 good and 25 waste?"));
    QCOMPARE(s.getValueAsInt("RvPrdPcsW"), 20);
    // After "No" no report has been written either.
    QCOMPARE(QDir(h->filePath(QStringLiteral("production"))).entryList(QDir::Files), before);
    boxes->answer = QMessageBox::Yes;
    QTest::mouseClick(page->findChild<QPushButton*>("pbConfirmReal"), Qt::LeftButton);
    QCOMPARE(s.getValueAsInt("RvPrdPcsW"), 25);
    QTRY_COMPARE(h->controllerInt("RvPrdPcsW"), 25);
    const QStringList after = QDir(h->filePath(QStringLiteral("production"))).entryList(QDir::Files);
    QCOMPARE(after.size(), before.size() + 1);
    QString written;
    for (const QString& name : after)
        if (!before.contains(name))
            written = name;
    // The name is the machine number, the time and ".json". The next step cuts off 3 characters in
    // front and 5 behind, which leaves the time.
    QVERIFY(written.startsWith(QStringLiteral("159")) && written.endsWith(QStringLiteral(".json")));
    const QString t = written.mid(3, written.size() - 3 - 5);
    QFile out(h->filePath(QStringLiteral("production/") + written));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // The new report carries the same time in its date as in its name. The waste is 25, and the
    // rest of the text is kept to the letter.
    QCOMPARE(QString::fromLatin1(out.readAll()),
             QStringLiteral("{\"Cycle\": 400, \"TotCounter\": 400, \"WasteCounter\" : 25, \"Date\": \"%1\", \"Note\": \"400\"}")
                 .arg(t));
    QVERIFY(page->findChild<QFrame*>("frameConferma")->isHidden());
    out.remove();
}

void TestFormTabProducounter::countCorrectionUnchanged()
{
    Mivo::DataStore& s = *h->store();
    s.setValue("RvPrdPcsG", 10);
    s.setValue("RvPrdPcsW", 1);
    s.setValue("RealGood", 10);
    s.setValue("RealTrash", 1);
    const QStringList before = QDir(h->filePath(QStringLiteral("production"))).entryList(QDir::Files);
    // The panel is opened by hand, because its buttons can be clicked only while it is visible.
    page->findChild<QFrame*>("frameConferma")->show();
    QTest::mouseClick(page->findChild<QPushButton*>("pbConfirmReal"), Qt::LeftButton);
    // Equal counts need no correction, so no report is written.
    QCOMPARE(QDir(h->filePath(QStringLiteral("production"))).entryList(QDir::Files), before);
    // "CONFERMA" keeps the counted pieces as the real ones.
    s.setValue("RealGood", 99);
    page->findChild<QFrame*>("frameConferma")->show();
    QTest::mouseClick(page->findChild<QPushButton*>("pbAnnulla"), Qt::LeftButton);
    // The counted 10 replaces the 99 entered, and the panel closes.
    QCOMPARE(s.getValueAsInt("RealGood"), 10);
    QVERIFY(page->findChild<QFrame*>("frameConferma")->isHidden());
}

void TestFormTabProducounter::telegramSettings()
{
    botToken = QStringLiteral("tok");
    chatId = QStringLiteral("-1");
    QFile::remove(h->filePath(QStringLiteral("bot_token")));
    QFile::remove(h->filePath(QStringLiteral("chat_id")));
    // The engineer's fields, like the tunnel ports beside them.
    currentAccessLevel = 9;
    // The fields are enabled or locked when the page is shown, by the access level of that moment.
    page->hide();
    page->show();
    page->setCurrentIndex(4);
    auto* chat = page->findChild<QLineEdit*>("chat_id");
    auto* token = page->findChild<QLineEdit*>("bot_token");
    QVERIFY(chat->isEnabled() && token->isEnabled());
    // The token field gets the value already in force, so that only the chat field holds a change
    // when the typing is finished.
    token->setText(botToken);
    PageHarness::typeInto(chat, QStringLiteral("-987"));
    QCOMPARE(chatId, QString("-987"));
    // Each setting has its own file, and only the one that changed is written.
    QVERIFY(!QFile::exists(h->filePath(QStringLiteral("bot_token"))));
    QFile chatFile(h->filePath(QStringLiteral("chat_id")));
    QVERIFY(chatFile.open(QIODevice::ReadOnly));
    QCOMPARE(chatFile.readAll(), QByteArray("-987"));
    // Neither the group nor other users may read the file.
    QCOMPARE(chatFile.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    token->clear();
    // Clearing the field from code does not take the value over; the Return key does. An emptied
    // token is stored as an empty file, not as a missing one.
    QTest::keyClick(token, Qt::Key_Return);
    QCOMPARE(botToken, QString());
    QFile tokenFile(h->filePath(QStringLiteral("bot_token")));
    QVERIFY(tokenFile.exists());
    QCOMPARE(tokenFile.size(), 0);
    // One level below the one used above, which must be enough to lock both fields.
    currentAccessLevel = 8;
    page->hide();
    page->show();
    QVERIFY(!chat->isEnabled() && !token->isEnabled());
    currentAccessLevel = 0;
}

void TestFormTabProducounter::tunnelPorts_data()
{
    // In force before: Clavora port set to 11 (machine number 159: port 170), VNC port 12.
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<QString>("cloudField");
    QTest::addColumn<QString>("vncField");
    QTest::addColumn<int>("cloudPort");
    QTest::addColumn<int>("vncPort");
    QTest::addColumn<QString>("message");
    const QString later = "La funzione di tunnel tra Clavora e Server Pellora verra attivata alla prossima accensione!";
    const QString noKey = "La funzione di tunnel tra Clavora e Server Pellora non e' attivabile per mancanza credenziali!\n"
                          "Contattare Pellora!";
    // The machine number is added to the cloud port only, 20000 + 159 = 20159; the VNC port is
    // taken as entered.
    QTest::newRow("taken over") << true << "20000" << "5901" << 20159 << 5901 << later;
    // 0 switches a tunnel off and stays 0, without the machine number added. A text that is no
    // number, here "x", counts as 0.
    QTest::newRow("both off") << true << "0" << "x" << 0 << 0 << QString();
    // Without the key file a new port is not taken over: 170 and 12 stay in force and a message
    // says why.
    QTest::newRow("no key") << false << "3000" << "0" << 170 << 12 << noKey;
    // Ports that have not changed give no message, even when the key file is missing.
    QTest::newRow("unchanged, no key") << false << "11" << "12" << 170 << 12 << QString();
    QTest::newRow("unchanged, key") << true << "11" << "12" << 170 << 12 << QString();
}

void TestFormTabProducounter::tunnelPorts()
{
    QFETCH(bool, keyFile);
    QFETCH(QString, cloudField);
    QFETCH(QString, vncField);
    QFETCH(int, cloudPort);
    QFETCH(int, vncPort);
    QFETCH(QString, message);
    const QString key = h->filePath(QStringLiteral("id_ecdsa"));
    // An empty file is enough here, and it is closed at the end of the block.
    if (keyFile) {
        QFile k(key);
        QVERIFY(k.open(QIODevice::WriteOnly));
    } else {
        QFile::remove(key);
    }
    QVERIFY(h->setControllerInt("IDJsonApp", 159));
    QVERIFY(h->waitForStoreInt("IDJsonApp", 159));
    // The ports in force are set anew for each row, so the outcome does not depend on the row
    // before.
    clavoraTunnelBase = 11;
    clavoraTunnelPort = clavoraTunnelPortOf(11, 159);
    vncTunnelPort = 12;
    page->show();
    page->findChild<QLineEdit*>("ed_I_TUNNPORT")->setText(cloudField);
    page->findChild<QLineEdit*>("ed_I_VNCsPort")->setText(vncField);
    boxes->clear();
    // Hiding the page is what takes the fields over, so the message has to come here and not while
    // the page is edited.
    page->hide();
    page->show();
    QCOMPARE(clavoraTunnelPort, cloudPort);
    QCOMPARE(vncTunnelPort, vncPort);
    QCOMPARE(boxes->boxes.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(boxes->boxes.last().text, message);
        QCOMPARE(boxes->boxes.last().informativeText, QString("Press OK to proceed."));
        QCOMPARE(boxes->boxes.last().icon, QMessageBox::Information);
    }
    // The field keeps what was entered, even where the port was refused.
    QCOMPARE(page->findChild<QLineEdit*>("ed_I_TUNNPORT")->text(), cloudField);
    // Leaving the page again says nothing more: a missing key file is said once per setting.
    page->hide();
    page->show();
    QCOMPARE(boxes->boxes.size(), message.isEmpty() ? 0 : 1);
}

void TestFormTabProducounter::cloudSwitch()
{
    page->setCurrentIndex(3);
    auto* cloud = page->findChild<Mivo::Widgets::CheckBox*>("mivoCBRAbCloud");
    auto* json = page->findChild<Mivo::Widgets::CheckBox*>("mivoCBJsonAl");
    auto* panel = page->findChild<QFrame*>("frameClavora");
    // The switches are set in the store and not by a click, so the check boxes and the panels have
    // to follow the variables.
    h->store()->setValue("EnJsonApp", true);
    h->store()->setValue("RAbCloud", true);
    QTRY_VERIFY(cloud->isChecked() && json->isChecked());
    QVERIFY(clavoraEnabled);
    QVERIFY(!panel->isHidden());
    QVERIFY(!page->findChild<QFrame*>("frameJsonProd")->isHidden());
    PageHarness::saveScreen(page, QStringLiteral("formTabProducounter_jobs"));
    QTest::mouseClick(page->findChild<QPushButton*>("pbShowPanel"), Qt::LeftButton);
    QCOMPARE(page->findChild<QPushButton*>("pbShowPanel")->text(), QString("▶\n\n\n\n\n\n\n"));
    // The position is polled, since the panel need not have arrived when the click returns. The
    // second click brings it back to where construction found it.
    QTRY_COMPARE(panel->pos(), QPoint(1, 30));
    PageHarness::saveScreen(page, QStringLiteral("formTabProducounter_cloudpanel"));
    QTest::mouseClick(page->findChild<QPushButton*>("pbShowPanel"), Qt::LeftButton);
    QTRY_COMPARE(panel->pos(), QPoint(670, 30));
    // Switching the cloud off must clear clavoraEnabled and hide the panel. The list of jobs hangs
    // on EnJsonApp, which is switched off last.
    h->store()->setValue("RAbCloud", false);
    QTRY_VERIFY(!clavoraEnabled);
    QVERIFY(panel->isHidden());
    h->store()->setValue("EnJsonApp", false);
    QTRY_VERIFY(page->findChild<QFrame*>("frameJsonProd")->isHidden());
}

void TestFormTabProducounter::vncPreferences()
{
    // The launcher records what would be started, so that no program runs on the test machine.
    RecordingProcessLauncher launcher;
    currentAccessLevel = 9;
    page->hide();
    page->show();
    page->setCurrentIndex(4);
    auto* vnc = page->findChild<QPushButton*>("pbVinoPref");
    QVERIFY(vnc->isEnabled());
    QTest::mouseClick(vnc, Qt::LeftButton);
    QCOMPARE(launcher.calls().size(), 1);
    QCOMPARE(launcher.calls().first().mode, RecordingProcessLauncher::Mode::Detached);
    QCOMPARE(launcher.calls().first().program, QString("vino-preferences"));
    QVERIFY(launcher.calls().first().arguments.isEmpty());
    // The session ends with the page shown: the key left enabled refuses the guest's press.
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    // The page is not shown again after the level drops, so the button is still enabled and the
    // refusal has to come from the check at the press.
    currentAccessLevel = 0;
    QVERIFY(vnc->isEnabled());
    QTest::mouseClick(vnc, Qt::LeftButton);
    // Still the one call from before: the refused press has started nothing.
    QCOMPARE(launcher.calls().size(), 1);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), QStringLiteral("VNC Setup: access level 9 needed!"));
    currentAccessLevel = 8;
    page->hide();
    page->show();
    QVERIFY(!vnc->isEnabled());
    currentAccessLevel = 0;
    // The recorder is a local object, so it is taken out of use before it goes.
    ProcessLauncher::setInstance(nullptr);
}

void TestFormTabProducounter::pictures()
{
    // One name for each tab, in the order of the tabs.
    const char* names[] = {"productcount", "stopmachine", "article", "jobs_closed", "telegram"};
    // With this switch on, the job tab is pictured with its job list.
    h->store()->setValue("EnJsonApp", true);
    for (int i = 0; i < 5; ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabProducounter_%1").arg(QLatin1String(names[i])))
                     .isEmpty());
    }
}

QTEST_MAIN(TestFormTabProducounter)
#include "tst_formtabproducounter.moc"
