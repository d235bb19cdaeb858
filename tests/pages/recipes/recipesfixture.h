#pragma once
// Shared set-up of the recipes tests: a settings store of the test's own, a working folder
// that stands for the program's folder (with "recipes" and a USB stick folder in it), a
// stand-in main window with the message frame and the picture preview, and a box handler
// that records every box and answers from a queue.
#include "modalbox.h"
#include "pageharness.h"
#include "panelstate.h"
#include "processvalues.h"
#include "returnkey.h"
#include "recordingprocesslauncher.h"
#include "servicevalues.h"
#include "systempaths.h"
#include "tformmhasso.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace RecipesTest {

// Keeps the settings store of this process in a temporary folder.
class IsolatedSettings {
public:
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

struct Box {
    QString text;
    QString informativeText;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString title;
    Qt::WindowFlags flags;
};

// Records every box; answers with the queued answers (PressconTest::kReturnKey: Return
// pressed on the box shown), then with Yes for questions and Ok for notices.
class Boxes {
public:
    Boxes()
    {
        ModalBox::setHandler([this](QMessageBox& box) {
            if (onBox)
                onBox();
            list.append({box.text(), box.informativeText(), box.icon(), box.standardButtons(), box.windowTitle(),
                         box.windowFlags()});
            if (!answers.isEmpty()) {
                const int answer = answers.takeFirst();
                return answer == PressconTest::kReturnKey ? PressconTest::answerWithReturn(box) : answer;
            }
            return int((box.standardButtons() & QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
        });
    }
    ~Boxes() { ModalBox::setHandler({}); }
    QStringList texts() const
    {
        QStringList t;
        for (const Box& b : list)
            t << b.text;
        return t;
    }
    QList<Box> list;
    QList<int> answers;
    // Called as each box opens, before it is answered.
    std::function<void()> onBox;
};

// A stand-in for the main window: the preview and message frame it hands to the recipes page.
class MainWindowStandIn : public QWidget {
public:
    MainWindowStandIn()
    {
        frameMsg = new QFrame(this);
        frameMsg->setObjectName(QStringLiteral("frameMsg"));
        frameMsg->hide();
        preview = new QLabel(this);
        preview->setObjectName(QStringLiteral("lbImagePreview"));
        preview->setGeometry(0, 1072, 767, 278);
        preview->setVisible(false);
    }
    QFrame* frameMsg;
    QLabel* preview;
};

inline const char* dbText()
{
    return R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var SDINP01 bool remote=plc regs=1 addr=100
var MoldIDCode cstring len=64 remote=plc addr=200
var WhareIDCode cstring len=64
var RSRicArt bool
var RActPosDieH int dec=2 unit=mm default=123.45
var RSMlTck int dec=2 unit=mm remote=plc addr=300 recipe=MOULD
var EnJsonApp bool
var IDJsonApp int
var MICustName cstring len=64
var MIMachModel cstring len=64
var RStatVexo int
var PosClOp int dec=2 unit=mm min=0 max=900 remote=plc addr=310 recipe=MOULD
var MouldNote cstring len=32 recipe=MOULD
var BarrelSet int dec=1 remote=plc addr=320 recipe=SETUP
var DriveGain real recipe=DRIVES
)";
}

// Puts the process-wide values the page reads into a known state.
inline void resetPanelState(const QString& appDir)
{
    PanelState::applicationDir = appDir;
    PanelState::currentAccessLevel = 3;
    PanelState::statusFlags = 0;
    PanelState::clavoraEnabled = false;
    PanelState::currentMould = QStringLiteral("OLD");
    PanelState::currentSetup = QStringLiteral("OLDSET");
    PanelState::heaterBoardAssociation = 0;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(bytes) == bytes.size();
}

// A small picture, `side` pixels square, as a file of `format` ("png", "jpg", "bmp") holds it.
inline QByteArray pictureBytes(const QByteArray& format, int side = 8)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format.constData());
    return bytes;
}

// A PNG file of `width` x `height` pixels, black and white, all black: small on disk however
// many pixels it has, and made without ever holding them (a 12000 x 12000 picture is 18 KB).
inline QByteArray blackPng(quint32 width, quint32 height)
{
    const auto crc = [](const QByteArray& bytes) {
        quint32 c = 0xFFFFFFFFu;
        for (const char b : bytes) {
            c ^= quint8(b);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](quint32 v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(bytes, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(quint32(data.size())) + body + be32(crc(body));
    };
    // One bit a pixel, grey: each row its filter byte (none) and its bits, all 0.
    const QByteArray rows(int(height * (1 + (width + 7) / 8)), '\0');
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x01\x00\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", qCompress(rows, 9).mid(4))
        + chunk("IEND", QByteArray());
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace RecipesTest
