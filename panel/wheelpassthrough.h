#pragma once
// A wheel over a closed choice list or a spin box of a page, whose value the page writes,
// goes on to the widgets under it (the page scrolls) and changes nothing, as over the bound
// widgets: a value changes only when the operator picks or types it. An open list still
// takes the wheel (it is a window of its own).
//
//   WheelPassThrough::install(ui->comboBox);
#include <QObject>

class QWidget;

class WheelPassThrough : public QObject {
    Q_OBJECT

public:
    static void install(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};
