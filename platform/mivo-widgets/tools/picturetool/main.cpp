// picturetool: draws the panel's pictures from compact picture lists and writes a .qrc
// that serves each of them as ":/<name>.png".
//
//   picturetool --out <folder> --qrc <file.qrc> [--sheet <file.png>] <list> [<list> ...]
//   picturetool --labels <list> [<list> ...]
//
// --sheet also writes a contact sheet of every picture with its name, for reviewers.
// --labels draws nothing: it prints every label the lists draw, one a line, as
// "<file>:<line>\t<picture>\t<label>" with a line break of the label written "\n".
//
// List format, one picture per line ('#' starts a comment, blank lines are skipped):
//
//   <name> <W>x<H> <style> <background> [<foreground> ["<label>"]]
//   + <style> <x>,<y>,<w>,<h> <background> [<foreground> ["<label>"]]
//
// A line starting with '+' adds a layer to the picture above it, in picture pixels.
// Styles: fill, vgrad (vertical gradient), button (rounded, shaded, with a border),
// circle (shaded), disc (a flat circle with a thin border: a caption laid over it reads on
// one colour), key (keypad key), frame (border only), none (transparent).
// Colours: #rrggbb, #aarrggbb, a Qt colour name, or '-' for none. The label is drawn
// centred, bold, as large as fits; "\n" in a label breaks the line.
// A name may be given once across all lists; a repeated name is an error.
#include <QBuffer>
#include <QColor>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// One drawing step of a picture. The rectangle is in picture pixels and may start left of or above
// the picture, as the list format allows a negative x and y.
struct Layer {
    QString style;
    QRectF rect;
    QColor bg;
    QColor fg;
    QString label;
    int line = 0; // its line in the list
};

// A picture to be drawn. Its first layer is the base from the picture's own line and covers the
// full size; '+' lines append further layers, which are painted over it in list order.
struct Picture {
    QString name;
    QSize size;
    QVector<Layer> layers;
    QString file;   // the list it comes from
    QString origin; // file:line, for messages
};

QColor parseColour(const QString& text, bool* ok)
{
    *ok = true;
    // The transparent colour has alpha 0, which drawLabel() takes as a sign to draw no text, so
    // '-' as foreground hides a label.
    if (text == QLatin1String("-"))
        return QColor(Qt::transparent);
    QColor c(text);
    if (!c.isValid())
        *ok = false;
    return c;
}

// Splits a line into fields: whitespace separated, a double-quoted field may hold blanks.
QStringList splitFields(const QString& line, bool* ok)
{
    QStringList out;
    *ok = true;
    int i = 0;
    const int n = line.size();
    while (i < n) {
        while (i < n && line.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        // A quote opens a quoted field only where a field starts: ab"c d" is split at the blank
        // into two fields. The closing quote ends the field even without a blank after it, so "a"b
        // gives a and b.
        if (line.at(i) == QLatin1Char('"')) {
            QString field;
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar c = line.at(i);
                if (c == QLatin1Char('\\') && i + 1 < n) {
                    const QChar e = line.at(i + 1);
                    field += (e == QLatin1Char('n')) ? QChar(QLatin1Char('\n')) : e;
                    i += 2;
                    continue;
                }
                if (c == QLatin1Char('"')) {
                    closed = true;
                    ++i;
                    break;
                }
                field += c;
                ++i;
            }
            if (!closed) {
                *ok = false;
                return out;
            }
            out << field;
        } else {
            const int start = i;
            while (i < n && !line.at(i).isSpace())
                ++i;
            out << line.mid(start, i - start);
        }
    }
    return out;
}

// Styles the list reader accepts. A new one needs a branch in drawLayer() as well; without it only
// the label is drawn, which is how "none" works.
const QStringList kStyles = {QStringLiteral("fill"),   QStringLiteral("vgrad"), QStringLiteral("button"),
                             QStringLiteral("circle"), QStringLiteral("disc"),  QStringLiteral("key"),
                             QStringLiteral("frame"),  QStringLiteral("none")};

