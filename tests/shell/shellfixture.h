#pragma once
// Shared pieces of the shell tests: the variable database of the main window (the shipped
// fragment behind a connection to the test's controller), settings kept in a temporary
// folder, recorded message boxes and a log that can be searched.
#include "boxrecorder.h"
#include "shippeddb.h"
#include "modalbox.h"
#include "quietport.h"

#include <QAbstractAnimation>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <mutex>

namespace ShellTest {

// The shipped variables (every fragment after the connection's), behind a connection to
// the test's controller (@PLC_HOST@/@PLC_PORT@ for the page harness), plus `extra`.
inline QString dbFixture(const QString& extra = QString())
{
    const QString text = PressconTest::shippedDbForTestController();
    return text.isEmpty() ? text : text + extra;
}

// Keeps the settings store of this process in a temporary folder.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        // A panel under test serves OPC UA on loopback, on a port nobody else holds.
        QSettings s(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        s.setValue(QStringLiteral("opcua/port"), quietPort());
        s.setValue(QStringLiteral("opcua/listenHost"), QStringLiteral("127.0.0.1"));
    }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
};

using BoxRecorder = PressconTest::BoxRecorder;

// Collects the Qt log of the process (debug, warnings and all).
class LogCapture {
public:
    LogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }
    QString text() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    static LogCapture*& instance()
    {
        static LogCapture* current = nullptr;
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        if (LogCapture* c = instance()) {
            std::lock_guard<std::mutex> lock(c->m_mutex);
            c->m_lines.append(text);
        }
    }
    QtMessageHandler m_previous = nullptr;
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

// The sign-in overlay's fades (a second each) run to their end at once: the overlay as the
// fade leaves it, without the frames between. Ended from the event loop, as their own last
// frame ends them. For a test that is not about the fade itself.
inline void endFades(QObject* overlay)
{
    QTimer::singleShot(0, overlay, [overlay] {
        for (QAbstractAnimation* fade : overlay->findChildren<QAbstractAnimation*>())
            if (fade->state() == QAbstractAnimation::Running)
                fade->setCurrentTime(fade->totalDuration());
    });
}

// A translation file that loads (the magic number of an empty .qm file).
inline bool writeEmptyTranslation(const QString& path)
{
    static const unsigned char magic[16] = {0x3C, 0xB8, 0x64, 0x18, 0xCA, 0xEF, 0x9C, 0x95,
                                            0xCD, 0x21, 0x1C, 0xBF, 0x60, 0xA1, 0xBD, 0xDD};
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(reinterpret_cast<const char*>(magic), 16) == 16;
}

} // namespace ShellTest
