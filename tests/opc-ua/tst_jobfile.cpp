// The job file handed from the MES to the production page's job list: exact layout,
// escaping, optional members and the file name.
#include "jobfile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The sample shared by the tests below, which change single fields of it. Fields left out here
// keep the defaults of JobFileData, and exampleLayout depends on them: its text has the recipe
// members but no S_customerName, though neither flag is set here.
JobFileData exampleJob()
{
    JobFileData j;
    j.jobName = "J1";
    j.customer = "C";
    j.machineModel = "M1";
    j.machineId = 7;
    j.date = "1700000000";
    j.recipesName = "R1";
    j.stop = true;
    j.orderPieces = 1000;
    j.lotPieces = 100;
    j.lotIdCode = "D";
    j.datasetDescription = "PD";
    j.material = "PP";
    j.withHigh = j.withLow = true;
    // The limits lie 5 percent around 30.5 s: 30.5 * 1.05 = 32.025 and 30.5 * 0.95 = 28.975.
    // exampleLayout expects just these three decimals, so any rounding noise of the products must
    // not reach the file.
    j.high = 30.5 * 1.05;
    j.low = 30.5 * 0.95;
    j.mouldId = "M7";
    j.cavities = 4;
    return j;
}

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed
    // comparison in the caller.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestJobFile : public QObject {
    Q_OBJECT

private slots:
    void exampleLayout()
    {
        QTemporaryDir dir;
        QVERIFY(JobFile::write(dir.path(), exampleJob()));
        const QByteArray text = readAll(dir.filePath("J1_1700000000.json"));
        // The comparison is byte for byte: the double spaces, the missing space after the colon of
        // the three Stop members and the blank at the end all count. The piece counts are quoted
        // while Machine ID, Date and the limits are bare numbers.
        QCOMPARE(text,
                 QByteArray("{  \"Name\": \"Production List\",  \"Version\": \"0.0.3\",  \"Customer\": \"C\",  "
                            "\"Machine Model\": \"M1\",  \"Machine ID\": 7,  \"Date\": 1700000000,  \"Variables\": {  "
                            "\"RecipesName\": \"R1\",  \"OrderCode\": \"J1\",  \"StopWaste\":\"true\",  "
                            "\"StopLot\":\"true\",  \"StopOrder\":\"true\",  \"OrderPiecesNum\": \"1000\",  "
                            "\"LotPieceNum\": \"100\",  \"ConsWasteNum\": \"0\"  },  \"ExtraDataSet\": {  "
                            "\"S_lotIDCode\": \"D\",  \"S_ProductionDatasetDescription\": \"PD\",  \"S_material\": "
                            "\"PP\",  \"SHLCycT\": 32.025,  \"SLLCycT\": 28.975,  \"MoldIDCode\": \"M7\",  "
                            "\"RSMldCav\": 4 }  } "));
        // Equality with the literal does not prove that the literal is JSON, so the same bytes go
        // through the parser too.
        QJsonParseError error;
        QJsonDocument::fromJson(text, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }

    // Optional members leave a valid document in every combination.
    void optionalMembers_data()
    {
        QTest::addColumn<bool>("recipe");
        QTest::addColumn<bool>("limits");
        QTest::addColumn<bool>("customerName");
        QTest::addColumn<bool>("mould");
        QTest::newRow("all") << true << true << true << true;
        QTest::newRow("none") << false << false << false << false;
        QTest::newRow("no limits, customer") << true << false << true << false;
    }
    void optionalMembers()
    {
        QFETCH(bool, recipe);
        QFETCH(bool, limits);
        QFETCH(bool, customerName);
        QFETCH(bool, mould);
        JobFileData j = exampleJob();
        j.withRecipe = recipe;
        j.withHigh = j.withLow = limits;
        j.withCustomerName = customerName;
        // The name is filled in for every row, so a missing S_customerName can come from the flag
        // alone and not from an empty text.
        j.customerName = "Cust";
        j.withMouldId = mould;
        // Zero cavities must still be written. RSMldCav is the last member, so the endsWith check
        // below also fixes the closing braces in each row.
        j.cavities = 0;
        const QString text = JobFile::text(j);
        QJsonParseError error;
        // A text that does not parse gives an empty object, in which every contains() is false;
        // the error is therefore compared before the members.
        const QJsonObject doc = QJsonDocument::fromJson(text.toUtf8(), &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject vars = doc.value("Variables").toObject();
        const QJsonObject extra = doc.value("ExtraDataSet").toObject();
        QCOMPARE(vars.contains("RecipesName"), recipe);
        QCOMPARE(vars.contains("OrderCode"), recipe);
        QCOMPARE(extra.contains("SHLCycT"), limits);
        QCOMPARE(extra.contains("SLLCycT"), limits);
        QCOMPARE(extra.contains("S_customerName"), customerName);
        QCOMPARE(extra.contains("MoldIDCode"), mould);
        QVERIFY(text.endsWith("\"RSMldCav\": 0 }  } "));
        // Without the recipe members StopWaste comes first and must follow the brace directly,
        // with no comma left over.
        if (!recipe)
            QVERIFY(text.contains("\"Variables\": {  \"StopWaste\":"));
    }

    // Texts from the MES are escaped and come back unchanged; non-ASCII stays UTF-8.
    void escapesAndUtf8()
    {
        JobFileData j = exampleJob();
        // A quote, a backslash, a line feed and the control character 1, none of which JSON allows
        // raw inside a string.
        j.mouldId = "M\"7\\x\n\x01";
        j.customer = QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC");
        j.stop = false;
        const QByteArray bytes = JobFile::text(j).toUtf8();
        QVERIFY(bytes.contains("\"StopWaste\":\"false\""));
        QVERIFY(bytes.contains("Caf\xC3\xA9 \xE2\x82\xAC"));
        const QJsonObject doc = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(doc.value("ExtraDataSet").toObject().value("MoldIDCode").toString(), j.mouldId);
        QCOMPARE(doc.value("Customer").toString(), j.customer);
    }

    void fileNames()
    {
        QTemporaryDir dir;
        JobFileData j = exampleJob();
        j.jobName = "";
        j.date = "-11644473600";
        QVERIFY(JobFile::write(dir.path(), j));
        QVERIFY(QFile::exists(dir.filePath("_-11644473600.json")));
        // A job name that would leave the folder gives no file.
        j.jobName = "../x";
        QVERIFY(!JobFile::write(dir.path(), j));
        // The NUL is appended as a QChar because a C string literal would end at it.
        j.jobName = QString("a") + QChar(0) + "b";
        QVERIFY(!JobFile::write(dir.path(), j));
        // One file from three writes: the two refused names left nothing behind. The count has to
        // come before the next write adds a second file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 1);
        // The same name again replaces the file.
        j = exampleJob();
        QVERIFY(JobFile::write(dir.path(), j));
        j.mouldId = "SECOND";
        QVERIFY(JobFile::write(dir.path(), j));
        QVERIFY(readAll(dir.filePath("J1_1700000000.json")).contains("SECOND"));
        QVERIFY(!JobFile::write(dir.filePath("missing-folder"), j));
    }
};

// No application object is made, as these tests need neither widgets nor an event loop.
QTEST_APPLESS_MAIN(TestJobFile)
#include "tst_jobfile.moc"
