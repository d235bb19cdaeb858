#include "pageharness.h"

#include "mivo/widgets/defaultstore.h"
#include "panellook.h"
#include "writegate.h"

#include "configerror.h"
#include "datastore.h"
#include "displayunitmanager.h"
#include "variabledescr.h"

#ifdef PRESSCON_HAVE_CONTROLLER_SIM
#include "dbregisterloader.h"
#include "plcsimserver.h"
#endif

#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOption>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWindow>

#include <cstdlib>
#include <cstring>

static void initPictures()
{
    // The pictures live in this static library; referencing them keeps them linked in.
    Q_INIT_RESOURCE(PressconPictures);
}

namespace PressconTest {

// PNG quality 80: zlib level 1, a few times faster to write than the default level and
// somewhat larger.
constexpr int kPictureQuality = 80;

namespace {
// The harnesses alive: the history is read once their controllers answered every write.
std::set<const PageHarness*>& liveHarnesses()
{
    static std::set<const PageHarness*> live;
    return live;
}
} // namespace

PageHarness::PageHarness(const QString& dbText, int options, std::function<void(Mivo::DataStore&)> init,
                         const QString& controllerHost)
    : m_options(options)
{
    liveHarnesses().insert(this);
    initPictures();
    // The panel's fonts, style and style sheet, as main() sets them.
    PanelLook::apply();
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary folder");
        return;
    }
    if (!(m_options & KeepDisplayUnits))
        Mivo::DisplayUnitManager::Instance()->clearDefaults();

    QString text = dbText;
    text.replace(QLatin1String("@DIR@"), m_dir.path());
    if (m_options & WithController) {
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
        m_host = controllerHost.isEmpty() ? QStringLiteral("127.0.0.1") : controllerHost;
        m_server = std::make_unique<ControllerSim::PlcSimServer>(m_host.toStdString(), 0);
        std::string why;
        if (!m_server->start(&why)) {
            m_error = QStringLiteral("controller stand-in: %1").arg(QString::fromStdString(why));
            m_server.reset();
            return;
        }
        // A controller that drops every connection until the test lets it serve: the store
        // starts without a single controller value.
        if (m_options & ControllerDown)
            m_server->setMode(ControllerSim::PlcSimServer::Mode::Drop);
        text.replace(QLatin1String("@PLC_HOST@"), m_host);
        text.replace(QLatin1String("@PLC_PORT@"), QString::number(m_server->port()));
#else
        m_error = QStringLiteral("the controller stand-in (ControllerSim) is not built");
        return;
#endif
    }

    const QString dbPath = m_dir.filePath(QStringLiteral("db.cfg"));
    {
        QFile f(dbPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0) {
            m_error = QStringLiteral("cannot write %1").arg(dbPath);
            return;
        }
    }
    if (!(m_options & KeepDirectory)) {
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_dir.path());
    }
    try {
        m_store = Mivo::Widgets::LoadDefaultDataStore(dbPath.toStdString(), [&](Mivo::DataStore& store) {
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
            // The controller starts with every remote variable's default.
            if (m_server)
                ControllerSim::DbRegisterLoader::load(*m_server, store, {});
#endif
            if (init)
                init(store);
        });
    } catch (const std::exception& e) {
        m_error = QString::fromStdString(e.what());
        m_store.reset();
    }
    // As the panel runs: the operator's entries on bound widgets pass the write gate, and an
    // operator is signed in at level 1 (level 0 writes nothing).
    WriteGate::installForWidgets();
    if (m_store)
        m_store->accessLevel(1);
}

PageHarness::~PageHarness()
{
    liveHarnesses().erase(this);
    for (auto& page : m_pages)
        delete page.data();
    m_pages.clear();
    if (Mivo::Widgets::defaultDataStore() == m_store)
        Mivo::Widgets::clearDefaultDataStore();
    if (m_store)
        m_store->shutdown();
    m_store.reset();
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
    if (m_server)
        m_server->stop();
#endif
    m_server.reset();
    if (!m_previousDir.isEmpty())
        QDir::setCurrent(m_previousDir);
    if (!(m_options & KeepDisplayUnits))
        Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

QString PageHarness::fixture(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void PageHarness::adopt(QWidget* page, bool show)
{
    m_pages.emplace_back(page);
    if (show) {
        page->show();
        if (!QTest::qWaitForWindowExposed(page))
            qWarning("PageHarness: %s was not exposed", qPrintable(page->objectName()));
    }
}

void PageHarness::destroy(QWidget* page)
{
    for (auto& p : m_pages)
        if (p == page)
            p.clear();
    delete page;
}

void PageHarness::click(QWidget* widget)
{
    QPoint at = widget->rect().center();
    // A check box is ticked on its box (its text may end well before the widget's centre).
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        QStyleOptionButton opt;
        opt.initFrom(box);
        opt.text = box->text();
        opt.iconSize = box->iconSize();
        at = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
    }
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
}

void PageHarness::pressAndHold(QWidget* widget, int ms)
{
    pressOnScreen(widget);
    QTest::qWait(ms);
    releaseOnScreen(widget);
}

namespace {
QPoint onScreen(QWidget* widget, QPoint at)
{
    return widget->mapTo(widget->window(), at.x() < 0 ? widget->rect().center() : at);
}
} // namespace

void PageHarness::pressOnScreen(QWidget* widget, QPoint at)
{
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onScreen(widget, at));
}

