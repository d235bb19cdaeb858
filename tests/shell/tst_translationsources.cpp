// The translation files are up to date with the tree: lupdate run as the update target runs
// it (over every form and source and the texts of the shipped variable database), into a
// copy of the files, adds no message; and every message outside the database's context
// "QObject" is translated in every file. A new text arrives with its translations.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One entry of a translation file. Context, source text and disambiguating comment together
// identify it, while the translated text is reduced to the finished flag.
struct Message {
    QString context;
    QString source;
    QString comment;
    bool finished = false;
    // The unit separator keeps the joined parts apart: context "AB" with source "C" gives a
    // different key from context "A" with source "BC".
    QString key() const { return context + QLatin1Char('\x1f') + source + QLatin1Char('\x1f') + comment; }
};

// Walks the XML once and collects the messages in file order. The error string is written only on
// failure, so the caller passes an empty one and checks it before using the list, which after a
// parse error holds just the entries read so far.
QList<Message> readTs(const QString& path, QString* error)
{
    QList<Message> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return out;
    }
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            // Starting from a fresh entry keeps the comment of the previous message from leaking
            // into one that has none.
            m = Message();
            m.context = context;
        } else if (name == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (name == QLatin1String("comment")) {
            m.comment = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            // Plural messages hold their texts in child elements, which readElementText would
            // report as an error by default; here their texts are joined.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // Any type attribute, such as "unfinished", makes the entry count as open, and so does
            // an empty text without one.
            m.finished = type.isEmpty() && !text.isEmpty();
            // The entry is stored when its translation is reached, so source and comment have to
            // come before that element in the file.
            out << m;
        }
    }
    // The loop also ends when the reader meets malformed XML, so a broken file is told from a
    // complete one only here.
    if (xml.hasError())
        *error = path + QStringLiteral(": ") + xml.errorString();
    return out;
}

const QStringList kFiles = {"eng.ts", "kor.ts", "chn.ts", "ger.ts", "ita.ts"};

} // namespace

class TestTranslationSources : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Prepares the updated copies once for all rows: lupdate rewrites the files it is given, so it
    // works on those in the temporary folder and the tree stays untouched.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString source = QStringLiteral(PRESSCON_SOURCE_DIR);
        for (const QString& f : kFiles)
            QVERIFY(QFile::copy(source + QStringLiteral("/translations/") + f, m_dir.filePath(f)));
        // The database's texts, as the update target extracts them.
        QProcess texts;
        texts.start(QStringLiteral(PRESSCON_DBTEXTS),
                    {QStringLiteral(PRESSCON_DBCFG), m_dir.filePath(QStringLiteral("dbcfg_texts.cpp"))});
        QVERIFY(texts.waitForFinished(60000));
        QVERIFY2(texts.exitCode() == 0, texts.readAllStandardError().constData());
        QStringList args {QStringLiteral("-silent"), QStringLiteral("-locations"), QStringLiteral("none"),
                          QStringLiteral("-no-obsolete"), QStringLiteral("-extensions"),
                          QStringLiteral("cpp,h,ui")};
        for (const char* dir : {"panel", "shell", "settings", "pages", "graphs", "opc-ua"})
            args << source + QLatin1Char('/') + QLatin1String(dir);
        // The generated database texts are the last source; what follows -ts is taken as the files
        // to update.
        args << m_dir.filePath(QStringLiteral("dbcfg_texts.cpp")) << QStringLiteral("-ts");
        for (const QString& f : kFiles)
            args << m_dir.filePath(f);
        QProcess lupdate;
        lupdate.start(QStringLiteral(PRESSCON_LUPDATE), args);
        QVERIFY(lupdate.waitForFinished(120000));
        QVERIFY2(lupdate.exitCode() == 0, lupdate.readAllStandardError().constData());
    }

    void noMessageAdded_data()
    {
        QTest::addColumn<QString>("file");
        for (const QString& f : kFiles)
            QTest::newRow(qPrintable(f)) << f;
    }
    // Compares keys only, so an entry that lupdate dropped or whose translation state changed does
    // not fail here.
    void noMessageAdded()
    {
        QFETCH(QString, file);
        QString error;
        const QList<Message> shipped = readTs(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/") + file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<Message> updated = readTs(m_dir.filePath(file), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Guards against passing on a file that was parsed but yielded hardly any messages.
        QVERIFY(shipped.size() > 1000);
        QSet<QString> known;
        for (const Message& m : shipped)
            known << m.key();
        QStringList added;
        for (const Message& m : updated)
            if (!known.contains(m.key()))
                added << m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        QVERIFY2(added.isEmpty(), qPrintable(QStringLiteral("texts without their translations in ") + file
                                             + QStringLiteral(":\n") + added.join(QLatin1Char('\n'))));
    }

    // Borrows the other test's rows, one for each translation file.
    void everyMessageOutsideTheDatabaseFinished_data() { noMessageAdded_data(); }
    void everyMessageOutsideTheDatabaseFinished()
    {
        QFETCH(QString, file);
        QString error;
        const QList<Message> shipped = readTs(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/") + file, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList open;
        for (const Message& m : shipped)
            if (m.context != QLatin1String("QObject") && !m.finished)
                open << m.context + QStringLiteral(": \"") + m.source + QLatin1Char('"');
        QVERIFY2(open.isEmpty(), qPrintable(QStringLiteral("unfinished in ") + file + QStringLiteral(":\n")
                                            + open.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTranslationSources)
#include "tst_translationsources.moc"
