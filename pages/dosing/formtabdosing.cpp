#include "formtabdosing.h"
#include "ui_formtabdosing.h"
#include "storewatch.h"
#include "unitcaption.h"

#include "clamppictures.h"
#include "wheelpassthrough.h"
#include "writegate.h"

#include "datastore.h"

#include <QCoreApplication>
#include <QDebug>

#include <cmath>
#include <limits>

namespace {

// The number a field shows; anything that is not a plain C-locale number counts as 0.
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
    UnitCaption::follow(ui->label_66, ui->mivoEdPosShONz, [](const QString& unit) {
        return tr("(%1) Cross-Head position for Nozzle advance").arg(unit);
    });

    connect(ui->mivoCbConv, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formTabDosing::weightConversion2);
    connect(ui->mivoEdFrom, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->mivoEdScrewDiam, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->mivoEdSpecGrav, &QLineEdit::textChanged, this, &formTabDosing::weightConversion);
    connect(ui->comboBox, SIGNAL(currentIndexChanged(QString)), this, SLOT(setGravity(QString)));
    // Its choice writes the specific gravity: a wheel over the closed list scrolls the page.
    WheelPassThrough::install(ui->comboBox);

    weightConversion();
    // The injection unit tab and read-outs follow the controller's hardware configuration.
    if (store)
        StoreWatch::follow(this, *store, {"HwCfgInjU"}, [this] { applyInjectionUnit(); }, StoreWatch::Later);
}

formTabDosing::~formTabDosing()
{
    delete ui;
}

double formTabDosing::storedNumber(Mivo::Widgets::EditInteger* field) const
{
    const int index = field->variableIndex();
    if (!store || index < 0)
        return shownNumber(field);
    return store->getValueAsFloat(index) / std::pow(10.0, field->variableDescr().decimals);
}

void formTabDosing::weightConversion()
{
    const bool strokeToWeight = ui->mivoCbConv->currentIndex() == 1;
    // The stored values, in the variables' own units (mm, g/cm3): the fields may show
    // another unit.
    const double diameter = storedNumber(ui->mivoEdScrewDiam);
    const double gravity = storedNumber(ui->mivoEdSpecGrav);
    const double input = storedNumber(ui->mivoEdFrom);
    const double pi = 3.141592653589793;

    double result;
    if (strokeToWeight) {
        const double area = std::pow(diameter / 10, 2) * pi;
        const double perCm = (gravity * area) / 4;
        result = (input * perCm) / 10;
    } else {
        const double tenths = input * 10;
        const double area = std::pow(diameter / 10, 2) * pi;
        const double perCm = (gravity * area) / 4;
        result = perCm != 0.0 ? tenths / perCm : std::numeric_limits<double>::quiet_NaN();
    }
    // A density or diameter of 0 leaves no stroke for a weight: no number then.
    ui->mivoLabel_11->setText(std::isfinite(result) ? QString::number(result, 'f', 4) : QStringLiteral("??????"));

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
    bool ok = false;
    const double density = text.right(4).trimmed().toDouble(&ok);
    const int index = ui->mivoEdSpecGrav->variableIndex();
    if (!ok || !store || index < 0)
        return;
    // The chosen density is the resin's specific gravity from now on: the operator's entry,
    // through the write gate like one on the keypad.
    const int raw = int(std::lround(density * std::pow(10.0, ui->mivoEdSpecGrav->variableDescr().decimals)));
    QString why;
    if (!WriteGate::set(*store, index, raw, WriteGate::Origin::Operator, &why)) {
        qWarning() << "formTabDosing: resin density not stored:" << why;
        ui->comboBox->setCurrentIndex(0);
    }
}

void formTabDosing::showEvent(QShowEvent* event)
{
    weightConversion();
    ui->mivoEdScrewDiam->setEnabled(false);
    applyInjectionUnit();
    QTabWidget::showEvent(event);
}

void formTabDosing::applyInjectionUnit()
{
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
}