// Reads the fields that picture and layer lines share, starting with the background at index from.
// Both callers pass 3, so a line has at most six fields. On failure the layer may be half filled,
// and the callers drop it.
bool parseLayerTail(const QStringList& f, int from, Layer& layer, QString* err)
{
    bool ok = true;
    // value() gives an empty string for a missing field, which is not a valid colour and so is
    // reported instead of reading past the end.
    layer.bg = parseColour(f.value(from), &ok);
    if (!ok) {
        *err = QStringLiteral("bad colour '%1'").arg(f.value(from));
        return false;
    }
    // Without a foreground field the label colour is white.
    layer.fg = f.size() > from + 1 ? parseColour(f.at(from + 1), &ok) : QColor(Qt::white);
    if (!ok) {
        *err = QStringLiteral("bad colour '%1'").arg(f.value(from + 1));
        return false;
    }
    layer.label = f.value(from + 2);
    if (f.size() > from + 3) {
        *err = QStringLiteral("too many fields");
        return false;
    }
    return true;
}

// Appends the pictures of one list. A bad line is reported and skipped, so that one run shows the
// errors of the whole file, and the result is false if there was one. The set of names is shared
// between calls, which is how a name repeated in another list is found.
bool readList(const QString& path, QVector<Picture>& pictures, QSet<QString>& names)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "picturetool: cannot read %s\n", qPrintable(path));
        return false;
    }
    QTextStream in(&file);
    in.setCodec("UTF-8");
    int lineNo = 0;
    bool good = true;
    // Captures by reference, so a message carries the number of the line being read at the time of
    // the call.
    auto fail = [&](const QString& what) {
        std::fprintf(stderr, "%s:%d: %s\n", qPrintable(path), lineNo, qPrintable(what));
        good = false;
    };
    static const QRegularExpression sizeRe(QStringLiteral("^(\\d+)x(\\d+)$"));
    static const QRegularExpression rectRe(QStringLiteral("^(-?\\d+),(-?\\d+),(\\d+),(\\d+)$"));
    while (!in.atEnd()) {
        QString line = in.readLine();
        ++lineNo;
        const QString trimmed = line.trimmed();
        // A '#' counts as a comment only at the start of a line; further on it begins a colour
        // such as #ff0000. Skipping blank lines here also means that f.first() below has a field
        // to return.
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        bool ok = true;
        const QStringList f = splitFields(trimmed, &ok);
        if (!ok) {
            fail(QStringLiteral("unterminated label"));
            continue;
        }
        QString err;
        if (f.first() == QLatin1String("+")) {
            if (pictures.isEmpty()) {
                fail(QStringLiteral("layer before any picture"));
                continue;
            }
            // Checked before f.at(2) and f.at(3) are used. The size test comes first, so that
            // f.at(1) is not read from a line that holds just '+'.
            if (f.size() < 4 || !kStyles.contains(f.at(1))) {
                fail(QStringLiteral("layer needs: + <style> <x>,<y>,<w>,<h> <background> ..."));
                continue;
            }
            const auto m = rectRe.match(f.at(2));
            if (!m.hasMatch()) {
                fail(QStringLiteral("bad rectangle '%1'").arg(f.at(2)));
                continue;
            }
            Layer layer;
            layer.style = f.at(1);
            layer.line = lineNo;
            layer.rect = QRectF(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                m.captured(4).toInt());
            if (!parseLayerTail(f, 3, layer, &err)) {
                fail(err);
                continue;
            }
            pictures.last().layers << layer;
            continue;
        }
        if (f.size() < 4) {
            fail(QStringLiteral("picture needs: <name> <W>x<H> <style> <background> ..."));
            continue;
        }
        Picture p;
        p.name = f.at(0);
        p.file = path;
        p.origin = QStringLiteral("%1:%2").arg(path).arg(lineNo);
        // The name becomes a file name and a resource alias with ".png" appended, so a slash would
        // point into a subfolder and a given ".png" would appear twice.
        if (p.name.contains(QLatin1Char('/')) || p.name.endsWith(QLatin1String(".png"))) {
            fail(QStringLiteral("name '%1' must be a plain name without '.png'").arg(p.name));
            continue;
        }
        const auto m = sizeRe.match(f.at(1));
        // Each side may be 1 to 4096 pixels. toInt() gives 0 for digits too large for an int, so
        // such a size fails the lower bound.
        if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0 ||
            m.captured(1).toInt() > 4096 || m.captured(2).toInt() > 4096) {
            fail(QStringLiteral("bad size '%1'").arg(f.at(1)));
            continue;
        }
        p.size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        if (!kStyles.contains(f.at(2))) {
            fail(QStringLiteral("unknown style '%1'").arg(f.at(2)));
            continue;
        }
        Layer base;
        base.style = f.at(2);
        base.line = lineNo;
        base.rect = QRectF(QPointF(0, 0), QSizeF(p.size));
        if (!parseLayerTail(f, 3, base, &err)) {
            fail(err);
            continue;
        }
        // Tested last, and the name is entered after the test, so a line rejected for another
        // reason does not use up its name.
        if (names.contains(p.name)) {
            fail(QStringLiteral("picture '%1' is defined twice").arg(p.name));
            continue;
        }
        names.insert(p.name);
        p.layers << base;
        pictures << p;
    }
    return good;
}

