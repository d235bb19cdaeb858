/*
 * Finds update files in the working folder and on a USB stick and acts on them: the panel's own
 * archives end the program, the controller's archive goes out over the network, and a new boot
 * script is moved into place and followed by a reboot question. scanUsb lists what is new on the
 * stick, askUsbUpdate asks and copies it into the working folder, and checkUpdateFiles picks it up
 * there. A send runs in the background through startPush and pushEnded, with m_step telling which
 * file is under way. Sizes and SHA-256 digests decide what is new: m_copied holds what the panel
 * has, m_sent what the controller got.
 */
#include "updatearchives.h"
#include "filewriter.h"

#include "modalbox.h"
#include "panelstate.h"
#include "processlauncher.h"
#include "processvalues.h"
#include "shellsettings.h"
#include "startupchecks.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>

namespace {

// The texts are marked in the class's own context.
QString tr(const char* text)
{
    return QCoreApplication::translate("UpdateArchives", text);
}

const char* const kControllerArchive = "zephra.tar.gz";
const char* const kRebootMarker = "reboot_plc";
const char* const kBootScript = "go.x2";

// Uses rename() because it replaces an existing target in one step, where QFile::rename refuses
// one. It fails when the two paths lie on different file systems, so callers must handle false.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Exists, writable and not empty: an update file to act on.
bool qualifies(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() && info.isWritable() && info.size() > 0;
}

bool serviceUser()
{
    return PanelState::userSignedIn() && PanelState::currentAccessLevel > 2;
}

} // namespace

// The same name is looked for on the stick and in the working folder, so a copy made by
// askUsbUpdate lands where checkUpdateFiles looks. ArchiveCount is the loop bound and gives an
// empty name.
QString UpdateArchives::archiveName(Archive archive)
{
    switch (archive) {
    case PluginArchive: return QStringLiteral("Mivo-plugin.tar.bz2");
    case ProgramFile: return QStringLiteral("presscon.new");
    case ProgramPackage: return QStringLiteral("presscon.tar.gz");
    case ControllerArchive: return QString::fromLatin1(kControllerArchive);
    case ArchiveCount: break;
    }
    return QString();
}

UpdateArchives::UpdateArchives(Host* host, const QString& plcHost, const QString& workDir,
                               QObject* parent)
    : QObject(parent), m_host(host), m_plcHost(plcHost), m_workDir(workDir)
{
}

UpdateArchives::~UpdateArchives()
{
    // A send cut short here ends the filepush run, which resets its connection: the
    // controller never takes the part for a whole archive.
    if (m_push) {
        // Disconnected first: deleting a running QProcess kills it and waits for its end, and its
        // signals must not reach an object that is being destroyed.
        m_push->disconnect(this);
        delete m_push;
    }
    if (m_step != SendStep::Idle)
        m_host->hideSendNotice();
}

// Both arrays are indexed by StartupChecks::ArchiveIndex, m_copied by Archive. The pairs below
// translate between the two, so neither enum may be used in place of the other.
void UpdateArchives::setInstalledSizes(const std::array<qint64, 4>& s, const std::array<QString, 4>& d)
{
    const std::pair<Archive, StartupChecks::ArchiveIndex> order[] = {
        {PluginArchive, StartupChecks::WidgetArchive},
        {ProgramFile, StartupChecks::ProgramFile},
        {ProgramPackage, StartupChecks::ProgramArchive},
        {ControllerArchive, StartupChecks::ControllerArchive}};
    for (const auto& o : order)
        m_copied[o.first] = {s[o.second], d[o.second]};
}

QString UpdateArchives::path(const QString& name) const
{
    return QDir(m_workDir).filePath(name);
}

bool UpdateArchives::isDottedIPv4(const QString& host)
{
    static const QRegularExpression form(
        QStringLiteral("^([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})\\.([0-9]{1,3})$"));
    const QRegularExpressionMatch m = form.match(host);
    if (!m.hasMatch())
        return false;
    for (int i = 1; i <= 4; ++i)
        if (m.captured(i).toInt() > 255)
            return false;
    return true;
}

// An empty result means that the file could not be opened or read; callers take it as "unknown",
// not as the digest of an empty file.
QString UpdateArchives::sha256(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().toHex());
}