void PageHarness::releaseOnScreen(QWidget* widget, QPoint at)
{
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, onScreen(widget, at));
}

void PageHarness::typeInto(QWidget* widget, const QString& text, bool finish)
{
    widget->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
        spin->selectAll();
    QTest::keyClicks(widget, text);
    if (finish)
        QTest::keyClick(widget, Qt::Key_Return);
}

bool PageHarness::typeOnKeypad(QWidget* keypad, const QString& digits, bool enter)
{
    auto key = [keypad](const QString& name) -> bool {
        auto* button = keypad->findChild<QAbstractButton*>(name);
        if (!button)
            return false;
        click(button);
        return true;
    };
    for (const QChar c : digits) {
        QString name;
        if (c.isDigit())
            name = QStringLiteral("pb") + c;
        else if (c == QLatin1Char('.'))
            name = QStringLiteral("pbDot");
        else if (c == QLatin1Char('-'))
            name = QStringLiteral("pbMinus");
        if (name.isEmpty() || !key(name))
            return false;
    }
    return !enter || key(QStringLiteral("pbEnter"));
}

void PageHarness::choose(QWidget* comboBox, int index)
{
    auto* box = qobject_cast<QComboBox*>(comboBox);
    if (!box)
        return;
    // The list opened, then a touch that begins and ends on the entry in it.
    box->showPopup();
    QCoreApplication::processEvents(); // the open list lays its entries out at its own width
    QAbstractItemView* list = box->view();
    const QModelIndex entry = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(entry);
    const QPoint at = (list->visualRect(entry) & list->viewport()->rect()).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // An entry the list does not take (a disabled one) leaves it open.
    if (list->isVisible())
        box->hidePopup();
}

void PageHarness::wheel(QWidget* widget, int notches)
{
    if (!widget)
        return;
    const QPoint at = widget->rect().center();
    for (int i = 0; i < std::abs(notches); ++i) {
        QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, notches > 0 ? -120 : 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // As from the mouse (QTest's way with keys): the application gives the focus by the
        // widget's policy and hands an event nobody takes on to the parents; one a program
        // sends (sendEvent) stays where it is.
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(widget, &event);
        QCoreApplication::processEvents();
    }
}

bool PageHarness::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

bool PageHarness::hasController() const
{
    return m_server != nullptr;
}

int PageHarness::controllerPort() const
{
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
    return m_server ? m_server->port() : 0;
#else
    return 0;
#endif
}

bool PageHarness::controllerRegisters(const std::string& name, std::vector<uint16_t>& regs, int& index) const
{
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
    if (!m_server || !m_store)
        return false;
    index = m_store->indexOf(name);
    for (const auto& p : m_store->remotePoints()) {
        if (p.index == index) {
            regs = m_server->registers(p.address, p.nRegisters);
            return true;
        }
    }
#else
    Q_UNUSED(name);
    Q_UNUSED(regs);
    Q_UNUSED(index);
#endif
    return false;
}

bool PageHarness::setControllerValue(const std::string& name, const Mivo::VariableValue& v, const std::string& bytes)
{
#ifdef PRESSCON_HAVE_CONTROLLER_SIM
    if (!m_server || !m_store)
        return false;
    const int index = m_store->indexOf(name);
    // A write of the store still on its way would overwrite the new value. A fresh read is
    // served after the writes queued before it, so once it is back none is pending (the
    // controller may hold the value already while the write is still queued); then let the
    // store and the controller agree (a short wait; a variable kept apart on purpose goes on).
    std::vector<uint16_t> fresh;
    if (index >= 0 && m_store->connector().fetchNow(index, fresh, 3000))
        m_store->valueFromController(index, fresh);
    if (index >= 0 && !m_store->getDescriptionCopy(index).isCString())
        waitUntil([&] { return controllerInt(name) == m_store->getValueAsInt(index); }, 1500);
    for (const auto& p : m_store->remotePoints()) {
        if (p.index != index)
            continue;
        const Mivo::VariableDescr d = m_store->getDescriptionCopy(index);
        Mivo::VariableValue value = Mivo::VariableValue::fromNumber(d.kind, v.asDouble());
        std::vector<uint16_t> regs = Mivo::DataStore::encodeRegisters(d, value, bytes);
        regs.resize(size_t(p.nRegisters), 0);
        m_server->setRegisters(p.address, regs);
        return true;
    }
#else
    Q_UNUSED(name);
    Q_UNUSED(v);
    Q_UNUSED(bytes);
#endif
    return false;
}

