#pragma once
// Small helpers for the alarm, option, limit and energy pages, which build their fixed-geometry
// forms in code: a named child at a place, the panel's fonts and the recurring style sheets.
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace PageForm {

// NanumGothic under the two family names the forms use.
inline QString latinFamily() { return QStringLiteral("NanumGothic"); }
inline QString koreanFamily() { return QString::fromUtf8("\xEB\x82\x98\xEB\x88\x94\xEA\xB3\xA0\xEB\x94\x95"); }

inline QFont pageFont(const QString& family, int points, bool bold = false)
{
    QFont f(family);
    f.setPointSize(points);
    f.setBold(bold);
    return f;
}

// A child widget of type W with an object name and a fixed place.
template <class W>
W* place(QWidget* parent, const char* name, int x, int y, int w, int h)
{
    auto* widget = new W(parent);
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(x, y, w, h);
    return widget;
}

// A bound widget of type W on `variable`.
template <class W>
W* bound(QWidget* parent, const char* name, const char* variable, int x, int y, int w, int h)
{
    auto* widget = place<W>(parent, name, x, y, w, h);
    widget->setVariableName(variable);
    return widget;
}

inline QLabel* label(QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h)
{
    auto* l = place<QLabel>(parent, name, x, y, w, h);
    l->setText(text);
    return l;
}

// The blue title bar with its white title text.
inline QFrame* titleBar(QWidget* parent, const char* name, int x, int y, int w, int h, int radius = 5,
                        bool allCorners = false)
{
    auto* bar = place<QFrame>(parent, name, x, y, w, h);
    bar->setFixedHeight(h);
    const QString corners = allCorners
        ? QStringLiteral("border-radius: %1px;").arg(radius)
        : QStringLiteral("border-top-left-radius: %1px; border-top-right-radius: %1px;").arg(radius);
    bar->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: #009be2; border: 1px solid rgba(158, 159, 159, 255); %2 }")
                           .arg(QLatin1String(name), corners));
    return bar;
}

// Dark on the blue bar: white would read at 3:1 there.
inline QLabel* titleText(QWidget* bar, const char* name, const QString& text, int x, int y, int w, int h,
                         const QString& family = latinFamily())
{
    auto* l = label(bar, name, text, x, y, w, h);
    l->setFont(pageFont(family, 12, true));
    l->setStyleSheet(QStringLiteral("color: rgb(40, 40, 40); background: transparent; border: none;"));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

// A framed panel: background, 1-pixel border and radius.
inline QFrame* panel(QWidget* parent, const char* name, int x, int y, int w, int h, const QString& background,
                     const QString& radiusRule)
{
    auto* p = place<QFrame>(parent, name, x, y, w, h);
    p->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid rgba(210, 210, 210, 255); %3 }")
                         .arg(QLatin1String(name), background, radiusRule));
    return p;
}

// A borderless band (white row) behind a row of a panel.
inline QFrame* band(QWidget* parent, const char* name, int x, int y, int w, int h,
                    const QString& background = QStringLiteral("white"))
{
    auto* b = place<QFrame>(parent, name, x, y, w, h);
    b->setStyleSheet(QStringLiteral("QFrame#%1 { background-color: %2; border: none; border-radius: 3px; }")
                         .arg(QLatin1String(name), background));
    return b;
}

inline QString checkBoxStyle()
{
    return QStringLiteral(
        "QCheckBox { color: rgb(60, 60, 60); border: none; background: transparent; }"
        "QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid rgb(150, 150, 150); border-radius: 3px;"
        " background: white; }"
        "QCheckBox::indicator:checked { background: #009be2; border: 1px solid #007bb5; }"
        "QCheckBox::indicator:disabled { background: rgb(230, 230, 230); border: 1px solid rgb(190, 190, 190); }"
        "QCheckBox::indicator:checked:disabled { background: rgb(140, 190, 215); }");
}
inline QString fieldStyle()
{
    return QStringLiteral("color: rgb(60, 60, 60); border: 0.5px solid rgba(200, 200, 200, 255); border-radius: 3px;");
}
// A value the controller reports, in the actual values' blue; a value of the cycle before in
// a muted blue-grey. Both read at 4.5:1 on the light pages.
inline QString valueStyle(bool earlier = false)
{
    return QStringLiteral("color: %1; background: transparent; border: none;")
        .arg(QLatin1String(earlier ? "rgb(84, 110, 134)" : "rgb(0, 105, 165)"));
}
inline QString captionStyle()
{
    return QStringLiteral("color: rgb(60, 60, 60); background: transparent; border: none;");
}
// The plain grey push button of the title bars and panels.
inline QString buttonStyle(int radius = 3)
{
    return QStringLiteral(
               "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 white, stop:1 rgb(232, 232, 232));"
               " border: 1px solid rgba(159, 159, 160, 255); border-radius: %1px; color: rgb(60, 60, 60); }"
               "QPushButton:hover { border: 2px solid #009be2; }"
               "QPushButton:pressed { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(232, 232, 232), stop:1 white);"
               " color: rgb(0, 105, 165); }")
        .arg(radius);
}

} // namespace PageForm