// Returns the size and digest of a regular file, or a default Fingerprint when there is none at
// that path. The digest comes from m_digests as long as size, inode, modification time and change
// time are all unchanged, so repeated runs don't read a large archive again.
UpdateArchives::Fingerprint UpdateArchives::fingerprint(const QString& filePath)
{
    Fingerprint f;
    struct stat st;
    if (::stat(QFile::encodeName(filePath).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return f;
    f.size = qint64(st.st_size);
    // Read again when the file was written, replaced or renamed since: that changes its
    // inode or its change time, which nobody can set back.
    const CachedDigest now {f.size, qint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec, QString()};
    // The absolute path is the key, so that a relative and an absolute spelling of one file share
    // an entry.
    const QString key = QFileInfo(filePath).absoluteFilePath();
    const auto cached = m_digests.constFind(key);
    if (cached != m_digests.constEnd() && cached->size == now.size && cached->inode == now.inode
        && cached->modified == now.modified && cached->changed == now.changed && !cached->sha256.isEmpty()) {
        f.sha256 = cached->sha256;
        return f;
    }
    f.sha256 = sha256(filePath);
    CachedDigest entry = now;
    entry.sha256 = f.sha256;
    // A failed read is stored with an empty digest, which the test above does not accept as a hit:
    // the file is read again at the next call.
    m_digests.insert(key, entry);
    return f;
}

// Compares the cheap way first: another size is a difference without reading the file. With equal
// sizes the digests decide, and when no digest is known for the installed archive, equal size
// counts as the same archive.
bool UpdateArchives::differsFromInstalled(Archive archive, const QFileInfo& candidate)
{
    const Fingerprint& installed = m_copied[archive];
    if (candidate.size() != installed.size)
        return true;
    if (installed.sha256.isEmpty())
        return false;
    const QString digest = fingerprint(candidate.filePath()).sha256;
    // One that cannot be read cannot be installed either.
    return !digest.isEmpty() && digest != installed.sha256;
}

void UpdateArchives::logArchive(const QString& what, const QString& filePath)
{
    const QFileInfo info(filePath);
    // Once per file version: the exit steps are met again at every run while they wait.
    const QString key = what + QLatin1Char('|') + info.absoluteFilePath() + QLatin1Char('|')
                        + QString::number(info.size()) + QLatin1Char('|')
                        + QString::number(info.lastModified().toMSecsSinceEpoch());
    if (m_logged.contains(key))
        return;
    m_logged.insert(key);
    qInfo().noquote() << "update:" << what << info.fileName() << "size" << info.size() << "sha256"
                      << fingerprint(filePath).sha256;
}

// The box belongs to the host and is shared, so every property is set anew at each use. Without a
// box the result is NoButton, which callers must not take for Yes.
int UpdateArchives::showBox(const QString& text, const QString& informative, QMessageBox::Icon icon,
                            QMessageBox::StandardButtons buttons,
                            QMessageBox::StandardButton defaultButton)
{
    QMessageBox* box = m_host->messageBox();
    if (!box)
        return QMessageBox::NoButton;
    box->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    box->setText(text);
    box->setInformativeText(informative);
    box->setIcon(icon);
    box->setStandardButtons(buttons);
    box->setDefaultButton(defaultButton);
    return ModalBox::exec(*box);
}

// The alarm history is saved before anything is closed. When that fails nothing has been shut down
// and false is returned, so the program goes on running and the caller tries its next file.
bool UpdateArchives::runExitProcedure(const QString& text, bool closeGraphFirst, int sleepMs)
{
    if (!m_host->saveAlarmsHistory())
        return false;
    qDebug().noquote() << text;
    if (closeGraphFirst)
        m_host->closeGraphConnection();
    m_host->endProgram(sleepMs);
    return true;
}

// Returns true once the end of the program has been started, false when the program goes on. The
// panel's files are tried in a fixed order and the first one that starts the exit ends the run,
// leaving the others in the folder.
bool UpdateArchives::checkUpdateFiles()
{
    // The panel's own updates end the program: they wait until the controller archive has
    // gone out (or failed), so that no send is cut short.
    if (m_step != SendStep::Idle) {
        bootScript();
        return false;
    }

    const QString plugin = path(archiveName(PluginArchive));
    if (qualifies(plugin)) {
        logArchive(QStringLiteral("installing"), plugin);
        if (runExitProcedure(QStringLiteral("Closing Application by Mivo plugin libraries update found!"), false))
            return true;
    }
    const QString program = path(archiveName(ProgramFile));
    if (qualifies(program)) {
        // Adds the execute bits and keeps the rest, for example 0644 becomes 0755.
        QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner
                                           | QFileDevice::ExeUser | QFileDevice::ExeGroup
                                           | QFileDevice::ExeOther);
        logArchive(QStringLiteral("installing"), program);
        if (runExitProcedure(QStringLiteral("Closing Application by presscon.new found!"), true))
            return true;
    }
    const QString package = path(archiveName(ProgramPackage));
    if (qualifies(package)) {
        logArchive(QStringLiteral("installing"), package);
        if (runExitProcedure(QStringLiteral("Closing Application by presscon.tar.gz found!"), false))
            return true;
    }

    const QFileInfo controller(path(QString::fromLatin1(kControllerArchive)));
    if (controller.isFile() && controller.size() > 0) {
        const Fingerprint archive = fingerprint(controller.filePath());
        // A sent archive stays in the folder until putAwayControllerArchive moves it; this
        // comparison is what keeps each further run from sending it again.
        if (archive != m_sent) {
            // After a failure the same content is held back for m_retryWait runs: with a count of
            // 3, three runs count down to 0 and the fourth sends. An archive with another digest
            // doesn't wait.
            if (m_retryWait > 0 && archive.sha256 == m_failedSha256)
                --m_retryWait;
            else
                startControllerSend(archive);
        }
    }

    bootScript();
    return false;
}

// Copies files to the controller with scp, beside the filepush run and without waiting for it. The
// outcome is just logged here: m_step, the retry and the operator's message depend on filepush
// alone.
void UpdateArchives::startScp(const QStringList& files)
{
    // The "--" ends scp's options, so nothing after it is read as one.
    QStringList arguments {QStringLiteral("-rp"), QStringLiteral("--")};
    arguments << files << QStringLiteral("root@") + m_plcHost + QStringLiteral(":/home/");
    QProcess* p = ProcessLauncher::instance().start(QStringLiteral("scp"), arguments, this);
    if (!p)
        return;
    const bool archive = files.contains(QString::fromLatin1(kControllerArchive));
    connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, p, archive](int code, QProcess::ExitStatus status) {
                p->deleteLater();
                const bool ok = status == QProcess::NormalExit && code == 0;
                qDebug() << "update: scp" << (archive ? "archive" : "marker") << "ended, ok" << ok;
                // The marker follows only a complete copy of the archive.
                if (archive && ok)
                    startScp({QString::fromLatin1(kRebootMarker)});
            });
}

