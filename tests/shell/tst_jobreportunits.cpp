// The job report sheet and its PDF in each of the operator's unit systems (metric, imperial,
// metric with Kg/cm2 pressures), as the panel runs against a controller that holds every
// figure of the sheet at its upper limit, in both start orders: every caption that names a
// unit names the unit its figures are shown in, no figure keeps a unit of its own while the
// unit system changes, every figure fits its cell (no "###" marker, its text within the
// cell), and the PDF carries the sheet as the operator sees it.
#include "mainwindowfixture.h"

#include "dialogmaintenance.h"
#include "textfit.h"
#include "tformmhasso.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/valuefit.h>

#include <QDirIterator>
#include <QProcess>
#include <QStyleOptionFrame>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kSystems[3] = {"metric", "imperial", "metric Kg/cm2"};

// The unit each unit system shows a controller's unit in (the unit system's own table).
QString systemUnit(const QString& native, int system)
{
    static const QHash<QString, QStringList> units = {
        {QStringLiteral("mm"), {QStringLiteral("mm"), QStringLiteral("in"), QStringLiteral("mm")}},
        {QStringLiteral("mm/s"), {QStringLiteral("mm/s"), QStringLiteral("in/s"), QStringLiteral("mm/s")}},
        {QStringLiteral("MPa"), {QStringLiteral("MPa"), QStringLiteral("psi"), QStringLiteral("Kg/cm2")}},
        {QString::fromUtf8("°C"), {QString::fromUtf8("°C"), QString::fromUtf8("°F"), QString::fromUtf8("°C")}},
    };
    return units.contains(native) ? units.value(native).at(system) : native;
}

// Unit names a caption may hold besides those the engine converts.
const QStringList kOtherUnits = {"%", "bar", "sec", "ms", "rpm", "ton"};

// The units a caption names: its words (and the parts of a word joined by "/") that are unit
// names, without parentheses and a closing dot ("sec.").
QStringList namedUnits(const QString& text)
{
    QStringList units;
    for (QString word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        word.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        if (word.endsWith(QLatin1Char('.')))
            word.chop(1);
        const QStringList parts = Mivo::DisplayUnitManager::Instance()->isKnown(word.toStdString())
            ? QStringList {word}
            : word.split(QLatin1Char('/'));
        for (const QString& part : parts)
            if (Mivo::DisplayUnitManager::Instance()->isKnown(part.toStdString()) || kOtherUnits.contains(part))
                units << part;
    }
    return units;
}

// Each caption of the sheet that names a unit, with the figures it labels (its row's, or the
// column's under it).
const QHash<QString, QStringList> kCaptions = {
    {"label_18", {"mivoLabel_25"}}, {"label_19", {"TimeH0"}}, {"label_20", {"TimeH1"}}, {"label_23", {"TimeH2"}},
    {"label_24", {"TimeH3"}}, {"label_25", {"TimeH4"}}, {"label_27", {"TimeH4_3"}}, {"label_31", {"mivoLabel_26"}},
    {"label_38", {"mivoLabel_27"}}, {"label_41", {"mivoLabel_28"}},
    {"label_39", {"Force0_2"}}, {"label_40", {"Force0_3"}}, {"label_43", {"Force0_4"}}, {"label_44", {"Force0_5"}},
    {"label_26", {"Speed4", "Speed3", "Speed2", "Speed1", "Speed0"}},
    {"label_29", {"mivoLabel_37", "mivoLabel_38", "mivoLabel_85", "mivoLabel_86"}},
    {"label_28", {"Speed4_2", "Speed3_2", "Speed2_2", "Speed1_2", "Speed0_2"}},
    {"label_30", {"mivoLabel_91", "mivoLabel_92", "mivoLabel_93", "mivoLabel_94"}},
    {"label_33", {"Speed4_3"}}, {"label_34", {"Speed4_4"}}, {"label_59", {"Speed4_5", "Speed4_6"}},
    {"label_48", {"Speed4_9"}}, {"label_55", {"Speed4_10"}}, {"label_35", {"Speed4_11"}}, {"label_58", {"Speed4_12"}},
    {"label_60", {"mivoLabel_49", "mivoLabel_43", "mivoLabel_44"}},
    {"label_61", {"mivoLabel_50", "mivoLabel_46", "mivoLabel_45"}},
    {"label_62", {"mivoLabel_53", "mivoLabel_59", "mivoLabel_54"}},
    {"label_65", {"mivoLabel_60", "mivoLabel_62", "mivoLabel_61"}},
    {"label_63", {"mivoLabel_75", "mivoLabel_70", "mivoLabel_76"}},
    {"label_66", {"mivoLabel_65", "mivoLabel_69", "mivoLabel_66"}}, {"label_87", {"mivoLabel_81"}},
    {"label_68", {"mivoLabel_78", "mivoLabel_77"}}, {"label_71", {"mivoLabel_82"}},
    {"label_75", {"mivoLabelZ0_2", "mivoLabelZ0"}}, {"label_76", {"mivoLabelZ1_2", "mivoLabelZ1"}},
    {"label_77", {"mivoLabelZ2_2", "mivoLabelZ2"}}, {"label_79", {"mivoLabelZ3_2", "mivoLabelZ3"}},
    {"label_80", {"mivoLabelZ4_2", "mivoLabelZ4"}}, {"label_83", {"mivoLabelZ5_2", "mivoLabelZ5"}},
    // The rows without zones: the unit of the zones above them.
    {"label_82", {"mivoLabelZ0_2", "mivoLabelZ5"}}, {"label_101", {"mivoLabelZ0_2", "mivoLabelZ5"}},
    // The hot runners' groups: the cells of their channels shown.
    {"labelImpReal_3", {"ccIntS1", "ccIntR1", "assoS1", "assoR1", "ccIntS2", "assoS2", "ccIntS3", "assoS3",
                        "ccIntS4", "assoS4", "ccIntS5", "assoS5", "ccIntS6", "assoS6", "ccIntS7", "assoS7",
                        "ccIntS8", "ccIntR8", "assoS8", "assoR8"}},
    {"labelImpReal_4", {"mivoLabel_36", "mivoLabel_35", "mivoLabel_64", "mivoLabel_63"}},
    {"labelImpReal_5", {"mivoLabel_68", "mivoLabel_67", "mivoLabel_96", "mivoLabel_95"}},
};

