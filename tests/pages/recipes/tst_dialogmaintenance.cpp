// Job report sheet on the shipped variables and the controller stand-in: the form and its
// bindings, the hot-runner channel rule, values that follow the controller, each figure under
// its caption with its unit (the first pressure following the injection profile's steps, the
// ejector force in the unit of the ejector's transducer), the logo, mould picture, model and
// article at every opening, closing on a touch, figures apart from their neighbours in every
// language's font, and its picture.
#include "dialogmaintenance.h"
#include "panellook.h"

#include "recipesfixture.h"
#include "shippeddb.h"

#include "datastore.h"

#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace RecipesTest;
using PressconTest::PageHarness;

class TestDialogMaintenance : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and, for those with data, around
    // each row, so no row sees the files, store or sheet of the one before.
    void init();
    void cleanup();
    void builtSheet();
    void everyBindingIsDeclared();
    // Qt Test pairs a slot with the test of the same name by the _data ending. The names given to
    // addColumn() there must match the QFETCH names and types in the test.
    void hotRunnerRule_data();
    void hotRunnerRule();
    void valuesFollowTheController();
    void firstPressure_data();
    void firstPressure();
    void unitsOfTheirValues();
    void captionsSpanTheirRows();
    void ejectorForceUnit();
    void logo_data();
    void logo();
    void mouldPicture_data();
    void mouldPicture();
    void mouldPictureHeldAtItsCellsSize_data();
    void mouldPictureHeldAtItsCellsSize();
    void mouldPictureStaysInTheRecipeFolder_data();
    void mouldPictureStaysInTheRecipeFolder();
    void modelAndArticleAtOpening();
    void touchCloses();
    void saveKeyPictureLeavesItsCaptionFree();
    void figuresStandApart_data();
    void figuresStandApart();
    void pictures();

private:
    // Call it after the panel state, files and fonts the test needs are in place, as some of them
    // already count while the sheet is built: the hot-runner rule is checked before any opening.
    // The sheet has no parent and is handed to the harness.
    dialogMaintenance* build()
    {
        sheet = new dialogMaintenance(nullptr);
        h->adopt(sheet, false);
        return sheet;
    }
    // Shows the sheet as the report, at the size it was built with. The frame is made visible
    // explicitly because the same dialog also serves as the reminder, with the frame hidden. It
    // can be called again after a close to test what a new opening refreshes.
    void open()
    {
        sheet->frameJobReport->setVisible(true);
        sheet->setGeometry(0, 140, 767, 1084);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
    }
    // Searches the whole tree below the sheet and gives null when the name is missing or the
    // widget is not a T. The default QWidget is enough for geometry, visibility and the
    // variableName property.
    template <class T = QWidget>
    T* w(const char* name) const { return sheet->findChild<T*>(QLatin1String(name)); }
    // Writes a plain picture 10 pixels high whose width is its identity: tests give each candidate
    // file another width and read from the shown pixmap which file was taken. The format follows
    // from the suffix of the path, and missing folders are made first.
    bool image(const QString& path, int width)
    {
        QImage i(width, 10, QImage::Format_RGB32);
        i.fill(Qt::darkCyan);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return i.save(path);
    }

    // Declared before the harness so that it is also destroyed after it, the same order cleanup()
    // keeps.
    std::unique_ptr<IsolatedSettings> settings;
    std::unique_ptr<PageHarness> h;
    dialogMaintenance* sheet = nullptr;
};

