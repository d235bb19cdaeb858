// The installation: `cmake --install` of this build into a temporary folder lays out the
// panel's folder, and the installed program, started from another folder against the
// controller stand-in, runs from its own folder: it reads the installed db.cfg, finds every
// picture and translation, and saves and loads recipes in the installed recipes folder. A
// driver plugin loaded into the program acts as the operator (presscondriver/).
#include "quietport.h"
#include "systempaths.h"

#include <dbregisterloader.h>
#include <plcsimserver.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kBuildDir = QStringLiteral(PRESSCON_BINARY_DIR);

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// The register of a remote variable as the database declares it.
int registerOf(const QByteArray& db, const QString& name)
{
    const QRegularExpression line(QStringLiteral("^var %1 [^\\n]*\\baddr=(\\d+)").arg(name),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(db));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The installed program with its output gathered and the driver's commands.
class Panel {
public:
    explicit Panel(QProcess& process) : m_process(process)
    {
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_err += m_process.readAllStandardError();
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_out += m_process.readAllStandardOutput();
        });
    }
    // Sends a command and waits for the driver's answer; false with the output in `why`.
    bool command(const QString& line, int timeoutMs = 120000)
    {
        m_process.write(line.toUtf8() + '\n');
        return waitFor("driver: done " + line, timeoutMs);
    }
    bool waitFor(const QString& text, int timeoutMs)
    {
        const QByteArray wanted = text.toUtf8();
        const QByteArray failed = "driver: failed";
        (void)QTest::qWaitFor([&] {
            return m_err.contains(wanted) || m_err.contains(failed) || m_process.state() == QProcess::NotRunning;
        }, timeoutMs);
        if (m_err.contains(wanted))
            return true;
        qWarning().noquote() << "no" << text << "from the installed panel; its output:\n" << tail();
        return false;
    }
    QString output() const { return QString::fromUtf8(m_out + m_err); }
    // The end of the output without repeated lines, for a failure's message.
    QString tail() const
    {
        QStringList lines;
        for (const QString& line : output().split(QLatin1Char('\n')))
            if (!lines.contains(line))
                lines << line;
        return lines.join(QLatin1Char('\n')).right(4000);
    }
    QByteArray err() const { return m_err; }

private:
    QProcess& m_process;
    QByteArray m_out;
    QByteArray m_err;
};

} // namespace

class TestInstallation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void layout();
    void installedPanelRunsFromItsFolder();

private:
    QTemporaryDir m_tmp;
    QString m_prefix;
};

void TestInstallation::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_prefix = m_tmp.filePath(QStringLiteral("panel"));
    QProcess install;
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral(PRESSCON_CMAKE_COMMAND),
                  {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), m_prefix});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() == 0,
             install.readAll().constData());
}

