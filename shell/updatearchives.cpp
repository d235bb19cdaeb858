#include "updatearchives.h"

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

#include <cstdio>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("formGeneral", text);
}

const char* const kControllerArchive = "zephra.tar.gz";
const char* const kRebootMarker = "reboot_plc";
const char* const kBootScript = "go.x2";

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

void UpdateArchives::setInstalledSizes(const std::array<qint64, 4>& s)
{
    m_copied[PluginArchive] = s[StartupChecks::WidgetArchive];
    m_copied[ProgramFile] = s[StartupChecks::ProgramFile];
    m_copied[ProgramPackage] = s[StartupChecks::ProgramArchive];
    m_copied[ControllerArchive] = s[StartupChecks::ControllerArchive];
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
                      << sha256(filePath);
}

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

bool UpdateArchives::checkUpdateFiles()
{
    const QString plugin = path(archiveName(PluginArchive));
    if (qualifies(plugin)) {
        logArchive(QStringLiteral("installing"), plugin);
        if (runExitProcedure(QStringLiteral("Closing Application by Mivo plugin libraries update found!"), false))
            return true;
    }
    const QString program = path(archiveName(ProgramFile));
    if (qualifies(program)) {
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
    if (controller.exists() && controller.size() != m_sentSize) {
        if (m_retryWait > 0)
            --m_retryWait;
        else
            sendControllerArchive(controller.size());
    }

    bootScript();
    return false;
}

void UpdateArchives::startScp(const QStringList& files)
{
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

bool UpdateArchives::sendControllerArchive(qint64 size)
{
    const QString archive = QString::fromLatin1(kControllerArchive);
    QString failure;
    if (!isDottedIPv4(m_plcHost)) {
        failure = QStringLiteral("controller host is not a dotted IPv4 address: ") + m_plcHost;
    } else {
        startScp({archive});
        const QString tool = path(QStringLiteral("filepush"));
        const ProcessLauncher::Result first = ProcessLauncher::instance().run(
            tool, {m_plcHost, archive}, QByteArray(), kFilePushTimeoutMs);
        if (!first.ok()) {
            failure = QStringLiteral("filepush of the archive failed, exit code ")
                      + QString::number(first.exitCode);
        } else {
            const ProcessLauncher::Result second = ProcessLauncher::instance().run(
                tool, {m_plcHost, QString::fromLatin1(kRebootMarker)}, QByteArray(), kFilePushTimeoutMs);
            if (!second.ok())
                failure = QStringLiteral("filepush of the reboot marker failed, exit code ")
                          + QString::number(second.exitCode);
        }
    }

    if (!failure.isEmpty()) {
        qDebug().noquote() << "update:" << failure;
        m_retryWait = kRetryRuns;
        emit controllerUpdateFailed(failure);
        if (m_failedShownSize != size) {
            m_failedShownSize = size;
            showBox(tr("Controller update not sent! The PLC update archive could not be sent; "
                       "it will be sent again shortly."),
                    QStringLiteral("Type Ok to proceed."), QMessageBox::Warning, QMessageBox::Ok,
                    QMessageBox::Ok);
        }
        return false;
    }

    // Recorded before the box opens: a run inside the box finds the archive sent.
    m_sentSize = size;
    m_failedShownSize = -1;
    m_updatePending = true;
    logArchive(QStringLiteral("sent to the controller"), path(archive));
    emit controllerUpdateSent();
    showBox(tr("ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"), QStringLiteral("Type Ok to proceed."),
            QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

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
                               QStringLiteral("Type Yes to confirm and reboot.\nType No to reboot later."),
                               QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::Yes);
    if (answer != QMessageBox::Yes || !m_host->saveAlarmsHistory())
        return;
    qDebug() << "Closing Application and reboot by new go.x2 script found!";
    QFile marker(path(QStringLiteral("shutdown")));
    if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
        marker.close();
    QProcess* p = ProcessLauncher::instance().start(
        QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("reboot")}, this,
        ShellSettings::sudoPassword().toUtf8() + '\n');
    if (p)
        connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p, &QObject::deleteLater);
    m_host->endProgram(5000);
}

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
    if (answer == QMessageBox::Yes && serviceUser()) {
        QStringList failed;
        for (int i = 0; i < ArchiveCount; ++i) {
            const Archive a = static_cast<Archive>(i);
            const QFileInfo source(usbFolder + archiveName(a));
            if (!source.exists() || source.size() == m_copied[a])
                continue;
            // Copied under a temporary name and renamed when complete: a failed copy never
            // looks like an update file, and it is offered again.
            const QString target = path(archiveName(a));
            const QString partial = target + QStringLiteral(".part");
            QFile::remove(partial);
            bool ok = QFile::copy(source.filePath(), partial)
                      && QFileInfo(partial).size() == source.size() && replaceFile(partial, target);
            if (!ok)
                QFile::remove(partial);
            qDebug().noquote() << "File " + source.filePath() + " copied as " + target
                                      + " rc=" + (ok ? QStringLiteral("true") : QStringLiteral("false"));
            if (ok) {
                m_copied[a] = source.size();
                logArchive(QStringLiteral("installing from USB"), target);
            } else {
                failed << archiveName(a);
            }
        }
        if (!failed.isEmpty())
            showBox(tr("Copy from the USB stick failed:\n") + failed.join(QLatin1Char('\n')),
                    QStringLiteral("Type Ok to proceed."), QMessageBox::Warning, QMessageBox::Ok,
                    QMessageBox::Ok);
    } else if (answer != QMessageBox::Yes) {
        m_usbScanDone = true;
    }
    m_usbState = 3;
}

void UpdateArchives::scanUsb(const QString& usbFolder)
{
    m_usbList.clear();
    const QFileInfoList entries = QDir(usbFolder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks,
        QDir::Size | QDir::Reversed);
    for (int i = 0; i < entries.size(); ++i) {
        const QFileInfo& entry = entries.at(i);
        for (int a = 0; a < ArchiveCount; ++a) {
            if (entry.fileName() == archiveName(static_cast<Archive>(a)) && entry.size() != m_copied[a]) {
                m_usbList += entry.fileName() + QLatin1Char('\n');
                if (m_usbState < 1)
                    m_usbState = 1;
            }
        }
        if (i == entries.size() - 1 && m_usbState <= 0)
            m_usbScanDone = true;
    }
}

void UpdateArchives::putAwayControllerArchive()
{
    if (m_sentSize == 0)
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
        m_sentSize = 0;
}