// The settings store is redirected before the harness exists, so that settings opened from then on
// land in the temporary folder. The mould name is set last because resetPanelState() puts "OLD"
// there, while the picture tests name their files after "Stampo A".
void TestDialogMaintenance::init()
{
    settings = std::make_unique<IsolatedSettings>();
    const QString db = PressconTest::shippedDbForTestController();
    QVERIFY(!db.isEmpty());
    h = std::make_unique<PageHarness>(db, PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    resetPanelState(h->dir());
    PanelState::currentMould = QStringLiteral("Stampo A");
}

// The pointer is cleared before the harness goes, so nothing can reach the sheet through it
// afterwards. The harness goes before the settings folder it ran on. The board count is
// process-wide and would otherwise outlive the test.
void TestDialogMaintenance::cleanup()
{
    sheet = nullptr;
    h.reset();
    settings.reset();
    PanelState::heaterBoardAssociation = 0;
}

void TestDialogMaintenance::builtSheet()
{
    build();
    QCOMPARE(sheet->objectName(), QStringLiteral("dialogMaintenance"));
    QCOMPARE(sheet->size(), QSize(767, 1084));
    QCOMPARE(sheet->minimumSize(), QSize(600, 840));
    QCOMPARE(sheet->frameJobReport, w<QFrame>("frameJobReport"));
    QCOMPARE(sheet->pbPrint, w<QPushButton>("pbPrint"));
    QCOMPARE(sheet->labelData, w<QLabel>("labelData"));
    QCOMPARE(sheet->frameJobReport->geometry(), QRect(0, 0, 768, 1086));
    QCOMPARE(sheet->labelData->text(), QStringLiteral("Data"));
    QCOMPARE(sheet->pbPrint->text(), QStringLiteral("Salva\n\nsu"));
    QVERIFY(!sheet->isVisible());

    // The sheet frame and, over it, the maintenance reminder's title (hidden but for a
    // reminder).
    QList<QObject*> directWidgets;
    // children() also holds objects that are not widgets, which are left out here. The comparison
    // below is exact in content and order, so another widget placed directly on the sheet instead
    // of in the frame fails it.
    for (QObject* o : sheet->children())
        if (o->isWidgetType())
            directWidgets << o;
    QCOMPARE(directWidgets, (QList<QObject*> {sheet->frameJobReport, w<QLabel>("reminderTitle")}));
    QVERIFY(w("reminderTitle")->isHidden());
    // Compares the exact class name, since a search by type would also find derived classes: a
    // Mivo label can be found as a QLabel too, yet must not count among the 112 plain ones. Only
    // direct children of the frame are counted.
    auto count = [this](const char* cls) {
        int n = 0;
        for (QWidget* c : sheet->frameJobReport->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            n += QLatin1String(c->metaObject()->className()) == QLatin1String(cls) ? 1 : 0;
        return n;
    };
    QCOMPARE(count("QLabel"), 112);
    QCOMPARE(count("Mivo::Widgets::UnitLabel"), 20);
    QCOMPARE(count("Mivo::Widgets::Label"), 111);
    QCOMPARE(count("Mivo::Widgets::EditInteger"), 41);
    QCOMPARE(count("Mivo::Widgets::EditCString"), 4);
    QCOMPARE(count("QPushButton"), 2);
    // The watermark lies lowest.
    QCOMPARE(sheet->frameJobReport->children().first(), static_cast<QObject*>(w("lbFiligrana")));

    // The text fields only display: they are disabled and read-only, whereas the number fields
    // checked next stay enabled and writable.
    for (auto* field : sheet->findChildren<Mivo::Widgets::EditCString*>()) {
        QVERIFY(!field->isEnabled());
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->maxLength(), 63);
        QCOMPARE(field->placeholderText(), QStringLiteral("0"));
    }
    for (auto* field : sheet->findChildren<Mivo::Widgets::EditInteger*>()) {
        QVERIFY(field->isEnabled());
        QVERIFY(!field->isReadOnly());
    }
    // The figures follow the unit system as their neighbours do.
    for (const char* name : {"Speed4_5", "Speed4_6", "Speed4_7", "Speed4_8", "Speed4_9", "Speed4_10"})
        QVERIFY2(!w<Mivo::Widgets::EditInteger>(name)->hasExplicitDisplayUnit(), name);
    QVERIFY(!w<Mivo::Widgets::Label>("mivoLabelZ1_2")->hasExplicitDisplayUnit());
    QVERIFY(!w<Mivo::Widgets::Label>("mivoLabelZ1")->hasExplicitDisplayUnit());
    QVERIFY(!w<Mivo::Widgets::Label>("mivoLabelZ1")->trace());
    QVERIFY(!w<Mivo::Widgets::Label>("actPos_3")->descriptionAppend());
    QCOMPARE(int(w<QLineEdit>("Speed4_11")->alignment()), int(Qt::AlignRight | Qt::AlignVCenter));
}

// Compares the variable names the form files bind with the names the databases declare, so that a
// misspelt or removed variable shows up here and not as a dead cell.
void TestDialogMaintenance::everyBindingIsDeclared()
{
    const QStringList names = PressconTest::formBindings("pages/recipes/dialogmaintenance.ui");
    // The exact count also guards the loop below, which would pass without checking anything if no
    // names were read from the form.
    QCOMPARE(names.size(), 156);
    for (const QString& n : names)
        QVERIFY2(h->store()->hasVariable(n.toStdString()), qPrintable(n));
    QString error;
    const auto shipped = PressconTest::shippedStore(&error);
    QVERIFY2(shipped, qPrintable(error));
    for (const QString& n : PressconTest::formBindings("pages/recipes/recipes.ui"))
        QVERIFY2(shipped->hasVariable(n.toStdString()), qPrintable(n));
    // These names are declared in the small database of the fixture as well. Checking them here
    // keeps that database from using names the shipped one does not have.
    for (const char* n : {"MoldIDCode", "WhareIDCode", "RSRicArt", "RActPosDieH", "RSMlTck", "EnJsonApp", "IDJsonApp",
                          "MICustName", "MIMachModel", "RStatVexo"})
        QVERIFY2(shipped->hasVariable(n), n);
}

// The rows stand on both sides of each threshold: zero or less gives no channels to the boards,
// one gives channels 1 to 4, and two or more give all eight. A negative count acts as zero, and
// eight adds nothing over two.
void TestDialogMaintenance::hotRunnerRule_data()
{
    QTest::addColumn<int>("boards");
    QTest::addColumn<bool>("first");  // channels 1-4 on the heater boards
    QTest::addColumn<bool>("second"); // channels 5-8 on the heater boards
    QTest::newRow("negative") << -1 << false << false;
    QTest::newRow("none") << 0 << false << false;
    QTest::newRow("one board") << 1 << true << false;
    QTest::newRow("two boards") << 2 << true << true;
    QTest::newRow("eight boards") << 8 << true << true;
}

void TestDialogMaintenance::hotRunnerRule()
{
    QFETCH(int, boards);
    QFETCH(bool, first);
    QFETCH(bool, second);
    PanelState::heaterBoardAssociation = boards;
    build();
    // For each channel exactly one pair of cells may show, either assoS and assoR or ccIntS and
    // ccIntR. With one board, channel 3 shows assoS3 and hides ccIntS3, while channel 5 does the
    // reverse. isHidden() is used because it tells a cell's own state even before the sheet is
    // shown, when isVisible() is false for all of them.
    auto check = [this](bool one, bool two) {
        for (int n = 1; n <= 8; ++n) {
            const bool board = n <= 4 ? one : two;
            const QByteArray k = QByteArray::number(n);
            QCOMPARE(!w(("assoS" + k).constData())->isHidden(), board);
            QCOMPARE(!w(("assoR" + k).constData())->isHidden(), board);
            QCOMPARE(!w(("ccIntS" + k).constData())->isHidden(), !board);
            QCOMPARE(!w(("ccIntR" + k).constData())->isHidden(), !board);
        }
    };
    check(first, second);
    // Samples of the variables behind the two kinds of cell. The last one, mivoLabel_95, is
    // outside the rule and must stay shown with any number of boards.
    QCOMPARE(w("assoS1")->property("variableName").toString(), QStringLiteral("I_ASSO05003"));
    QCOMPARE(w("ccIntR8")->property("variableName").toString(), QStringLiteral("PVTeZ13"));
    QCOMPARE(w("mivoLabel_95")->property("variableName").toString(), QStringLiteral("I_ASSO05094"));
    QVERIFY(!w("mivoLabel_95")->isHidden());
    // The heater-board page counts its boards after the sheet is built: the next opening
    // follows it.
    PanelState::heaterBoardAssociation = 2;
    open();
    check(true, true);
}

void TestDialogMaintenance::valuesFollowTheController()
{
    QVERIFY(h->waitOnline());
    build();
    open();
    auto* dosingEdit = w<QLineEdit>("TimeH4_3");
    auto* dosingLabel = w<QLabel>("mivoLabel_27");
    // Adding to the present value makes sure the value really changes, so the wait below cannot
    // succeed on what the store held before.
    const int raw = h->store()->getValueAsInt("STODos") + 123;
    QVERIFY(h->setControllerInt("STODos", raw));
    QVERIFY(h->waitForStoreInt("STODos", raw));
    // Taken from the store after the new value has arrived, so the expected text has the decimals
    // of the variable's own declaration. The edit field and the label bound to it must both come
    // to show it.
    const QString shown = QString::fromStdString(h->store()->getValueDecimalRepr(h->store()->indexOf("STODos")));
    QTRY_COMPARE(dosingEdit->text(), shown);
    QTRY_COMPARE(dosingLabel->text(), shown);
    QVERIFY(h->setControllerInt("TrqClCl8", 77));
    QVERIFY(h->waitForStoreInt("TrqClCl8", 77));
    QTRY_COMPARE(w<QLabel>("mivoLabel_82")->text(), w<QLabel>("mivoLabel_69")->text());
    // Needed beside the comparison above, which two blank labels would pass as well.
    QVERIFY(!w<QLabel>("mivoLabel_82")->text().isEmpty());
    // The job's codes show in the text fields.
    QVERIFY(h->setControllerCString("MoldIDCode", "STAMPO-9"));
    QTRY_COMPARE(w<QLineEdit>("mivoESMoldID")->text(), QStringLiteral("STAMPO-9"));
}

// The first step's variable is numbered 9 minus the value of NPSpdInjFl, and not below 0: a value
// of 2 gives TrqInjFl7, 9 gives TrqInjFl0, and 12 stays at TrqInjFl0.
void TestDialogMaintenance::firstPressure_data()
{
    QTest::addColumn<int>("steps");     // NPSpdInjFl: steps in use minus one
    QTest::addColumn<QString>("shown"); // the first step's pressure
    QTest::newRow("one step") << 0 << "TrqInjFl9";
    QTest::newRow("three steps") << 2 << "TrqInjFl7";
    QTest::newRow("five steps") << 4 << "TrqInjFl5";
    QTest::newRow("ten steps") << 9 << "TrqInjFl0";
    QTest::newRow("beyond the choices") << 12 << "TrqInjFl0";
}

void TestDialogMaintenance::firstPressure()
{
    QFETCH(int, steps);
    QFETCH(QString, shown);
    QVERIFY(h->waitOnline());
    // Each pressure gets a value of its own, so the figure shown tells which variable the cell
    // reads, not just what name it carries.
    for (int k = 0; k <= 9; ++k)
        QVERIFY(h->setControllerInt(qPrintable(QStringLiteral("TrqInjFl%1").arg(k)), 1000 + 10 * k));
    // A known start of five steps, set before the sheet is built: 9 minus 4 makes the cell begin
    // on TrqInjFl5. The change to the row's value then has to rebind a sheet that is already open.
    QVERIFY(h->setControllerInt("NPSpdInjFl", 4));
    QVERIFY(h->waitForStoreInt("NPSpdInjFl", 4));
    build();
    open();
    auto* first = w<Mivo::Widgets::EditInteger>("Force0");
    QCOMPARE(first->variableName(), QStringLiteral("TrqInjFl5"));
    QVERIFY(h->setControllerInt("NPSpdInjFl", steps));
    QVERIFY(h->waitForStoreInt("NPSpdInjFl", steps));
    QTRY_COMPARE(first->variableName(), shown);
    // The last digit of the name gives back the value set above. For TrqInjFl7 it is 1000 + 10 * 7
    // = 1070, shown with one decimal as "107.0".
    const int raw = 1000 + 10 * shown.right(1).toInt();
    QVERIFY(h->waitForStoreInt(shown.toStdString(), raw));
    QTRY_COMPARE(first->text(), QString::number(raw / 10.0, 'f', 1));
}

void TestDialogMaintenance::unitsOfTheirValues()
{
    build();
    // Each unit cell says the unit of the values beside it.
    const struct {
        const char* label;
        const char* variable;
        const char* format;
    } units[] = {
        {"label_18", "STOInj", "%1."},    {"label_19", "TimTInjH0", "%1"}, {"label_20", "TimTInjH1", "%1"},
        {"label_23", "TimTInjH2", "%1"},  {"label_24", "TimTInjH3", "%1"}, {"label_25", "TimTInjH4", "%1"},
        {"label_27", "STODos", "%1."},    {"label_31", "STCool", "%1."},   {"label_38", "STODos", "%1."},
        {"label_41", "STOCyc", "%1."},    {"label_26", "SpdDos5", "(%1)"}, {"label_29", "PosSDos5", "(%1)"},
        {"label_28", "SpdInjFl5", "(%1)"}, {"label_30", "PosSInjFl5", "(%1)"}, {"label_33", "STDEjFw", "%1."},
        {"label_34", "STDEjBw", "%1."},   {"label_59", "SpdEjFw1", "%1"},  {"label_48", "PosEjFw", "%1"},
        {"label_55", "PosEjBw", "%1"},    {"label_39", "PosDos", "%1"},    {"label_40", "PosSbkAfD", "%1"},
        {"label_43", "PosInjH", "%1"},    {"label_44", "RQMinCushion", "%1"}, {"label_60", "SpdClOp9", "(%1)"},
        {"label_61", "PosClOp", "(%1)"},  {"label_62", "TrqClOp9", "(%1)"}, {"label_65", "SpdClCl7", "(%1)"},
        {"label_63", "PosSClCl6", "(%1)"}, {"label_66", "TrqClCl7", "(%1)"}, {"label_68", "PosTClCl7", "(%1)"},
        {"label_71", "TrqClCl8", "(%1)"}, {"label_75", "RTSETZ0", "(%1)"},
    };
    // The expected unit is read from the store's description of the variable, so a unit changed in
    // the database must be changed on the form too. An empty unit is refused first, since a label
    // of "()" would otherwise match the format "(%1)".
    for (const auto& u : units) {
        const QString unit = QString::fromStdString(h->store()->getDescription(u.variable).unit());
        QVERIFY2(!unit.isEmpty(), u.variable);
        QCOMPARE(w<QLabel>(u.label)->text(), QString::fromLatin1(u.format).arg(unit));
    }
}

void TestDialogMaintenance::captionsSpanTheirRows()
{
    build();
    // The rows a caption stands beside, by the variables of their cells.
    auto rowsOf = [this](const char* caption, const char* column) {
        const QRect span = w(caption)->geometry();
        QStringList variables;
        for (auto* cell : sheet->frameJobReport->findChildren<QWidget*>()) {
            const QString variable = cell->property("variableName").toString();
            const QRect r = cell->geometry();
            if (!variable.isEmpty() && r.x() == w(column)->x() && r.top() >= span.top() && r.bottom() <= span.bottom())
                variables << variable;
        }
        variables.sort();
        return variables;
    };
    QCOMPARE(rowsOf("label_22", "TimeH1"), (QStringList{"TimTInjH1", "TimTInjH2", "TimTInjH3", "TimTInjH4"}));
    QCOMPARE(rowsOf("label_32", "TimeH1_2"), (QStringList{"TrqInjH1", "TrqInjH2", "TrqInjH3", "TrqInjH4"}));
    QCOMPARE(rowsOf("label_47", "TimeH1_2"),
             (QStringList{"BkPrDos5", "BkPrDos6", "BkPrDos7", "BkPrDos8", "BkPrDos9"}));
    QCOMPARE(rowsOf("label_120", "TimeH1"), QStringList{"STODos"});
    QCOMPARE(w<QLabel>("label_120")->text(), w<QLabel>("label_37")->text());
}

void TestDialogMaintenance::ejectorForceUnit()
{
    QVERIFY(h->waitOnline());
    build();
    open();
    // As the ejector page shows the force: percent of the torque, bar with the pressure
    // transducer.
    for (const int config : {0, 2, 1}) {
        // The value 2 is tried between the other two, so the open sheet has to change to bar and
        // then back to percent. Only the first label is waited for; the second must have changed
        // with it.
        QVERIFY(h->setControllerInt("HwCfgEj", config));
        QVERIFY(h->waitForStoreInt("HwCfgEj", config));
        const QString unit = config == 2 ? QStringLiteral("bar") : QStringLiteral("%");
        QTRY_COMPARE(w<QLabel>("label_35")->text(), unit);
        QCOMPARE(w<QLabel>("label_58")->text(), unit);
    }
}

// Each of the first three rows holds two neighbours in the order of preference, which together fix
// the whole chain: customer jpg, customer png, builder png, builder jpg. The preferred format
// differs between customer and builder.
void TestDialogMaintenance::logo_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("width"); // 0: empty cell
    QTest::newRow("customer jpeg before png") << QStringList{"logo_cliente.jpg", "logo_cliente.png"} << 11;
    QTest::newRow("customer png before builder") << QStringList{"logo_cliente.png", "logo_costruttore.png"} << 12;
    QTest::newRow("builder png before jpeg") << QStringList{"logo_costruttore.png", "logo_costruttore.jpg"} << 13;
    QTest::newRow("builder jpeg alone") << QStringList{"logo_costruttore.jpg"} << 14;
    QTest::newRow("none") << QStringList{} << 0;
}

