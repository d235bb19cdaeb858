// The toast: one line of text over its owner, shown and hidden by the owner.
#include "toastwidget.h"

#include <pageharness.h>

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <QTimer>

using PressconTest::PageHarness;

// Checks a toast's fixed form and its use by an owner that hides it, sets the text and shows it
// again. One case runs inside the page harness and reads the child label directly; the other
// drives the toast from a single-shot timer, as a caller would, to see that a repeated notice gets
// its full time.
class TestToastWidget : public QObject {
    Q_OBJECT

private slots:
    void formAndMessage();
    void secondNoticeReplacesTheFirst();
};

void TestToastWidget::formAndMessage()
{
    PageHarness h(QStringLiteral("var Dummy int\n"));
    QVERIFY2(h.isReady(), qPrintable(h.error()));
    auto* owner = new QWidget;
    owner->resize(768, 400);
    QPalette palette = owner->palette();
    palette.setColor(QPalette::Window, QColor(242, 243, 243));
    owner->setPalette(palette);
    owner->setAutoFillBackground(true);
    auto* toast = new toastwidget(owner);
    // An explicit hide keeps a child hidden when its parent is shown later, so the toast appears
    // only at its own show().
    toast->hide();
    h.adopt(owner);

    QCOMPARE(toast->objectName(), QString("toastwidget"));
    QCOMPARE(toast->size(), QSize(549, 129));
    QCOMPARE(toast->pos(), QPoint(0, 0));
    auto* label = toast->findChild<QLabel*>("label");
    QVERIFY(label);
    QCOMPARE(label->text(), QString("TextLabel"));
    QCOMPARE(label->parentWidget()->objectName(), QString("frame"));

    // The owner's way: hide, set the text, show, hide again from its 2000 ms timer.
    toast->hide();
    toast->setMessage(QStringLiteral("Print-Screen Cycle Stopped!"));
    toast->show();
    QCOMPARE(label->text(), QString("Print-Screen Cycle Stopped!"));
    // isVisible() also needs the owner on screen, so this fails if the harness has not shown it.
    QVERIFY(toast->isVisible());
    QVERIFY(!PageHarness::saveScreen(owner, "toastwidget").isEmpty());
}

void TestToastWidget::secondNoticeReplacesTheFirst()
{
    QWidget owner;
    // Declared after its owner, so it is destroyed first and the parent never deletes a stack
    // object.
    toastwidget toast(&owner);
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &toast, &QWidget::hide);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    toast.setMessage("Check the connection.!");
    toast.show();
    timer.start(300);
    QTest::qWait(200);
    toast.hide();
    toast.setMessage("progressing screen capture... ");
    toast.show();
    // start() on a running timer restarts it: the first timeout, due at 300 ms, is dropped and the
    // new one falls at about 500 ms, so the check near 400 ms tells the two apart.
    timer.start(300);
    QCOMPARE(toast.findChild<QLabel*>("label")->text(), QString("progressing screen capture... "));
    QTest::qWait(200);
    QVERIFY(toast.isVisible());   // 300 ms from the second notice
    QTRY_VERIFY(toast.isHidden());
}

QTEST_MAIN(TestToastWidget)
#include "tst_toastwidget.moc"
