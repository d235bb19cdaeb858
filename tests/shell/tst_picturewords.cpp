// The pictures the panel draws read the same in every language: a diagram, a caption or a
// background carries no word; its words stand in translated labels over it. Only the keys'
// own pictures and a few names are drawn with letters, each listed below with its reason.
// The labels come from the picture tool itself, as it draws them from every picture list of
// the source tree. A key's picture is judged by where it is shown: the forms and sources that
// show it must show it on a key, not as a list entry's badge or a label's picture.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Excepted {
    const char* picture; // pattern of picture names
    const char* label;   // pattern of the label, empty: any
    bool onKeysOnly;     // excepted only where it is shown on a key
    const char* reason;
};

const Excepted kExcepted[] = {
    {"SideBtn", "", true, "side-menu and sub-page keys: the key's own picture"},
    {"^(AllDTimer|AllTimer|AllFunction|InjectionUnitForwardOff|HeatingVariableSideSettingBtnOff)$", "", true,
     "sub-page keys: the key's own picture"},
    {"MiddleBtn", "", true, "machine-mode keys: the key's own picture"},
    {"(Btn|Btn2|BtnOn)$|^mozilla-ON$", "", true, "manual-command keys: the key's own picture"},
    {"^usb(ON|OFF)$", "", true, "the header's USB key: the key's own picture"},
    {"^home$", "^Mould\\\\nHeat$", false, "the home menu's mould heating key, drawn into the menu under its flat key"},
    {"^(loginPage\\d*|LoginLogo|logo-pellora|logo_bianco)$", "^(presscon|PRESSCON)$", false, "the panel's name"},
    {"^(Tavisk_\\d+|foto_pressa_trasp)$", "^Tavisk( \\d+)?$", false, "the machine's model name"},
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

// Every source file of the tree with one of the suffixes; build and hidden folders left out.
void findSources(const QDir& dir, const QStringList& patterns, QStringList& out)
{
    if (dir.exists(QStringLiteral("CMakeCache.txt")))
        return;
    for (const QFileInfo& f : dir.entryInfoList(patterns, QDir::Files))
        out << f.absoluteFilePath();
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        findSources(QDir(sub.absoluteFilePath()), patterns, out);
}

// The panel's own files of the tree with one of the suffixes (tests aside), by their path
// relative to `root`, with their contents.
QList<QPair<QString, QByteArray>> panelFiles(const QString& root, const QStringList& patterns)
{
    QStringList paths;
    findSources(QDir(root), patterns, paths);
    QList<QPair<QString, QByteArray>> files;
    for (const QString& path : paths) {
        QFile file(path);
        if (!path.contains(QLatin1String("/tests/")) && file.open(QIODevice::ReadOnly))
            files.append({QDir(root).relativeFilePath(path), file.readAll()});
    }
    return files;
}

bool isKeyClass(const QString& widgetClass)
{
    return widgetClass.endsWith(QLatin1String("Button"));
}

// Where the panel's forms and sources (tests aside) show each picture (":/name.png"): the
// places that do not show it on a key, as "file: a list entry" or "file: a picture", by
// picture name. A form's icon
// property shows it on its widget, or on a list or combo box entry inside <item>; a style sheet
// on the widget that holds it, or on the keys its rules name; a pixmap on a label. In a source
// a line that makes a list entry or sets a label's picture shows it so; the others set keys'
// icons.
QHash<QString, QStringList> placesOffKeys(const QString& root)
{
    static const QRegularExpression resource(QStringLiteral(":/([A-Za-z0-9_.-]+)\\.png"));
    QHash<QString, QStringList> off;
    auto note = [&](const QString& text, const QString& place) {
        auto it = resource.globalMatch(text);
        while (it.hasNext())
            off[it.next().captured(1)] << place;
    };
    for (const auto& [rel, contents] : panelFiles(root, {QStringLiteral("*.ui")})) {
        QXmlStreamReader xml(contents);
        QStringList elements;
        QStringList classes;
        QStringList properties;
        int items = 0; // entries of a list, combo box or table (a layout's items hold widgets)
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                const bool entry = xml.name() == QLatin1String("item") && !elements.isEmpty()
                    && elements.last() == QLatin1String("widget");
                elements << (entry ? QStringLiteral("entry") : xml.name().toString());
                if (xml.name() == QLatin1String("widget"))
                    classes << xml.attributes().value(QLatin1String("class")).toString();
                else if (entry)
                    ++items;
                else if (xml.name() == QLatin1String("property"))
                    properties << xml.attributes().value(QLatin1String("name")).toString();
            } else if (xml.isEndElement()) {
                const QString element = elements.isEmpty() ? QString() : elements.takeLast();
                if (element == QLatin1String("widget") && !classes.isEmpty())
                    classes.removeLast();
                else if (element == QLatin1String("entry"))
                    --items;
                else if (element == QLatin1String("property") && !properties.isEmpty())
                    properties.removeLast();
            } else if (xml.isCharacters() && !properties.isEmpty()) {
                const QString text = xml.text().toString();
                const QString holder = classes.isEmpty() ? QString() : classes.last();
                const QString property = properties.last();
                if (items > 0)
                    note(text, rel + QStringLiteral(": a list entry"));
                else if (property == QLatin1String("styleSheet")) {
                    if (!isKeyClass(holder) && !text.contains(QLatin1String("Button")))
                        note(text, rel + QStringLiteral(": a picture"));
                } else if (property != QLatin1String("icon") || !isKeyClass(holder))
                    note(text, rel + QStringLiteral(": a picture"));
            }
        }
    }
    static const QRegularExpression listEntry(QStringLiteral("addItem|insertItem|setItemIcon|QListWidgetItem|QTableWidgetItem|QStandardItem"));
    static const QRegularExpression labelPicture(QStringLiteral("setPixmap"));
    for (const auto& [rel, contents] : panelFiles(root, {QStringLiteral("*.cpp"), QStringLiteral("*.h")})) {
        for (const QString& line : QString::fromUtf8(contents).split(QLatin1Char('\n'))) {
            if (listEntry.match(line).hasMatch())
                note(line, rel + QStringLiteral(": a list entry"));
            else if (labelPicture.match(line).hasMatch())
                note(line, rel + QStringLiteral(": a picture"));
        }
    }
    return off;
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

    const QHash<QString, QStringList> offKeys = placesOffKeys(QStringLiteral(PRESSCON_SOURCE_DIR));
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
            QStringList shownOffKeys = offKeys.value(f.at(1));
            shownOffKeys.removeDuplicates();
            QString where;
            if (excepted >= 0 && kExcepted[excepted].onKeysOnly && !shownOffKeys.isEmpty()) {
                where = QStringLiteral(", shown as ") + shownOffKeys.join(QStringLiteral(", "));
                excepted = -1;
            }
            if (excepted >= 0)
                ++used[excepted];
            else
                offenders << QStringLiteral("%1: %2 draws \"%3\" (%4)%5")
                                 .arg(QDir(QStringLiteral(PRESSCON_SOURCE_DIR)).relativeFilePath(f.at(0)), f.at(1),
                                      f.at(2), words.join(QStringLiteral(", ")), where);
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
