// The shipped variable database declares every variable the cyclic services read.
#include <datastore.h>
#include <configerror.h>

#include <QDir>
#include <QFile>
#include <QtTest>

class TestServicesDb : public QObject {
    Q_OBJECT

    // The fragments of resources/dbcfg in file-name order, as the build assembles them.
    static std::string shippedDatabase()
    {
        QDir dir(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg"));
        QByteArray text;
        for (const QString& name : dir.entryList({"*.cfg"}, QDir::Files, QDir::Name)) {
            QFile f(dir.filePath(name));
            if (f.open(QIODevice::ReadOnly))
                text += "# ---- " + name.toUtf8() + "\n" + f.readAll() + "\n";
        }
        return text.toStdString();
    }

private slots:
    void everyServiceVariableIsDeclared_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("kind"); // 0 any, 1 bool, 2 C string
        const QList<QPair<const char*, int>> names {
            {"IDJsonApp", 0}, {"EnJsonApp", 1}, {"EnJsonAll", 1}, {"csvEnabled", 1},
            {"OrderIDCode", 2}, {"CustomerID", 0}, {"MIMachModel", 2}, {"RvPrdPcs", 0},
            {"SCntGodPrd", 0}, {"RvPrdPcsW", 0}, {"RPvCTCycT", 0}, {"EnGavazzi", 1},
            {"KWhGaPrdCo", 0}, {"ScrCaptEnable", 0}, {"ScrCaptMode", 0}, {"ScrCaptSched", 0},
            {"ScrCaptKind", 0}, {"EnScrCaptPag1", 0}, {"EnScrCaptPag2", 0}, {"EnScrCaptPag3", 0},
            {"RActSpdInj", 0}, {"RActPosCl", 0}};
        for (const auto& n : names)
            QTest::newRow(n.first) << QString::fromLatin1(n.first) << n.second;
    }
    void everyServiceVariableIsDeclared()
    {
        QFETCH(QString, name);
        QFETCH(int, kind);
        static std::shared_ptr<Mivo::DataStore> store;
        static QString error;
        if (!store && error.isEmpty()) {
            try {
                store = Mivo::DataStore::fromText(shippedDatabase());
            } catch (const Mivo::ConfigError& e) {
                error = QString::fromUtf8(e.what());
            }
        }
        QVERIFY2(store, qPrintable(error));
        QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(name));
        if (kind == 1)
            QCOMPARE(int(store->getValue(name.toStdString()).kind), int(Mivo::PLC_BOOL));
        if (kind == 2)
            QVERIFY(store->getCString(name.toStdString()).size() >= 64);
    }
};

QTEST_GUILESS_MAIN(TestServicesDb)
#include "tst_servicesdb.moc"