// The unit of figures whose variable declares none: the strain gauge's tons, the heater
// boards' read-outs in °C (as the boards and their page give them).
QString undeclaredUnit(const QString& variable)
{
    if (variable == QLatin1String("RSStrG"))
        return QStringLiteral("ton");
    if (variable.startsWith(QLatin1String("I_ASSO")))
        return QString::fromUtf8("°C");
    return QString();
}

// Figures without an upper limit: the last cycle's holding start pressure at the injection
// pressures' limit, the actual temperatures at the barrel's maximum, the strain gauge at its
// widest figure.
const std::pair<const char*, int> kUnlimited[] = {
    {"RvPrdHldStrPrs", 2500}, {"RSStrG", 9999}, {"PVTeZ0", 4000}, {"PVTeZ1", 4000}, {"PVTeZ2", 4000},
    {"PVTeZ3", 4000}, {"PVTeZ4", 4000}, {"PVTeZ5", 4000}, {"PVTeZ6", 4000}, {"PVTeZ7", 4000},
    {"PVTeZ8", 4000}, {"PVTeZ9", 4000}, {"PVTeZ10", 4000}, {"PVTeZ11", 4000}, {"PVTeZ12", 4000},
    {"PVTeZ13", 4000},
};

} // namespace

class TestJobReportUnits : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture* f = nullptr;
    dialogMaintenance* sheet = nullptr;

    template <class T = QWidget>
    T* cell(const QString& name) const
    {
        return sheet->findChild<T*>(name);
    }
    static Mivo::Widgets::BoundWidget* figure(QWidget* w)
    {
        if (!qobject_cast<Mivo::Widgets::Label*>(w) && !qobject_cast<Mivo::Widgets::EditInteger*>(w))
            return nullptr;
        auto* bound = dynamic_cast<Mivo::Widgets::BoundWidget*>(w);
        return bound && bound->isBound() ? bound : nullptr;
    }
    static QString textOf(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->text();
        return static_cast<QLineEdit*>(w)->text();
    }
    // The room of a figure's text: a label's contents less its margins, a field's text
    // rectangle less the two pixels the field keeps on either side.
    static int room(QWidget* w)
    {
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->contentsRect().width() - 2 * label->margin();
        auto* edit = static_cast<QLineEdit*>(w);
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        return edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).width() - 4;
    }
    // The unit a figure is shown in: its display unit, or what its variable's figure is in
    // where the variable declares no unit.
    QString unitOf(QWidget* w) const
    {
        Mivo::Widgets::BoundWidget* b = figure(w);
        const QString undeclared = undeclaredUnit(b->variableName());
        return undeclared.isEmpty() ? b->displayUnit() : undeclared;
    }

    // Holds every figure of the sheet at its upper limit on the controller.
    void holdWidestFigures()
    {
        Mivo::DataStore& store = *f->w->dataStore;
        QHash<QString, int> held;
        for (QWidget* x : sheet->findChildren<QWidget*>()) {
            Mivo::Widgets::BoundWidget* b = figure(x);
            if (!b)
                continue;
            const int index = b->variableIndex();
            const Mivo::VariableDescr d = store.getDescription(index);
            if (d.isStringKind() || d.isCString() || !d.choices.empty() || !store.hasUpperLimit(index))
                continue;
            held.insert(b->variableName(), store.upperLimit(index).asInt());
        }
        for (const auto& u : kUnlimited)
            held.insert(QLatin1String(u.first), u.second);
        for (int n = 0; n < 24; ++n) {
            held.insert(QStringLiteral("I_ASSO%1").arg(5002 + 4 * n, 5, 10, QLatin1Char('0')), 400);
            held.insert(QStringLiteral("I_ASSO%1").arg(5003 + 4 * n, 5, 10, QLatin1Char('0')), 400);
        }
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            QVERIFY2(f->harness->setControllerInt(it.key().toStdString(), it.value()), qPrintable(it.key()));
        // The heater boards' read-outs are read only while their page asks for them: the
        // panel holds them as the page read them last.
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            if (it.key().startsWith(QLatin1String("I_ASSO")))
                store.setValue(it.key().toStdString(), it.value());
            else
                QVERIFY2(f->harness->waitForStoreInt(it.key().toStdString(), it.value(), 10000), qPrintable(it.key()));
    }

    // What is wrong with the sheet as shown now in `system`: "object: reason" lines.
    QStringList faults(int system) const
    {
        QStringList wrong;
        Mivo::DataStore& store = *f->w->dataStore;
        int figures = 0;
        for (QWidget* x : sheet->frameJobReport->findChildren<QWidget*>()) {
            Mivo::Widgets::BoundWidget* b = figure(x);
            if (!b || !x->isVisible())
                continue;
            const Mivo::VariableDescr d = store.getDescription(b->variableIndex());
            if (d.isStringKind() || d.isCString())
                continue;
            ++figures;
            const QString name = x->objectName();
            const QString text = textOf(x).trimmed();
            // Shown in the unit system's unit of its variable, whatever its neighbours show.
            const QString expected = systemUnit(QString::fromStdString(d.unit()), system);
            if (undeclaredUnit(b->variableName()).isEmpty() && b->displayUnit() != expected)
                wrong << QStringLiteral("%1 (%2): \"%3\" in %4, not %5")
                             .arg(name, b->variableName(), text, b->displayUnit(), expected);
            auto* fit = x->findChild<Mivo::Widgets::ValueFit*>();
            if (fit && fit->marked())
                wrong << QStringLiteral("%1 (%2): \"%3\" shown as %4").arg(name, b->variableName(), text,
                                                                          Mivo::Widgets::ValueFit::marker());
            const int need = QFontMetrics(x->font()).horizontalAdvance(text);
            if (need > room(x))
                wrong << QStringLiteral("%1 (%2): \"%3\" needs %4 px of %5")
                             .arg(name, b->variableName(), text).arg(need).arg(room(x));
        }
        if (figures < 100)
            wrong << QStringLiteral("only %1 figures shown").arg(figures);

        for (auto* caption : sheet->frameJobReport->findChildren<QLabel*>()) {
            if (figure(caption) || !caption->isVisible())
                continue;
            const QStringList named = namedUnits(caption->text());
            const QString name = caption->objectName();
            if (named.isEmpty()) {
                if (kCaptions.contains(name))
                    wrong << QStringLiteral("%1: \"%2\" names no unit").arg(name, caption->text());
                continue;
            }
            if (!kCaptions.contains(name)) {
                wrong << QStringLiteral("%1: \"%2\" labels no known figures").arg(name, caption->text());
                continue;
            }
            // The units of its figures shown, in their order.
            QStringList units;
            for (const QString& f : kCaptions.value(name)) {
                QWidget* x = cell(f);
                if (x && !x->isHidden() && !units.contains(unitOf(x)))
                    units << unitOf(x);
            }
            if (named != units)
                wrong << QStringLiteral("%1: \"%2\" beside figures in %3").arg(name, caption->text(), units.join('/'));
            if (!TextFit::fits(caption))
                wrong << QStringLiteral("%1: \"%2\" cut").arg(name, caption->text());
        }
        return wrong;
    }

    // The picture in the PDF the save key writes, as it is stored there (null when no PDF
    // was written, or it holds no one picture).
    QImage savedPdf()
    {
        const auto pdfs = [] {
            QSet<QString> out;
            for (QDirIterator it(QStringLiteral("screen_capture"), {QStringLiteral("*.pdf")}, QDir::Files,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                out << it.next();
            return out;
        };
        // Two sheets saved within a second share a name: the one read before goes first.
        for (const QString& old : pdfs())
            QFile::remove(old);
        PageHarness::click(sheet->pbPrint);
        QString written;
        if (!PageHarness::waitUntil([&] {
                const QSet<QString> now = pdfs();
                written = now.isEmpty() ? QString() : *now.begin();
                return !written.isEmpty();
            }, 10000))
            return QImage();
        QTemporaryDir out;
        QProcess extract;
        extract.start(QStringLiteral("pdfimages"), {QStringLiteral("-png"), written, out.filePath(QStringLiteral("image"))});
        if (!extract.waitForFinished(30000) || extract.exitCode() != 0)
            return QImage();
        const QStringList images = QDir(out.path()).entryList({QStringLiteral("image*.png")});
        if (images.size() != 1)
            return QImage();
        return QImage(out.filePath(images.first())).convertToFormat(QImage::Format_RGB32);
    }

    // How far a picture's cell differs from the sheet's: the mean of its colours' differences.
    static double difference(const QImage& a, const QImage& b, const QRect& r)
    {
        qint64 off = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                off += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
            }
        return double(off) / (3.0 * r.width() * r.height());
    }

private slots:
    void sheetInEachUnitSystem_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void sheetInEachUnitSystem()
    {
        QFETCH(bool, linkAfterPages);
        ShellTest::MainWindowFixture fixture;
        // An imperial machine with the ejector's force as a torque.
        const std::pair<const char*, int> machine[] = {{"ConvUnitSel", 1}, {"HwCfgEj", 0}};
        QVERIFY2(fixture.setUpHolding(machine, linkAfterPages), qPrintable(fixture.error));
        f = &fixture;
        auto done = qScopeGuard([&] {
            fixture.tearDown();
            f = nullptr;
            sheet = nullptr;
        });
        fixture.signIn(QStringLiteral("anna"), 3);
        sheet = fixture.w->jobReportDialog;
        QVERIFY(sheet);
        holdWidestFigures();
        if (QTest::currentTestFailed())
            return;

        // Each unit system, then imperial with one heater board: its channels beside the
        // controller's zones.
        auto noBoards = qScopeGuard([] { PanelState::heaterBoardAssociation = 0; });
        for (const auto [system, boards] : {std::pair {1, 0}, {2, 0}, {0, 0}, {1, 1}}) {
            PanelState::heaterBoardAssociation = boards;
            QVERIFY(fixture.controllerInt("ConvUnitSel", system));
            fixture.w->menuChoosedPage(QStringLiteral("menuMonitoring4"));
            QVERIFY(QTest::qWaitForWindowExposed(sheet));
            QCoreApplication::processEvents();
            const QString name = QStringLiteral("jobReport_units_%1%2").arg(system).arg(boards ? "_board" : "");
            QVERIFY(!PageHarness::saveScreen(sheet, name).isEmpty());
            const QStringList wrong = faults(system);
            QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1:\n").arg(QLatin1String(kSystems[system]))
                                                 + wrong.join(QLatin1Char('\n'))));

            // The PDF holds the sheet as shown, unscaled: each figure and caption reads there
            // as on the sheet.
            // (No field's cursor blinks in the picture.)
            if (QWidget* focus = sheet->focusWidget())
                focus->clearFocus();
            const QImage shown = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QStringList cells = kCaptions.keys();
            for (QWidget* x : sheet->frameJobReport->findChildren<QWidget*>())
                if (figure(x) && x->isVisible())
                    cells << x->objectName();
            const QImage saved = savedPdf();
            QVERIFY2(!saved.isNull(), "no picture read back from the PDF");
            QVERIFY(!sheet->isVisible());
            QCOMPARE(saved.size(), shown.size());
            saved.save(PageHarness::screensDir() + QLatin1Char('/') + name + QStringLiteral("_pdf.png"));
            double worst = 0;
            for (const QString& c : cells) {
                QWidget* x = cell(c);
                const QRect r(x->mapTo(sheet, QPoint(0, 0)), x->size());
                worst = qMax(worst, difference(shown, saved, r));
            }
            QVERIFY2(worst < 3.0, qPrintable(QStringLiteral("a cell of the PDF differs from the sheet's by %1").arg(worst)));
        }

        // The unit system changed while the sheet is open: the sheet follows at once.
        fixture.w->menuChoosedPage(QStringLiteral("menuMonitoring4"));
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(fixture.controllerInt("ConvUnitSel", 0));
        QCoreApplication::processEvents();
        const QStringList wrong = faults(0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        sheet->close();
    }
};

QTEST_MAIN(TestJobReportUnits)
#include "tst_jobreportunits.moc"
