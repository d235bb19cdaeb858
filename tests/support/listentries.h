#pragma once
// Whether an open list (a combo box's popup) draws an entry whole: the entry is drawn by
// the list's own delegate as wide as the list and far wider; the two agree short of the
// list's edge, and the wide one shows nothing at the edge or beyond it, when the text fits.
#include <QAbstractItemView>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>

namespace PressconTest {

// The protected style option of a view.
struct ViewOptions : QAbstractItemView {
    using QAbstractItemView::viewOptions;
};

inline bool listEntryCut(QAbstractItemView* view, const QModelIndex& index)
{
    const int have = view->viewport()->width();
    const int height = view->visualRect(index).height();
    if (have <= 16 || height <= 0)
        return false;
    QStyleOptionViewItem opt = static_cast<ViewOptions*>(view)->viewOptions();
    opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    const int wide = have + 400;
    const auto draw = [&](int width) {
        QImage image(wide, height, QImage::Format_ARGB32_Premultiplied);
        image.fill(view->viewport()->palette().color(QPalette::Base));
        QPainter painter(&image);
        opt.rect = QRect(0, 0, width, height);
        view->itemDelegate(index)->paint(&painter, opt, index);
        return image;
    };
    const QImage shown = draw(have);
    const QImage whole = draw(wide);
    const auto differ = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48;
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < have - 8; ++x)
            if (differ(shown.pixel(x, y), whole.pixel(x, y)))
                return true;
        const QRgb ground = whole.pixel(have + 200, y);
        for (int x = have - 8; x < have + 40; ++x)
            if (differ(whole.pixel(x, y), ground))
                return true;
    }
    return false;
}

} // namespace PressconTest
