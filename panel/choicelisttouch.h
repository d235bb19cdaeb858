#pragma once
// The touch rule of every choice list of the application (a QComboBox, bound or not): an
// entry is chosen only by a touch that begins and ends on it in the open list. Qt opens a
// list on the press and takes the release over an entry as the choice, so a swipe that
// began on the closed box would choose the entry it is lifted over. Such a release, and one
// over another entry than the one pressed, is held back here: it chooses nothing and the
// list stays open. Installed once for the whole application:
//
//   ChoiceListTouch::install();
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class QAbstractItemView;

class ChoiceListTouch : public QObject {
public:
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    // The open list the touch began in, and the entry it began on.
    QPointer<QAbstractItemView> m_list;
    QPersistentModelIndex m_entry;
};
