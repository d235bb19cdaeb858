// The project's pictures: every picture of the list is a resource of the listed size, and
// the picture tool reports a malformed list by file and line.
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Checks a picture list from both ends: the real list against the images compiled into the test
// binary, and broken lists against the picture tool run as a separate process. The first test
// parses the list with its own regular expression, so it does not rely on the tool's parser. The
// other two slots pair up through Qt Test: the _data slot supplies rows, and the test runs once
// per row in a fresh temporary directory.
class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void everyListedPictureIsAResource();
    void malformedListsAreReported_data();
    void malformedListsAreReported();
};

void TestPictures::everyListedPictureIsAResource()
{
    // The macro must expand to a plain string literal, because QStringLiteral puts a prefix on it
    // at compile time.
    QFile list(QStringLiteral(SHELL_PICTURE_LIST));
    QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
    int checked = 0;
    // "A 60x40 fill" gives A, 60 and 40; whitespace must follow the height.
    const QRegularExpression line(QStringLiteral("^(\\S+)\\s+(\\d+)x(\\d+)\\s"));
    while (!list.atEnd()) {
        const QString text = QString::fromUtf8(list.readLine());
        const auto m = line.match(text);
        if (text.startsWith(QLatin1Char('#')) || text.startsWith(QLatin1Char('+')) || !m.hasMatch())
            continue;
        const QString path = QStringLiteral(":/") + m.captured(1) + QStringLiteral(".png");
        const QImage image(path);
        QVERIFY2(!image.isNull(), qPrintable(path));
        QCOMPARE(image.size(), QSize(m.captured(2).toInt(), m.captured(3).toInt()));
        ++checked;
    }
    // Lines that don't match are skipped silently, so without this floor an empty or reformatted
    // list would pass with nothing checked.
    QVERIFY(checked > 100);
    // A button shows its colour where it is drawn.
    const QImage on(QStringLiteral(":/HomeSideBtnOn.png"));
    QVERIFY(QColor(on.pixel(30, 8)).red() > 200);
}

void TestPictures::malformedListsAreReported_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QString>("message");
    QTest::newRow("bad size") << QByteArray("# c\nA 60x60 fill #000\nB 6ox60 fill #000\n") << "bad.pictures:3: bad size";
    QTest::newRow("bad colour") << QByteArray("A 60x60 fill #zz0000\n") << "bad.pictures:1: bad colour";
    QTest::newRow("unknown style") << QByteArray("A 60x60 blob #000\n") << "bad.pictures:1: unknown style";
    QTest::newRow("twice") << QByteArray("A 60x60 fill #000\n\nA 10x10 fill #fff\n") << "bad.pictures:3: picture 'A'";
    QTest::newRow("open label") << QByteArray("A 60x60 fill #000 #fff \"Home\n") << "bad.pictures:1: unterminated";
    QTest::newRow("stray layer") << QByteArray("+ fill 0,0,1,1 #000\n") << "bad.pictures:1: layer before";
    QTest::newRow("path name") << QByteArray("../x 60x60 fill #000\n") << "bad.pictures:1: name";
}

void TestPictures::malformedListsAreReported()
{
    QFETCH(QByteArray, list);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("bad.pictures")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(list);
    // Closing flushes the buffered list to disk before the tool reads it.
    f.close();
    QProcess tool;
    // Lets the list be passed by its bare name, the form the expected messages use.
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(PICTURETOOL_PATH),
               {QStringLiteral("--out"), dir.filePath(QStringLiteral("png")), QStringLiteral("--qrc"),
                dir.filePath(QStringLiteral("p.qrc")), QStringLiteral("bad.pictures")});
    // Also fails if the tool could not be started.
    QVERIFY(tool.waitForFinished(30000));
    QCOMPARE(tool.exitCode(), 1);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    QVERIFY2(err.contains(message), qPrintable(err));
    // A rejected list must leave no resource file behind.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("p.qrc"))));
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