void TestDialogMaintenance::logo()
{
    QFETCH(QStringList, files);
    QFETCH(int, width);
    const QHash<QString, int> widths{{"logo_cliente.jpg", 11}, {"logo_cliente.png", 12}, {"logo_costruttore.png", 13},
                                     {"logo_costruttore.jpg", 14}};
    for (const QString& f : files)
        QVERIFY(image(h->filePath(f), widths.value(f)));
    build();
    open();
    // The width identifies the file, as image() wrote it, and an empty cell counts as 0. This
    // works only while the label holds the logo at its own size.
    const QPixmap shown = w<QLabel>("logoCliente")->pixmap(Qt::ReturnByValue);
    QCOMPARE(shown.isNull() ? 0 : shown.width(), width);
}

// The suffixes are preferred in the order jpg, png, jpeg. The last row has a picture in the
// folder, but under another mould's name, so it must not be shown.
void TestDialogMaintenance::mouldPicture_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("width");
    QTest::newRow("jpeg before png") << QStringList{"Stampo A.png", "Stampo A.jpg"} << 21;
    QTest::newRow("png before jpeg") << QStringList{"Stampo A.jpeg", "Stampo A.png"} << 22;
    QTest::newRow("bitmap alone") << QStringList{"Stampo A.bmp"} << 24;
    QTest::newRow("none") << QStringList{"Other.jpg"} << 0;
}