bool PageHarness::setControllerInt(const std::string& name, int raw)
{
    return setControllerValue(name, Mivo::VariableValue::fromInt(raw), std::string());
}

bool PageHarness::setControllerFloat(const std::string& name, float value)
{
    return setControllerValue(name, Mivo::VariableValue::fromFloat(value), std::string());
}

bool PageHarness::setControllerBool(const std::string& name, bool value)
{
    return setControllerValue(name, Mivo::VariableValue::fromBool(value), std::string());
}

bool PageHarness::setControllerCString(const std::string& name, const std::string& bytes)
{
    if (!m_store)
        return false;
    const int index = m_store->indexOf(name);
    if (index < 0)
        return false;
    const Mivo::VariableDescr d = m_store->getDescriptionCopy(index);
    std::string padded = bytes.substr(0, size_t(d.cStringLength()));
    padded.resize(size_t(d.cStringLength()), '\0');
    return setControllerValue(name, Mivo::VariableValue::fromInt(0), padded);
}

int PageHarness::controllerInt(const std::string& name) const
{
    std::vector<uint16_t> regs;
    int index = -1;
    if (!controllerRegisters(name, regs, index))
        return 0;
    const Mivo::VariableDescr d = m_store->getDescriptionCopy(index);
    Mivo::VariableValue out(d.kind);
    std::string bytes;
    if (!Mivo::DataStore::decodeRegisters(d, regs, out, bytes))
        return 0;
    return out.asInt();
}

float PageHarness::controllerFloat(const std::string& name) const
{
    std::vector<uint16_t> regs;
    int index = -1;
    if (!controllerRegisters(name, regs, index))
        return 0.0f;
    const Mivo::VariableDescr d = m_store->getDescriptionCopy(index);
    Mivo::VariableValue out(d.kind);
    std::string bytes;
    if (!Mivo::DataStore::decodeRegisters(d, regs, out, bytes))
        return 0.0f;
    return out.asFloat();
}

std::string PageHarness::controllerCString(const std::string& name) const
{
    std::vector<uint16_t> regs;
    int index = -1;
    if (!controllerRegisters(name, regs, index))
        return std::string();
    const Mivo::VariableDescr d = m_store->getDescriptionCopy(index);
    Mivo::VariableValue out(d.kind);
    std::string bytes;
    if (!Mivo::DataStore::decodeRegisters(d, regs, out, bytes))
        return std::string();
    return std::string(bytes.c_str(), strnlen(bytes.c_str(), bytes.size()));
}

bool PageHarness::waitForStoreInt(const std::string& name, int raw, int timeoutMs) const
{
    if (!m_store)
        return false;
    return waitUntil([&] { return m_store->getValueAsInt(name) == raw; }, timeoutMs);
}

bool PageHarness::waitOnline(int timeoutMs) const
{
    if (!m_store)
        return false;
    if (!waitUntil([&] { return m_store->isOnline(); }, timeoutMs))
        return false;
    // The first reads after the connect reach the store a moment later.
    QTest::qWait(200);
    return true;
}

bool PageHarness::writesAnswered(const Mivo::DataStore& store, int timeoutMs)
{
    return waitUntil([&] { return store.pendingWrites() == 0; }, timeoutMs);
}

QStringList PageHarness::historyLines(const QString& folder)
{
    // A change is booked once the controller took it: read what stands once it answered.
    for (const PageHarness* h : liveHarnesses())
        if (h->m_store)
            writesAnswered(*h->m_store);
    QStringList lines;
    const QDir dir(QDir(folder).filePath(QStringLiteral("history")));
    for (const QString& name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        for (const QString& line : QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n')))
            if (!line.isEmpty())
                lines << line;
    }
    return lines;
}

QStringList PageHarness::historyLinesOf(const QString& variable)
{
    QStringList found;
    for (const QString& line : historyLines())
        if (line.section(QLatin1Char('\t'), 2, 2) == variable)
            found << line;
    return found;
}

QString PageHarness::screensDir()
{
    return QStringLiteral(PRESSCON_SCREENS_DIR);
}

QString PageHarness::saveScreen(QWidget* widget, const QString& name)
{
    if (!widget || name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    QDir().mkpath(screensDir());
    const QString path = QDir(screensDir()).filePath(name + QStringLiteral(".png"));
    widget->ensurePolished();
    // The fastest compression: a test saves hundreds of pictures.
    if (!widget->grab().save(path, "PNG", kPictureQuality))
        return QString();
    return path;
}

} // namespace PressconTest
