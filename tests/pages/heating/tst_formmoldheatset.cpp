// Mould heating zone settings page on the shipped heating variables: each column binds the
// five variables of its mould zone, a control-mode choice writes only that zone's mode, the
// output levels are read only, and a picture of the page.
#include "formmoldheatset.h"

#include "pageharness.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QFile>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Puts the connection line and two declarations in front of the shipped heating variables, so the
// page runs on the variables it ships with. The host and port are left as placeholders in the
// text. An unreadable file gives a null string, without even the connection line.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/60-heating.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var RMAXTEM int dec=1 unit=°C default=400.0 remote=plc addr=130\n")
        + QString::fromUtf8(f.readAll());
}

// The index is the column less one. The object names do not follow the column order, so they
// cannot be computed and are listed: column 3, zone 8, has mivoComboBox_7 at index 2.
const char* const kModeBoxes[8] = {"mivoComboBox_8", "mivoComboBox_11", "mivoComboBox_7", "mivoComboBox_12",
                                   "mivoComboBox_10", "mivoComboBox_9", "mivoComboBox_13", "mivoComboBox_14"};

} // namespace

class TestFormMoldHeatSet : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void columnsBindTheirZone();
    void modeChoiceWritesOnlyItsZone_data();
    void modeChoiceWritesOnlyItsZone();
    void showsCurrentValues();
    void picture();

private:
    // Searches all descendants of the page and gives null when no widget has that name, so a
    // result must be checked before it is used.
    QWidget* w(const QString& name) const { return page->findChild<QWidget*>(name); }

    std::unique_ptr<PageHarness> h;
    formMoldHeatSet* page = nullptr;
};

// Qt Test runs this before each test function and each data row, so a value written by one test is
// never seen by the next. The connection is up before the page is built.
void TestFormMoldHeatSet::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    page = h->build<formMoldHeatSet>(nullptr);
}

void TestFormMoldHeatSet::cleanup()
{
    h.reset();
    // The pointer belongs to the harness just destroyed, so it is cleared with it.
    page = nullptr;
}

void TestFormMoldHeatSet::columnsBindTheirZone()
{
    QCOMPARE(page->objectName(), QStringLiteral("formMoldHeatSet"));
    QCOMPARE(page->size(), QSize(696, 300));
    QStringList bound;
    for (int n = 1; n <= 8; ++n) {
        // Columns 1 to 8 stand for zones 6 to 13. They lie 70 pixels apart from x 116, so column 8
        // starts at 606 and its 64 pixel cells end at 670, inside the page's 696.
        const int zone = n + 5;
        const int x = 116 + 70 * (n - 1);
        struct Cell {
            QString object;
            QString variable;
            int y;
        };
        // The four object names count differently for the same zone. Column 1 has mivoLabel_2,
        // mivoEdMaxZ0, mivoEdMinZ0 and mivoEdSetZ0_2, all for zone 6; column 8 has mivoLabel_16,
        // mivoEdMaxZ7, mivoEdMinZ7 and mivoEdSetZ0_9, all for zone 13.
        const Cell cells[4] = {{QStringLiteral("mivoLabel_%1").arg(2 * n), QStringLiteral("RPWMZ%1").arg(zone), 14},
                               {QStringLiteral("mivoEdMaxZ%1").arg(n - 1), QStringLiteral("RTMAXZ%1").arg(zone), 50},
                               {QStringLiteral("mivoEdMinZ%1").arg(n - 1), QStringLiteral("RTMINZ%1").arg(zone), 90},
                               {QStringLiteral("mivoEdSetZ0_%1").arg(n + 1), QStringLiteral("RTSETPurgZ%1").arg(zone), 130}};
        for (const Cell& c : cells) {
            QWidget* x0 = w(c.object);
            QVERIFY2(x0, qPrintable(c.object));
            QCOMPARE(x0->property("variableName").toString(), c.variable);
            QCOMPARE(x0->geometry(), QRect(x, c.y, 64, 27));
            bound << c.variable;
        }
        // The output level is a read-only label, not a keypad field.
        QVERIFY(qobject_cast<Mivo::Widgets::Label*>(w(cells[0].object)));
        auto* box = qobject_cast<Mivo::Widgets::ComboBox*>(w(QLatin1String(kModeBoxes[n - 1])));
        QVERIFY(box);
        QCOMPARE(box->variableName(), QStringLiteral("RSMTEZ%1").arg(zone));
        // The mode box starts three pixels left of its column's cells, at x 113 in column 1.
        QCOMPARE(box->pos(), QPoint(x - 3, 170));
        QCOMPARE(box->height(), 27);
        QVERIFY(box->isBound());
        bound << box->variableName();
    }
    // Forty variables, none twice, none of a barrel zone.
    QCOMPARE(bound.size(), 40);
    // The set drops repeated names, so the sizes agree only when no variable was collected twice.
    QCOMPARE(bound.size(), QSet<QString>(bound.begin(), bound.end()).size());
    // The second pass starts from the page instead of the name tables: a bound object that the
    // tables do not name fails on its variable, or on the count if it repeats one of the forty.
    int bindings = 0;
    for (QObject* o : page->findChildren<QObject*>()) {
        const QString v = o->property("variableName").toString();
        if (v.isEmpty())
            continue;
        ++bindings;
        QVERIFY2(bound.contains(v), qPrintable(v));
    }
    QCOMPARE(bindings, 40);
}