void drawLabel(QPainter& painter, const QRectF& rect, const QString& label, const QColor& colour)
{
    if (label.isEmpty() || colour.alpha() == 0)
        return;
    const QStringList lines = label.split(QLatin1Char('\n'));
    // A margin of 8 percent on each side: a rectangle of 100 x 50 leaves a box of 84 x 42 for the
    // text.
    const QRectF box = rect.adjusted(rect.width() * 0.08, rect.height() * 0.08, -rect.width() * 0.08,
                                     -rect.height() * 0.08);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    qreal px = std::max<qreal>(6.0, box.height() / lines.size() * 0.8);
    for (; px > 5.0; px -= 0.5) {
        // The size is cut to whole pixels, so half steps can try the same size twice: 33.6 and
        // 33.1 both give 33. The last size tried is 5 pixels, and the label is drawn with it even
        // if it is still too large.
        font.setPixelSize(int(px));
        QFontMetricsF fm(font);
        qreal w = 0;
        for (const QString& l : lines)
            w = std::max(w, fm.horizontalAdvance(l));
        // The widest line decides the width, and all lines together the height, with one pixel of
        // tolerance.
        if (w <= box.width() && fm.height() * lines.size() <= box.height() + 1)
            break;
    }
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, label);
}

// Paints the shape for the style, then the label on top. The painter is shared by all layers of a
// picture, so a branch that sets a brush has to clear it again, while the pen is reset here at the
// start.
void drawLayer(QPainter& painter, const Layer& layer)
{
    const QRectF r = layer.rect;
    const qreal minSide = std::min(r.width(), r.height());
    painter.setPen(Qt::NoPen);
    if (layer.style == QLatin1String("fill")) {
        painter.fillRect(r, layer.bg);
    } else if (layer.style == QLatin1String("vgrad")) {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        // lighter() and darker() scale the brightness of the colour and keep its alpha, so black
        // gives no visible gradient and a transparent background stays transparent.
        g.setColorAt(0, layer.bg.lighter(125));
        g.setColorAt(1, layer.bg.darker(125));
        painter.fillRect(r, g);
    } else if (layer.style == QLatin1String("button") || layer.style == QLatin1String("key")) {
        const bool key = layer.style == QLatin1String("key");
        // The border is one pixel wide and centred on the path; with this inset it lies between 1
        // and 2 pixels from the edge and is not cut off.
        const QRectF b = r.adjusted(1.5, 1.5, -1.5, -1.5);
        // Corners grow with the shorter side, but those of a key stop at 6 pixels: at 100 x 50 a
        // button gets a radius of 9 and a key 6 instead of 7.5.
        const qreal radius = key ? std::min<qreal>(6.0, minSide * 0.15) : minSide * 0.18;
        QLinearGradient g(b.topLeft(), b.bottomLeft());
        g.setColorAt(0, layer.bg.lighter(key ? 108 : 135));
        g.setColorAt(1, layer.bg.darker(key ? 108 : 120));
        QPainterPath path;
        path.addRoundedRect(b, radius, radius);
        painter.fillPath(path, g);
        painter.setPen(QPen(layer.bg.darker(160), 1.0));
        // drawPath() also fills with the painter's current brush, so the gradient painted just
        // before stays visible only because no brush is set.
        painter.drawPath(path);
    } else if (layer.style == QLatin1String("circle")) {
        const QRectF b = r.adjusted(2, 2, -2, -2);
        // The bright spot sits up and to the left of the centre. For a circle of 100 x 100 it is
        // at 35.6, 35.6 with a radius of 60.
        QRadialGradient g(b.center() - QPointF(b.width() * 0.15, b.height() * 0.15), minSide * 0.6);
        g.setColorAt(0, layer.bg.lighter(140));
        g.setColorAt(1, layer.bg.darker(115));
        painter.setBrush(g);
        painter.setPen(QPen(layer.bg.darker(170), 1.0));
        painter.drawEllipse(b);
        // A brush left set would fill the inside of a button, key or frame in a later layer.
        painter.setBrush(Qt::NoBrush);
    } else if (layer.style == QLatin1String("disc")) {
        painter.setBrush(layer.bg);
        painter.setPen(QPen(layer.bg.darker(150), 1.0));
        painter.drawEllipse(r.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setBrush(Qt::NoBrush);
    } else if (layer.style == QLatin1String("frame")) {
        painter.setPen(QPen(layer.bg, 2.0));
        // The pen is 2 pixels wide, so an inset of 1 puts the stroke on the two outermost pixels
        // of the rectangle.
        painter.drawRoundedRect(r.adjusted(1, 1, -1, -1), 4, 4);
    }
    drawLabel(painter, r, layer.label, layer.fg);
}

QByteArray renderPng(const Picture& p)
{
    QImage image(p.size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined content; without the fill, parts that no layer covers would show
    // it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (const Layer& layer : p.layers)
            drawLayer(painter, layer);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes only when the content differs, so that unchanged pictures keep their time stamps.
bool writeIfChanged(const QString& path, const QByteArray& bytes)
{
    QFile old(path);
    if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes)
        return true;
    // Closed before the replacement, since some platforms refuse to replace a file that is open.
    // Closing a file that could not be opened does nothing.
    old.close();
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // leaves the old file as it was.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "picturetool: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Every label the pictures draw, one a line: "<file>:<line>\t<picture>\t<label>".
void printLabels(const QVector<Picture>& pictures)
{
    QTextStream out(stdout);
    // The lists are read as UTF-8 and the labels go out the same way, whatever the locale says.
    out.setCodec("UTF-8");
    for (const Picture& p : pictures)
        for (const Layer& layer : p.layers)
            if (!layer.label.isEmpty())
                out << p.file << ':' << layer.line << '\t' << p.name << '\t'
                    << QString(layer.label).replace(QLatin1Char('\n'), QLatin1String("\\n")) << '\n';
}

// All pictures in a grid of 130 x 150 cells, each scaled to fit 120 x 120, with its name.
bool writeSheet(const QString& path, const QVector<Picture>& pictures)
{
    const int cols = 10, cellW = 130, cellH = 150;
    // Rounded up: 20 pictures take 2 rows and 23 take 3. With no pictures the sheet still gets one
    // row, because an image of height 0 could not be saved.
    const int rows = (pictures.size() + cols - 1) / cols;
    QImage sheet(cols * cellW, std::max(1, rows) * cellH, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(250, 250, 250));
    QPainter painter(&sheet);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    painter.setFont(font);
    for (int i = 0; i < pictures.size(); ++i) {
        const Picture& p = pictures.at(i);
        // Filled row by row: the picture at index 23 lands in column 3 of row 2, at x 390 and y
        // 300.
        const QRect cell((i % cols) * cellW, (i / cols) * cellH, cellW, cellH);
        QImage img;
        // Goes through the same PNG bytes as the picture files, so the sheet shows what they hold.
        img.loadFromData(renderPng(p), "PNG");
        // Small pictures are enlarged too: 30 x 60 becomes 60 x 120.
        const QImage scaled = img.scaled(120, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // This grey shows through wherever a picture is transparent.
        painter.fillRect(cell.adjusted(4, 4, -4, -26), QColor(200, 200, 200));
        painter.drawImage(cell.left() + (cellW - scaled.width()) / 2, cell.top() + 5 + (120 - scaled.height()) / 2,
                          scaled);
        painter.setPen(Qt::black);
        // The name gets the lowest 25 pixels of the cell, starting at 125. Wrapping anywhere lets
        // a long name without blanks break over several lines.
        painter.drawText(QRect(cell.left(), cell.bottom() - 24, cellW, 24), Qt::AlignCenter | Qt::TextWrapAnywhere,
                         p.name);
    }
    // The painter must have let go of the sheet before it is saved.
    painter.end();
    if (!sheet.save(path, "PNG")) {
        std::fprintf(stderr, "picturetool: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Drawing needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is read while the application object is built, so the variable above has to be
    // set first.
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Draws the panel's pictures from picture lists."));
    parser.addHelpOption();
    QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Folder for the PNG files."),
                              QStringLiteral("folder"));
    QCommandLineOption qrcOpt(QStringLiteral("qrc"), QStringLiteral("Resource file to write."),
                              QStringLiteral("file"));
    QCommandLineOption sheetOpt(QStringLiteral("sheet"), QStringLiteral("Contact sheet to write."),
                                QStringLiteral("file"));
    QCommandLineOption labelsOpt(QStringLiteral("labels"), QStringLiteral("Print the labels, draw nothing."));
    parser.addOption(outOpt);
    parser.addOption(qrcOpt);
    parser.addOption(sheetOpt);
    parser.addOption(labelsOpt);
    parser.addPositionalArgument(QStringLiteral("lists"), QStringLiteral("Picture lists."));
    // Ends the program itself for --help and for an unknown option.
    parser.process(app);
    const bool labels = parser.isSet(labelsOpt);
    // Wrong usage returns 2, while a bad list or a failed write returns 1. The output options are
    // not required with --labels.
    if ((!labels && (!parser.isSet(outOpt) || !parser.isSet(qrcOpt))) || parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "usage: picturetool --out <folder> --qrc <file.qrc> <list>...\n"
                             "       picturetool --labels <list>...\n");
        return 2;
    }
    QVector<Picture> pictures;
    QSet<QString> names;
    bool good = true;
    // readList() stands left of the && so that it still runs after an earlier list has failed, and
    // the errors of all lists come out in one go.
    for (const QString& list : parser.positionalArguments())
        good = readList(list, pictures, names) && good;
    // Nothing is written before all lists have been read without an error. A '+' line after a
    // rejected picture is attached to the picture before it, but such a list ends the run here.
    if (!good)
        return 1;
    if (labels) {
        printLabels(pictures);
        return 0;
    }

    const QDir outDir(parser.value(outOpt));
    // mkpath() creates missing parent folders and also succeeds if the folder is already there.
    if (!QDir().mkpath(outDir.absolutePath())) {
        std::fprintf(stderr, "picturetool: cannot create %s\n", qPrintable(outDir.absolutePath()));
        return 1;
    }
    const QFileInfo qrcInfo(parser.value(qrcOpt));
    QByteArray qrc = "<!DOCTYPE RCC>\n<RCC version=\"1.0\">\n<qresource prefix=\"/\">\n";
    for (const Picture& p : pictures) {
        const QString file = outDir.absoluteFilePath(p.name + QStringLiteral(".png"));
        if (!writeIfChanged(file, renderPng(p)))
            return 1;
        // Paths in a .qrc are relative to its own folder: with --out build/pics and --qrc
        // build/p.qrc, a picture named ok is entered as pics/ok.png.
        const QString rel = qrcInfo.absoluteDir().relativeFilePath(file);
        // The alias keeps the resource path independent of the output folder. Both values are
        // escaped for XML and put in by one arg() call, so a "%2" inside a name is not replaced.
        qrc += QStringLiteral("  <file alias=\"%1.png\">%2</file>\n")
                   .arg(p.name.toHtmlEscaped(), rel.toHtmlEscaped())
                   .toUtf8();
    }
    qrc += "</qresource>\n</RCC>\n";
    // Written after the pictures, so a failed picture leaves the previous resource file in place.
    if (!writeIfChanged(qrcInfo.absoluteFilePath(), qrc))
        return 1;
    // The sheet comes last and is saved on each run that asks for it, even if nothing has changed.
    if (parser.isSet(sheetOpt) && !writeSheet(parser.value(sheetOpt), pictures))
        return 1;
    return 0;
}
