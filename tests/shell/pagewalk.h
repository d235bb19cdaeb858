#pragma once
// Walks what the main window shows: its pages (the three stacks), their tabs and widgets,
// and tells where a text does not fit its widget or a widget cannot be brought into view.
#include "formgeneral.h"
#include "pagescroller.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/progressbar.h>
#include <mivo/widgets/spinbox.h>
#include <mivo/widgets/unitlabel.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <limits>
#include <utility>

namespace ShellTest {

// The protected style-option makers of Qt's widgets.
struct ButtonOptions : QPushButton {
    using QPushButton::initStyleOption;
};
struct CheckOptions : QCheckBox {
    using QCheckBox::initStyleOption;
};
struct TabOptions : QTabBar {
    using QTabBar::initStyleOption;
};

// The text a widget shows for a text it is given with mnemonics ("&&" is one "&").
inline QString withoutMnemonics(const QString& text)
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

// Width of the widest line, leaving out blanks that only pad the aligned side's far end.
inline int linesWidth(const QFontMetrics& fm, const QString& text, Qt::Alignment align)
{
    static const QRegularExpression leading(QStringLiteral("^\\s+"));
    static const QRegularExpression trailing(QStringLiteral("\\s+$"));
    int widest = 0;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (align & Qt::AlignHCenter)
            line = line.trimmed();
        else if (align & Qt::AlignRight)
            line.remove(leading);
        else
            line.remove(trailing);
        widest = std::max(widest, fm.horizontalAdvance(line));
    }
    return widest;
}

// Every page of the main window's three stacks, each once.
inline QList<QWidget*> mainWindowPages(const formGeneral* window)
{
    QList<QWidget*> pages;
    for (const QVector<QWidget*>* list : {&window->topPages, &window->middlePages, &window->bottomPages})
        for (QWidget* p : *list)
            if (p && !pages.contains(p))
                pages << p;
    return pages;
}

// The page a widget lies on: the widget just below a stack of the main window.
inline QWidget* pageOf(QWidget* w, const formGeneral* window)
{
    for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
        QWidget* parent = p->parentWidget();
        if (qobject_cast<QStackedWidget*>(parent) && parent->parentWidget() == window)
            return p;
    }
    return nullptr;
}

// Shown on its page: nothing between the widget and the page is hidden, except tab pages
// that are not the current tab (the operator reaches them with the tab bar).
inline bool shownOnPage(const QWidget* w, const QWidget* page)
{
    for (const QWidget* p = w; p && p != page; p = p->parentWidget()) {
        if (!p->isHidden())
            continue;
        const QWidget* parent = p->parentWidget();
        const auto* tabs = qobject_cast<const QStackedWidget*>(parent)
            ? qobject_cast<const QTabWidget*>(parent->parentWidget())
            : nullptr;
        // A page the tab widget no longer offers is not shown either.
        if (!tabs || tabs->indexOf(const_cast<QWidget*>(p)) < 0)
            return false;
    }
    return true;
}

inline QString pathName(const QWidget* w, const QWidget* page)
{
    QString owner = page ? page->objectName() : QStringLiteral("formGeneral");
    if (owner.isEmpty() && page)
        owner = QLatin1String(page->metaObject()->className());
    return owner + QLatin1Char('/') + w->objectName();
}

