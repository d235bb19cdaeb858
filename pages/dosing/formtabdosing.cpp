#include "formtabdosing.h"
#include "ui_formtabdosing.h"

#include "clamppictures.h"

#include "datastore.h"
#include "modhistorylog.h"

#include <QCoreApplication>

#include <cmath>

namespace {

// The number a bound field shows; anything that is not a plain C-locale number counts as 0.
double shownNumber(const QLineEdit* field)
{
    bool ok = false;
    const double v = field->text().toDouble(&ok);
    return ok ? v : 0.0;
}

QString trDosing(const char* text)
{
    return QCoreApplication::translate("formTabDosing", text);
}

} // namespace

formTabDosing::formTabDosing(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabDosing)
{
    initClampPictures(); // the selectors' arrow
    ui->setupUi(this);
    store = ui->mivoEdScrewDiam->dataStore();
    // The result is the page's own text, never the controller's RConv_To (which the page
    // does not write): a bound label would show the variable instead of it.
    ui->mivoLabel_11->setVariableName(QString());

    connect(ui->mivoCbConv, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formTabDosing::weightConversion2);
    connect(ui->mivoEdFrom, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->mivoEdScrewDiam, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->mivoEdSpecGrav, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->comboBox, SIGNAL(currentIndexChanged(QString)), this, SLOT(setGravity(QString)));

    weightConversion();
}

formTabDosing::~formTabDosing()
{
    delete ui;
}

void formTabDosing::weightConversion()
{
    const bool strokeToWeight = ui->mivoCbConv->currentIndex() == 1;
    const double diameter = shownNumber(ui->mivoEdScrewDiam);
    const double gravity = shownNumber(ui->mivoEdSpecGrav);
    const double input = shownNumber(ui->mivoEdFrom);
    const double pi = 3.141592653589793;

    double result;
    if (strokeToWeight) {
        const double area = std::pow(diameter / 10, 2) * pi;
        const double perCm = (gravity * area) / 4;
        result = (input * perCm) / 10;
    } else {
        const double tenths = input * 10;
        const double area = std::pow(diameter / 10, 2) * pi;
        result = tenths / ((gravity * area) / 4);
    }
    ui->mivoLabel_11->setText(QString::number(result, 'f', 4));

    ui->title1->setText(trDosing(strokeToWeight ? "Stroke" : "Weight"));
    ui->unit1->setText(trDosing(strokeToWeight ? "mm" : "g"));
    ui->title2->setText(trDosing(strokeToWeight ? "Weight" : "Stroke"));
    ui->unit2->setText(trDosing(strokeToWeight ? "g" : "mm"));
}

void formTabDosing::weightConversion2(int)
{
    weightConversion();
}

void formTabDosing::setGravity(QString text)
{
    // The heading entry carries no density, in any language.
    if (text == QLatin1String("RESIN") || text == trDosing("RESIN"))
        return;
    // The chosen density is stored (the field shows the stored value, never a text of its
    // own), with a history line; the field's change recomputes the result.
    const int index = ui->mivoEdSpecGrav->variableIndex();
    if (!store || index < 0)
        return;
    const std::string repr = text.right(4).trimmed().toStdString();
    ModHistoryLog::logWrite(*store, index, [&] {
        return store->setValueFromRepr(index, repr, ui->mivoEdSpecGrav->displayUnitPtr());
    });
}

void formTabDosing::showEvent(QShowEvent* event)
{
    weightConversion();
    ui->mivoEdScrewDiam->setEnabled(false);

    const int hardware = store ? store->getValueAsInt(std::string("HwCfgInjU")) : 0;
    setTabEnabled(3, hardware != 0);
    for (QWidget* w : {static_cast<QWidget*>(ui->actBarInjU), static_cast<QWidget*>(ui->labelBar1),
                       static_cast<QWidget*>(ui->labelBar2), static_cast<QWidget*>(ui->actBarInjU2),
                       static_cast<QWidget*>(ui->labelBar3)})
        w->setVisible(hardware > 1);
    for (QWidget* w : {static_cast<QWidget*>(ui->actTorqueInjU), static_cast<QWidget*>(ui->labelTorque1),
                       static_cast<QWidget*>(ui->labelTorque2), static_cast<QWidget*>(ui->actRpm_3),
                       static_cast<QWidget*>(ui->mivoUnitLabel_30)})
        w->setVisible(hardware < 2);

    QTabWidget::showEvent(event);
}
