/*
 * Drives four dials showing injection or dosing pressure, dosing speed, clamping force and pump
 * pressure. The constructor builds the widgets first, because the data store is taken from one of
 * the labels, then places a dial over each frame. Force and pump values arrive from labels bound
 * to controller variables, while pressure and speed are handed in through their setters. Scales
 * come from fixed figures per machine size or from limits in the store, and are set again when the
 * machine data or the unit system changes. Pressures stay in the controller's unit and are
 * converted only when drawn.
 */
#include "formgage.h"
#include "storewatch.h"
#include "manometer.h"

#include "processvalues.h"

#include "datastore.h"
#include "displayunit.h"
#include "storenotifier.h"

#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QDebug>
#include <QGraphicsOpacityEffect>
#include <QLabel>

namespace {
// A single bit, number 23 counted from 0, tested as a mask against PanelState::statusFlags.
const int kDosingActive = 0x800000;

// One decimal: the value is formatted with one decimal and read back.
double oneDecimal(double v)
{
    // Going through text drops further decimals and leaves the double nearest to the printed
    // number: 12.3456 becomes "12.3" and then 12.3.
    return QString::number(v, 'f', 1).toDouble();
}

// For raw values counted in steps of 0.1: 1234 gives 123.4, and -20 gives -2.0.
double tenths(int raw)
{
    return oneDecimal(raw * 0.1);
}
} // namespace

// The child widgets are created in buildForm with the form as parent, so Qt deletes them; these
// pointers only refer to them.
struct formGage::Form {
    QFrame* frames[4] = {nullptr, nullptr, nullptr, nullptr};
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    Mivo::Widgets::UnitLabel* mivoUnitLabel_6 = nullptr;
    Mivo::Widgets::Label* realTon = nullptr;
    Mivo::Widgets::Label* realPump = nullptr;
};

formGage::formGage(QWidget* parent) : QFrame(parent), m_form(new Form)
{
    buildForm();
    // Needs buildForm to have run, since realTon does not exist before it.
    m_store = m_form->realTon->dataStore();

    for (int i = 0; i < 4; ++i) {
        m_gauges[i] = new ManoMeter(this);
        m_gauges[i]->setValueFont(font());
        // The frame serves only as a placeholder for position and size. It is hidden afterwards so
        // that it does not lie under the dial.
        m_gauges[i]->setGeometry(m_form->frames[i]->geometry());
        m_form->frames[i]->hide();
    }

    QFont big(QStringLiteral("DS-Digital"), 40, QFont::Bold);
    QFont small(QStringLiteral("DS-Digital"), 30, QFont::Bold);
    m_gauges[0]->setFont(big);
    m_gauges[1]->setFont(big);
    m_gauges[2]->setFont(small);
    m_gauges[3]->setFont(small);
    for (ManoMeter* g : m_gauges)
        g->setSuffix(QString());

    connect(m_form->realTon, &Mivo::Widgets::Label::integerVariableValueChanged, this, &formGage::setGage3Value);
    // Shared by the change signal and the start value below. Values that come while the pump dial
    // is switched off are dropped, not stored.
    const auto pumpValue = [this](int value) {
        if (m_pump)
            setGage4Value(value);
    };
    connect(m_form->realPump, &Mivo::Widgets::Label::integerVariableValueChanged, this, pumpValue);
    // Everything below reads or watches the store, so without one the form keeps the default
    // scales and stops here.
    if (!m_store) {
        initSetDefault();
        return;
    }
    followStale(0, "RActPrsInj");
    followStale(1, "RActSpdDos");
    followStale(2, "RActStrG");
    followStale(3, "LAI_Tab5");
    // One connection serves all four dials: the reported index is compared with the indexes that
    // followStale recorded.
    connect(m_store->notifier(), &Mivo::StoreNotifier::staleChanged, this, [this](int index, bool stale) {
        for (int i = 0; i < 4; ++i)
            if (m_sources[i] == index)
                showStale(i, stale);
    });
    // The pump gauge follows the controller's injection unit configuration.
    StoreWatch::follow(this, *m_store, {"HwCfgInjU"}, [this] {
        // The dial is shown only for configuration 3; a variable the store does not know counts as
        // no pump.
        m_pump = m_store->indexOf("HwCfgInjU") >= 0 && m_store->getValueAsInt("HwCfgInjU") == 3;
        m_gauges[3]->setVisible(m_pump);
        m_form->label_4->setVisible(m_pump);
        // pumpValue dropped whatever came while m_pump was false, so the present value is read
        // again when the dial is switched on.
        if (m_pump && m_form->realPump->variableIndex() >= 0)
            setGage4Value(m_store->getValueAsInt(m_form->realPump->variableIndex()));
    });
    // The force and pump dials start from the controller's values, not only at their changes.
    StoreWatch::showKnownValue(this, *m_form->realTon, [this](int v) { setGage3Value(v); });
    StoreWatch::showKnownValue(this, *m_form->realPump, pumpValue);
    // The scales follow the machine data and the unit system they are drawn from.
    StoreWatch::follow(this, *m_store, {"MachineModel", "MaxPrsSInj", "MaxDosBkPrs", "MaxLAI_Tab5", "ConvUnitSel"}, [this] {
        // Once a machine size has been given through setGageInit it keeps priority over the
        // defaults at each later change.
        if (m_initGiven)
            initSetValue(m_initTons, m_initScrew);
        else
            initSetDefault();
    });
    // A pressure shown before the unit system changed is shown again in the new unit.
    StoreWatch::follow(this, *m_store, {"ConvUnitSel"}, [this] {
        // Before the first setGage1Value call there is no reading to repeat.
        if (m_pressureGiven)
            setGage1Value(m_lastPressure);
    }, StoreWatch::Later);
}