// Texts of the shown widgets among `widgets` that do not fit:
// "page/object: text (needs N px, has M px)".
inline QStringList cutTexts(const QList<QWidget*>& widgets, const formGeneral* window)
{
    QStringList cut;
    auto note = [&](const QWidget* w, const QString& text, int need, int have) {
        cut << QStringLiteral("%1: \"%2\" (needs %3 px, has %4 px)")
                   .arg(pathName(w, pageOf(const_cast<QWidget*>(w), window)),
                        QString(text).replace(QLatin1Char('\n'), QLatin1String("\\n")))
                   .arg(need)
                   .arg(have);
    };
    for (QWidget* w : widgets) {
        if (!w->isVisible())
            continue;
        w->ensurePolished();
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            if (text.trimmed().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
                continue;
            QRect cr = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                      -label->margin());
            if (label->indent() > 0)
                cr.setLeft(cr.left() + label->indent());
            const bool rich = label->textFormat() == Qt::RichText
                || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
            if (rich) {
                QTextDocument doc;
                doc.setDocumentMargin(0);
                doc.setDefaultFont(label->font());
                doc.setHtml(text);
                if (label->wordWrap()) {
                    doc.setTextWidth(cr.width());
                    if (doc.size().height() > cr.height() + 2)
                        note(w, doc.toPlainText(), int(doc.size().height()), cr.height());
                } else if (doc.idealWidth() > cr.width() + 1) {
                    note(w, doc.toPlainText(), int(doc.idealWidth()), cr.width());
                }
                continue;
            }
            if (label->wordWrap()) {
                const QRect need = fm.boundingRect(QRect(0, 0, cr.width(), 100000),
                                                   int(label->alignment()) | Qt::TextWordWrap, text);
                if (need.width() > cr.width() + 1 || need.height() > cr.height() + 2)
                    note(w, text, need.width() > cr.width() + 1 ? need.width() : need.height(),
                         need.width() > cr.width() + 1 ? cr.width() : cr.height());
                continue;
            }
            const int need = linesWidth(fm, text, label->alignment());
            if (need > cr.width() + 1)
                note(w, text, need, cr.width());
            continue;
        }
        if (auto* check = qobject_cast<QCheckBox*>(w)) {
            if (check->text().trimmed().isEmpty())
                continue;
            QStyleOptionButton opt;
            static_cast<CheckOptions*>(check)->initStyleOption(&opt);
            const QRect r = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, check);
            const int have = std::min(r.right(), check->width() - 1) - r.left() + 1;
            const QString text = withoutMnemonics(check->text());
            const int need = linesWidth(fm, text, Qt::AlignLeft);
            if (need > have + 1)
                note(w, text, need, have);
            continue;
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            if (button->text().trimmed().isEmpty())
                continue;
            QStyleOptionButton opt;
            static_cast<ButtonOptions*>(button)->initStyleOption(&opt);
            QRect r = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            r = r.intersected(button->rect());
            int have = r.width();
            if (!button->icon().isNull())
                have -= button->iconSize().width() + 4;
            const QString text = withoutMnemonics(button->text());
            const int need = linesWidth(fm, text, Qt::AlignHCenter);
            if (need > have + 1)
                note(w, text, need, have);
            continue;
        }
        if (auto* bar = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < bar->count(); ++i) {
                QStyleOptionTab opt;
                static_cast<TabOptions*>(bar)->initStyleOption(&opt, i);
                const QRect tab = bar->tabRect(i);
                QRect r = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
                if (!r.isValid())
                    r = tab;
                r = r.intersected(bar->rect());
                const QString text = withoutMnemonics(bar->tabText(i));
                const QFontMetrics tfm(bar->font());
                const int need = linesWidth(tfm, text, Qt::AlignHCenter);
                if (need > r.width() + 1) {
                    cut << QStringLiteral("%1 tab %2: \"%3\" (needs %4 px, has %5 px)")
                               .arg(pathName(bar->parentWidget() ? bar->parentWidget() : bar,
                                             pageOf(bar, window)))
                               .arg(i)
                               .arg(text)
                               .arg(need)
                               .arg(std::max(0, r.width()));
                }
            }
        }
    }
    return cut;
}

// The part of `w` that can be seen in the window: its rectangle clipped by every ancestor.
inline QRect seenPart(const QWidget* w, const QWidget* window)
{
    QRect seen(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != window; a = a->parentWidget())
        seen &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    return seen & window->rect();
}

// The part of `w` its form lets be seen: its rectangle clipped by the frames that hold it,
// up to the area it lies in (the page, a tab's page, a scroll area's content).
inline QRect designedPart(const QWidget* w, const QWidget* page, const QWidget* window)
{
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* a = w->parentWidget(); a && a != page; a = a->parentWidget()) {
        const QWidget* parent = a->parentWidget();
        const bool tabPage = qobject_cast<const QStackedWidget*>(parent)
            && qobject_cast<const QTabWidget*>(parent->parentWidget());
        const bool scrollContent = parent && parent->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (tabPage || scrollContent)
            break;
        part &= QRect(a->mapTo(window, QPoint(0, 0)), a->size());
    }
    return part;
}

// What a page's scroll area shows only when it is scrolled sideways: the widgets of its
// content that begin right of the area itself - beyond the page area the main window gives the
// page, or the area of the tab - and within the reach it scrolls to, as "holder/object at x,y".
// Only widgets that show something of their own count (a frame reaching beyond holds its own
// widgets); a tab widget's pages scroll on their own.
inline QStringList shownOnlySideways(const QScrollArea* area)
{
    QStringList out;
    const QWidget* content = area->widget();
    if (!content)
        return out;
    const int edge = area->width();
    const QString holder = area->parentWidget() ? area->parentWidget()->objectName() : QString();
    std::function<void(const QWidget*)> visit = [&](const QWidget* w) {
        bool holds = false;
        if (!qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QTabWidget*>(w))
            for (QObject* c : w->children()) {
                auto* child = qobject_cast<const QWidget*>(c);
                if (!child || child->isHidden() || child->isWindow())
                    continue;
                holds = true;
                visit(child);
            }
        if (holds || w == content)
            return;
        const QPoint at = w->mapTo(content, QPoint(0, 0));
        if (at.x() >= edge && at.x() < content->width() && at.y() < content->height())
            out << QStringLiteral("%1/%2 at %3,%4").arg(holder, w->objectName()).arg(at.x()).arg(at.y());
    };
    visit(content);
    return out;
}

