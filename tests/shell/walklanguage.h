#pragma once
// The language of what the walk sees: the words each translation file gives its language,
// the words that belong to the others, and the texts a widget shows that an operator reads
// (captions, values, every entry of a list, table cells, placeholders, message boxes).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QGlyphRun>
#include <QGroupBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>
#include <QXmlStreamReader>

#include <algorithm>

namespace ShellTest {

// Words of a text: runs of two or more Latin letters, folded to lower case. Markup is read
// as the text it shows.
inline QStringList latinWords(QString text)
{
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        text = doc.toPlainText();
    }
    static const QRegularExpression word(QStringLiteral("[A-Za-z\\x{00C0}-\\x{024F}]{2,}"));
    QStringList out;
    auto it = word.globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(0).toLower();
    return out;
}

inline QString plainOf(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText();
}

// The words of one language and the words that are foreign to it.
struct LanguageWords {
    QSet<QString> own;
    QSet<QString> foreign;

    // The words of `text` that belong to another language.
    // Names are left out: a word with a capital after a small letter or with two capitals
    // before a small one (variables, signals, products: "ODOpVGat", "IDCor1Bw", "ODLAlr",
    // "TeamViewer"), and addresses and file paths ("http://...", "./SPCdata/...").
    QStringList foreignIn(const QString& text) const
    {
        static const QRegularExpression name(QStringLiteral("[a-z][0-9_]*[A-Z]|[A-Z]{2}[a-z]"));
        static const QRegularExpression path(QStringLiteral("^[.~]?/|://|/.*/"));
        QStringList out;
        for (const QString& token : plainOf(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (token.contains(name) || token.contains(path))
                continue;
            for (const QString& w : latinWords(token))
                if (foreign.contains(w) && !own.contains(w) && !out.contains(w))
                    out << w;
        }
        return out;
    }
};

// The messages of one translation file: source, translation, finished or not.
struct TranslationMessage {
    QString source;
    QString translation;
    bool finished = false;
};

inline QList<TranslationMessage> readMessages(const QString& path)
{
    QList<TranslationMessage> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            out << TranslationMessage {source, text, finished && !text.isEmpty()};
        }
    }
    return out;
}

inline void addWords(QSet<QString>& set, const QString& text)
{
    for (const QString& w : latinWords(text))
        set.insert(w);
}

// `language` 0 is English, the source language (a few sources are Italian): its own words are
// those English shows, foreign are the words only the German and Italian translations use.
// German and Italian, written in Latin letters: their own words are those their translators
// wrote, the words of a translation its source does not hold (a source word a translation
// keeps says nothing about the language; Italian keeps the words of its own sources). Korean and Chinese
// have no Latin word of their own: those they keep are listed with their reasons by the
// caller. Foreign are the words of the sources and the names of months and days Qt writes
// without a locale.
inline LanguageWords languageWords(int language, const QString& folder)
{
    static const char* const files[5] = {"eng.ts", "kor.ts", "chn.ts", "ger.ts", "ita.ts"};
    const QList<TranslationMessage> english = readMessages(folder + QLatin1String(files[0]));
    LanguageWords out;
    if (language == 0) {
        for (const TranslationMessage& m : english)
            addWords(out.own, m.finished ? m.translation : m.source);
        for (int other : {3, 4})
            for (const TranslationMessage& m : readMessages(folder + QLatin1String(files[other])))
                if (m.finished && m.translation != m.source)
                    addWords(out.foreign, m.translation);
    } else {
        const bool latinLetters = language == 3 || language == 4;
        QSet<QString> notEnglish; // sources English translates
        for (const TranslationMessage& m : english)
            if (m.finished && m.translation != m.source)
                notEnglish.insert(m.source);
        for (const TranslationMessage& m : readMessages(folder + QLatin1String(files[language]))) {
            addWords(out.foreign, m.source);
            if (!latinLetters || !m.finished)
                continue;
            // An Italian source (one English translates): its Italian text is Italian throughout,
            // the source's words too.
            if (language == 4 && notEnglish.contains(m.source)) {
                addWords(out.own, m.translation);
                continue;
            }
            if (m.translation == m.source)
                continue;
            QSet<QString> kept;
            addWords(kept, m.source);
            for (const QString& w : latinWords(m.translation))
                if (!kept.contains(w))
                    out.own.insert(w);
        }
        QStringList names;
        const QLocale c = QLocale::c();
        for (int i = 1; i <= 12; ++i)
            names << c.monthName(i) << c.monthName(i, QLocale::ShortFormat);
        for (int i = 1; i <= 7; ++i)
            names << c.dayName(i) << c.dayName(i, QLocale::ShortFormat);
        names << QStringLiteral("AM PM");
        addWords(out.foreign, names.join(QLatin1Char(' ')));
    }
    out.foreign -= out.own;
    return out;
}

