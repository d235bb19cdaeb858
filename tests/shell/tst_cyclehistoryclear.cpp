// A job loaded on the production page clears the cycle history page for good, as the panel
// runs against a controller holding a configured machine, in both start orders: the page
// shows only the new order's cycles, also after a change of its columns rebuilds the table,
// its statistics and CSV export cover those cycles alone, and the ring file still holds
// every record. A start after a resize that a kill ended before the new ring took its place
// gives the controller the ring's capacity again.
#include "mainwindowfixture.h"

#include "filequeue.h"
#include "formpiecehistory.h"
#include "formprocessdata.h"
#include "formtabproducounter.h"
#include "spccolumns.h"
#include "systempaths.h"

#include "datastore.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include <mivo/widgets/editinteger.h>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

constexpr int kOldCycles = 40;

// The previous order's cycles in the ring: 3.6 s each.
void previousOrder(const QString& dir)
{
    FileQueue ring(QDir(dir).filePath(QStringLiteral("QHISTORY")), CycleRecord::kSize, 500);
    unsigned char bytes[CycleRecord::kSize];
    for (int i = 0; i < kOldCycles; ++i) {
        CycleRecord r;
        r.values[0] = float(1000 + i);
        r.values[2] = 3.6f;
        r.values[48] = 240315;
        r.values[49] = 93005;
        r.toBytes(bytes);
        ring.push(bytes);
    }
}

} // namespace

class TestCycleHistoryClear : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture* f = nullptr;
    formGeneral* w = nullptr;
    formPieceHistory* history = nullptr;
    QTemporaryDir web;

    template <class T = QWidget>
    T* in(QWidget* parent, const char* name) const
    {
        return parent->findChild<T*>(QLatin1String(name));
    }
    QTableWidget* table() const { return in<QTableWidget>(history, "tableWidget"); }
    QTableWidget* stat() const { return in<QTableWidget>(history, "tWStat"); }
    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < table()->columnCount(); ++c)
            out << (table()->horizontalHeaderItem(c) ? table()->horizontalHeaderItem(c)->text() : QString());
        return out;
    }
    // "Average" of the table column `c`.
    QString average(int c) const { return stat()->item(2, c) ? stat()->item(2, c)->text() : QString(); }
    void controllerInt(const char* name, int value) { QVERIFY(f->controllerInt(name, value)); }
    // A cycle of the machine: its cycle time, then the counter moves on.
    void cycle(int counter, int cycleTimeMs)
    {
        const int before = history->rows();
        controllerInt(SpcColumns::sourceVariable(3), cycleTimeMs);
        controllerInt("RvPrdMCyCnt", counter);
        QVERIFY(PageHarness::waitUntil([&] { return history->rows() == before + 1; }, 10000));
    }
    // The operator loads a job that resets the counters.
    void loadJob()
    {
        const QString job = QDir(web.path()).filePath(QStringLiteral("ORD77_1700000900.json"));
        const QJsonObject variables {{"RecipesName", "current"}, {"OrderCode", "ORD77"},
                                     {"StopWaste", "false"},    {"StopLot", "false"},
                                     {"StopOrder", "false"},    {"OrderPiecesNum", "300"},
                                     {"LotPieceNum", 30},       {"ConsWasteNum", "2"}};
        QPushButton* load = f->pickJob(job, variables, 1700000900);
        QVERIFY(load);
        f->boxes->clear();
        QTest::mouseClick(load, Qt::LeftButton);
        QVERIFY(QFile::exists(job + QStringLiteral(".loaded")));
    }

