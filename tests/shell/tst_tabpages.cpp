// The tab-page base and the blank page.
#include "formempty.h"
#include "formtabwidget.h"

#include <pageharness.h>

#include <QTest>

using PressconTest::PageHarness;

namespace {

// A tab page of its own kind, as the clamp tab page makes one.
class CloningTabPage : public formTabWidget {
public:
    using formTabWidget::formTabWidget;
    // Returns a heap-allocated page owned by the given parent, so the caller needs no delete.
    formTabWidget* clone(QWidget* parent) override
    {
        auto* page = new CloningTabPage(parent);
        // Set after the constructor has run, so it replaces the base's own name, "formTabWidget",
        // and shows which clone() made the copy.
        page->setObjectName("CloningTabPageClone");
        return page;
    }
};

}

class TestTabPages : public QObject {
    Q_OBJECT

private slots:
    void tabPageBase();
    void cloneOfASubclass();
    void blankPage();
};

void TestTabPages::tabPageBase()
{
    QWidget parent;
    // Declared after its parent and so destroyed first: it leaves the parent's child list before
    // the parent deletes its remaining children.
    formTabWidget page(&parent);
    QCOMPARE(page.objectName(), QString("formTabWidget"));
    QCOMPARE(page.size(), QSize(696, 300));
    QCOMPARE(page.windowTitle(), QString("TabWidget"));
    QCOMPARE(page.currentIndex(), -1);
    QCOMPARE(page.count(), 0);
    // The base makes no copy, so a caller must expect null from any page that doesn't override
    // clone().
    QVERIFY(page.clone(&parent) == nullptr);
}

void TestTabPages::cloneOfASubclass()
{
    QWidget parent;
    CloningTabPage page(&parent);
    formTabWidget* base = &page;
    // Called through the base pointer, so only virtual dispatch can reach the override.
    formTabWidget* copy = base->clone(&parent);
    QVERIFY(copy);
    QCOMPARE(copy->parentWidget(), &parent);
    QCOMPARE(copy->objectName(), QString("CloningTabPageClone"));
    QCOMPARE(copy->size(), QSize(696, 300));
}

void TestTabPages::blankPage()
{
    PageHarness h(QStringLiteral("var Dummy int\n"));
    QVERIFY2(h.isReady(), qPrintable(h.error()));
    auto* page = h.build<formEmpty>(nullptr);
    QCOMPARE(page->objectName(), QString("formEmpty"));
    QCOMPARE(page->size(), QSize(696, 300));
    QCOMPARE(page->windowTitle(), QString("Frame"));
    QCOMPARE(page->frameShape(), QFrame::NoFrame);
    QVERIFY(page->children().size() <= 1);   // nothing on it
    const QImage picture = page->grab().toImage();
    // Two points far apart in the 696 x 300 picture, near the top left and towards the bottom
    // right, must share the background colour.
    QCOMPARE(picture.pixelColor(10, 10), QColor(242, 243, 243));
    QCOMPARE(picture.pixelColor(600, 250), QColor(242, 243, 243));
    QVERIFY(!PageHarness::saveScreen(page, "formEmpty").isEmpty());
}

QTEST_MAIN(TestTabPages)
#include "tst_tabpages.moc"