void TestFormMoldHeatSet::modeChoiceWritesOnlyItsZone_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("first column, zone 6") << 1;
    QTest::newRow("fourth column, zone 9") << 4;
    QTest::newRow("last column, zone 13") << 8;
}

void TestFormMoldHeatSet::modeChoiceWritesOnlyItsZone()
{
    QFETCH(int, column);
    const auto before = h->store()->getDescriptions();
    std::vector<int> values;
    for (const auto& d : before)
        values.push_back(h->store()->getValueAsInt(d.index));
    // The row's column picks the box through the same table as the binding test, and column + 5
    // gives the zone: column 4 must write RSMTEZ9.
    auto* box = qobject_cast<QComboBox*>(w(QLatin1String(kModeBoxes[column - 1])));
    PageHarness::choose(box, 3);
    const std::string mode = "RSMTEZ" + std::to_string(column + 5);
    QCOMPARE(h->store()->getValueAsInt(mode), 3);
    // The store holds the choice at once, but the write still has to travel to the controller, so
    // that side is polled.
    QTRY_COMPARE(h->controllerInt(mode), 3);
    for (const auto& d : before) {
        if (d.name == mode)
            continue;
        // Looking up by d.index works because the values were pushed in the order of the
        // descriptions, which must therefore be the order of the store indices.
        QVERIFY2(h->store()->getValueAsInt(d.index) == values[std::size_t(d.index)], d.name.c_str());
        // No limit follows the mould zones' modes.
        QVERIFY2(h->store()->getDescription(d.index).maxValue.asInt() == d.maxValue.asInt(), d.name.c_str());
    }
}

void TestFormMoldHeatSet::showsCurrentValues()
{
    // The values change while the page is hidden, so the texts below can only be right if showing
    // the page brings its fields up to date. There is no wait after show().
    page->hide();
    QVERIFY(h->setControllerInt("RTMAXZ9", 155));
    QVERIFY(h->waitForStoreInt("RTMAXZ9", 155));
    QVERIFY(h->setControllerInt("RPWMZ13", 732));
    QVERIFY(h->waitForStoreInt("RPWMZ13", 732));
    page->show();
    // One decimal is shown: raw 155 of zone 9 reads 15.5 in the fourth column, and raw 732 of zone
    // 13 reads 73.2 in the eighth.
    QCOMPARE(qobject_cast<QLineEdit*>(w(QStringLiteral("mivoEdMaxZ3")))->text(), QStringLiteral("15.5"));
    QCOMPARE(qobject_cast<QLabel*>(w(QStringLiteral("mivoLabel_16")))->text(), QStringLiteral("73.2"));
}

void TestFormMoldHeatSet::picture()
{
    // Gives the second column an output level of 45.5 for the picture. The test itself only asks
    // that a picture was saved; its looks are not compared.
    QVERIFY(h->setControllerInt("RPWMZ7", 455));
    QVERIFY(h->waitForStoreInt("RPWMZ7", 455));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formMoldHeatSet")).isEmpty());
}

QTEST_MAIN(TestFormMoldHeatSet)
#include "tst_formmoldheatset.moc"
