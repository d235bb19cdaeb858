/*
 * Finds where a style puts an entry's label by letting the style paint it onto a device that keeps
 * no pixels. of() fills a style option for the wanted entry and has the style draw it with a
 * painter on a TextRecorder. That painter hands the text to the recorder's Engine, which leaves
 * its position and clip in the device's placement. of() returns this placement, and `drawn` stays
 * false when no text was painted.
 */
#include "comboboxlabel.h"

#include <QComboBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextItem>

namespace {

// A paint device that draws nothing and notes where the first text goes and the clip it
// is drawn within.
class TextRecorder : public QPaintDevice {
public:
    explicit TextRecorder(const QSize& size)
        : m_size(size)
        , m_engine(this)
    {
    }
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&m_engine); }
    ComboBoxLabel::Placement placement;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        // 25.4 mm to the inch at the 96 dpi given below, in whole numbers: 96 pixels make 96 * 254
        // / 960 = 25 mm.
        case PdmWidthMM: return m_size.width() * 254 / 960;
        case PdmHeightMM: return m_size.height() * 254 / 960;
        case PdmNumColors: return 256;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        // With all features claimed, the painter does not apply its transform itself, so positions
        // arrive in the painter's own coordinates and drawTextItem() has to map them.
        explicit Engine(TextRecorder* device)
            : QPaintEngine(QPaintEngine::AllFeatures)
            , m_device(device)
        {
        }
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            ComboBoxLabel::Placement& out = m_device->placement;
            // The first text that is not blank wins; later pieces must not overwrite its place.
            if (out.drawn || item.text().trimmed().isEmpty())
                return;
            QPainter* painter = this->painter();
            const QTransform t = painter->deviceTransform();
            out.textLeft = qRound(t.map(p).x());
            const QRect device(QPoint(0, 0), m_device->m_size);
            // The clip is mapped like the text, widened to whole pixels and kept inside the
            // widget: a span from 5.5 to 175.7 becomes 5 to 176. Without clipping the whole widget
            // counts.
            out.clip = painter->hasClipping() ? t.mapRect(painter->clipBoundingRect()).toAlignedRect() & device : device;
            out.drawn = true;
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* m_device;
    };

    QSize m_size;
    Engine m_engine;
};

// The protected style-option maker of QComboBox.
struct ComboOptions : QComboBox {
    using QComboBox::initStyleOption;
};

} // namespace

namespace ComboBoxLabel {

Placement of(const QComboBox* combo, int index)
{
    if (!combo || index < 0 || index >= combo->count() || combo->size().isEmpty())
        return Placement();
    QStyleOptionComboBox opt;
    static_cast<const ComboOptions*>(combo)->initStyleOption(&opt);
    // The wanted entry replaces the current one in the option only, so the box keeps its
    // selection. The icon goes along because it can push the text aside.
    opt.currentText = combo->itemText(index);
    opt.currentIcon = combo->itemIcon(index);
    TextRecorder device(combo->size());
    {
        QPainter painter(&device);
        painter.setFont(combo->font());
        combo->style()->drawControl(QStyle::CE_ComboBoxLabel, &opt, &painter, combo);
    }
    return device.placement;
}

} // namespace ComboBoxLabel
