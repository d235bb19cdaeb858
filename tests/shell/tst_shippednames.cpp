// The shipped variable database, assembled from its fragments, declares every variable that
// the panel's code looks up by a name written in its text: a name it lacks would read as 0 or
// empty (or be refused by the store) wherever that code runs.
#include "shippeddb.h"

#include "datastore.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

class TestShippedNames : public QObject {
    Q_OBJECT

private slots:
    void everyNameLookedUpIsDeclared();
};

void TestShippedNames::everyNameLookedUpIsDeclared()
{
    QString error;
    const auto store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));

    // The store's operations that take a variable name, the write gate's (the name after the
    // store), the main window's helpers over them, and the short readers the production
    // report and event define over them.
    static const QRegularExpression lookup(QStringLiteral(
        "\\b(getValueAsInt|getValueAsUInt|getValueAsBool|getValueAsFloat|getValueAsString|getValueDecimalRepr|"
        "getCString|setCString|setValue|setValueFromRepr|hasVariable|getDescription|getDescriptionCopy|indexOf|"
        "fetchRemoteVariable|storeInt|storeFlag|plcInt|I|F|B|described|engineText|scaled|set|setText|signal|tooLongFor)"
        "\\(\\s*(?:\\*?\\w+,\\s*)?(?:std::string\\()?\"([A-Za-z_][A-Za-z0-9_]*)\"\\s*[,)]"));

    QStringList missing;
    int names = 0;
    for (const char* folder : {"panel", "shell", "settings", "pages", "graphs", "opc-ua"}) {
        QDirIterator files(QStringLiteral(PRESSCON_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lines.size(); ++i) {
                auto it = lookup.globalMatch(lines[i]);
                while (it.hasNext()) {
                    const QString name = it.next().captured(2);
                    ++names;
                    if (!store->hasVariable(name.toStdString()))
                        missing << QStringLiteral("%1:%2 %3")
                                       .arg(files.filePath().mid(int(sizeof(PRESSCON_SOURCE_DIR))))
                                       .arg(i + 1)
                                       .arg(name);
                }
            }
        }
    }
    // The scan found the code's lookups (a pattern that matched nothing would pass anything).
    QVERIFY2(names > 300, qPrintable(QString::number(names)));
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
}

QTEST_GUILESS_MAIN(TestShippedNames)
#include "tst_shippednames.moc"
