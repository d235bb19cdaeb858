// A choice list chooses only by a touch that begins and ends on an entry of its open list,
// through the main window as the panel runs, against a controller holding a configured
// machine. A swipe that begins on the closed list (the list opens under the finger) and is
// lifted over another entry chooses nothing: the list keeps its entry, the controller
// receives no write and no history line is written; nor does a touch in the open list that
// slides from one entry to another. A touch that opens the list and then one on the entry
// choose it. One table of every kind of choice list: bound in a page's
// form, bound in a page made by its code, a page's own list whose choice writes a value, a
// settings page's list, a page's list that chooses what it reads. A bound list left open
// while the controller changes its value follows it: Return in the list writes nothing back.
#include "configuredmachine.h"
#include "mainwindowfixture.h"
#include "pagewalk.h"

#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWindow>
#include <QtTest>

#include <iterator>

using namespace ShellTest;
using PressconTest::PageHarness;

namespace {

// One list of the table: the pages the main window shows for it (top, middle and bottom
// stack), its name, and what a choice of it writes (a variable of the controller, or nothing
// of it).
struct List {
    const char* kind;
    int pages[3];
    const char* name;
    const char* writes;
};

const List kLists[] = {
    {"bound, in a page's form", {40, 18, 11}, "mivoComboBox_2", "MIMachType"},
    {"bound, made by a page's code", {14, 14, 8}, "mivoCB0_2", "SModPhtPcs"},
    {"a page's own list that writes a value", {2, 0, 2}, "comboBox", "RSpWeightGrav"},
    {"a settings page's list", {20, 4, 6}, "cbAmPm", nullptr},
    {"a page's list that chooses what it reads", {8, 5, 4}, "cbDrives", nullptr},
};

} // namespace

class TestChoiceLists : public QObject {
    Q_OBJECT

    MainWindowFixture f;
    formGeneral* w = nullptr;
    QStringList gateLines;

    // The tabs that lead to `x` on its page chosen, and `x` scrolled into view.
    static void bringToView(QWidget* page, QWidget* x)
    {
        for (QWidget* p = x; p && p != page; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs->setCurrentWidget(p);
        }
        QCoreApplication::processEvents();
        PageScroller::reveal(x);
        QCoreApplication::processEvents();
    }

    QPoint inWindow(QWidget* x, const QPoint& at) const { return w->windowHandle()->mapFromGlobal(x->mapToGlobal(at)); }

    // The list's pages shown and the list brought into view; null when it is not found.
    QComboBox* shownList(const List& l) const
    {
        w->switchPage(l.pages[0], l.pages[1], l.pages[2]);
        for (QWidget* p : {w->topPages.value(l.pages[0]), w->middlePages.value(l.pages[1]), w->bottomPages.value(l.pages[2])})
            if (auto* box = p ? p->findChild<QComboBox*>(QLatin1String(l.name)) : nullptr) {
                bringToView(p, box);
                return box;
            }
        return nullptr;
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i)
            w->showTime();
        QTest::qWait(100);
    }

    // An entry of the open list other than the box's own (and `besides`), shown in the list.
    static int otherEntry(QComboBox* box, int besides = -1)
    {
        QAbstractItemView* list = box->view();
        for (int i = box->count() - 1; i >= 0; --i) {
            const QModelIndex entry = box->model()->index(i, box->modelColumn(), box->rootModelIndex());
            if (i != box->currentIndex() && i != besides && (entry.flags() & Qt::ItemIsEnabled)
                && list->viewport()->rect().contains(list->visualRect(entry).center()))
                return i;
        }
        return -1;
    }
    static QPoint entryCentre(QComboBox* box, int i)
    {
        QAbstractItemView* list = box->view();
        const QModelIndex entry = box->model()->index(i, box->modelColumn(), box->rootModelIndex());
        return list->viewport()->mapToGlobal((list->visualRect(entry) & list->viewport()->rect()).center());
    }

