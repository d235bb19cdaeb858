// Product counter page on the controller stand-in: confirmed reset requests (the general
// reset also clears the job code and the waiting reports), the minutes shown as hours and
// minutes, the cavities field locked while a cycle runs, the target message; a picture.
#include "formprodcounter.h"

#include "boxrecorder.h"
#include "pageharness.h"
#include "productionfixture.h"

#include "datastore.h"
#include "processvalues.h"
#include "writegate.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::BoxRecorder;
using PressconTest::PageHarness;
using namespace PanelState;

namespace {
// Presses the reset buttons of the product counter page and follows each request to the test
// controller, then checks the texts and the lock the page works out when it is shown. One page,
// built once, serves the tests; init puts these five request variables, the status flags and the
// recorded answer back before each of them. Message boxes go to a recorder that gives the chosen
// answer, so no test waits for an operator. Several tests hide and show the page to make it work
// out its state again at once.
const char* const kRequests[] = {"HMI_ReqPrdRes", "HMI_ReqPrdPcsG", "HMI_ReqLotRes", "HMI_ReqPrdPcsW", "HMI_Req33"};
}

class TestFormProdCounter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void exposedWidgets();
    void resets_data();
    void resets();
    void generalResetWithoutFolder();
    void minutes_data();
    void minutes();
    void cavitiesLockedWhileRunning();
    void targetMessage_data();
    void targetMessage();
    void hiddenPageIsQuiet();
    void picture();

private:
    std::unique_ptr<ProductionTest::IsolatedSettings> settings;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<BoxRecorder> boxes;
    // Given back through h->destroy; null until initTestCase has built it, which cleanupTestCase
    // checks.
    formProdCounter* page = nullptr;
};

void TestFormProdCounter::initTestCase()
{
    // The settings folder is redirected before the harness and the page are made, so what they
    // keep in the settings lands in the temporary folder.
    settings.reset(new ProductionTest::IsolatedSettings);
    h.reset(new PageHarness(ProductionTest::fixture(), PageHarness::WithController));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // The recorder exists before the page, so a box the page opens is answered from the start.
    boxes.reset(new BoxRecorder);
    statusFlags = 0;
    page = h->build<formProdCounter>();
}

void TestFormProdCounter::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase failed, so the harness or the page may be missing.
    // The page goes before the harness it was built with.
    if (h && page)
        h->destroy(page);
    boxes.reset();
    h.reset();
}

void TestFormProdCounter::init()
{
    statusFlags = 0;
    boxes->clear();
    boxes->answer = QMessageBox::Yes;
    // The requests are all cleared on the controller before the first wait, so the store can pick
    // up the zeros together. Without the second loop a 1 left in the store by the test before
    // would look like a request of the next one.
    for (const char* name : kRequests)
        QVERIFY(h->setControllerInt(name, 0));
    for (const char* name : kRequests)
        QVERIFY(h->waitForStoreInt(name, 0));
}

void TestFormProdCounter::exposedWidgets()
{
    QCOMPARE(page->cavitiesEdit->variableName(), QString("RSMldCav"));
    QCOMPARE(page->orderTargetEdit->variableName(), QString("SCntGodPrd"));
    QCOMPARE(page->goodPiecesLabel->variableName(), QString("RvPrdPcsG"));
    QCOMPARE(page->lotTargetEdit->variableName(), QString("SCntGodLot"));
    QVERIFY(!page->findChild<QWidget*>("CushMin_5")->isEnabled());
    QCOMPARE(page->findChild<QPushButton*>("pbTotal")->text(), QString("General Reset"));
}

// An empty request means that nothing may be sent. Level 1 is the operator, level 0 the guest.
void TestFormProdCounter::resets_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("level");
    QTest::newRow("good, no") << "pbGood" << int(QMessageBox::No) << QString() << 1;
    QTest::newRow("good, yes") << "pbGood" << int(QMessageBox::Yes) << "HMI_ReqPrdPcsG" << 1;
    QTest::newRow("lot") << "pbResLot" << int(QMessageBox::Yes) << "HMI_ReqLotRes" << 1;
    QTest::newRow("waste") << "pbWaste" << int(QMessageBox::Yes) << "HMI_ReqPrdPcsW" << 1;
    QTest::newRow("cycles") << "pbCycles" << int(QMessageBox::Yes) << "HMI_Req33" << 1;
    QTest::newRow("general") << "pbTotal" << int(QMessageBox::Yes) << "HMI_ReqPrdRes" << 1;
    QTest::newRow("general, no") << "pbTotal" << int(QMessageBox::No) << QString() << 1;
    // Return on the box shown answers No: nothing is reset or removed.
    QTest::newRow("general, return") << "pbTotal" << PressconTest::kReturnKey << QString() << 1;
    // A guest is refused at the press: nothing is asked, removed or sent.
    QTest::newRow("general, guest") << "pbTotal" << int(QMessageBox::Yes) << QString() << 0;
    QTest::newRow("cycles, guest") << "pbCycles" << int(QMessageBox::Yes) << QString() << 0;
}

