// Benchmark: time from process start to the main window shown, and to all
// pages created, as the median of several fresh processes.
//
//   bench_startup [runs] [db.cfg]
//
// Each run starts this program again as a child ("--child") in a new working folder that
// holds the database and an English translation; the child goes through the program start
// and the main window exactly as presscon does (offscreen) and prints the monotonic clock
// when the window is shown and when the staged page creation has ended. The reference is a
// child that starts Qt and shows an empty window ("--bare"). Prints
// BENCH|<figure>|<measured>|<goal>|<reference> lines.
#include "formgeneral.h"
#include "programstart.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

qint64 monotonicMs()
{
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

int bareChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(768, 1366);
    window.show();
    QTimer::singleShot(0, [] {
        std::printf("shown %lld\nloaded %lld\n", static_cast<long long>(monotonicMs()),
                    static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        std::_Exit(0);
    });
    return app.exec();
}

int child(int argc, char* argv[])
{
    ProgramStart::prepareApplication();
    QApplication app(argc, argv);
    ProgramStart::setupApplication();
    ProgramStart::readWorkingFolder(QCoreApplication::arguments());
    PanelState::applicationDir = QDir::currentPath(); // the database lies in the run folder

    auto* window = new formGeneral(nullptr);
    PanelState::mainWindow = window;
    window->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
    window->exitProgram = [](int) {};
    window->setMouseTracking(true);
    window->show();
    const qint64 shown = monotonicMs();
    auto* poll = new QTimer(&app);
    QObject::connect(poll, &QTimer::timeout, [&] {
        if (!window->pagesLoaded)
            return;
        std::printf("shown %lld\nloaded %lld\n", static_cast<long long>(shown),
                    static_cast<long long>(monotonicMs()));
        std::fflush(stdout);
        std::_Exit(0); // skip the teardown: only the start is measured
    });
    poll->start(1);
    return app.exec();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return child(argc, argv);
    if (argc > 1 && QByteArray(argv[1]) == "--bare")
        return bareChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 7;
    const QString db = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                : QFileInfo(QStringLiteral(PRESSCON_SCREENS_DIR)).dir().filePath("db.cfg");
    if (!QFileInfo::exists(db)) {
        std::fprintf(stderr, "no database %s\n", qPrintable(db));
        return 1;
    }
    std::vector<double> toShown, toLoaded, bare;
    auto launch = [&](const char* mode, qint64* shown, qint64* loaded, qint64* start) {
        QTemporaryDir folder;
        QFile::copy(db, folder.filePath("db.cfg"));
        QDir(folder.path()).mkpath("translations");
        {
            static const unsigned char magic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                                    0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
            QFile qm(folder.filePath("translations/eng.qm"));
            qm.open(QIODevice::WriteOnly);
            qm.write(reinterpret_cast<const char*>(magic), 16);
        }
        QProcess run;
        run.setWorkingDirectory(folder.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_CONFIG_HOME", folder.filePath("config"));
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::SeparateChannels);
        *start = monotonicMs();
        run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(mode)});
        if (!run.waitForFinished(120000)) {
            run.kill();
            return false;
        }
        *shown = *loaded = 0;
        for (const QByteArray& line : run.readAllStandardOutput().split('\n')) {
            if (line.startsWith("shown "))
                *shown = line.mid(6).toLongLong();
            else if (line.startsWith("loaded "))
                *loaded = line.mid(7).toLongLong();
        }
        return *shown && *loaded;
    };
    for (int i = 0; i < runs; ++i) {
        qint64 shown = 0, loaded = 0, start = 0;
        if (!launch("--child", &shown, &loaded, &start)) {
            std::fprintf(stderr, "run %d gave no times\n", i);
            return 1;
        }
        toShown.push_back(double(shown - start));
        toLoaded.push_back(double(loaded - start));
        std::printf("run %d: window shown after %lld ms, pages loaded after %lld ms\n", i + 1,
                    static_cast<long long>(shown - start), static_cast<long long>(loaded - start));
        if (launch("--bare", &shown, &loaded, &start))
            bare.push_back(double(shown - start));
    }
    std::printf("median of %d runs: window shown %.0f ms, all pages loaded %.0f ms\n", runs,
                median(toShown), median(toLoaded));
    const QString ref = QStringLiteral("empty Qt window shown: %1 ms").arg(bare.empty() ? 0.0 : median(bare), 0, 'f', 0);
    std::printf("BENCH|start-up until the main window is shown (median of %d)|%.0f ms|-|%s\n", runs,
                median(toShown), qPrintable(ref));
    std::printf("BENCH|start-up until every page is created (median of %d)|%.0f ms|< 2000 ms|%s\n", runs,
                median(toLoaded), qPrintable(ref));
    return 0;
}
