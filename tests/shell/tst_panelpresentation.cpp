// How the whole panel reads on its screen, page by page through the main window: the
// fonts, the loading line, check boxes that do not show their state, tab titles with "&",
// and bound widgets that cannot be brought into view (cut texts, contrast and languages:
// tst_panelwalk). Pictures of the pages go to screens/.
#include "mainwindowfixture.h"
#include "pagewalk.h"

#include "formhome.h"
#include "mainwindowpages.h"
#include "panellook.h"

#include <QCheckBox>
#include <QFontInfo>
#include <QKeySequence>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSet>
#include <QtTest>

using namespace ShellTest;
using PressconTest::PageHarness;


class TestPanelPresentation : public QObject {
    Q_OBJECT

    MainWindowFixture f;
    formGeneral* w = nullptr;

    QList<QWidget*> allPages() const { return mainWindowPages(w); }

    // The screens the operator reaches: every home-menu key, then every side-menu button
    // with every sub-page button it shows, in the operator's and the engineer's set.
    QList<std::function<void()>> navigation()
    {
        QList<std::function<void()>> steps;
        QStringList keys;
        for (QPushButton* b : w->homePage->findChildren<QPushButton*>())
            if (b->objectName().startsWith(QLatin1String("menu")))
                keys << b->objectName();
        keys.sort();
        for (const QString& key : keys)
            steps << [this, key] { w->menuChoosedPage(key); };
        for (bool engineer : {false, true}) {
            for (int side = 4; side <= 12; ++side) {
                const QString sideName = QStringLiteral("comButton%1").arg(side, 2, 10, QLatin1Char('0'));
                steps << [this, engineer, sideName] {
                    if (engineer)
                        w->showEngineerSideMenu();
                    else
                        w->showOperatorSideMenu();
                    if (auto* b = w->findChild<QPushButton*>(sideName))
                        b->click();
                };
                for (int sub = 20; sub <= 24; ++sub) {
                    const QString subName = QStringLiteral("comButton%1").arg(sub);
                    steps << [this, engineer, sideName, subName] {
                        if (engineer)
                            w->showEngineerSideMenu();
                        else
                            w->showOperatorSideMenu();
                        auto* side = w->findChild<QPushButton*>(sideName);
                        auto* b = w->findChild<QPushButton*>(subName);
                        if (side)
                            side->click();
                        if (b && !b->isHidden())
                            b->click();
                    };
                }
            }
        }
        return steps;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
        PanelState::currentAccessLevel = 100;
        w->dataStore->accessLevel(100);
    }

    void cleanupTestCase() { f.tearDown(); }

