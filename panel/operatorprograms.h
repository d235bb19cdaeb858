#pragma once
// The programs the signed-in operator starts from the panel (remote assistance, the web
// browser): one copy of each for the whole panel, whichever page asks, started through the
// process launcher. The main window owns the one instance and ends them all at log-out.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class OperatorPrograms : public QObject {
    Q_OBJECT
public:
    explicit OperatorPrograms(QObject* parent = nullptr);
    ~OperatorPrograms() override;

    // Starts `program` (no arguments) unless it still runs; a program that has ended is
    // started anew. True when it was started now.
    bool start(const QString& program);
    // The program's process while the panel holds it (null before the first start and
    // after endAll()).
    QProcess* process(const QString& program) const;
    // Ends every program started here: asked to end, killed when it has not ended within
    // a few seconds. Nobody waits for them; each is ended by its own process.
    void endAll();

    static constexpr int kEndWaitMs = 3000;

private:
    QHash<QString, QPointer<QProcess>> m_programs;
};
