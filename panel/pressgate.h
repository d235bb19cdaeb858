#pragma once
// Holds a key's press back where the operator may not use the key: a touch on the key (or the
// keyboard's press of the focused key) that its check refuses never reaches it, so the key
// neither looks pressed nor acts on its release or click, whichever it acts on. The check
// tells why itself (as the write gate tells a refusal).
//
//   PressGate::install(this, {ui->pbStart, ui->pbStop}, [this](QAbstractButton*) {
//       return WriteGate::mayChange(*store, tr("Server"));
//   });
#include <QList>
#include <QObject>

#include <functional>

class QAbstractButton;
class QWidget;

class PressGate : public QObject {
public:
    using Check = std::function<bool(QAbstractButton* key)>;

    // Gates `keys` with `mayPress`; the gate lives as long as `owner`.
    static void install(QObject* owner, const QList<QAbstractButton*>& keys, Check mayPress);
    // The event presses a key: a left mouse press, or Space, Select, Enter or Return.
    static bool isPress(const QEvent* event);

    // A touch on one of `widgets` while it is disabled (locked for the operator's level) runs
    // `tell`, which says why as the write gate tells a refusal; the widget acts on nothing.
    // The telling lives as long as `owner`.
    static void explainLocked(QObject* owner, const QList<QWidget*>& widgets, std::function<void(QWidget*)> tell);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PressGate(QObject* owner, Check mayPress);
    Check m_mayPress;
};
