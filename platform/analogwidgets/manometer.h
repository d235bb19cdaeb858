#pragma once
// Circular dial gauge: a scale from minimum to maximum with nominal and critical marks and
// the value shown under the needle followed by a suffix.
#include <QFont>
#include <QString>
#include <QWidget>

class AbstractMeter : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double minimum READ minimum WRITE setMinimum)
    Q_PROPERTY(double maximum READ maximum WRITE setMaximum)
    Q_PROPERTY(double nominal READ nominal WRITE setNominal)
    Q_PROPERTY(double critical READ critical WRITE setCritical)
    Q_PROPERTY(double value READ value WRITE setValue)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix)
    Q_PROPERTY(QFont valueFont READ valueFont WRITE setValueFont)
public:
    explicit AbstractMeter(QWidget* parent = nullptr);

    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    double nominal() const { return m_nominal; }
    double critical() const { return m_critical; }
    double value() const { return m_value; }
    QString suffix() const { return m_suffix; }
    QFont valueFont() const { return m_valueFont; }

    // A minimum not below the maximum by more than 0.00001 is ignored.
    void setMinimum(double v);
    // A maximum not above the minimum by more than 0.00001 is ignored.
    void setMaximum(double v);
    void setNominal(double v);
    void setCritical(double v);
    void setSuffix(const QString& s);
    void setValueFont(const QFont& f);

public slots:
    void setValue(double v);
    void setValue(int v);

protected:
    double m_min = 0, m_max = 100, m_nominal = 25, m_critical = 75, m_value = 0;
    QString m_suffix;
    QFont m_valueFont;
};

class ManoMeter : public AbstractMeter {
    Q_OBJECT
public:
    explicit ManoMeter(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
