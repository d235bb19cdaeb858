#pragma once
// The panel's look, one place for the panel and its tests alike: the font families the
// forms name but Debian lacks, mapped to installed families of similar width; the
// application font; the widget style (Fusion, chosen explicitly: Qt 5 here has no "gtk+");
// the application-wide style sheet, whose check-box indicators are the panel's own
// pictures, so that a box shows its state under any page sheet; the chosen entry of every
// open choice list in readable colours, whatever the box's own sheet.
#include <QColor>
#include <QFont>
#include <QString>

class QWidget;

namespace PanelLook {

// Family substitutions: "Ubuntu" and "KORVELIN R" to a narrow sans, "NanumGothic" and
// "나눔고딕" to each other and then to the same sans. Safe to call more than once.
void substituteFonts();
// The fonts of the operator's language (0 English ... 4 Italian), set before the pages are
// made: on the Chinese panel (2) every text is drawn in the Chinese font, Latin letters and
// digits too, so that no character of a word comes from another font (the Korean one holds
// Chinese characters in their Korean forms); on the other panels, Korean too, the figures
// the forms' Korean font would draw (fields, tables, labels showing a decimal figure) are
// drawn in the narrow sans, whose decimal point sits on the line, and the captions keep the
// forms' fonts. Safe to call again with another language.
void applyLanguageFonts(int language);
// The family of the Chinese panel's texts: "WenQuanYi Micro Hei" (fonts-wqy-microhei).
QString chineseFamily();
// The application font: "Ubuntu" 9 pt.
QFont applicationFont();
// The application-wide style sheet rules.
QString styleSheet();
// Substitutions, application font, Fusion style and the style sheet on the running
// application.
void apply();

// The colour of a field's placeholder (a line edit's placeholder text, a text editor's hint):
// its text colour, lightened toward its ground only as far as it still reads at 4.5:1 on it.
// The ground is the field's base colour, or where that is not opaque the window colour behind.
// apply() gives every line edit this placeholder colour when it is first shown.
QColor placeholderColour(QWidget* field);

// The main window's warning line under the header: an alarm in red, a notice in dark grey,
// both reading at 4.5:1 or more on the light band it stands on.
QString warningLineStyle(bool alarm);

// A tab title as the tab bar must be given it to show it as written: every "&" not
// already doubled is doubled, so that the bar takes no mnemonic from it.
QString tabTitleForDisplay(const QString& title);
// Gives every tab of every tab widget under `root` its title for display.
void showTabTitlesAsWritten(QWidget* root);

// For a page made hidden, labels under `root` (and `root` itself) that a layout does not size:
// a label that shows a picture of a file (the forms give such a label the property
// "pictureFile") hands the decoded picture back and decodes it again when it is first shown; a
// label given another picture or text meanwhile keeps that. A picture a label draws scaled to
// its size is kept at that size (now, or when decoded at the first show): the label shows the
// same pixels, and no picture is held decoded at more pixels than it is shown with.
void decodePicturesWhenShown(QWidget* root);

// For a window or page kept hidden most of the time: the pictures its own style sheet names
// (background-image, border-image) are decoded when it is first shown, not before; the sheet is
// the same from then on. `releaseOnHide` hands them back each time it hides again.
void decodeSheetPicturesWhenShown(QWidget* widget, bool releaseOnHide = false);

} // namespace PanelLook