// Starts both ways of sending for one archive. The fingerprint is kept in m_sending for the whole
// send, because the percentage, the retry and the record of what was sent all refer to it.
void UpdateArchives::startControllerSend(const Fingerprint& archive)
{
    m_retryWait = 0;
    if (!isDottedIPv4(m_plcHost)) {
        // Needed on this path too: sendFailed takes from m_sending the digest of the archive that
        // is to wait.
        m_sending = archive;
        sendFailed(QStringLiteral("controller host is not a dotted IPv4 address: ") + m_plcHost);
        return;
    }
    m_sending = archive;
    // Set before startPush, which calls pushEnded directly when the process cannot be started;
    // with the step still Idle that failure would be dropped without a message or a retry wait.
    m_step = SendStep::Archive;
    startScp({QString::fromLatin1(kControllerArchive)});
    startPush(QString::fromLatin1(kControllerArchive));
}

// One filepush run in the background; its end leads to pushEnded.
void UpdateArchives::startPush(const QString& file)
{
    m_pushOutput.clear();
    m_host->showSendNotice(tr("Sending the PLC update, please wait...") + QLatin1Char('\n') + file);
    QProcess* p = ProcessLauncher::instance().start(path(QStringLiteral("filepush")),
                                                    {m_plcHost, file}, this);
    m_push = p;
    if (!p) {
        pushEnded(false, QStringLiteral("filepush cannot be started"));
        return;
    }
    p->setReadChannel(QProcess::StandardOutput);
    connect(p, &QProcess::readyReadStandardOutput, this, [this, p, file] {
        if (p != m_push)
            return;
        // Progress lines "sending [name] total \r"; the last complete one counts.
        m_pushOutput += p->readAllStandardOutput();
        // Output arrives in arbitrary pieces, so just the text up to the last '\r' is used and the
        // rest stays in the buffer for the next piece. From "sending [zephra.tar.gz] 4096 \r" the
        // part between ']' and '\r' is " 4096 ", which gives 4096.
        const int end = m_pushOutput.lastIndexOf('\r');
        if (end < 0)
            return;
        const int start = m_pushOutput.lastIndexOf(']', end);
        bool ok = false;
        const qint64 sent = start < 0 ? -1 : m_pushOutput.mid(start + 1, end - start - 1).trimmed().toLongLong(&ok);
        m_pushOutput.remove(0, end + 1);
        // The percentage is shown for the archive alone, as m_sending.size is not the marker's
        // size; a size of 0 would also divide by zero below.
        if (!ok || m_step != SendStep::Archive || m_sending.size <= 0)
            return;
        // Multiplied before dividing, as whole numbers would otherwise give 0 until the end:
        // 5000000 of 20000000 bytes gives 25. The bound keeps the figure within 0 to 100.
        const qint64 percent = qBound<qint64>(0, sent * 100 / m_sending.size, 100);
        m_host->showSendNotice(tr("Sending the PLC update, please wait...") + QLatin1Char('\n') + file
                               + QLatin1Char(' ') + QString::number(percent) + QStringLiteral(" %"));
    });
    connect(p, &QProcess::readyReadStandardError, this, [this, p] {
        const QByteArray text = p->readAllStandardError().trimmed();
        if (p == m_push && !text.isEmpty())
            qDebug().noquote() << "update: filepush:" << QString::fromLocal8Bit(text);
    });
    connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, p](int code, QProcess::ExitStatus status) {
                if (p != m_push)
                    return;
                // No further signal of this run may come in while the queued pushEnded waits, so
                // each run is ended once.
                p->disconnect(this);
                const bool ok = status == QProcess::NormalExit && code == 0;
                const QString why = status == QProcess::NormalExit
                                        ? QStringLiteral("exit code ") + QString::number(code)
                                        : QStringLiteral("it was stopped");
                // Handled once this signal has returned: the next step may open a box.
                QMetaObject::invokeMethod(this, [this, ok, why] { pushEnded(ok, why); },
                                          Qt::QueuedConnection);
            });
    // QProcess sends no finished() when a program fails to start, so that case is handled here.
    // Other errors are left out: a crash or a kill also ends in finished(), and handling both
    // would end the run twice.
    connect(p, &QProcess::errorOccurred, this, [this, p](QProcess::ProcessError error) {
        if (p != m_push || error != QProcess::FailedToStart)
            return;
        p->disconnect(this);
        QMetaObject::invokeMethod(this, [this] { pushEnded(false, QStringLiteral("it cannot be started")); },
                                  Qt::QueuedConnection);
    });
    // A run that takes longer than any transfer of an archive can is ended.
    QPointer<QProcess> guard(p);
    // Each run gets its own timer. The guard becomes null when its process is deleted, and the
    // comparison with m_push keeps the archive's timer from stopping the marker's run. The kill
    // then comes back through finished() as "it was stopped".
    QTimer::singleShot(kFilePushTimeoutMs, this, [this, guard] {
        if (guard && guard == m_push && guard->state() != QProcess::NotRunning) {
            qDebug() << "update: filepush takes too long, stopped";
            guard->kill();
        }
    });
}