void TestDialogMaintenance::mouldPicture()
{
    QFETCH(QStringList, files);
    QFETCH(int, width);
    const QHash<QString, int> widths{{"jpg", 21}, {"png", 22}, {"jpeg", 23}, {"bmp", 24}};
    for (const QString& f : files)
        QVERIFY(image(h->filePath("recipes/" + f), widths.value(QFileInfo(f).suffix())));
    build();
    open();
    auto* cell = w<QLabel>("imageStampo");
    if (width == 0) {
        QCOMPARE(cell->text(), QStringLiteral("N.N."));
        QVERIFY(cell->pixmap(Qt::ReturnByValue).isNull());
    } else {
        // The sheet is reused here, not rebuilt, because a new one could not show a picture left
        // over from the previous opening.
        QCOMPARE(cell->pixmap(Qt::ReturnByValue).width(), width);
        // A mould without a picture at the next opening shows nothing of the old one.
        sheet->close();
        PanelState::currentMould = QStringLiteral("Other mould");
        open();
        QCOMPARE(cell->text(), QStringLiteral("N.N."));
        QVERIFY(cell->pixmap(Qt::ReturnByValue).isNull());
    }
}

// The sheet holds the mould's picture at the size of its cell, which stretches it: a larger
// one is read scaled down to the cell, one of more pixels than any picture taken not at all.
void TestDialogMaintenance::mouldPictureHeldAtItsCellsSize_data()
{
    // The last row has 144 million pixels against 6 million in the second. Its file still stays
    // small, as blackPng() compresses rows of zeros: 12000 rows of 1501 bytes, the filter byte and
    // 1500 bytes of bits.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("shown");
    QTest::newRow("smaller than the cell") << 40 << 30 << true;
    QTest::newRow("larger than the cell") << 3000 << 2000 << true;
    QTest::newRow("more pixels than any picture taken") << 12000 << 12000 << false;
}

