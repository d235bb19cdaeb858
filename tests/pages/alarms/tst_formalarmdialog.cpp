// Alarm list dialog: rows exactly as given, replaced while shown, Close hides it, the frameless
// fixed size, and a picture of it on its red background.
#include "formalarmdialog.h"

#include "pageharness.h"

#include <QListView>
#include <QPushButton>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
QStringList shownRows(FormAlarmDialog* d)
{
    QStringList r;
    QAbstractItemModel* m = d->listViewAlarms->model();
    for (int i = 0; i < m->rowCount(); ++i)
        r << m->index(i, 0).data().toString();
    return r;
}
} // namespace

class TestFormAlarmDialog : public QObject {
    Q_OBJECT

private slots:
    void rowsAndClose()
    {
        PageHarness h("var Dummy int\n");
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* dialog = new FormAlarmDialog();
        h.adopt(dialog, false);
        QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dialog->size(), QSize(650, 400));
        QVERIFY(shownRows(dialog).isEmpty());

        const QStringList alarms = {"AlrPr1_X00 Emergency stop", "AlrPr1_X00 Emergency stop", "AlrPr2_X07 Oil 'hot'"};
        dialog->setAlarmList(alarms);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(shownRows(dialog), alarms); // unchanged, in the given order, duplicates kept
        QCOMPARE(dialog->alarmList(), alarms);
        QVERIFY(!PageHarness::saveScreen(dialog, "FormAlarmDialog").isEmpty());

        dialog->setAlarmList({"AlrPr3_X01 Lubrication low"});
        QCOMPARE(shownRows(dialog), QStringList({"AlrPr3_X01 Lubrication low"}));
        dialog->setAlarmList({});
        QVERIFY(shownRows(dialog).isEmpty());

        PageHarness::click(dialog->pbClose);
        QVERIFY(dialog->isHidden());
        QVERIFY(!dialog->isModal());
    }
};

QTEST_MAIN(TestFormAlarmDialog)
#include "tst_formalarmdialog.moc"