// Moves the send on by one step: archive, then marker, then sendSucceeded. A failure at either
// step goes to sendFailed, and the next attempt begins again with the archive, even when just the
// marker had failed.
void UpdateArchives::pushEnded(bool ok, const QString& why)
{
    if (m_push) {
        // The finished process is let go before startPush below puts a new one in m_push.
        m_push->disconnect(this);
        m_push->deleteLater();
        m_push = nullptr;
    }
    if (m_step == SendStep::Idle)
        return;
    if (!ok) {
        sendFailed(m_step == SendStep::Archive
                       ? QStringLiteral("filepush of the archive failed, ") + why
                       : QStringLiteral("filepush of the reboot marker failed, ") + why);
        return;
    }
    if (m_step == SendStep::Archive) {
        // The marker follows only a complete send of the archive.
        m_step = SendStep::Marker;
        startPush(QString::fromLatin1(kRebootMarker));
        return;
    }
    sendSucceeded();
}

// Returns the send to Idle and sets up the retry before the message opens, so that a run inside
// the box already finds the wait in force. The signal is emitted at every failure.
void UpdateArchives::sendFailed(const QString& failure)
{
    m_step = SendStep::Idle;
    m_host->hideSendNotice();
    qDebug().noquote() << "update:" << failure;
    m_retryWait = kRetryRuns;
    m_failedSha256 = m_sending.sha256;
    emit controllerUpdateFailed(failure);
    // The message appears once per archive content; further failed attempts with the same digest
    // are just logged and signalled, so the operator isn't stopped by the same box at each retry.
    if (m_failedShownSha256 != m_sending.sha256) {
        m_failedShownSha256 = m_sending.sha256;
        showNotice(tr("Controller update not sent! The PLC update archive could not be sent; "
                      "it will be sent again shortly."),
                   QMessageBox::Warning);
    }
}