void TestDialogMaintenance::mouldPictureHeldAtItsCellsSize()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, shown);
    QVERIFY(writeFile(h->filePath("recipes/Stampo A.png"), blackPng(quint32(width), quint32(height))));
    build();
    open();
    auto* cell = w<QLabel>("imageStampo");
    const QPixmap held = cell->pixmap(Qt::ReturnByValue);
    QCOMPARE(held.isNull(), !shown);
    // One side larger than the cell is enough for scaling, and the result then has exactly the
    // cell's size, with the proportions not kept. A picture that fits keeps its own size, so 40 x
    // 30 stays 40 x 30.
    if (shown)
        QCOMPARE(held.size(), width > cell->width() || height > cell->height() ? cell->size() : QSize(width, height));
}

// The current mould's name may come from an OPC UA client: a name that leads out of the
// recipe folder shows no picture, although a picture lies where it leads.
void TestDialogMaintenance::mouldPictureStaysInTheRecipeFolder_data()
{
    // From the recipe folder "../outside" leads to outside.png beside it, and "old/../../outside"
    // leads to the same file by a detour. The last row stays below the recipe folder but is
    // refused as well, because the name contains a folder.
    QTest::addColumn<QString>("mould");
    QTest::addColumn<QString>("file"); // in the working folder
    QTest::addColumn<bool>("shown");
    QTest::newRow("recipe") << "Stampo A" << "recipes/Stampo A.png" << true;
    QTest::newRow("parent folder") << "../outside" << "outside.png" << false;
    QTest::newRow("down and up again") << "old/../../outside" << "outside.png" << false;
    QTest::newRow("sub-folder") << "old/Stampo A" << "recipes/old/Stampo A.png" << false;
}

