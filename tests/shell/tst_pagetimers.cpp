// The pages' own timers in the whole main window: a page refreshes what it shows only while it
// is shown, so pages nobody sees cost nothing. The few timers that work for the panel whether
// or not their page is on screen are listed below with what they do.
#include "mainwindowfixture.h"

#include <QApplication>
#include <QMap>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace ShellTest;

namespace {

struct BehindThePages {
    const char* owner; // class of the timer's parent
    const char* timer; // the timer's object name
    bool alwaysOn;     // runs from start to end (the others run only while their work lasts)
    const char* why;
};

// Timers that may run while their page is hidden.
const BehindThePages kBehindThePages[] = {
    {"FormAlarms", "scanTimer", true,
     "alarm scan: opens the alarm dialog, keeps the history file and the chat notices"},
    {"formPieceHistory", "refreshTimer", true,
     "cycle capture: records every cycle in the history file, the reports and the events"},
    {"formTabWeekly", "weeklyClockTimer", true,
     "weekly clock: switches the heating and auxiliary requests of the controller"},
    {"formTabProducounter", "operatingTimer", true, "operating time of the machine"},
    {"formTabProducounter", "stopTimer", false, "times a machine stop while it lasts"},
    {"formBadProduct", "saveTimer", false, "saves the edited memo 5 s after the last change"},
    {"formToggleSetting", "toastTimer", false, "closes the page's notice 2 s after it opened"},
};

// Timers that refresh what their page shows: they run while the page is shown.
const QMap<QString, QStringList> kDisplayTimers = {
    {QStringLiteral("MoldClosingProfile"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("injectorProfile"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("DosingProfile"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("formMoldAnimation"), {QStringLiteral("pictureTimer")}},
    {QStringLiteral("formEjectAnimation"), {QStringLiteral("pictureTimer")}},
    {QStringLiteral("formInjAnimation"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("formFunctionSet"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("formTabClamp"), {QStringLiteral("accessWatch")}},
    {QStringLiteral("formTabInjector"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("engineerClampSetup"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("engineerDosingSetup"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("engineerEjectorSetup"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("engineerInjectionSetup"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("engineerInjUnitSetup"), {QStringLiteral("alarmTimer")}},
    {QStringLiteral("formProdCounter"), {QStringLiteral("refreshTimer")}},
    {QStringLiteral("formTabProducounter"), {QStringLiteral("pageTimer")}},
};

QString ownerClass(const QTimer* t)
{
    return t->parent() ? QLatin1String(t->parent()->metaObject()->className()) : QString();
}

bool mayRunBehind(const QTimer* t)
{
    for (const BehindThePages& b : kBehindThePages)
        if (ownerClass(t) == QLatin1String(b.owner) && t->objectName() == QLatin1String(b.timer))
            return true;
    return false;
}

// The widget a timer works for: its nearest widget ancestor.
QWidget* widgetOf(const QTimer* t)
{
    for (QObject* o = t->parent(); o; o = o->parent())
        if (o->isWidgetType())
            return static_cast<QWidget*>(o);
    return nullptr;
}

// Every timer of every widget, the pages without a parent included.
QList<QTimer*> allTimers()
{
    QList<QTimer*> timers;
    for (QWidget* top : QApplication::topLevelWidgets())
        timers += top->findChildren<QTimer*>();
    return timers;
}

QString describe(const QTimer* t)
{
    QWidget* w = widgetOf(t);
    return QStringLiteral("%1/%2 (%3 ms, on %4 \"%5\")")
        .arg(ownerClass(t), t->objectName())
        .arg(t->interval())
        .arg(w ? QLatin1String(w->metaObject()->className()) : QStringLiteral("-"),
             w ? w->objectName() : QString());
}

// Running timers of hidden widgets that are not allowed to run behind the pages.
QStringList runningWhileHidden()
{
    QStringList out;
    for (QTimer* t : allTimers()) {
        QWidget* w = widgetOf(t);
        if (t->isActive() && w && !w->isVisible() && !mayRunBehind(t))
            out << describe(t);
    }
    out.sort();
    return out;
}

} // namespace

class TestPageTimers : public QObject {
    Q_OBJECT

    MainWindowFixture f;
    formGeneral* w = nullptr;

    // The pages of the three stacks, in stack order.
    QList<QWidget*> stackedPages() const
    {
        QList<QWidget*> pages;
        for (QStackedWidget* s : {w->findChild<QStackedWidget*>(QStringLiteral("stkwTop")),
                                  w->findChild<QStackedWidget*>(QStringLiteral("stkwMiddle")),
                                  w->findChild<QStackedWidget*>(QStringLiteral("stkwBottom"))})
            for (int i = 0; s && i < s->count(); ++i)
                if (!pages.contains(s->widget(i)))
                    pages << s->widget(i);
        return pages;
    }

    // The display timers of `page`, found by the table.
    QList<QTimer*> displayTimersOf(QWidget* page) const
    {
        QList<QTimer*> timers;
        QList<QObject*> objects {page};
        for (QObject* o : page->findChildren<QObject*>())
            objects << o;
        for (QObject* o : objects) {
            const QStringList names = kDisplayTimers.value(QLatin1String(o->metaObject()->className()));
            for (const QString& name : names)
                if (auto* t = o->findChild<QTimer*>(name, Qt::FindDirectChildrenOnly))
                    timers << t;
        }
        return timers;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        // The engineer's level: every page may be shown.
        PanelState::currentAccessLevel = 100;
        w->dataStore->accessLevel(100);
    }

    void cleanupTestCase() { f.tearDown(); }

    // The walk below reaches every page the main window creates: the stacks hold exactly the
    // pages of its three lists, with no place left empty, and every class of the tables is
    // among them.
    void walkCoversEveryPage()
    {
        const QList<QWidget*> pages = stackedPages();
        QSet<QWidget*> listed;
        for (const QVector<QWidget*>* list : {&w->topPages, &w->middlePages, &w->bottomPages})
            for (QWidget* p : *list) {
                QVERIFY(p);
                listed << p;
            }
        QCOMPARE(QSet<QWidget*>(pages.begin(), pages.end()), listed);
        QCOMPARE(w->topPages.size() + w->middlePages.size() + w->bottomPages.size(), 86);

        QSet<QString> classes;
        for (QWidget* p : pages) {
            classes << QLatin1String(p->metaObject()->className());
            for (QObject* o : p->findChildren<QObject*>())
                classes << QLatin1String(o->metaObject()->className());
        }
        for (const QString& c : kDisplayTimers.keys())
            QVERIFY2(classes.contains(c), qPrintable(c));
        for (const BehindThePages& b : kBehindThePages)
            QVERIFY2(classes.contains(QLatin1String(b.owner)), b.owner);
    }

    // With every page created and the pages of start-up shown, no hidden page runs a timer
    // beyond the listed ones; those that must run do.
    void hiddenPagesRunOnlyTheListedTimers()
    {
        QCoreApplication::processEvents();
        int shown = 0;
        for (QWidget* p : stackedPages())
            shown += p->isVisible();
        QVERIFY(shown > 0);
        const QStringList running = runningWhileHidden();
        QVERIFY2(running.isEmpty(), qPrintable(running.join(QStringLiteral("\n"))));

        for (const BehindThePages& b : kBehindThePages) {
            QList<QTimer*> found;
            for (QTimer* t : allTimers())
                if (ownerClass(t) == QLatin1String(b.owner) && t->objectName() == QLatin1String(b.timer))
                    found << t;
            QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("%1/%2").arg(b.owner, b.timer)));
            if (b.alwaysOn)
                for (QTimer* t : found)
                    QVERIFY2(t->isActive(), qPrintable(describe(t)));
        }
    }

    // Each page shown in turn: its display timers run while it is shown and stop once another
    // page takes its place; meanwhile no hidden page runs anything beyond the list.
    void displayTimersRunFromShowToHide()
    {
        w->applyLayout(formGeneral::PageLayout {});
        QSet<QString> seenRunning;
        for (QWidget* page : stackedPages()) {
            auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
            QVERIFY(stack);
            QWidget* before = stack->currentWidget();
            stack->setCurrentWidget(page);
            QCoreApplication::processEvents();
            QVERIFY2(page->isVisible(), page->metaObject()->className());
            const QList<QTimer*> display = displayTimersOf(page);
            for (QTimer* t : display) {
                QVERIFY2(t->isActive(), qPrintable(describe(t)));
                seenRunning << ownerClass(t) + QLatin1Char('/') + t->objectName();
            }
            QStringList running = runningWhileHidden();
            QVERIFY2(running.isEmpty(),
                     qPrintable(QStringLiteral("with %1 shown:\n").arg(page->metaObject()->className())
                                + running.join(QStringLiteral("\n"))));

            // Another page in its place: its display timers stop.
            QWidget* other = before != page ? before : stack->widget(stack->indexOf(page) == 0 ? 1 : 0);
            stack->setCurrentWidget(other);
            QCoreApplication::processEvents();
            QVERIFY(!page->isVisible());
            for (QTimer* t : display)
                QVERIFY2(!t->isActive(), qPrintable(describe(t)));
            running = runningWhileHidden();
            QVERIFY2(running.isEmpty(),
                     qPrintable(QStringLiteral("after %1 was hidden:\n").arg(page->metaObject()->className())
                                + running.join(QStringLiteral("\n"))));
        }
        for (auto it = kDisplayTimers.cbegin(); it != kDisplayTimers.cend(); ++it)
            for (const QString& name : it.value())
                QVERIFY2(seenRunning.contains(it.key() + QLatin1Char('/') + name),
                         qPrintable(it.key() + QLatin1Char('/') + name));
    }

    // A stack hidden by the layout hides its page too: the page's timers stop with it and
    // run again when the stack comes back.
    void hiddenStackStopsItsPage()
    {
        w->applyLayout(formGeneral::PageLayout {});
        auto* middle = w->findChild<QStackedWidget*>(QStringLiteral("stkwMiddle"));
        QVERIFY(middle);
        QWidget* animation = w->middlePages.value(11);
        QVERIFY(animation);
        middle->setCurrentWidget(animation);
        QCoreApplication::processEvents();
        const QList<QTimer*> display = displayTimersOf(animation);
        QCOMPARE(display.size(), 1);
        QVERIFY(display.first()->isActive());

        formGeneral::PageLayout noMiddle;
        noMiddle.middleVisible = false;
        w->applyLayout(noMiddle);
        QCoreApplication::processEvents();
        QVERIFY(!animation->isVisible());
        QVERIFY(!display.first()->isActive());
        const QStringList running = runningWhileHidden();
        QVERIFY2(running.isEmpty(), qPrintable(running.join(QStringLiteral("\n"))));

        w->applyLayout(formGeneral::PageLayout {});
        QCoreApplication::processEvents();
        QVERIFY(display.first()->isActive());
    }
};

QTEST_MAIN(TestPageTimers)
#include "tst_pagetimers.moc"
