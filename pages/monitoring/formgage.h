#pragma once
// Dial gauges of injection (or dosing back-) pressure, dosing speed, clamp force and, on
// machines with injection unit configuration 3, pump pressure.
#include <QFrame>
#include <QString>

#include <memory>

class ManoMeter;
class QLabel;
namespace Mivo {
class DataStore;
namespace Widgets {
class Label;
class UnitLabel;
}
}

class formGage : public QFrame {
    Q_OBJECT
public:
    explicit formGage(QWidget* parent = nullptr);
    ~formGage() override;

    // Gauges 1 to 4 (index 0 to 3), for the main window's tests and pictures.
    ManoMeter* gauge(int i) const { return (i >= 0 && i < 4) ? m_gauges[i] : nullptr; }

    void initSetDefault();

public slots:
    void setGage1Value(int val);
    void setGage2Value(int val);
    void setGage3Value(int val);
    void setGage4Value(int val);
    void setGageInit(QString tons, QString screwSize);
    void setValueBar1(int value);
    void setValueBar2(int value);
    void setValueBar3(int value);
    void setValueBar4(int value);
    void initSetValue(QString tons, QString screwSize);

private:
    // The injection unit has a pump (HwCfgInjU 3): the fourth gauge shows it.
    bool m_pump = false;
    // The machine size last given by setGageInit.
    bool m_initGiven = false;
    QString m_initTons;
    QString m_initScrew;
    struct Range {
        double nominal = 0, critical = 0, maximum = 0;
    };
    struct Form;

    void buildForm();
    static void applyRange(ManoMeter* g, double nominal, double critical, double maximum);
    // Gauge 1 scales in the pressure unit shown under it (the header's unit of RActPrsInj).
    enum class Shown { MPa, Kg, Other };
    Shown shownPressureUnit() const;
    // A pressure in RActPrsInj's own unit (MPa) in the unit shown.
    double shownPressure(double native) const;
    // A gauge whose value the controller refuses to serve is shown faded, like the fields.
    void followStale(int gauge, const char* variable);
    void showStale(int gauge, bool stale);

    std::shared_ptr<Mivo::DataStore> m_store;
    ManoMeter* m_gauges[4] = {nullptr, nullptr, nullptr, nullptr};
    std::unique_ptr<Form> m_form;
    // In RActPrsInj's own unit; gauge 1 gets them in the unit shown.
    Range m_injection;
    Range m_backPressure;
    int m_sources[4] = {-1, -1, -1, -1}; // store index of each gauge's value
    bool m_pressureGiven = false;
    int m_lastPressure = 0;
};
