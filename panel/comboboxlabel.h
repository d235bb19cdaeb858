#pragma once
// Where a closed choice list draws the text of an entry, as its style really paints it: a
// style sheet that gives the box only a border leaves the label to the style beneath, whose
// field is narrower than the one the sheet reports. The style's painting is read, without
// drawing a pixel.
#include <QRect>
#include <QString>

class QComboBox;

namespace ComboBoxLabel {

struct Placement {
    int textLeft = 0; // where the text starts (widget coordinates)
    QRect clip;       // what the text is drawn within (widget coordinates)
    bool drawn = false;
};

// The placement of entry `index` shown in the closed box.
Placement of(const QComboBox* combo, int index);

} // namespace ComboBoxLabel