void TestDialogMaintenance::mouldPictureStaysInTheRecipeFolder()
{
    QFETCH(QString, mould);
    QFETCH(QString, file);
    QFETCH(bool, shown);
    // The folder has to exist in every row, since the path "old/../../outside" can only be
    // followed through a real "old".
    QVERIFY(QDir(h->filePath("recipes/old")).mkpath("."));
    QVERIFY(image(h->filePath(file), 31));
    // Proves that simply joining folder, name and suffix does reach the picture. Without this, a
    // row expecting no picture could pass merely because the file was in the wrong place. The
    // relative path relies on the harness folder being the current one.
    QVERIFY(QFile::exists(QStringLiteral("./recipes/") + mould + QStringLiteral(".png")));
    PanelState::currentMould = mould;
    build();
    open();
    auto* cell = w<QLabel>("imageStampo");
    QCOMPARE(cell->pixmap(Qt::ReturnByValue).isNull(), !shown);
    QCOMPARE(cell->text(), shown ? QString() : QStringLiteral("N.N."));
}

void TestDialogMaintenance::modelAndArticleAtOpening()
{
    // The length is given so that the two zero bytes after the six characters become part of the
    // string. They must not appear in the header text.
    h->store()->setCString("MIMachModel", std::string("ZP 400\0\0", 8));
    h->store()->setCString("WhareName", "Tappo blu");
    build();
    open();
    QCOMPARE(w<QLabel>("labelModello")->text(), QStringLiteral("Modello: ZP 400"));
    QCOMPARE(w<QLabel>("labelArticolo")->text(), QStringLiteral("Articolo: Tappo blu"));
    // The field follows at once; the header at the next opening.
    h->store()->setCString("WhareName", "Tappo rosso");
    // Waiting for the field first shows that the new name has reached the sheet, so the old name
    // still in the header is not just an update yet to come.
    QTRY_COMPARE(w<QLineEdit>("NomeArticolo")->text(), QStringLiteral("Tappo rosso"));
    QCOMPARE(w<QLabel>("labelArticolo")->text(), QStringLiteral("Articolo: Tappo blu"));
    sheet->close();
    open();
    QCOMPARE(w<QLabel>("labelArticolo")->text(), QStringLiteral("Articolo: Tappo rosso"));
}