void TestFormProdCounter::resets()
{
    QFETCH(QString, button);
    QFETCH(int, answer);
    QFETCH(QString, request);
    QFETCH(int, level);
    // The reports folder gets two report files, a dot file and a subfolder. Only the two reports
    // may go, and only with the general reset.
    const QString reports = h->filePath(QStringLiteral("production"));
    QVERIFY(QDir(reports).mkpath(QStringLiteral("sub")));
    for (const char* name : {"15917000001.json", "15917000002.json", ".hidden"}) {
        QFile f(QDir(reports).filePath(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A code that is not empty makes it visible whether the reset cleared it.
    uniqueJsonCode = QStringLiteral("1700000000_M1_ORD");
    QSignalSpy cleared(page, &formProdCounter::resetCounterPressed);
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    boxes->answer = answer;
    h->store()->accessLevel(level);

    QTest::mouseClick(page->findChild<QPushButton*>(button), Qt::LeftButton);
    // The level goes back right after the press, before a failing check can leave the function and
    // pass the guest's level on to later tests.
    h->store()->accessLevel(1);

    QCOMPARE(refused.count(), level == 0 ? 1 : 0);
    // A refused guest sees no box; an operator sees exactly one, also when the answer is No.
    QCOMPARE(boxes->boxes.size(), level == 0 ? 0 : 1);
    if (level == 0) {
        // A request wrongly sent needs time to arrive, so the controller is read only after a
        // pause.
        QTest::qWait(200);
        for (const char* name : kRequests)
            QCOMPARE(h->controllerInt(name), 0);
    } else {
        const BoxRecorder::Box box = boxes->boxes.first();
        QCOMPARE(box.text, QString("You are trying to reset the production counters!\nAre you sure?"));
        QCOMPARE(box.informativeText, QString("Press Yes to reset.\n Press No to abort."));
        QCOMPARE(box.icon, QMessageBox::Question);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(box.flags & Qt::WindowStaysOnTopHint);
        QVERIFY(box.flags & Qt::BypassWindowManagerHint);
    }

    if (!request.isEmpty())
        QTRY_COMPARE(h->controllerInt(request.toStdString()), 1);
    // The other requests are looked up in the store, where a write shows before the controller has
    // it, so no pause is needed here.
    for (const char* name : kRequests)
        if (request != QLatin1String(name))
            QCOMPARE(h->store()->getValueAsInt(name), 0);
    const bool general = request == QLatin1String("HMI_ReqPrdRes");
    QCOMPARE(cleared.count(), general ? 1 : 0);
    QCOMPARE(uniqueJsonCode.isEmpty(), general);
    const QStringList left = QDir(reports).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    // The general reset leaves only ".hidden"; in the other rows the two reports and the dot file
    // make three.
    QCOMPARE(left.size(), general ? 1 : 3);
    QVERIFY(left.contains(".hidden"));
    QVERIFY(QDir(reports).exists(QStringLiteral("sub")));
}

// A missing reports folder must not stop the reset: the request still goes out and the signal is
// still given. The answer Yes comes from init.
void TestFormProdCounter::generalResetWithoutFolder()
{
    QDir(h->filePath(QStringLiteral("production"))).removeRecursively();
    QSignalSpy cleared(page, &formProdCounter::resetCounterPressed);
    QTest::mouseClick(page->findChild<QPushButton*>("pbTotal"), Qt::LeftButton);
    QTRY_COMPARE(h->controllerInt("HMI_ReqPrdRes"), 1);
    QCOMPARE(cleared.count(), 1);
}

void TestFormProdCounter::minutes_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("hours");
    QTest::addColumn<QString>("mins");
    // 125 minutes are 2 x 60 + 5; the rows 59 and 60 stand on either side of the full hour.
    QTest::newRow("125") << 125 << "2" << "5";
    QTest::newRow("59") << 59 << "0" << "59";
    QTest::newRow("60") << 60 << "1" << "0";
    // Division rounds toward zero and the remainder keeps the sign, so -75 gives -1 hour and -15
    // minutes, not -2 and 45.
    QTest::newRow("-75") << -75 << "-1" << "-15";
}

void TestFormProdCounter::minutes()
{
    QFETCH(int, value);
    QFETCH(QString, hours);
    QFETCH(QString, mins);
    QVERIFY(h->setControllerInt("RvPrdT", value));
    QVERIFY(h->setControllerInt("RvPrdNcTEndP", value));
    QVERIFY(h->waitForStoreInt("RvPrdT", value));
    QVERIFY(h->waitForStoreInt("RvPrdNcTEndP", value));
    // The texts are worked out when the page is shown, so hiding and showing it updates them
    // without waiting for its 10 s timer.
    page->hide();
    page->show();
    QCOMPARE(page->findChild<QLabel*>("lbProdH")->text(), hours);
    QCOMPARE(page->findChild<QLabel*>("lbProdM")->text(), mins);
    QCOMPARE(page->findChild<QLabel*>("lhHourEndPrd")->text(), hours);
    QCOMPARE(page->findChild<QLabel*>("lhMinEndPrd")->text(), mins);
    // A text that is not a plain integer reads 0.
    page->findChild<QLabel*>("mivoLbMP")->setText(QStringLiteral("12.5"));
    // The hours and minutes come from the text of the label and not from the variable, so a text
    // set by hand changes them.
    page->hide();
    page->show();
    QCOMPARE(page->findChild<QLabel*>("lbProdH")->text(), QString("0"));
    QCOMPARE(page->findChild<QLabel*>("lbProdM")->text(), QString("0"));
}

// A semi-automatic cycle locks the cavities field, and clearing the flags frees it. The page is
// shown anew after each change, because the field is checked without waiting.
void TestFormProdCounter::cavitiesLockedWhileRunning()
{
    statusFlags = StatusSemiAutomatic;
    page->hide();
    page->show();
    QVERIFY(!page->cavitiesEdit->isEnabled());
    statusFlags = 0;
    page->hide();
    page->show();
    QVERIFY(page->cavitiesEdit->isEnabled());
}

void TestFormProdCounter::targetMessage_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("good");
    QTest::addColumn<bool>("shown");
    QTest::newRow("reached") << 500 << 500 << true;
    // The message belongs to the exact match only: one piece past the target gives none, and a
    // target of 0 counts as no target.
    QTest::newRow("passed") << 500 << 501 << false;
    QTest::newRow("no target") << 0 << 0 << false;
}

void TestFormProdCounter::targetMessage()
{
    QFETCH(int, target);
    QFETCH(int, good);
    QFETCH(bool, shown);
    QVERIFY(h->setControllerInt("SCntTrgSht", target));
    QVERIFY(h->setControllerInt("RvPrdPcsG", good));
    QVERIFY(h->waitForStoreInt("SCntTrgSht", target));
    QVERIFY(h->waitForStoreInt("RvPrdPcsG", good));
    boxes->answer = QMessageBox::Ok;
    // Calling the check by its name gives a definite count of boxes when the call returns; the
    // recorder answers Ok in the operator's place.
    QMetaObject::invokeMethod(page, "targetComplete");
    QCOMPARE(boxes->boxes.size(), shown ? 1 : 0);
    if (shown) {
        QCOMPARE(boxes->boxes.first().text, QString("Target Complete"));
        QCOMPARE(boxes->boxes.first().informativeText, QString("The machine has produced the target number "));
        QCOMPARE(boxes->boxes.first().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // No latch: the next check shows it again.
        QMetaObject::invokeMethod(page, "targetComplete");
        QCOMPARE(boxes->boxes.size(), 2);
    }
}

void TestFormProdCounter::hiddenPageIsQuiet()
{
    // With an empty name and direct children only, this finds a timer that belongs to the page
    // itself, not one inside its widgets.
    auto* timer = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(timer);
    page->show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 10000);
    page->hide();
    QVERIFY(!timer->isActive());
    page->show();
}

void TestFormProdCounter::picture()
{
    // With 125 minutes the picture shows 2 hours and 5 minutes.
    QVERIFY(h->setControllerInt("RvPrdT", 125));
    QVERIFY(h->waitForStoreInt("RvPrdT", 125));
    page->hide();
    page->show();
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formProdCounter")).isEmpty());
}

QTEST_MAIN(TestFormProdCounter)
#include "tst_formprodcounter.moc"
