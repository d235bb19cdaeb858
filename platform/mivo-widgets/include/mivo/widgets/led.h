#pragma once
// A lamp: draws the picture of the choice entry whose value equals the variable's value
// (a bool counts 0/1); no matching entry draws nothing. setChoices takes "value:path"
// entries, split at the first ':'; a later call replaces the list; empty or malformed
// entries are ignored. Paths are absolute or relative to the working folder; SVG files are
// drawn through QtSvg, other pictures as raster images, scaled to the widget.
#include "mivo/widgets/boundwidget.h"

#include <QWidget>
#include <QPair>
#include <QStringList>
#include <QVector>

namespace Mivo {
namespace Widgets {

class LED : public QWidget, public BoundWidget {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(bool trace READ trace WRITE setTrace)
    Q_PROPERTY(int refresh READ refresh WRITE setRefresh)
    Q_PROPERTY(bool raw READ raw WRITE setRaw)
    Q_PROPERTY(bool descriptionAppend READ descriptionAppend WRITE setDescriptionAppend)
    Q_PROPERTY(bool displayParenthesis READ displayParenthesis WRITE setDisplayParenthesis)
    Q_PROPERTY(int emitInterval READ emitInterval WRITE setEmitInterval)
    Q_PROPERTY(QStringList choices READ choices WRITE setChoices)
public:
    explicit LED(QWidget* parent = nullptr);
    ~LED() override;
    void setChoices(const QStringList& choices);
    QStringList choices() const { return m_choiceTexts; }
    // The picture path shown now ("" when none).
    QString currentPicture() const;
    QSize sizeHint() const override { return QSize(20, 20); }

protected:
    void display(Refresh why, bool changed) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_choiceTexts;
    QVector<QPair<int, QString>> m_entries;
};

} // namespace Widgets
} // namespace Mivo