private slots:
    void jobLoadClearsForGood_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void jobLoadClearsForGood()
    {
        QFETCH(bool, linkAfterPages);
        ShellTest::MainWindowFixture fixture;
        f = &fixture;
        QVERIFY(web.isValid());
        SystemPaths::set(SystemPaths::WebJsonFolder, web.path() + QLatin1Char('/'));
        fixture.prepareFolder = [](const QString& dir) {
            QDir(dir).mkpath(QStringLiteral("production"));
            QDir(dir).mkpath(QStringLiteral("SPCdata"));
            previousOrder(dir);
        };
        fixture.prepareController = [](PressconTest::PageHarness& h) {
            for (int n : {1, 3})
                QVERIFY(h.setControllerBool(SpcColumns::selectionVariable(n).toStdString(), true));
            QVERIFY(h.setControllerInt("NPieceHistory", 500));
            QVERIFY(h.setControllerInt("RvPrdMCyCnt", 100));
            QVERIFY(h.setControllerInt("CustomerID", 3));
            QVERIFY(h.setControllerInt("IDJsonApp", 7));
        };
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        w = fixture.w;
        fixture.signIn(QStringLiteral("anna"), 3);
        statusFlags = 0;
        history = qobject_cast<formPieceHistory*>(w->topPages.value(11));
        QVERIFY(history);
        QVERIFY(PageHarness::waitUntil([this] {
            return w->dataStore->getValueAsBool("RSPCAddr03") && w->dataStore->getValueAsInt("IDJsonApp") == 7;
        }));

        // The page shows the previous order.
        w->menuChoosedPage(QStringLiteral("menuProcessControl0"));
        QVERIFY(history->isVisible());
        QTRY_VERIFY(history->isHistoryLoaded());
        QCOMPARE(headers(), (QStringList{"Counter Pieces", "Cycle Time"}));
        QCOMPARE(history->rows(), kOldCycles);
        QCOMPARE(average(1), QStringLiteral("3.600"));

        // A new order: its job is loaded, then it runs three cycles.
        loadJob();
        QCOMPARE(history->rows(), 0);
        cycle(101, 18000);
        cycle(102, 18500);
        cycle(103, 19100);

        // The operator adds a column on the page: the table is rebuilt from the ring.
        w->menuChoosedPage(QStringLiteral("menuProcessControl0"));
        QVERIFY(history->isVisible());
        QTest::mouseClick(in<QPushButton>(history, "pbSetting"), Qt::LeftButton);
        QWidget* box = in(history, "mivoCheckBox_5");
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QTRY_COMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
        QTest::mouseClick(in<QPushButton>(history, "pbOK"), Qt::LeftButton);
        QTRY_VERIFY(history->isHistoryLoaded());
        QCOMPARE(headers(), (QStringList{"Counter Pieces", "Cycle Time", "Dosing Time"}));
        // Only the new order's cycles, and its statistics alone.
        QCOMPARE(history->rows(), 3);
        QCOMPARE(table()->rowCount(), 3);
        QCOMPARE(table()->item(0, 1)->text(), QStringLiteral("18.000"));
        QCOMPARE(average(1), QStringLiteral("18.533"));
        QVERIFY(!PageHarness::saveScreen(w, QStringLiteral("cyclehistoryclear_new_order")).isEmpty());
        // The ring file keeps every record.
        QCOMPARE(history->queue()->header().count, kOldCycles + 3);

        // The export carries what the page shows.
        QDir spc(f->harness->filePath(QStringLiteral("SPCdata")));
        for (const QString& name : spc.entryList({"*_production.csv"}, QDir::Files))
            spc.remove(name);
        QTest::mouseClick(in<QPushButton>(history, "pbExport"), Qt::LeftButton);
        const QStringList files = spc.entryList({"*_production.csv"}, QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile csv(spc.filePath(files.first()));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines.at(1).contains("18.000") && lines.at(3).contains("19.100"), lines.join('|').constData());

        fixture.tearDown();
        f = nullptr;
        w = nullptr;
        history = nullptr;
    }

    void startAfterAnEndedResize_data()
    {
        QTest::addColumn<bool>("linkAfterPages");
        QTest::addColumn<bool>("resizeMarked");
        QTest::newRow("link up first") << false << true;
        QTest::newRow("link up after the pages") << true << true;
        QTest::newRow("capacity changed at the controller, link up first") << false << false;
        QTest::newRow("capacity changed at the controller, link up after the pages") << true << false;
    }

    // The operator entered 250 for a ring of 500 and confirmed; the controller took it, and the
    // panel was killed while the new ring was written. The next start shows, and gives the
    // controller, the capacity of the ring that holds the cycles, without a question. A
    // capacity the controller got otherwise while the panel was off (no resize under way) is
    // left as it is: the start writes nothing.
    void startAfterAnEndedResize()
    {
        QFETCH(bool, linkAfterPages);
        QFETCH(bool, resizeMarked);
        ShellTest::MainWindowFixture fixture;
        f = &fixture;
        fixture.prepareFolder = [resizeMarked](const QString& dir) {
            previousOrder(dir);
            if (!resizeMarked)
                return;
            // The new ring as far as it was written, and the mark of the resize under way.
            FileQueue unfinished(QDir(dir).filePath(QStringLiteral("QHISTORY.tmp")), CycleRecord::kSize, 250);
            unsigned char bytes[CycleRecord::kSize] = {};
            unfinished.push(bytes);
            QFile mark(QDir(dir).filePath(QStringLiteral("QHISTORY.resize")));
            if (mark.open(QIODevice::WriteOnly))
                mark.write("500\n");
        };
        fixture.prepareController = [](PressconTest::PageHarness& h) {
            QVERIFY(h.setControllerInt("NPieceHistory", 250));
        };
        QVERIFY2(fixture.setUp(QString(), linkAfterPages), qPrintable(fixture.error));
        w = fixture.w;
        history = qobject_cast<formPieceHistory*>(w->topPages.value(11));
        auto* setting = qobject_cast<formProcessData*>(w->topPages.value(27));
        QVERIFY(history && setting);
        QCOMPARE(history->queue()->header().capacity, 500);
        QCOMPARE(history->queue()->header().count, kOldCycles);
        auto* field = in<Mivo::Widgets::EditInteger>(setting, "mivoEdPieceNum");
        QVERIFY(field);
        const QString mark = fixture.harness->filePath(QStringLiteral("QHISTORY.resize"));
        if (resizeMarked) {
            QTRY_COMPARE(f->harness->controllerInt("NPieceHistory"), 500);
            QTRY_COMPARE(w->dataStore->getValueAsInt("NPieceHistory"), 500);
            QTRY_COMPARE(field->text(), QStringLiteral("500"));
            QTRY_VERIFY(!QFile::exists(mark));
        } else {
            QTRY_COMPARE(w->dataStore->getValueAsInt("NPieceHistory"), 250);
            QTRY_COMPARE(field->text(), QStringLiteral("250"));
            // A few passes of the link: nothing goes to the controller.
            QTest::qWait(500);
            QCOMPARE(f->harness->controllerInt("NPieceHistory"), 250);
            const int index = w->dataStore->indexOf("NPieceHistory");
            int address = -1;
            for (const auto& p : w->dataStore->remotePoints())
                if (p.index == index)
                    address = p.address;
            QVERIFY(address >= 0);
            for (const ControllerSim::PlcSimServer::WriteRequest& write : f->harness->controller()->writeRequests())
                QVERIFY2(address < write.address || address >= write.address + write.count,
                         "the start wrote the ring's capacity");
        }
        QCOMPARE(fixture.boxes->boxes.size(), 0);
        QCOMPARE(history->queue()->header().capacity, 500);

        fixture.tearDown();
        f = nullptr;
        w = nullptr;
        history = nullptr;
    }
};

QTEST_MAIN(TestCycleHistoryClear)
#include "tst_cyclehistoryclear.moc"