    // The forms' missing families are drawn in the narrow sans, in the panel as here.
    void missingFamiliesMapped_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("drawnIn");
        QTest::newRow("Ubuntu") << "Ubuntu" << "DejaVu Sans Condensed";
        QTest::newRow("KORVELIN R") << "KORVELIN R" << "DejaVu Sans Condensed";
        QTest::newRow("NanumGothic") << "NanumGothic" << "NanumGothic";
        QTest::newRow("Korean name") << QStringLiteral("나눔고딕") << "NanumGothic";
    }
    void missingFamiliesMapped()
    {
        QFETCH(QString, family);
        QFETCH(QString, drawnIn);
        QCOMPARE(QFontInfo(QFont(family, 9)).family(), drawnIn);
        QCOMPARE(QApplication::font().family(), QStringLiteral("Ubuntu"));
        QCOMPARE(QFontInfo(w->pageTitle->font()).family(), QStringLiteral("NanumGothic"));
        QCOMPARE(qApp->styleSheet(), PanelLook::styleSheet());
    }

    // The loading line names every page it creates; each one fits the overlay's line.
    void loadingLineFits()
    {
        QLabel* line = w->loginOverlay->labelBoot;
        QVERIFY(line);
        const QFontMetrics fm(line->font());
        QStringList cut;
        for (QWidget* page : allPages()) {
            const QString text = formGeneral::tr("Please wait! The application is loading all data...... Page ")
                + page->objectName() + formGeneral::tr(" loaded!");
            if (fm.horizontalAdvance(text) > line->contentsRect().width())
                cut << text;
        }
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // Every check box of every page shows whether it is set, under any page sheet.
    void checkBoxesShowTheirState()
    {
        QStringList blind;
        int seen = 0;
        for (QWidget* page : allPages()) {
            for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
                if (!box->isCheckable())
                    continue;
                const bool was = box->isChecked();
                const QSignalBlocker block(box);
                QStyleOptionButton opt;
                static_cast<CheckOptions*>(box)->initStyleOption(&opt);
                const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
                box->setChecked(true);
                const QImage on = box->grab(indicator).toImage();
                box->setChecked(false);
                const QImage off = box->grab(indicator).toImage();
                box->setChecked(was);
                ++seen;
                if (indicator.isEmpty() || on == off)
                    blind << pathName(box, page);
            }
        }
        QVERIFY(seen > 50);
        QVERIFY2(blind.isEmpty(), qPrintable(blind.join(QLatin1Char('\n'))));
    }

    // The boxes the operator must read at a glance, in both states, in pictures.
    void namedCheckBoxesPictured_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("box");
        QTest::newRow("by-pass") << "formCorePull" << "mivoCkb";
        QTest::newRow("core enable") << "formCorePull" << "mivoCkb_2";
        QTest::newRow("OPC UA enable") << "formCtrlSOptions" << "mivoCheckBoxCIM";
    }
    void namedCheckBoxesPictured()
    {
        QFETCH(QString, page);
        QFETCH(QString, box);
        QWidget* p = nullptr;
        for (QWidget* candidate : allPages())
            if (candidate->objectName() == page) {
                p = candidate;
                break;
            }
        QVERIFY2(p, qPrintable(page));
        auto* b = p->findChild<QCheckBox*>(box);
        QVERIFY2(b, qPrintable(box));
        const bool was = b->isChecked();
        QStyleOptionButton opt;
        static_cast<CheckOptions*>(b)->initStyleOption(&opt);
        const QRect indicator = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, b);
        QVERIFY(!indicator.isEmpty());
        QImage pictures[2];
        for (bool state : {false, true}) {
            {
                const QSignalBlocker block(b);
                b->setChecked(state);
            }
            pictures[state] = b->grab(indicator).toImage();
            PageHarness::saveScreen(p, QStringLiteral("checkbox_%1_%2_%3").arg(page, box, state ? "on" : "off"));
        }
        const QSignalBlocker block(b);
        b->setChecked(was);
        QVERIFY(pictures[0] != pictures[1]);
    }

    // A "&" in a tab title shows as written, never as a mnemonic.
    void tabTitlesShowAmpersands()
    {
        QTabWidget* air = nullptr;
        for (QTabWidget* t : w->findChildren<QTabWidget*>()) {
            for (int i = 0; i < t->count(); ++i) {
                QVERIFY2(QKeySequence::mnemonic(t->tabText(i)).isEmpty(), qPrintable(t->tabText(i)));
            }
            if (t->objectName() == QLatin1String("formTabAirUnscrew"))
                air = t;
        }
        QVERIFY(air);
        QCOMPARE(withoutMnemonics(air->tabText(3)), QStringLiteral("    Speed & Pressure Core    "));
        QCOMPARE(PanelLook::tabTitleForDisplay(QStringLiteral("A & B && C&")), QStringLiteral("A && B && C&&"));
        w->menuChoosedPage(QStringLiteral("menuCore4"));
        QCOMPARE(air->currentIndex(), 3);
        PageHarness::saveScreen(air, QStringLiteral("formTabAirUnscrew_speedPressure"));
    }

    // Every bound widget of every page the operator reaches can be brought into view.
    void boundWidgetsReachable()
    {
        QStringList unreachable;
        QSet<QString> checked;
        QSet<QWidget*> shownPages;
        for (const auto& step : navigation()) {
            step();
            for (QStackedWidget* s : w->findChildren<QStackedWidget*>()) {
                if (s->parentWidget() != w || !s->isVisible() || !s->currentWidget())
                    continue;
                QWidget* page = s->currentWidget();
                shownPages << page;
                const QString key = QStringLiteral("%1@%2x%3")
                                        .arg(quintptr(page))
                                        .arg(s->width())
                                        .arg(s->height());
                if (checked.contains(key))
                    continue;
                checked << key;
                for (const QString& u : unreachableBoundWidgets(page, w))
                    if (!unreachable.contains(u))
                        unreachable << u;
            }
        }
        // Pages no menu shows are checked in their stack's usual size.
        QStringList neverShown;
        w->applyLayout(formGeneral::PageLayout {});
        for (QWidget* p : allPages()) {
            if (shownPages.contains(p) || p->inherits("formEmpty"))
                continue;
            neverShown << p->objectName();
            qobject_cast<QStackedWidget*>(p->parentWidget())->setCurrentWidget(p);
            for (const QString& u : unreachableBoundWidgets(p, w))
                if (!unreachable.contains(u))
                    unreachable << u;
        }
        if (!neverShown.isEmpty())
            qInfo().noquote() << "Pages no menu shows:" << neverShown.join(QStringLiteral(", "));
        if (!unreachable.isEmpty())
            qInfo().noquote() << "Out of reach:\n  " + unreachable.join(QStringLiteral("\n  "));
        QVERIFY2(unreachable.isEmpty(), qPrintable(QString::number(unreachable.size()) + " bound widgets out of reach"));
    }

    // A page that fits its area shows no scroll bar (the home menu fills its 900 px).
    void fittingPageShowsNoScrollBar()
    {
        // Shown small first (scroll bars), then from the engineer set back to the home
        // menu in its full height, as the operator does.
        w->applyLayout({300, 300, true, true});
        w->switchPage(7, 2, 4);
        QCoreApplication::processEvents();
        w->menuChoosedPage(QStringLiteral("menuMold0"));
        QCoreApplication::processEvents();
        auto* engineer = w->findChild<QPushButton*>(QStringLiteral("comButton12"));
        engineer->click(); // engineer set
        QCoreApplication::processEvents();
        engineer->click(); // operator set, home menu
        QVERIFY(w->homePage->isVisible());
        QScrollArea* area = PageScroller::of(w->homePage);
        QVERIFY(area);
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
    }

    // Pages larger than their area scroll: the field at the far end comes into view.
    void largePagesScroll_data()
    {
        QTest::addColumn<QString>("key");   // home-menu key that opens the page
        QTest::addColumn<QString>("field"); // its farthest bound field
        QTest::addColumn<QString>("picture");
        QTest::newRow("user settings") << "" << "alarmDOccuerTime" << "formUserSetting";
        QTest::newRow("injection options") << "menuInjection1" << "mivoEd6_3" << "formTabInjector_option";
        QTest::newRow("energy total") << "menuElectricity0" << "consTotal" << "formEnergy";
    }
    void largePagesScroll()
    {
        QFETCH(QString, key);
        QFETCH(QString, field);
        QFETCH(QString, picture);
        if (key.isEmpty()) {
            w->showEngineerSideMenu();
            w->applyLayout({600, 300, false, true});
            w->switchPage(30, 5, 4);
        } else {
            w->menuChoosedPage(key);
        }
        QWidget* target = nullptr;
        for (QStackedWidget* s : w->findChildren<QStackedWidget*>())
            if (s->parentWidget() == w && s->isVisible() && s->currentWidget())
                if (auto* f = s->currentWidget()->findChild<QWidget*>(field))
                    target = f;
        QVERIFY2(target, qPrintable(field));
        // The tab that holds it.
        for (QWidget* p = target; p; p = p->parentWidget()) {
            auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            if (auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr)
                tabs->setCurrentWidget(p);
        }
        QCoreApplication::processEvents();
        QVERIFY2(target->isVisible(), qPrintable(field));
        QWidget* page = pageOf(target, w);
        QScrollArea* area = PageScroller::of(page);
        if (!area) // a tab's page
            for (QWidget* p = target->parentWidget(); p && !area; p = p->parentWidget())
                area = qobject_cast<QScrollArea*>(p);
        QVERIFY(area);
        area->horizontalScrollBar()->setValue(0);
        area->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(seenPart(target, w).size() != QRect(target->mapTo(w, QPoint()), target->size()).size());
        QVERIFY(area->horizontalScrollBar()->isVisible() || area->verticalScrollBar()->isVisible());
        QVERIFY(!w->grab().isNull());
        PageHarness::saveScreen(w, QStringLiteral("scrolling_%1_top").arg(picture));
        // A press-and-drag scrolls it, as a finger on the panel does.
        QVERIFY(QScroller::hasScroller(area->viewport()));
        QVERIFY(QScroller::grabbedGesture(area->viewport()) != Qt::GestureType(0));
        PageScroller::reveal(target);
        QCoreApplication::processEvents();
        QCOMPARE(seenPart(target, w), designedPart(target, page, w));
        PageHarness::saveScreen(w, QStringLiteral("scrolling_%1_end").arg(picture));
        // Opened again, the page starts at its top left corner.
        QWidget* scrolled = area->parentWidget();
        scrolled->hide();
        scrolled->show();
        QCOMPARE(area->horizontalScrollBar()->value(), 0);
        QCOMPARE(area->verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TestPanelPresentation)
#include "tst_panelpresentation.moc"