// Form is a complete type only in this file, so the destructor has to be defined here for the form
// data to be deleted.
formGage::~formGage() = default;

void formGage::buildForm()
{
    setObjectName(QStringLiteral("formGage"));
    resize(696, 300);
    setFrameShape(QFrame::NoFrame);
    // The selector matches the object name set above; renaming the form without changing it here
    // loses the background.
    setStyleSheet(QStringLiteral("QFrame#formGage { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    const QRect boxes[4] = {{20, 20, 211, 211}, {465, 20, 211, 211}, {283, 0, 130, 130}, {283, 150, 130, 130}};
    for (int i = 0; i < 4; ++i) {
        m_form->frames[i] = new QFrame(this);
        m_form->frames[i]->setObjectName(QStringLiteral("frame%1").arg(i + 1));
        m_form->frames[i]->setGeometry(boxes[i]);
    }

    auto caption = [this](const char* name, const QRect& r, const QString& family, int pt, const QString& text) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(r);
        QFont f(family, pt);
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: rgb(60, 60, 60);"));
        l->setText(text);
        return l;
    };
    // The text ends in a line break to keep a second line free, where the unit label is laid over
    // the caption.
    m_form->label = caption("label", {50, 235, 150, 55}, QStringLiteral("나눔고딕"), 12, tr("Injection pressure\n"));
    m_form->label_2 = caption("label_2", {465, 235, 211, 55}, QStringLiteral("NanumGothic"), 12, tr("Dosing speed\n(rpm)"));
    m_form->label_3 = caption("label_3", {278, 130, 140, 20}, QStringLiteral("NanumGothic"), 10, tr("Force (ton)"));
    m_form->label_4 = caption("label_4", {276, 280, 140, 20}, QStringLiteral("NanumGothic"), 10, tr("Pump pressure (bar)"));

    m_form->mivoUnitLabel_6 = new Mivo::Widgets::UnitLabel(this);
    m_form->mivoUnitLabel_6->setObjectName(QStringLiteral("mivoUnitLabel_6"));
    m_form->mivoUnitLabel_6->setGeometry(100, 260, 51, 27);
    m_form->mivoUnitLabel_6->setFont(QFont(QStringLiteral("Ubuntu"), 12));
    m_form->mivoUnitLabel_6->setAlignment(Qt::AlignCenter);
    m_form->mivoUnitLabel_6->setStyleSheet(QStringLiteral("border: none;"));
    m_form->mivoUnitLabel_6->setDisplayParenthesis(true);
    m_form->mivoUnitLabel_6->setVariableName("RActPrsInj");

    // Both labels lie outside the 696 x 300 form (y 420 and x 820) and so are not seen. They exist
    // to receive their variable and signal its changes; enlarging the form could bring them into
    // view.
    auto hidden = [this](const char* name, const QPoint& at, const char* var, const QString& text) {
        auto* l = new Mivo::Widgets::Label(this);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(QRect(at, QSize(61, 21)));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: rgb(0, 105, 165);"));
        l->setVariableName(var);
        l->setText(text);
        return l;
    };
    m_form->realTon = hidden("realTon", {310, 420}, "RActStrG", QStringLiteral("-2.0"));
    m_form->realPump = hidden("realPump", {820, 370}, "LAI_Tab5", QStringLiteral("-1.4"));

    m_form->frames[0]->raise();
    m_form->label->raise();
    // Raised last, because it lies inside the caption's rectangle and must stay above it.
    m_form->mivoUnitLabel_6->raise();
}

void formGage::applyRange(ManoMeter* g, double nominal, double critical, double maximum)
{
    g->setNominal(nominal);
    g->setCritical(critical);
    g->setMaximum(maximum);
}

// An empty unit text counts as MPa. The comparison is exact, so any other spelling ends up as
// Other.
formGage::Shown formGage::shownPressureUnit() const
{
    const QString unit = m_form->mivoUnitLabel_6->displayUnit();
    if (unit == QLatin1String("Kg/cm2"))
        return Shown::Kg;
    if (unit.isEmpty() || unit == QLatin1String("MPa"))
        return Shown::MPa;
    return Shown::Other;
}

// Both units are taken from the unit label, so the dial's figures agree with the unit printed
// below it.
double formGage::shownPressure(double native) const
{
    return Mivo::DisplayUnit::convert(native, m_form->mivoUnitLabel_6->nativeUnitPtr(),
                                      m_form->mivoUnitLabel_6->displayUnitPtr());
}

// Records the variable's store index for the staleChanged connection and shows the present state
// at once. A negative index means the store does not know the variable, and the dial keeps its
// normal look.
void formGage::followStale(int gauge, const char* variable)
{
    m_sources[gauge] = m_store->indexOf(variable);
    if (m_sources[gauge] >= 0)
        showStale(gauge, m_store->isStale(m_sources[gauge]));
}

void formGage::showStale(int gauge, bool stale)
{
    ManoMeter* g = m_gauges[gauge];
    g->setProperty("stale", stale);
    if (stale) {
        // A new effect is needed each time: the widget owns its effect, and setGraphicsEffect
        // deletes the one set before.
        auto* look = new QGraphicsOpacityEffect(g);
        look->setOpacity(0.4);
        g->setGraphicsEffect(look);
    } else {
        g->setGraphicsEffect(nullptr);
    }
}

void formGage::setGage1Value(int val)
{
    m_pressureGiven = true;
    m_lastPressure = val;
    // The flag is read with each value, so a change between injecting and dosing reaches the scale
    // and caption with the next pressure.
    const bool dosing = (PanelState::statusFlags & kDosingActive) != 0;
    ManoMeter* g = m_gauges[0];
    const Range& set = dosing ? m_backPressure : m_injection;
    const Range shown = {shownPressure(set.nominal), shownPressure(set.critical), shownPressure(set.maximum)};
    // The nominal mark stands for the whole scale. With limits of 2000 and 250 the marks are 160
    // and 20 before conversion, so the start of dosing changes scale and caption, while further
    // values leave them alone.
    if (g->nominal() != shown.nominal) {
        applyRange(g, shown.nominal, shown.critical, shown.maximum);
        m_form->label->setText(dosing ? tr("Dosing backpressure\n") : tr("Injection pressure\n"));
    }
    setValueBar1(val);
}

void formGage::setGage2Value(int val)
{
    setValueBar2(val);
}

void formGage::setGage3Value(int val)
{
    setValueBar3(val);
}

void formGage::setGage4Value(int val)
{
    setValueBar4(val);
}

void formGage::setGageInit(QString tons, QString screwSize)
{
    // Remembered so that a later change of machine data or unit repeats this choice instead of
    // falling back to the defaults.
    m_initGiven = true;
    m_initTons = tons;
    m_initScrew = screwSize;
    initSetValue(tons, screwSize);
}

void formGage::setValueBar1(int value)
{
    // Tenths are scaled first, then converted, and rounded last, since the conversion can bring in
    // new decimals.
    m_gauges[0]->setValue(oneDecimal(shownPressure(value * 0.1)));
}

void formGage::setValueBar2(int value)
{
    // The speed comes in whole units and is not divided by ten like the other three.
    m_gauges[1]->setValue(value);
}

void formGage::setValueBar3(int value)
{
    m_gauges[2]->setValue(tenths(value));
}

void formGage::setValueBar4(int value)
{
    m_gauges[3]->setValue(tenths(value));
}

void formGage::initSetDefault()
{
    // A missing store or variable reads as 0, which lets the defaults be set without a controller.
    auto readInt = [this](const char* name) {
        return (m_store && m_store->indexOf(name) >= 0) ? m_store->getValueAsInt(name) : 0;
    };
    auto readFloat = [this](const char* name) {
        return (m_store && m_store->indexOf(name) >= 0) ? double(m_store->getValueAsFloat(name)) : 0.0;
    };

    ManoMeter* g2 = m_gauges[1];
    g2->setMinimum(0);
    applyRange(g2, 200, 450, 520);

    ManoMeter* g3 = m_gauges[2];
    // Models other than 7 and 8 leave the force scale as it was.
    const int model = readInt("MachineModel");
    if (model == 7) {
        g3->setMinimum(0);
        applyRange(g3, 80, 100, 120);
    } else if (model == 8) {
        g3->setMinimum(0);
        applyRange(g3, 110, 130, 150);
    }

    ManoMeter* g1 = m_gauges[0];
    g1->setMinimum(0);
    if (shownPressureUnit() == Shown::Kg)
        applyRange(g1, 1057.4, 1529.6, 2040);
    else
        applyRange(g1, shownPressure(103.7), shownPressure(150), shownPressure(180));

    const double p = readFloat("MaxPrsSInj");
    // The limit is in tenths, so 0.1 gives the limit itself, with the nominal mark at 80 % and the
    // end at 120 %: 2000 gives 160, 200 and 240. Kept unconverted; setGage1Value converts at each
    // use.
    m_injection = {0.08 * p, 0.1 * p, 0.12 * p};
    const double b = readFloat("MaxDosBkPrs");
    m_backPressure = {0.08 * b, 0.1 * b, 0.12 * b};

    const int m = readInt("MaxLAI_Tab5");
    qDebug() << "dval=" << m;
    // Also from tenths, at 25 %, 75 % and 100 % of the limit: 2000 gives 50, 150 and 200.
    applyRange(m_gauges[3], 0.025 * m, 0.075 * m, 0.1 * m);
}

void formGage::initSetValue(QString tons, QString screwSize)
{
    ManoMeter* g1 = m_gauges[0];
    ManoMeter* g2 = m_gauges[1];
    ManoMeter* g3 = m_gauges[2];
    const Shown units = shownPressureUnit();

    if (tons == QLatin1String("170")) {
        struct Row {
            const char* screw;
            double metric[3];
            double kg[3];
        };
        // Scales per screw size as nominal, critical and maximum, held ready for both units, so no
        // conversion is applied to them.
        static const Row rows[] = {
            {"36", {112.5, 225, 300}, {1147.2, 2295, 3060}},
            {"40", {91.5, 183, 250}, {933, 1866, 2550}},
            {"45", {72.5, 145, 200}, {740, 1480, 2040}},
        };
        const Row* hit = nullptr;
        for (const Row& r : rows)
            if (screwSize == QLatin1String(r.screw))
                hit = &r;
        if (!hit)
            initSetDefault();
        else if (units == Shown::MPa)
            applyRange(g1, hit->metric[0], hit->metric[1], hit->metric[2]);
        else if (units == Shown::Kg)
            applyRange(g1, hit->kg[0], hit->kg[1], hit->kg[2]);
        // Must follow the fallback above, which sets the speed dial too: with an unlisted screw
        // its 200/450/520 is replaced here by 175/350/470.
        applyRange(g2, 175, 350, 470);
        applyRange(g3, 150, 170, 190);
    } else if (tons == QLatin1String("220")) {
        initSetDefault();
        applyRange(g3, 200, 240, 220);
    } else if (tons == QLatin1String("300")) {
        if (screwSize == QLatin1String("50"))
            applyRange(g1, shownPressure(117.5), shownPressure(235), shownPressure(320));
        else if (screwSize == QLatin1String("55"))
            applyRange(g1, shownPressure(97.5), shownPressure(195), shownPressure(260));
        else if (screwSize == QLatin1String("60"))
            applyRange(g1, shownPressure(82.5), shownPressure(165), shownPressure(220));
        else
            initSetDefault();
        // Placed after the screw choice for the same reason: initSetDefault may already have set
        // both dials.
        applyRange(g2, 125, 250, 340);
        applyRange(g3, 280, 300, 320);
    } else {
        initSetDefault();
    }
}
