#pragma once
// Fits captions into the fixed geometry of the forms. A label, check box, radio button,
// push button, tab bar or choice list whose text does not fit the part of it that can be
// seen (its contents, clipped by the frames that hold it; for a choice list, any of its
// entries in the field that shows the chosen one) gets a smaller font, in half points down
// to a readable floor of 7 pt; a label of several words that still does not fit, and is high
// enough for two lines, is wrapped. The forms' geometry never changes. Bound labels (values
// the controller sends) are left to their own widget (a bound unit label is a caption),
// message boxes to their own size (a box grows to its texts).
//
// Installed once on the application, the fit runs when a caption is shown or resized and
// after a language change (every retranslateUi), so pages, tabs and dialogs need no code.
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace TextFit {

// The smallest font a caption gets, in points.
constexpr double kFloorPointSize = 7.0;

// Fits one caption; true when its text fits now (after a smaller font, if needed).
bool fitWidget(QWidget* widget);
// Fits every caption under `root` (itself included); returns those that still do not
// fit at the floor, as "object: text".
QStringList fitAll(QWidget* root);
// Whether the caption's text fits in its present font.
bool fits(QWidget* widget);
// The font the form gave the caption, before any fit.
QFont designedFont(const QWidget* widget);
// The text a button or tab shows for its text ("&Load" reads "Load", "&&" reads "&").
QString shownText(const QString& text);

// Installs the application-wide fit (idempotent, once per application object).
void install();

} // namespace TextFit
