// A driver for the tests of the installed panel: a Qt generic plugin that a test loads into
// the installed program (QT_PLUGIN_PATH at the folder above "generic",
// QT_QPA_GENERIC_PLUGINS=presscondriver). It takes commands on standard input, one a line,
// acts on the panel's widgets by their object names as an operator does, answers every
// message box as the operator who gave the command: Yes to a question (the panel's questions
// default to No), its default button to any other box, and reports on standard error in
// lines that begin with "driver: ".
//
//   login USER PASSWORD  waits until the sign-in fields open, signs in
//   recipes              opens the recipe page with the home menu's key
//   save NAME            saves the mould recipe NAME on the recipe page
//   load NAME            loads the mould recipe NAME on the recipe page
//   paint                draws every page of every page stack and tab page once (hidden
//                        ones too), so that each loads the pictures it shows
//   startup              waits until every page is created (the load bar goes) and
//                        reports "driver: startup loaded=<ms since 1970> longest-tick=<ms>
//                        app=<ms since 1970> first-pass=<ms since 1970>": when loading
//                        ended, the longest time the GUI thread stayed away from its event
//                        loop until then (from the loop's first pass on), when the
//                        application object was made and when its event loop first ran
//                        (the main window made and shown)
//   click NAME           clicks the shown key of that object name (e.g. comButton12, the
//                        engineer side menu's key to the operator's home menu)
//   pause SECONDS        lets the panel run that long (values arrive, lamps settle)
//   picture FILE WIDTH   saves the main window as a PNG picture FILE, scaled to WIDTH pixels
//   quit                 ends the program (exit status 0)
//
// Reports: "driver: ready", "driver: done <command>", "driver: failed <command>: <why>",
// "driver: box <text>" for every message box answered.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGenericPlugin>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString& line)
{
    std::fprintf(stderr, "driver: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// The first widget of the class (by its meta-object name) among all widgets.
QWidget* widgetOfClass(const char* className)
{
    for (QWidget* w : QApplication::allWidgets())
        if (qstrcmp(w->metaObject()->className(), className) == 0)
            return w;
    return nullptr;
}

template <class T>
T* childOf(const char* className, const char* name)
{
    QWidget* owner = widgetOfClass(className);
    return owner ? owner->findChild<T*>(QLatin1String(name)) : nullptr;
}

class Driver : public QObject {
public:
    Driver()
    {
        m_appMade = QDateTime::currentMSecsSinceEpoch();
        // Until every page is created: how long the GUI thread stays away from its event
        // loop once it runs; the time before its first pass (the main window made and
        // shown) is told on its own.
        m_beatClock.start();
        m_beat = new QTimer(this);
        m_beat->setTimerType(Qt::PreciseTimer);
        connect(m_beat, &QTimer::timeout, this, [this] { beat(); });
        m_beat->start(5);
        // The application is still being built: start once its event loop runs.
        QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
    }

private:
    enum Step { Done, Wait, Failed };

    void start()
    {
        auto* boxes = new QTimer(this);
        connect(boxes, &QTimer::timeout, this, [] { answerBox(); });
        boxes->start(20);
        m_tick = new QTimer(this);
        connect(m_tick, &QTimer::timeout, this, [this] { runPending(); });
        m_tick->start(50);
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, [this] { readInput(); });
        report(QStringLiteral("ready"));
    }

    void beat()
    {
        if (!m_firstPass) {
            m_firstPass = QDateTime::currentMSecsSinceEpoch();
            m_beatClock.restart();
        } else {
            m_longestTick = std::max(m_longestTick, m_beatClock.restart() - m_beat->interval());
        }
        if (!m_loadBar)
            m_loadBar = childOf<QProgressBar>("formUserLogin", "progressBar");
        // The load bar goes when the last page is made (the sign-in fields are open before).
        if (m_loadBar && m_loadBar->isHidden() && m_loadBar->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
            m_loadedAt = QDateTime::currentMSecsSinceEpoch();
            m_beat->stop();
        }
    }

    static void answerBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        report(QStringLiteral("box ") + box->text());
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button)
            button = box->defaultButton();
        if (!button && !box->buttons().isEmpty())
            button = box->buttons().first();
        if (button)
            button->click();
        else
            box->done(0);
    }

    void readInput()
    {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (n <= 0) {
            m_input->setEnabled(false);
            return;
        }
        m_buffer.append(buffer, int(n));
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            m_pending << QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
        }
        // The commands run from the timer: a message box's event loop inside this
        // notifier's handler would stop the notifier.
    }

    void runPending()
    {
        // A command may run a message box's event loop: no second command meanwhile.
        if (m_busy || m_pending.isEmpty())
            return;
        m_busy = true;
        if (!m_clock.isValid())
            m_clock.start();
        const QString command = m_pending.first();
        QString why;
        const Step step = run(command.split(QLatin1Char(' '), Qt::SkipEmptyParts), why);
        if (step == Wait && m_clock.elapsed() > 60000) {
            report(QStringLiteral("failed ") + command + QStringLiteral(": timed out ") + why);
            finish();
        } else if (step == Failed) {
            report(QStringLiteral("failed ") + command + QStringLiteral(": ") + why);
            finish();
        } else if (step == Done) {
            report(QStringLiteral("done ") + command);
            finish();
        }
        m_busy = false;
    }

    void finish()
    {
        m_pending.removeFirst();
        m_clock.invalidate();
    }

    Step run(const QStringList& args, QString& why)
    {
        const QString verb = args.value(0);
        if (verb == QLatin1String("login") && args.size() == 3)
            return login(args.at(1), args.at(2), why);
        if (verb == QLatin1String("recipes"))
            return openRecipes(why);
        if ((verb == QLatin1String("save") || verb == QLatin1String("load")) && args.size() == 2)
            return recipe(verb == QLatin1String("save"), args.at(1), why);
        if (verb == QLatin1String("paint"))
            return paintPages();
        if (verb == QLatin1String("startup")) {
            why = QStringLiteral("pages not created");
            if (!m_loadedAt)
                return Wait;
            report(QStringLiteral("startup loaded=%1 longest-tick=%2 app=%3 first-pass=%4")
                       .arg(m_loadedAt)
                       .arg(m_longestTick)
                       .arg(m_appMade)
                       .arg(m_firstPass));
            return Done;
        }
        if (verb == QLatin1String("click") && args.size() == 2)
            return click(args.at(1), why);
        if (verb == QLatin1String("pause") && args.size() == 2) {
            why = QStringLiteral("pausing");
            return m_clock.elapsed() >= qint64(args.at(1).toDouble() * 1000) ? Done : Wait;
        }
        if (verb == QLatin1String("picture") && args.size() == 3)
            return picture(args.at(1), args.at(2).toInt(), why);
        if (verb == QLatin1String("quit")) {
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
            return Done;
        }
        why = QStringLiteral("unknown command");
        return Failed;
    }

    Step login(const QString& user, const QString& password, QString& why)
    {
        auto* userField = childOf<QLineEdit>("formUserLogin", "userField");
        auto* passwordField = childOf<QLineEdit>("formUserLogin", "passwordField");
        auto* signIn = childOf<QPushButton>("formUserLogin", "pbLogin");
        auto* signedIn = childOf<QLabel>("formGeneral", "labelLoggedIn");
        why = QStringLiteral("sign-in fields not open");
        if (!userField || !passwordField || !signIn || !signedIn || !userField->isEnabled())
            return Wait;
        if (signedIn->text() == user)
            return Done;
        if (!m_signInSent) {
            userField->setText(user);
            passwordField->setText(password);
            signIn->click();
            m_signInSent = true;
        }
        why = QStringLiteral("not signed in");
        return signedIn->text() == user ? Done : Wait;
    }

    Step openRecipes(QString& why)
    {
        QWidget* page = widgetOfClass("Recipes");
        auto* key = childOf<QPushButton>("formHome", "menuRecipes0");
        why = QStringLiteral("no recipe page or home menu");
        if (!page || !key)
            return Wait;
        if (page->isVisible())
            return Done;
        key->click();
        why = QStringLiteral("recipe page not shown");
        return page->isVisible() ? Done : Wait;
    }

    static Step paintPages()
    {
        int pages = 0;
        for (QWidget* w : QApplication::allWidgets()) {
            if (auto* stack = qobject_cast<QStackedWidget*>(w)) {
                for (int i = 0; i < stack->count(); ++i, ++pages)
                    stack->widget(i)->grab();
            }
        }
        report(QStringLiteral("painted %1 pages").arg(pages));
        return Done;
    }

    static Step click(const QString& name, QString& why)
    {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* key = qobject_cast<QAbstractButton*>(w);
            if (key && key->objectName() == name && key->isVisible() && key->isEnabled()) {
                key->click();
                return Done;
            }
        }
        why = QStringLiteral("no shown key ") + name;
        return Wait;
    }

    static Step picture(const QString& file, int width, QString& why)
    {
        QWidget* window = widgetOfClass("formGeneral");
        if (!window || width <= 0) {
            why = QStringLiteral("no main window or no width");
            return Failed;
        }
        const QImage shot = window->grab().toImage().scaledToWidth(width, Qt::SmoothTransformation);
        if (!shot.save(file, "PNG")) {
            why = QStringLiteral("cannot write ") + file;
            return Failed;
        }
        return Done;
    }

    Step recipe(bool save, const QString& name, QString& why)
    {
        auto* type = childOf<QComboBox>("Recipes", "recipeType");
        auto* field = childOf<QLineEdit>("Recipes", "recipeName");
        auto* button = childOf<QPushButton>("Recipes", save ? "buttonSave" : "buttonLoad");
        if (!type || !field || !button) {
            why = QStringLiteral("no recipe page");
            return Failed;
        }
        if (!button->isEnabled()) {
            why = QStringLiteral("button disabled");
            return Failed;
        }
        type->setCurrentIndex(0);
        field->setText(name);
        button->click();
        return Done;
    }

    QTimer* m_beat = nullptr;
    QElapsedTimer m_beatClock;
    QPointer<QProgressBar> m_loadBar;
    qint64 m_longestTick = 0;
    qint64 m_loadedAt = 0;
    qint64 m_appMade = 0;
    qint64 m_firstPass = 0;
    QTimer* m_tick = nullptr;
    QSocketNotifier* m_input = nullptr;
    QByteArray m_buffer;
    QStringList m_pending;
    QElapsedTimer m_clock;
    bool m_busy = false;
    bool m_signInSent = false;
};

} // namespace

class PressconDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "presscondriver.json")

public:
    QObject* create(const QString& key, const QString&) override
    {
        if (key.compare(QLatin1String("presscondriver"), Qt::CaseInsensitive) != 0)
            return nullptr;
        return new Driver;
    }
};

#include "presscondriver.moc"
