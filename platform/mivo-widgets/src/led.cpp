/*
 * Draws the picture that belongs to the bound variable's current integer value. setChoices() turns
 * "value:path" entries into m_entries, currentPicture() looks the value up there, and paintEvent()
 * draws the file through a cache shared by the LEDs. display() only traces and schedules a
 * repaint, so the value is read afresh when painting.
 */
#include "mivo/widgets/led.h"

#include "datastore.h"

#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

namespace Mivo {
namespace Widgets {

namespace {

// Pictures by absolute path, loaded once.
struct Picture {
    std::shared_ptr<QSvgRenderer> svg;
    QPixmap pixmap;
    bool valid() const { return (svg && svg->isValid()) || !pixmap.isNull(); }
};

// Failed loads are cached as well, so a file that appears later is not tried again.
const Picture& picture(const QString& path)
{
    static QHash<QString, Picture> cache;
    const QString key = QFileInfo(path).absoluteFilePath();
    auto it = cache.find(key);
    if (it != cache.end())
        return it.value();
    Picture p;
    if (key.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        p.svg = std::make_shared<QSvgRenderer>(key);
    else
        p.pixmap.load(key);
    return cache.insert(key, p).value();
}

} // namespace

LED::LED(QWidget* parent) : QWidget(parent), BoundWidget(this) {}

LED::~LED() = default;

void LED::setChoices(const QStringList& choices)
{
    m_choiceTexts = choices;
    m_entries.clear();
    for (const QString& entry : choices) {
        // The split is at the first colon, so a path may hold more: "1:C:/on.svg" gives 1 and
        // "C:/on.svg". Entries with no colon, no number or no path are skipped.
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon <= 0)
            continue;
        bool ok = false;
        const int value = entry.left(colon).trimmed().toInt(&ok);
        const QString path = entry.mid(colon + 1).trimmed();
        if (!ok || path.isEmpty())
            continue;
        m_entries.append(qMakePair(value, path));
    }
    update();
}

QString LED::currentPicture() const
{
    if (!isBound())
        return QString();
    const int value = currentInt();
    // With duplicate values the first entry wins.
    for (const auto& e : m_entries)
        if (e.first == value)
            return e.second;
    return QString();
}

void LED::display(Refresh, bool changed)
{
    if (changed)
        traceValue(QString::number(currentInt()));
    update();
}

void LED::paintEvent(QPaintEvent*)
{
    const QString path = currentPicture();
    if (path.isEmpty())
        return;
    const Picture& p = picture(path);
    if (!p.valid())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (p.svg && p.svg->isValid())
        p.svg->render(&painter, QRectF(rect()));
    else
        painter.drawPixmap(rect(), p.pixmap);
}

} // namespace Widgets
} // namespace Mivo
