// The shipped variable database with this area's fragment: it loads; the alarm bits form one
// block of 608 variables from AlrPr1_X00 to AlrPr5_X5F whose descriptions carry the alarm code
// and priority digit the pages read; the energy meter's block starts refresh-off; every
// register of the fragment lies in 32000 to 35999; the pages' bindings all resolve.
#include "formalarmdialog.h"
#include "formalarms.h"
#include "formalarmsettings.h"
#include "formenergy.h"
#include "formfunctionset.h"
#include "formmonitoringtimer.h"
#include "formprocesstimer.h"

#include "optionsfixture.h"
#include "pageharness.h"
#include "shippeddb.h"

#include "datastore.h"

#include <mivo/widgets/boundwidget.h>

#include <QFile>
#include <QRegularExpression>
#include <QtTest>

using PressconTest::PageHarness;

// Checks the configuration the application ships, rather than a small fixture, in three tests that
// do not depend on each other. Two build a store from the shipped text and read its variable
// descriptions; the third builds the pages on that database and looks at their bound widgets. The
// tests hold the texts and positions the pages rely on, so a renamed, moved or re-addressed
// variable in the fragment fails here.
class TestAlarmsDatabase : public QObject {
    Q_OBJECT

private slots:
    void alarmBlock()
    {
        QString error;
        auto store = PressconTest::shippedStore(&error);
        QVERIFY2(store, qPrintable(error));
        auto first = store->getDescriptionPtr("AlrPr1_X00");
        QVERIFY(first);
        auto block = first->getVariableBlock();
        QVERIFY(block);
        const auto& descrs = block->getVariableDescriptions();
        // The block must have exactly as many variables as the page has alarm slots; with the
        // names of the first and last, this ties the positions in the block to the page's state
        // array.
        QCOMPARE(static_cast<int>(descrs.size()), FormAlarms::kAlarmSlots);
        QCOMPARE(QString::fromStdString(descrs.front()->name), QString("AlrPr1_X00"));
        QCOMPARE(QString::fromStdString(descrs.back()->name), QString("AlrPr5_X5F"));
        for (const auto& d : descrs) {
            const QString text = FormAlarms::alarmText(d->trDescription());
            // The alarms page's code and the main window's priority digit.
            QVERIFY2(text.left(10).split(QRegularExpression("\\s+")).first().contains("Alr"), qPrintable(text));
            // For a text starting "AlrPr1_X00", the part before the first underscore is "AlrPr1"
            // and its last character "1"; the character at index 5 of the variable name must be
            // the same digit.
            const QString head = text.section('_', 0, 0);
            QCOMPARE(head.right(1), QString::fromStdString(d->name).mid(5, 1));
            QVERIFY(!d->helpText.empty());
        }
        auto meter = store->getDescriptionPtr("Gava0269");
        QVERIFY(meter && meter->getVariableBlock());
        QCOMPARE(meter->getVariableBlock()->refresh(), -1);
    }

    void registerRange()
    {
        QFile f(PRESSCON_SOURCE_DIR "/resources/dbcfg/76-alarms.cfg");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString error;
        auto store = PressconTest::shippedStore(&error);
        QVERIFY2(store, qPrintable(error));
        const QString text = QString::fromUtf8(f.readAll());
        // The multiline option lets ^ match at the start of each line; the capture takes the name
        // up to the first blank, including the braces of a series.
        QRegularExpression var("^var (\\S+)", QRegularExpression::MultilineOption);
        int checked = 0;
        for (auto it = var.globalMatch(text); it.hasNext();) {
            QString name = it.next().captured(1);
            QStringList names;
            // A series stands for many variables. A name such as X{00..0F:x} counts in base 16,
            // padded to the width of its first bound: X00, X01 up to X0F. Without ":x" the bounds
            // are decimal.
            QRegularExpressionMatch series = QRegularExpression("^(.*)\\{(\\w+)\\.\\.(\\w+)(:x)?\\}$").match(name);
            if (series.hasMatch()) {
                const int base = series.captured(4).isEmpty() ? 10 : 16;
                const int from = series.captured(2).toInt(nullptr, base);
                const int to = series.captured(3).toInt(nullptr, base);
                const int width = series.captured(2).size();
                for (int n = from; n <= to; ++n)
                    names << series.captured(1) + QString::number(n, base).toUpper().rightJustified(width, '0');
            } else {
                names << name;
            }
            for (const QString& n : names) {
                auto d = store->getDescriptionPtr(n.toStdString());
                QVERIFY2(d, qPrintable(n));
                // Variables without a remote register have no address to check and are not
                // counted.
                if (!d->isRemote())
                    continue;
                const int addr = d->remoteInfo.address();
                QVERIFY2(addr >= 32000 && addr <= 35999, qPrintable(n));
                ++checked;
            }
        }
        // Keeps the test from passing on nothing, should the pattern stop matching the fragment's
        // lines.
        QVERIFY(checked > 700);
    }

    void pagesBindToShippedVariables()
    {
        PageHarness h(AlarmsTest::offline(PressconTest::shippedDbForTestController()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QList<QWidget*> pages = {h.build<FormAlarms>(), h.build<formAlarmSettings>(), h.build<formFunctionSet>(),
                                 h.build<formProcessTimer>(), h.build<formEnergy>(), h.build<formMonitoringTimer>()};
        // The search goes through all nested children; the cast picks those that are bound widgets
        // as well, and a failure names page, widget and variable.
        for (QWidget* page : pages)
            for (QWidget* w : page->findChildren<QWidget*>())
                if (auto* b = dynamic_cast<Mivo::Widgets::BoundWidget*>(w))
                    QVERIFY2(b->isBound(), qPrintable(page->objectName() + "/" + w->objectName() + "=" + b->variableName()));
    }
};

QTEST_MAIN(TestAlarmsDatabase)
#include "tst_alarmsdatabase.moc"