private slots:
    void initTestCase()
    {
        f.prepareController = [](PageHarness& h) {
            MachineImage machine(*h.store());
            machine.awayFromDefaults();
            machine.commissioned();
            QString error;
            QVERIFY2(machine.load(*h.controller(), &error), qPrintable(error));
        };
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        f.signIn(QStringLiteral("root"), 4);
        connect(WriteGate::notifier(), &WriteGateNotifier::written, this, [this](const QString& line) { gateLines << line; });
        w->activateWindow();
        QApplication::setActiveWindow(w);
    }

    void cleanupTestCase() { f.tearDown(); }

    void onlyATouchOnAnEntryOfTheOpenListChooses_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(std::size(kLists)); ++i)
            QTest::newRow(kLists[i].kind) << i;
    }
    void onlyATouchOnAnEntryOfTheOpenListChooses()
    {
        QFETCH(int, row);
        const List& l = kLists[row];
        QComboBox* box = shownList(l);
        QVERIFY(box);
        const QPoint centre = box->rect().center();
        QWidget* touched = w->childAt(w->mapFromGlobal(box->mapToGlobal(centre)));
        QVERIFY2(box->isEnabled() && (touched == box || box->isAncestorOf(touched)), "the list cannot be touched");
        const int held = box->currentIndex();
        const int written = l.writes ? w->dataStore->getValueAsInt(l.writes) : 0;
        const size_t requests = f.harness->controller()->writeRequests().size();
        gateLines.clear();
        QWindow* window = w->windowHandle();

        // A swipe: down on the closed list, over another entry of the list it opened, lifted.
        QTest::mousePress(window, Qt::LeftButton, {}, inWindow(box, centre));
        QTRY_VERIFY(box->view()->isVisible());
        const int other = otherEntry(box);
        QVERIFY(other >= 0);
        const QPoint over = window->mapFromGlobal(entryCentre(box, other));
        QTest::mouseMove(window, (inWindow(box, centre) + over) / 2);
        QTest::mouseMove(window, over);
        QTest::mouseRelease(window, Qt::LeftButton, {}, over);
        settle();
        QCOMPARE(box->currentIndex(), held);
        if (l.writes)
            QCOMPARE(w->dataStore->getValueAsInt(l.writes), written);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        QCOMPARE(gateLines, QStringList());

        // In the list left open: a touch that begins on that entry and slides to another.
        QTRY_VERIFY(box->view()->isVisible());
        QWindow* list = box->view()->window()->windowHandle();
        // (A list of two entries has only its own left.)
        const int slidTo = otherEntry(box, other) >= 0 ? otherEntry(box, other) : held;
        QTest::mousePress(list, Qt::LeftButton, {}, list->mapFromGlobal(entryCentre(box, other)));
        QTest::mouseMove(list, list->mapFromGlobal(entryCentre(box, slidTo)));
        QTest::mouseRelease(list, Qt::LeftButton, {}, list->mapFromGlobal(entryCentre(box, slidTo)));
        settle();
        QCOMPARE(box->currentIndex(), held);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        QCOMPARE(gateLines, QStringList());
        box->hidePopup();
        settle();

        // A touch that opens the list, then one on the entry.
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(box, centre));
        QTRY_VERIFY(box->view()->isVisible());
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        list = box->view()->window()->windowHandle();
        const QPoint entry = list->mapFromGlobal(entryCentre(box, other));
        QTest::mousePress(list, Qt::LeftButton, {}, entry);
        QTest::mouseRelease(list, Qt::LeftButton, {}, entry);
        settle();
        QCOMPARE(box->currentIndex(), other);
        QVERIFY(!box->view()->isVisible());
        if (l.writes) {
            QVERIFY(w->dataStore->getValueAsInt(l.writes) != written);
            QTRY_COMPARE(f.harness->controllerInt(l.writes), w->dataStore->getValueAsInt(l.writes));
            QCOMPARE(gateLines.size(), 1);
        }
    }

    // A bound list open while the controller changes its value: the list's highlight moves to
    // the new entry, and Return in the list chooses what the controller holds, so nothing old
    // is written back (no request, no history line).
    void anOpenListFollowsTheStoredValue_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < 2; ++i)
            QTest::newRow(kLists[i].kind) << i;
    }
    void anOpenListFollowsTheStoredValue()
    {
        QFETCH(int, row);
        const List& l = kLists[row];
        QComboBox* box = shownList(l);
        QVERIFY(box);
        QWindow* window = w->windowHandle();
        QTest::mouseClick(window, Qt::LeftButton, {}, inWindow(box, box->rect().center()));
        QTRY_VERIFY(box->view()->isVisible());
        const int held = box->currentIndex();
        QCOMPARE(box->view()->currentIndex().row(), held);

        // The controller takes another of the list's choices meanwhile.
        const Mivo::VariableDescr d = w->dataStore->getDescriptionCopy(l.writes);
        const int other = otherEntry(box);
        QVERIFY(other >= 0 && other < int(d.choices.size()));
        const int value = d.choices[size_t(other)].value.asInt();
        QVERIFY(f.controllerInt(l.writes, value));
        QCOMPARE(box->currentIndex(), other);
        QVERIFY(box->view()->isVisible());
        QCOMPARE(box->view()->currentIndex().row(), other);

        const size_t requests = f.harness->controller()->writeRequests().size();
        gateLines.clear();
        QTest::keyClick(box->view(), Qt::Key_Return);
        settle();
        QVERIFY(!box->view()->isVisible());
        QCOMPARE(box->currentIndex(), other);
        QCOMPARE(w->dataStore->getValueAsInt(l.writes), value);
        QCOMPARE(f.harness->controllerInt(l.writes), value);
        QCOMPARE(f.harness->controller()->writeRequests().size(), requests);
        QCOMPARE(gateLines, QStringList());
    }
};

QTEST_MAIN(TestChoiceLists)
#include "tst_choicelists.moc"