void TestDialogMaintenance::touchCloses()
{
    build();
    open();
    // A value cell takes the touch and the focus; the sheet stays.
    auto* cell = w("TimeH0");
    QTest::mouseClick(cell, Qt::LeftButton);
    QVERIFY(sheet->isVisible());
    QTRY_VERIFY(cell->hasFocus());
    // A caption passes it on: closed.
    QTest::mouseClick(w("label_22"), Qt::LeftButton);
    QVERIFY(!sheet->isVisible());
    open();
    QTest::mouseClick(sheet->frameJobReport, Qt::LeftButton, {}, QPoint(380, 950));
    QVERIFY(!sheet->isVisible());
    open();
    QTest::mouseClick(w("BitBtnCloseDialog"), Qt::LeftButton);
    QVERIFY(!sheet->isVisible());
    // As the reminder, with the report hidden, a touch anywhere closes it.
    sheet->frameJobReport->hide();
    sheet->setGeometry(0, 0, 600, 840);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    QTest::mouseClick(sheet, Qt::LeftButton, {}, QPoint(300, 400));
    QVERIFY(!sheet->isVisible());
}

// The save key's picture (its sheet's border image, drawn over the whole key) keeps its USB
// mark off the rows of the key's caption, the first and the last of its three lines.
void TestDialogMaintenance::saveKeyPictureLeavesItsCaptionFree()
{
    build();
    QPushButton* key = sheet->pbPrint;
    // Stretched to the key without keeping its proportions, as a border image is, so that a pixel
    // here lies where the key shows it. Scaling a missing picture gives a null image, which the
    // next check catches.
    const QImage face = QImage(QStringLiteral(":/usb-remove.png"))
                            .scaled(key->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY(!face.isNull());
    const QFontMetrics fm(key->font());
    const QStringList lines = key->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // Finds where the centred caption begins. With a key 100 pixels high and a line spacing of 20,
    // the three lines start at (100 - 60) / 2 = 20, which puts the first row at 20 and the last at
    // 60. The middle line is empty, so the mark may lie there and the line is not tested.
    const int top = (key->height() - lines.size() * fm.lineSpacing()) / 2;
    for (int line : {0, 2}) {
        const int width = fm.horizontalAdvance(lines.at(line));
        const QRect row((key->width() - width) / 2, top + line * fm.lineSpacing(), width, fm.height());
        // A pixel brighter than 235 of 255 counts as part of the mark, and a single one within the
        // text's rectangle fails the test.
        int marks = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x)
                marks += qGray(face.pixel(x, y)) > 235 ? 1 : 0;
        QVERIFY2(marks == 0, qPrintable(QStringLiteral("%1 mark pixels under \"%2\"").arg(marks).arg(lines.at(line))));
    }
}