// One folder: the programs beside db.cfg, the translations, every picture, the libraries
// and the empty data folders.
void TestInstallation::layout()
{
    QDir panel(m_prefix);
    for (const char* program : {"presscon", "filepush"}) {
        const QFileInfo info(panel.filePath(QLatin1String(program)));
        QVERIFY2(info.isFile() && info.isExecutable(), program);
    }
    QCOMPARE(readAll(panel.filePath("db.cfg")), readAll(kBuildDir + "/db.cfg"));
    for (const char* language : {"eng", "kor", "chn", "ger", "ita"})
        QVERIFY2(panel.exists(QStringLiteral("translations/%1.qm").arg(QLatin1String(language))), language);
    QDirIterator pictures(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image"), QDir::Files);
    int pictureCount = 0;
    while (pictures.hasNext()) {
        pictures.next();
        QCOMPARE(readAll(panel.filePath("image/" + pictures.fileName())), readAll(pictures.filePath()));
        ++pictureCount;
    }
    QVERIFY(pictureCount > 0);
    for (const char* folder : {"production", "history", "recipes", "graphs", "screen_capture", "videos", "SPCdata"})
        QVERIFY2(QFileInfo(panel.filePath(QLatin1String(folder))).isDir(), folder);
    for (const char* library : {"libPressconShell.so", "libPressconPages.so", "libPressconPanel.so", "libMivoEngine.so",
                                "libMivoWidgets.so"})
        QVERIFY2(panel.exists(QStringLiteral("lib/") + QLatin1String(library)), library);
}

// The installed program started elsewhere runs in its folder against the controller named
// by its db.cfg; a recipe is saved into the installed recipes folder and loaded back to
// the controller; no picture or translation is missing.
void TestInstallation::installedPanelRunsFromItsFolder()
{
    const QString dbPath = m_prefix + "/db.cfg";
    QByteArray db = readAll(dbPath);
    const int recipeRegister = registerOf(db, QStringLiteral("PosClOpRo"));
    QVERIFY(recipeRegister > 0);

    // The controller stand-in on a free loopback port, named by the installed db.cfg.
    ControllerSim::PlcSimServer controller("127.0.0.1", 0);
    ControllerSim::DbRegisterLoader::load(controller, dbPath.toStdString(), {});
    std::string error;
    QVERIFY2(controller.start(&error), error.c_str());
    QString text = QString::fromUtf8(db);
    text.replace(QRegularExpression(QStringLiteral("(?m)^(connection \\S+) host=\\S+ port=\\d+")),
                 QStringLiteral("\\1 host=127.0.0.1 port=%1").arg(controller.port()));
    QVERIFY2(text.contains(QStringLiteral(" host=127.0.0.1 port=%1").arg(controller.port())), qPrintable(text.left(300)));
    db = text.toUtf8();
    QVERIFY(writeAll(dbPath, db));

    // Settings of the run's own; every system path inside the temporary folder; no
    // outside program can be found.
    const QString sys = m_tmp.filePath(QStringLiteral("sys"));
    {
        QSettings settings(m_tmp.filePath(QStringLiteral("config/Solvane Soft/presscon.conf")), QSettings::IniFormat);
        for (int k = 0; k < SystemPaths::KeyCount; ++k) {
            const auto key = SystemPaths::Key(k);
            const QString path = SystemPaths::defaultPath(key);
            if (path.startsWith(QLatin1Char('/')))
                settings.setValue(SystemPaths::keyName(key), sys + path);
        }
        settings.setValue(QStringLiteral("opcua/port"), quietPort());
        settings.setValue(QStringLiteral("opcua/listenHost"), QStringLiteral("127.0.0.1"));
    }
    for (const char* folder : {"home", "bin", "elsewhere"})
        QVERIFY(QDir(m_tmp.path()).mkpath(QLatin1String(folder)));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_tmp.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("HOME"), m_tmp.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("PATH"), m_tmp.filePath(QStringLiteral("bin")));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(PRESSCON_DRIVER_DIR));
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("presscondriver"));
    env.remove(QStringLiteral("LD_LIBRARY_PATH"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

    QProcess process;
    Panel panel(process);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(m_tmp.filePath(QStringLiteral("elsewhere")));
    process.start(m_prefix + "/presscon", QStringList());
    QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));
    QVERIFY(panel.waitFor(QStringLiteral("driver: ready"), 60000));

    QVERIFY(panel.command(QStringLiteral("login service mivo-100")));
    QVERIFY(panel.command(QStringLiteral("recipes")));
    QVERIFY(panel.command(QStringLiteral("save INSTALLED")));
    QVERIFY2(panel.err().contains("driver: box Saved File Name : INSTALLED.MOULD"), qPrintable(panel.tail()));
    const QString recipe = m_prefix + "/recipes/INSTALLED.MOULD";
    QByteArray saved = readAll(recipe);
    QVERIFY2(saved.startsWith("# presscon recipe 2\ntype=MOULD\n"), saved.constData());

    // The recipe on disk gets another value; loading it hands that value to the controller.
    const QRegularExpression valueLine(QStringLiteral("(?m)^PosClOpRo=-?\\d+$"));
    const QString oldLine = valueLine.match(QString::fromUtf8(saved)).captured(0);
    QVERIFY2(!oldLine.isEmpty(), saved.constData());
    saved.replace(oldLine.toUtf8(), "PosClOpRo=43210");
    QVERIFY(writeAll(recipe, saved));
    QVERIFY(panel.command(QStringLiteral("load INSTALLED")));
    QVERIFY2(!panel.err().contains("NOT loaded"), qPrintable(panel.tail()));
    QTRY_COMPARE_WITH_TIMEOUT(controller.registers(recipeRegister, 2), (std::vector<uint16_t>{0, 43210}), 10000);

    QVERIFY(panel.command(QStringLiteral("paint")));
    QVERIFY(panel.command(QStringLiteral("quit")));
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // Its working folder was the installation folder, not the folder it was started in.
    QVERIFY(QFile::exists(m_prefix + "/curr_language"));
    QVERIFY(QFile::exists(m_prefix + "/AlarmsHistory.txt"));
    QCOMPARE(QDir(m_tmp.filePath(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());

    // Nothing the pages load is missing.
    const QString output = panel.output();
    for (const char* missing : {"Cannot open file", "Could not create pixmap", "Cannot read image", "qt.svg",
                                "No translations found!", "null pixmap", "is missing and cannot be made"})
        QVERIFY2(!output.contains(QLatin1String(missing)), qPrintable(QLatin1String(missing) + QStringLiteral("\n") + output));
}

QTEST_GUILESS_MAIN(TestInstallation)
#include "tst_installation.moc"
