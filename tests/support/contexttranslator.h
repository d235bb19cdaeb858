#pragma once
// A translator that knows a few (context, source) pairs: for checking which texts of a page
// pass through the translator, and under which context.
#include <QMap>
#include <QPair>
#include <QTranslator>

class ContextTranslator : public QTranslator {
public:
    void add(const QString& context, const QString& source, const QString& translation)
    {
        m_entries.insert(qMakePair(context, source), translation);
    }
    bool isEmpty() const override { return m_entries.isEmpty(); }
    QString translate(const char* context, const char* sourceText, const char* = nullptr, int = -1) const override
    {
        return m_entries.value(qMakePair(QString::fromUtf8(context), QString::fromUtf8(sourceText)));
    }

private:
    QMap<QPair<QString, QString>, QString> m_entries;
};