void UpdateArchives::sendSucceeded()
{
    m_step = SendStep::Idle;
    m_host->hideSendNotice();
    // Recorded before the box opens: a run inside the box finds the archive sent.
    m_sent = m_sending;
    // With both cleared, a later failure of the same content is shown again.
    m_failedSha256.clear();
    m_failedShownSha256.clear();
    m_updatePending = true;
    qInfo().noquote() << "update: sent to the controller" << kControllerArchive << "size" << m_sent.size
                      << "sha256" << m_sent.sha256;
    emit controllerUpdateSent();
    showNotice(tr("ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"), QMessageBox::Information);
}

// Shows a message with an OK button, now or after the question that is open. When no box exists
// the notice is dropped, as showBox then does nothing.
void UpdateArchives::showNotice(const QString& text, QMessageBox::Icon icon)
{
    QMessageBox* box = m_host->messageBox();
    if (box && box->isVisible()) {
        // The shared box holds another question: the notice follows once it is answered,
        // so that the operator's answer never goes to the wrong text.
        auto* once = new QObject(this);
        connect(box, &QDialog::finished, once, [this, box, once, text, icon] {
            // Cut at once, since deleteLater takes effect later and a second finished() in between
            // would repeat the notice.
            QObject::disconnect(box, nullptr, once, nullptr);
            once->deleteLater();
            // The call goes through showNotice again, not showBox, so visibility is checked anew:
            // when two notices waited, the second finds the first one's box open and waits for it
            // in turn.
            QMetaObject::invokeMethod(this, [this, text, icon] { showNotice(text, icon); },
                                      Qt::QueuedConnection);
        });
        return;
    }
    showBox(text, tr("Press OK to proceed."), icon, QMessageBox::Ok, QMessageBox::Ok);
}

// Moves a new boot script one folder up and asks for the reboot. A development install leaves the
// script alone.
void UpdateArchives::bootScript()
{
    const QString script = path(QString::fromLatin1(kBootScript));
    if (PanelState::developmentInstall || !qualifies(script))
        return;
    const QString target = path(QStringLiteral("../") + QLatin1String(kBootScript));
    // Moved before the question: a run inside the box finds it gone.
    if (!replaceFile(script, target)) {
        qDebug() << "update: boot script cannot be moved to" << QDir::cleanPath(target);
        return;
    }
    const int answer = showBox(tr("Boot script updating need the system reboot!"),
                               tr("Press Yes to confirm and reboot.\nPress No to reboot later."),
                               QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes);
    // Without a Yes, or when the alarm history cannot be saved, the program goes on with the
    // script already moved; the question comes back when another script is put into the working
    // folder.
    if (answer != QMessageBox::Yes || !m_host->saveAlarmsHistory())
        return;
    qDebug() << "Closing Application and reboot by new go.x2 script found!";
    FileWriter::write(path(QStringLiteral("shutdown")), QByteArray());
    // With -S sudo reads the password from its standard input instead of a terminal, up to the
    // newline, hence the '\n' at its end.
    QProcess* p = ProcessLauncher::instance().start(
        QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("reboot")}, this,
        ShellSettings::sudoPassword().toUtf8() + '\n');
    if (p)
        connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p, &QObject::deleteLater);
    m_host->endProgram(5000);
}

