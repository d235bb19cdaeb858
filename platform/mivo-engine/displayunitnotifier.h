#pragma once
// Change notification of the display-unit defaults, for the widget library.
// defaultsChanged() is emitted in the thread that owns this object (the GUI thread):
// directly when the change is made there, queued otherwise.
#include <QObject>

namespace Mivo {

class DisplayUnitNotifier : public QObject {
    Q_OBJECT
public:
    explicit DisplayUnitNotifier(QObject* parent = nullptr);

    // Emits defaultsChanged() in the owner thread.
    void notifyDefaultsChanged();

signals:
    void defaultsChanged();
};

} // namespace Mivo