// Whether `font` draws the point below the line, where a comma's tail goes (NanumGothic's at
// the forms' sizes): such a "60.00" reads as "60,00".
inline bool pointBelowLine(const QFont& font)
{
    static QHash<QString, bool> known;
    const QString key = font.key();
    const auto it = known.constFind(key);
    if (it != known.constEnd())
        return *it;
    const QFontMetrics metrics(font);
    const int baseline = metrics.ascent() + 2;
    QImage image(metrics.horizontalAdvance(QLatin1Char('.')) + 8, baseline + metrics.descent() + 4,
                 QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(4, baseline), QStringLiteral("."));
    painter.end();
    int lowest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                lowest = y;
    return known[key] = lowest >= baseline;
}

// The Chinese characters of `text` that `font` draws from another family than `family`, each
// with the family that draws it.
inline QStringList hanFromOtherFonts(QString text, const QFont& font, const QString& family)
{
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
    QStringList out;
    bool han = false;
    for (const QChar c : text)
        han = han || c.script() == QChar::Script_Han;
    if (!han)
        return out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i).script() != QChar::Script_Han)
            continue;
        for (const QGlyphRun& run : layout.glyphRuns(i, 1)) {
            // A run of a font with fallbacks is named "font,fallback,...".
            const QString drawnBy = run.rawFont().familyName().section(QLatin1Char(','), 0, 0);
            if (drawnBy.compare(family, Qt::CaseInsensitive) != 0)
                out << QStringLiteral("%1 in %2").arg(text.at(i), drawnBy);
        }
    }
    return out;
}

// What a widget shows an operator to read, each with where it is shown.
struct ReadText {
    QString where; // suffix to the widget's path: "", " item 3", " tab 1", " header 2", ...
    QString text;
};


inline QList<ReadText> readTexts(QWidget* w)
{
    QList<ReadText> out;
    auto add = [&](const QString& where, const QString& text) {
        if (!text.trimmed().isEmpty())
            out << ReadText {where, text};
    };
    if (auto* label = qobject_cast<QLabel*>(w)) {
        if (label->pixmap(Qt::ReturnByValue).isNull())
            add(QString(), plainOf(label->text()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        auto* tool = qobject_cast<QToolButton*>(w);
        if (!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly || button->icon().isNull())
            add(QString(), button->text());
    } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i))
                add(QStringLiteral(" tab %1").arg(i), bar->tabText(i));
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // The closed box shows the current entry; the open list shows them all.
        for (int i = 0; i < combo->count(); ++i)
            add(QStringLiteral(" item %1").arg(i), combo->itemText(i));
    } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
        add(QStringLiteral(" title"), group->title());
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        if (edit->text().isEmpty())
            add(QStringLiteral(" placeholder"), edit->placeholderText());
    } else if (auto* text = qobject_cast<QTextEdit*>(w)) {
        add(QString(), text->toPlainText().left(400));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        add(QString(), plain->toPlainText().left(400));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w)) {
        QAbstractItemModel* model = view->model();
        if (!model)
            return out;
        const QModelIndex root = view->rootIndex();
        QHeaderView* columns = nullptr;
        if (auto* tree = qobject_cast<QTreeView*>(view))
            columns = tree->header();
        else if (auto* table = qobject_cast<QTableView*>(view))
            columns = table->horizontalHeader();
        auto shownColumn = [&](int c) { return !columns || !columns->isSectionHidden(c); };
        if (columns && !columns->isHidden())
            for (int c = 0; c < columns->count(); ++c)
                if (shownColumn(c))
                    add(QStringLiteral(" header %1").arg(c), model->headerData(c, Qt::Horizontal).toString());
        const int rows = std::min(model->rowCount(root), 40);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < model->columnCount(root); ++c)
                if (shownColumn(c))
                    add(QStringLiteral(" cell %1,%2").arg(r).arg(c), model->index(r, c, root).data().toString());
    }
    return out;
}

} // namespace ShellTest