// Every bound widget shown on `page` that cannot be brought wholly into view, after the
// tab it lies on is chosen and the scroll areas that hold it are scrolled to it.
inline QStringList unreachableBoundWidgets(QWidget* page, const formGeneral* window)
{
    QStringList out;
    QList<QWidget*> candidates;
    // What the form parks beyond the size it gives the page or a tab of it (the nearest that
    // has one, property "designedSize") is not part of it: measured in its own coordinates,
    // which its scroll content keeps.
    const auto parked = [page](const QWidget* w) {
        for (const QWidget* a = w->parentWidget(); a && a != page->parentWidget(); a = a->parentWidget()) {
            const QSize designed = a->property("designedSize").toSize();
            if (!designed.isValid())
                continue;
            const QScrollArea* area = PageScroller::of(a);
            const QWidget* base = area && area->widget() && area->widget()->isAncestorOf(w) ? area->widget() : a;
            return !QRect(QPoint(0, 0), designed).intersects(QRect(w->mapTo(base, QPoint(0, 0)), w->size()));
        }
        return false;
    };
    for (QWidget* w : page->findChildren<QWidget*>()) {
        auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(w);
        if (!bound || bound->variableIndex() < 0 || !shownOnPage(w, page) || parked(w))
            continue;
        candidates << w;
    }
    for (QWidget* w : candidates) {
        // Choose the tabs that lead to it.
        for (QWidget* p = w; p && p != page; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            if (tabs && tabs->currentWidget() != p)
                tabs->setCurrentWidget(p);
        }
        QCoreApplication::processEvents();
        if (!w->isVisible()) {
            out << pathName(w, page) + QStringLiteral(" (not shown)");
            continue;
        }
        PageScroller::reveal(w);
        QCoreApplication::processEvents();
        const QRect whole = designedPart(w, page, window);
        const QRect seen = seenPart(w, window);
        if (seen.width() < whole.width() - 1 || seen.height() < whole.height() - 1)
            out << QStringLiteral("%1 (%2x%3 of %4x%5 seen)")
                       .arg(pathName(w, page))
                       .arg(seen.width())
                       .arg(seen.height())
                       .arg(whole.width())
                       .arg(whole.height());
    }
    return out;
}


// The area a widget is laid out in: the page, a tab's page or a scroll area's content,
// whichever holds it nearest. Widgets of one area share its coordinates.
inline QWidget* layoutArea(QWidget* w, QWidget* page)
{
    for (QWidget* a = w->parentWidget(); a && a != page; a = a->parentWidget()) {
        QWidget* parent = a->parentWidget();
        const bool tabPage = qobject_cast<QStackedWidget*>(parent) && qobject_cast<QTabWidget*>(parent->parentWidget());
        const bool scrollContent = parent && parent->objectName() == QLatin1String("qt_scrollarea_viewport");
        if (tabPage || scrollContent)
            return a;
    }
    return page;
}

// A bound field that shows a figure of its variable in a unit.
inline Mivo::Widgets::BoundWidget* figureField(QWidget* w)
{
    if (!qobject_cast<Mivo::Widgets::EditInteger*>(w) && !qobject_cast<Mivo::Widgets::Label*>(w)
        && !qobject_cast<Mivo::Widgets::SpinBox*>(w) && !qobject_cast<Mivo::Widgets::ProgressBar*>(w))
        return nullptr;
    auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(w);
    return bound && bound->variableIndex() >= 0 ? bound : nullptr;
}

// The field a unit label stands beside, as the forms lay them out: the field it is drawn on
// (a bar); else the nearest field of its row (their middles at most 7 px apart), to its left
// or its right, however far (a table's row of fields under one unit); else, for a label over
// a column or a caption over a row of fields (a table's caption row), the nearest field
// below it, at most 40 px below and 40 px aside. Only the fields shown count. Null when it
// stands beside none.
inline QWidget* fieldOfUnit(QWidget* unit, QWidget* page)
{
    QWidget* area = layoutArea(unit, page);
    const QRect u(unit->mapTo(area, QPoint(0, 0)), unit->size());
    QWidget* on = nullptr;
    QWidget* inRow = nullptr;
    QWidget* below = nullptr;
    int rowGap = std::numeric_limits<int>::max();
    std::pair<int, int> belowGap(std::numeric_limits<int>::max(), 0); // aside, below
    for (QWidget* f : area->findChildren<QWidget*>()) {
        if (!figureField(f) || !shownOnPage(f, page) || layoutArea(f, page) != area)
            continue;
        const QRect r(f->mapTo(area, QPoint(0, 0)), f->size());
        if (r.contains(u.center())) {
            on = f;
            continue;
        }
        const int aside = std::max({0, r.left() - u.right() - 1, u.left() - r.right() - 1});
        if (std::abs(r.center().y() - u.center().y()) <= 7) {
            if (aside < rowGap) {
                rowGap = aside;
                inRow = f;
            }
            continue;
        }
        const std::pair<int, int> gap(aside, r.top() - u.bottom() - 1);
        if (gap.second >= -4 && gap.second <= 40 && aside <= 40 && gap < belowGap) {
            belowGap = gap;
            below = f;
        }
    }
    return on ? on : inRow ? inRow : below;
}

// The unit a unit label shows: its text without the parentheses.
inline QString shownUnit(const QLabel* unit)
{
    QString text = unit->text().trimmed();
    if (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

} // namespace ShellTest
