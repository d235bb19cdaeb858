// The pictures the panel draws read the same in every language: a diagram, a caption or a
// background carries no word; its words stand in translated labels over it. Only the keys'
// own pictures and a few names are drawn with letters, each listed below with its reason.
// The labels come from the picture tool itself, as it draws them from every picture list of
// the source tree.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

namespace {

struct Excepted {
    const char* picture; // pattern of picture names
    const char* label;   // pattern of the label, empty: any
    const char* reason;
};

const Excepted kExcepted[] = {
    {"SideBtn", "", "side-menu and sub-page keys: the key's own picture"},
    {"^(AllDTimer|AllTimer|AllFunction|InjectionUnitForwardOff|HeatingVariableSideSettingBtnOff)$", "",
     "sub-page keys: the key's own picture"},
    {"MiddleBtn", "", "machine-mode keys: the key's own picture"},
    {"(Btn|Btn2|BtnOn)$|^mozilla-ON$", "", "manual-command keys: the key's own picture"},
    {"^usb(ON|OFF)$", "", "the header's USB key: the key's own picture"},
    {"^home$", "^Mold\\\\nHeat$", "the home menu's mould heating key, drawn into the menu under its flat key"},
    {"^(loginPage\\d*|LoginLogo|logo-pellora|logo_bianco)$", "^(presscon|PRESSCON)$", "the panel's name"},
    {"^(Tavisk_\\d+|foto_pressa_trasp)$", "^Tavisk( \\d+)?$", "the machine's model name"},
};

// Words of a label: runs of two letters or more, and single letters of scripts that write
// a word with one (Han, Hangul, kana). A Latin or Greek letter alone is a symbol ("Z1", "α").
QStringList wordsOf(const QString& label)
{
    QStringList words;
    QString run;
    auto flush = [&] {
        if (run.size() > 1)
            words << run;
        run.clear();
    };
    for (const QChar c : label) {
        if (!c.isLetter()) {
            flush();
            continue;
        }
        if (c.script() != QChar::Script_Latin && c.script() != QChar::Script_Greek) {
            flush();
            words << QString(c);
            continue;
        }
        run += c;
    }
    flush();
    return words;
}

// Every picture list of the source tree; build folders (with their CMakeCache.txt) and
// hidden folders are left out.
void findLists(const QDir& dir, QStringList& out)
{
    if (dir.exists(QStringLiteral("CMakeCache.txt")))
        return;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.pictures")}, QDir::Files))
        out << f.absoluteFilePath();
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        findLists(QDir(sub.absoluteFilePath()), out);
}

} // namespace

class TestPictureWords : public QObject {
    Q_OBJECT

private slots:
    void picturesCarryNoWords();
};

void TestPictureWords::picturesCarryNoWords()
{
    QStringList lists;
    findLists(QDir(QStringLiteral(PRESSCON_SOURCE_DIR)), lists);
    for (const char* known : {"/platform/mivo-widgets/pictures/shell.pictures", "/pages/clamp/clamp.pictures",
                              "/pages/ejector/ejectorprofile.pictures", "/settings/settings.pictures"})
        QVERIFY2(lists.contains(QStringLiteral(PRESSCON_SOURCE_DIR) + QLatin1String(known)), known);

    QVector<int> used(int(std::size(kExcepted)), 0);
    QStringList offenders;
    for (const QString& list : lists) {
        // One list at a time: names repeat across the lists of different folders.
        QProcess tool;
        tool.start(QStringLiteral(PRESSCON_PICTURETOOL), {QStringLiteral("--labels"), list});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                 qPrintable(list + QLatin1Char(' ') + QString::fromUtf8(tool.readAllStandardError())));
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& line : lines) {
            const QStringList f = line.split(QLatin1Char('\t'));
            QCOMPARE(f.size(), 3);
            const QStringList words = wordsOf(QString(f.at(2)).replace(QLatin1String("\\n"), QLatin1String(" ")));
            if (words.isEmpty())
                continue;
            int excepted = -1;
            for (int k = 0; k < used.size() && excepted < 0; ++k) {
                const QRegularExpression picture(QString::fromUtf8(kExcepted[k].picture));
                const QRegularExpression label(QString::fromUtf8(kExcepted[k].label));
                if (picture.match(f.at(1)).hasMatch() && label.match(f.at(2)).hasMatch())
                    excepted = k;
            }
            if (excepted >= 0)
                ++used[excepted];
            else
                offenders << QStringLiteral("%1: %2 draws \"%3\" (%4)")
                                 .arg(QDir(QStringLiteral(PRESSCON_SOURCE_DIR)).relativeFilePath(f.at(0)), f.at(1),
                                      f.at(2), words.join(QStringLiteral(", ")));
        }
    }
    for (const QString& o : offenders)
        qWarning().noquote() << o;
    QVERIFY2(offenders.isEmpty(), "words drawn into pictures (listed above)");
    for (int k = 0; k < used.size(); ++k)
        QVERIFY2(used.at(k) > 0, qPrintable(QStringLiteral("the exception for %1 (%2) excepts no word")
                                                .arg(QLatin1String(kExcepted[k].picture), QLatin1String(kExcepted[k].reason))));
}

QTEST_MAIN(TestPictureWords)
#include "tst_picturewords.moc"