// Works by m_usbState: 1 is set by scanUsb when something new was found, 2 holds while the
// question is open, so that a run inside the box returns at once, and 3 means it was answered. The
// next call turns 3 into 0, after which a scan can raise the question again. usbFolder must end
// with a slash, as the file name is appended directly.
void UpdateArchives::askUsbUpdate(const QString& usbFolder)
{
    if (m_usbState == 3) {
        m_usbState = 0;
        return;
    }
    if (m_usbState != 1)
        return;
    // Installing is a service task: the question waits for a signed-in user above level 2.
    if (!serviceUser()) {
        // Logged once per wait, not at every call.
        if (!m_levelNoted)
            qDebug() << "update: archives on the USB stick wait for a service user to sign in";
        m_levelNoted = true;
        return;
    }
    m_levelNoted = false;
    m_usbState = 2;
    const int answer = showBox(
        tr("Detected some updates on pen drive as below!\n") + m_usbList
            + tr("Do you really want update the terminal?\n\n"),
        tr("[Yes] to confirm the update.\n") + tr("[No]  to abort   the update.\n"),
        QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // The level is checked again because the user may have been signed out while the box was open.
    // A Yes given then copies nothing and leaves m_usbScanDone unset, unlike a No.
    if (answer == QMessageBox::Yes && serviceUser()) {
        QStringList failed;
        for (int i = 0; i < ArchiveCount; ++i) {
            const Archive a = static_cast<Archive>(i);
            const QFileInfo source(usbFolder + archiveName(a));
            // Tested again, as the stick may have been changed or pulled out since the scan.
            if (!source.exists() || !differsFromInstalled(a, source))
                continue;
            // Copied under a temporary name and renamed when complete: a failed copy never
            // looks like an update file, and it is offered again.
            const QString target = path(archiveName(a));
            const QString partial = target + QStringLiteral(".part");
            // QFile::copy does not overwrite, so a leftover from an interrupted copy would make
            // this one fail.
            QFile::remove(partial);
            // The size is compared before the rename, so a short copy doesn't get the real name.
            bool ok = QFile::copy(source.filePath(), partial)
                      && QFileInfo(partial).size() == source.size() && replaceFile(partial, target);
            if (!ok)
                QFile::remove(partial);
            qDebug().noquote() << "File " + source.filePath() + " copied as " + target
                                      + " rc=" + (ok ? QStringLiteral("true") : QStringLiteral("false"));
            if (ok) {
                // Recorded at once, so the next scan finds this archive equal to the one on the
                // stick and doesn't offer it again.
                m_copied[a] = fingerprint(target);
                logArchive(QStringLiteral("installing from USB"), target);
            } else {
                failed << archiveName(a);
            }
        }
        if (!failed.isEmpty())
            showBox(tr("Copy from the USB stick failed:\n") + failed.join(QLatin1Char('\n')),
                    tr("Press OK to proceed."), QMessageBox::Warning, QMessageBox::Ok,
                    QMessageBox::Ok);
    } else if (answer != QMessageBox::Yes) {
        m_usbScanDone = true;
    }
    m_usbState = 3;
}

// Rebuilds the list of archives on the stick that differ from the installed ones, smallest first,
// for the text of askUsbUpdate. Links are left out.
void UpdateArchives::scanUsb(const QString& usbFolder)
{
    m_usbList.clear();
    const QFileInfoList entries = QDir(usbFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDir::Size | QDir::Reversed);
    for (int i = 0; i < entries.size(); ++i) {
        const QFileInfo& entry = entries.at(i);
        for (int a = 0; a < ArchiveCount; ++a) {
            if (entry.fileName() == archiveName(static_cast<Archive>(a))
                && differsFromInstalled(static_cast<Archive>(a), entry)) {
                m_usbList += entry.fileName() + QLatin1Char('\n');
                // Raised from 0 alone: a scan during the open question (2) or right after the
                // answer (3) must not start a new question.
                if (m_usbState < 1)
                    m_usbState = 1;
            }
        }
        // Reached at the last entry when nothing new was found. A folder without entries doesn't
        // enter the loop and leaves m_usbScanDone as it was.
        if (i == entries.size() - 1 && m_usbState <= 0)
            m_usbScanDone = true;
    }
}

// Moves the controller archive out of the working folder once one has been sent; a size of 0 in
// m_sent means that none was. The folders are tried in turn, as the rename fails where a folder
// doesn't exist, and the loop stops when the archive is gone.
void UpdateArchives::putAwayControllerArchive()
{
    if (m_sent.size == 0)
        return;
    const QString archive = path(QString::fromLatin1(kControllerArchive));
    for (const char* folder : {"../Downloads/", "../Scaricati/"}) {
        if (!QFileInfo::exists(archive))
            break;
        replaceFile(archive, path(QLatin1String(folder) + QLatin1String(kControllerArchive)));
    }
    // Forgotten only once it is gone: an archive left here would be sent again.
    if (QFileInfo::exists(archive))
        qDebug() << "update: sent controller archive cannot be put away" << archive;
    else
        m_sent = Fingerprint();
}