// The figures of the sheet's cells stand apart: each leaves at least two pixels of its cell free
// on either side, so that the figures of cells side by side do not run together
// ("100.00100.00100.00"), in the font each panel draws its figures in.
void TestDialogMaintenance::figuresStandApart_data()
{
    QTest::addColumn<int>("language");
    const char* const names[5] = {"English", "Korean", "Chinese", "German", "Italian"};
    for (int l = 0; l < 5; ++l)
        QTest::newRow(names[l]) << l;
}

void TestDialogMaintenance::figuresStandApart()
{
    QFETCH(int, language);
    // The fonts are set before the sheet is built, so that it is laid out and drawn with them.
    // They apply beyond this sheet, and the guard puts language 0 back even when a check leaves
    // the test early.
    PanelLook::applyLanguageFonts(language);
    auto back = qScopeGuard([] { PanelLook::applyLanguageFonts(0); });
    // The widest figures the mould profiles hold.
    for (const char* name : {"TrqClOp7", "TrqClOp8", "TrqClOp9", "TrqClCl7", "TrqClCl8", "TrqClCl9"})
        h->store()->setValue(name, 40000);
    for (const char* name : {"PosSClOp7", "PosSClOp8", "PosSClCl6", "PosSClCl7", "PosSClCl8", "PosClOp"})
        h->store()->setValue(name, 59999);
    build();
    open();
    // Lets pending updates from the new values and the opening take effect before texts and widths
    // are measured.
    QCoreApplication::processEvents();
    int figures = 0;
    QStringList crowded;
    for (auto* label : sheet->frameJobReport->findChildren<Mivo::Widgets::Label*>()) {
        // Only visible labels whose text begins with a digit are measured; captions, units and
        // figures with a leading sign are passed over.
        const QString text = label->text().trimmed();
        if (!label->isVisible() || text.isEmpty() || !text.at(0).isDigit())
            continue;
        ++figures;
        // The margin is taken off on both sides. The 4 added below are the two free pixels on
        // either side: a figure 40 pixels wide passes with a room of 44 and is listed as crowded
        // with 43.
        const int room = label->contentsRect().width() - 2 * label->margin();
        const int need = QFontMetrics(label->font()).horizontalAdvance(text);
        if (need + 4 > room)
            crowded << QStringLiteral("%1: \"%2\" needs %3 px of %4").arg(label->objectName(), text).arg(need).arg(room);
    }
    // Makes sure the filter above did not pass over nearly everything, in which case an empty list
    // of crowded cells would mean nothing.
    QVERIFY(figures > 50);
    // Saved before the verdict, so a failing run also leaves a picture to look at. The list names
    // every crowded cell at once instead of stopping at the first.
    PageHarness::saveScreen(sheet, QStringLiteral("dialogMaintenance_figures_%1").arg(language));
    QVERIFY2(crowded.isEmpty(), qPrintable(crowded.join(QLatin1Char('\n'))));
}

void TestDialogMaintenance::pictures()
{
    QVERIFY(image(h->filePath("recipes/Stampo A.png"), 400));
    h->store()->setCString("WhareName", "Tappo blu 28 mm");
    h->store()->setCString("MIMachModel", "ZP 400");
    h->store()->setCString("OrderIDCode", "ORD-2026-118");
    h->store()->setCString("WhareIDCode", "TB28");
    h->store()->setCString("MoldIDCode", "Stampo A");
    build();
    open();
    // Written after the opening, so nothing the opening puts there can replace it, and the picture
    // carries the same date on each run.
    sheet->labelData->setText("Data: 17-12-2026 10:30:00");
    QVERIFY(!PageHarness::saveScreen(sheet, "dialogMaintenance").isEmpty());
}

// Supplies main() with an application object, which widgets need. The moc output is included after
// it because the class with Q_OBJECT is defined in this source and not in a header.
QTEST_MAIN(TestDialogMaintenance)
#include "tst_dialogmaintenance.moc"
