// Captions fitted into fixed geometry: a text too wide for its widget, or for the frame that
// holds it, gets a smaller font down to 7 pt and never a larger widget; what fits keeps its
// font; a new text after a language change is fitted again; tab captions, units and the
// entries of choice lists too; a lamp over a caption takes its part. Bound values are left
// to their widget.
#include "panellook.h"
#include "textfit.h"

#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

namespace {

// Says every source text doubled: a language whose texts are twice as long.
class LongLanguage : public QTranslator {
public:
    bool isEmpty() const override { return false; }
    QString translate(const char*, const char* source, const char* = nullptr, int = -1) const override
    {
        const QString s = QString::fromUtf8(source);
        return s + QLatin1Char(' ') + s;
    }
};

// A form as designer builds it: its texts set in retranslate(), again at a language change.
class Form : public QWidget {
public:
    Form()
    {
        resize(400, 200);
        frame = new QWidget(this);
        frame->setGeometry(0, 0, 150, 60);
        label = new QLabel(frame);
        label->setGeometry(10, 10, 200, 20); // wider than its frame: the frame cuts it
        box = new QCheckBox(this);
        box->setGeometry(10, 80, 150, 24);
        button = new QPushButton(this);
        button->setGeometry(10, 110, 90, 30);
        retranslate();
    }
    void retranslate()
    {
        label->setText(QCoreApplication::translate("Form", "Mould height"));
        box->setText(QCoreApplication::translate("Form", "Enable core"));
        button->setText(QCoreApplication::translate("Form", "Start"));
    }
    QWidget* frame;
    QLabel* label;
    QCheckBox* box;
    QPushButton* button;

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }
};

// The columns the painter inks for the text of `w` in a rectangle of `width` by `align`, at
// the widget's resolution (the rectangle starts at column 100 of a wider picture): first and
// last.
QPair<int, int> inkedColumns(const QWidget* w, const QString& text, int width, Qt::Alignment align)
{
    const QFont font = w->font();
    QImage image(width + 200, 40, QImage::Format_RGB32);
    image.setDotsPerMeterX(qRound(w->logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(w->logicalDpiY() / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(100, 0, width, 40), int(align | Qt::AlignVCenter) | Qt::TextDontClip, text);
    }
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 224) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return qMakePair(first - 100, last - 100);
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { PanelLook::apply(); }

    // Too wide for its own widget or its frame: a smaller font, no other geometry; what
    // fits keeps its font; the language change fits the new texts again.
    void captionsFitTheirGeometry()
    {
        Form form;
        const QFont designed = QFont(QStringLiteral("DejaVu Sans"), 10);
        for (QWidget* w : {static_cast<QWidget*>(form.label), static_cast<QWidget*>(form.box),
                           static_cast<QWidget*>(form.button)})
            w->setFont(designed);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // English fits everywhere: the form's fonts stay.
        QCOMPARE(form.label->font().toString(), designed.toString());
        QCOMPARE(form.box->font().toString(), designed.toString());
        QCOMPARE(form.button->font().toString(), designed.toString());
        QVERIFY(TextFit::fits(form.label));

        LongLanguage longer;
        QCoreApplication::installTranslator(&longer);
        QTRY_VERIFY(form.label->text().startsWith(QStringLiteral("Mould height Mould")));
        // The fit follows once every widget has its new text.
        QTRY_VERIFY(form.label->font().pointSizeF() < designed.pointSizeF());
        for (QWidget* w : {static_cast<QWidget*>(form.label), static_cast<QWidget*>(form.box),
                           static_cast<QWidget*>(form.button)}) {
            QVERIFY2(w->font().pointSizeF() >= TextFit::kFloorPointSize, qPrintable(w->objectName()));
            QCOMPARE(TextFit::designedFont(w).toString(), designed.toString());
        }
        // The label is sized by the frame that holds it, not by its own width.
        QCOMPARE(form.label->geometry(), QRect(10, 10, 200, 20));
        const int seen = 150 - 10;
        const QFontMetrics fm(form.label->font());
        if (TextFit::fits(form.label))
            QVERIFY(fm.horizontalAdvance(form.label->text()) <= seen + 2);
        else
            QCOMPARE(form.label->font().pointSizeF(), TextFit::kFloorPointSize);
        // What still does not fit at the floor is named.
        const QStringList still = TextFit::fitAll(&form);
        for (const QString& line : still)
            QVERIFY(line.contains(QLatin1Char(':')));

        // Back in English: the designed fonts return.
        QCoreApplication::removeTranslator(&longer);
        QTRY_COMPARE(form.label->text(), QStringLiteral("Mould height"));
        QTRY_COMPARE(form.label->font().toString(), designed.toString());
        QCOMPARE(form.box->font().toString(), designed.toString());
    }

    // A text that cannot fit even at 7 pt keeps the floor font and is listed.
    void floorAndList()
    {
        QWidget page;
        page.resize(200, 100);
        auto* label = new QLabel(QStringLiteral("Self-Adjust die height time-out of the clamp unit"), &page);
        label->setObjectName(QStringLiteral("label13"));
        label->setGeometry(0, 0, 60, 20);
        label->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        const QStringList still = TextFit::fitAll(&page);
        QCOMPARE(still.size(), 1);
        QVERIFY(still.first().startsWith(QStringLiteral("label13: Self-Adjust")));
        QCOMPARE(label->font().pointSizeF(), TextFit::kFloorPointSize);
    }

    // A label made after a caption covers it only where its text lies: in the caption's
    // row, or from another row when its lines reach over; not from a row of its own.
    void neighboursTakeRoomWhereTheirTextLies_data()
    {
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("no text") << 10 << 20 << QString() << true;
        QTest::newRow("same row") << 10 << 20 << QStringLiteral("mm/s") << false;
        QTest::newRow("row below") << 60 << 20 << QStringLiteral("mm/s") << true;
        QTest::newRow("row above") << 0 << 4 << QStringLiteral("mm/s") << true;
        QTest::newRow("lines reaching up from below")
            << 40 << 4 << QStringLiteral("1\n2\n3\n4\n5\n6") << false;
    }

    void neighboursTakeRoomWhereTheirTextLies()
    {
        QFETCH(int, y);
        QFETCH(int, height);
        QFETCH(QString, text);
        QFETCH(bool, fits);
        QWidget page;
        page.resize(300, 100);
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        auto* caption = new QLabel(QStringLiteral("Mould height setting"), &page);
        caption->setFont(font);
        const int width = QFontMetrics(font).horizontalAdvance(caption->text());
        caption->setGeometry(10, 10, width + 20, 20);
        QVERIFY(TextFit::fits(caption));
        auto* unit = new QLabel(text, &page);
        unit->setFont(font);
        unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        unit->setGeometry(10 + width - 20, y, 60, height);
        QCOMPARE(TextFit::fits(caption), fits);
    }

    // A line that ends in a blank is placed with it: right-aligned or centred, the blank
    // pushes the word towards the left edge, where the label would cut its first letter.
    void trailingBlanksArePlaced_data()
    {
        QTest::addColumn<int>("align");
        QTest::newRow("right") << int(Qt::AlignRight);
        QTest::newRow("centre") << int(Qt::AlignHCenter);
        QTest::newRow("left") << int(Qt::AlignLeft);
    }

    void trailingBlanksArePlaced()
    {
        QFETCH(int, align);
        QWidget page;
        page.resize(200, 60);
        // The form's font, at the size the fit reached for the Italian extrusion speed.
        QFont font(QStringLiteral("NanumGothic"));
        font.setPointSizeF(8.5);
        const QString text = QStringLiteral("Velocità ");
        auto* label = new QLabel(text, &page);
        label->setFont(font);
        label->setAlignment(Qt::Alignment(align) | Qt::AlignVCenter);
        // Room for the word, not for its blank.
        const int width = label->fontMetrics().horizontalAdvance(text.trimmed()) + 1;
        label->setGeometry(10, 10, width, 24);
        TextFit::fitWidget(label);
        const QPair<int, int> ink = inkedColumns(label, text, width, Qt::Alignment(align));
        QVERIFY2(ink.first >= 0 && ink.second < width, qPrintable(QStringLiteral("inked %1..%2 of 0..%3 at %4 pt")
                                                                      .arg(ink.first).arg(ink.second).arg(width - 1)
                                                                      .arg(label->font().pointSizeF())));
        // Left-aligned, the blank lies beyond the word: nothing to fit.
        if (align == Qt::AlignLeft)
            QCOMPARE(label->font().pointSizeF(), font.pointSizeF());
    }

    // A unit label of the widget library is fitted like a caption, and so is a value label
    // the form binds to no variable (a caption in a value's widget).
    void unitsAndUnboundLabels_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("unit") << QStringLiteral("UnitLabel") << QStringLiteral("(mm/s2)");
        QTest::newRow("unbound value label") << QStringLiteral("Label") << QStringLiteral("Valore precedente");
    }

    void unitsAndUnboundLabels()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QWidget page;
        page.resize(300, 60);
        QLabel* label = kind == QLatin1String("UnitLabel") ? static_cast<QLabel*>(new Mivo::Widgets::UnitLabel(&page))
                                                           : static_cast<QLabel*>(new Mivo::Widgets::Label(&page));
        label->setText(text);
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        label->setFont(font);
        const int width = label->fontMetrics().horizontalAdvance(text) - 8;
        label->setGeometry(10, 10, width, 20);
        QVERIFY(!TextFit::fits(label));
        QVERIFY(TextFit::fitWidget(label));
        QVERIFY(label->font().pointSizeF() < font.pointSizeF());
        const QPair<int, int> ink = inkedColumns(label, text, width, Qt::AlignLeft);
        QVERIFY(ink.second < width);
    }

    // A choice list: every entry fits the field that shows the chosen one, at one font
    // whichever is chosen.
    void choiceLists()
    {
        QWidget page;
        page.resize(300, 60);
        auto* combo = new QComboBox(&page);
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        combo->setFont(font);
        combo->addItems({QStringLiteral("VORHANDEN"), QStringLiteral("NICHT VORHANDEN")});
        // Room for the long entry at a smaller font only (the arrow takes its part).
        combo->setGeometry(10, 10, combo->fontMetrics().horizontalAdvance(QStringLiteral("NICHT VORHANDEN")), 25);
        QVERIFY(!TextFit::fits(combo));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(combo->font().pointSizeF() < font.pointSizeF());
        QVERIFY(TextFit::fits(combo));
        const double shrunk = combo->font().pointSizeF();
        combo->setCurrentIndex(1);
        QCoreApplication::processEvents();
        QCOMPARE(combo->font().pointSizeF(), shrunk);
        // An editable list shows what is typed: not fitted.
        auto* editable = new QComboBox(&page);
        editable->setEditable(true);
        editable->setFont(font);
        editable->addItems({QStringLiteral("NICHT VORHANDEN")});
        editable->setGeometry(10, 40, 60, 25);
        editable->show();
        QCoreApplication::processEvents();
        QCOMPARE(editable->font().pointSizeF(), font.pointSizeF());
    }

    // A choice list whose sheet gives it only a border leaves its label to the style beneath,
    // which paints it in a narrower field than the sheet reports: an entry that fits the
    // reported field is still drawn whole, at a smaller font.
    void choiceListPaintedByTheStyleBeneath()
    {
        QWidget page;
        page.resize(300, 60);
        auto* combo = new QComboBox(&page);
        combo->setStyleSheet(QStringLiteral(
            "QComboBox { border: 1px solid rgb(170, 170, 170); border-radius: 3px; color: black;"
            " background: white; }\n"
            "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 15px; }"));
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        combo->setFont(font);
        const QString entry = QStringLiteral("Am Ende abgeschaltet");
        combo->addItems({QStringLiteral("Zeit"), entry});
        combo->setCurrentIndex(1);
        // The sheet's field (border and drop-down aside) holds the entry with two pixels to spare.
        const int advance = QFontMetrics(font).horizontalAdvance(entry);
        combo->setGeometry(10, 10, advance + 2 + 2 + 15 + 2, 27);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
        // The text's ink on the screen, left of the drop-down: as wide as the whole entry.
        const QImage image = combo->grab().toImage();
        int left = image.width(), right = -1;
        for (int y = 6; y < image.height() - 6; ++y)
            for (int x = 3; x < image.width() - 18; ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        const int whole = QFontMetrics(combo->font()).tightBoundingRect(entry).width();
        QVERIFY2(right - left + 1 >= whole - 2, qPrintable(QStringLiteral("%1 of %2 px drawn at %4 pt from %3")
                                                               .arg(right - left + 1).arg(whole).arg(left)
                                                               .arg(combo->font().pointSizeF())));
    }

    // A separator line across a caption's row ends its room, drawn before it or after it: a
    // vertical one between two columns, a horizontal rule beside a heading.
    void separatorLinesEndTheRoom_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("lineFirst");
        QTest::newRow("column line made first") << true << true;
        QTest::newRow("column line made after") << true << false;
        QTest::newRow("rule made first") << false << true;
        QTest::newRow("rule a little below the middle") << false << false;
    }

    void separatorLinesEndTheRoom()
    {
        QFETCH(bool, vertical);
        QFETCH(bool, lineFirst);
        QWidget page;
        page.resize(500, 100);
        const QString text = QStringLiteral("(rpm)   Real Linearized Dosing Motor Speed");
        QLabel* label = nullptr;
        auto* line = new QFrame;
        if (!lineFirst) {
            label = new QLabel(text, &page);
            line->setParent(&page);
        } else {
            line->setParent(&page);
            label = new QLabel(text, &page);
        }
        label->setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
        const int width = label->fontMetrics().horizontalAdvance(text);
        label->setGeometry(10, 40, width + 20, 27);
        QVERIFY(TextFit::fits(label));
        // The line starts at 80 % of the text's width.
        const int at = 10 + width * 4 / 5;
        line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
        // A rule's frame as the forms place it: a few pixels lower than the caption.
        line->setGeometry(vertical ? QRect(at - 10, 20, 21, 80) : QRect(at, lineFirst ? 40 : 43, 150, 27));
        QVERIFY(!TextFit::fits(label));
        TextFit::fitWidget(label);
        const QPair<int, int> ink = inkedColumns(label, text, width + 20, Qt::AlignLeft);
        QVERIFY2(10 + ink.second < at - 1 || label->wordWrap(),
                 qPrintable(QStringLiteral("inked to %1, line at %2").arg(10 + ink.second).arg(at)));
    }

    // A right-aligned caption that grows leftwards into a field made before it (so drawn
    // under it) gets a smaller font until it clears the field.
    void captionOverAFieldMadeBefore()
    {
        QWidget page;
        page.resize(400, 60);
        auto* field = new QLineEdit(&page);
        field->setGeometry(10, 10, 52, 27);
        auto* caption = new QLabel(QStringLiteral("Einspr.-Verz.(s)"), &page);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        caption->setFont(font);
        const int width = caption->fontMetrics().horizontalAdvance(caption->text()) + 2;
        // The caption's text reaches 11 px into the field.
        caption->setGeometry(62 - 11, 10, width, 27);
        QVERIFY(!TextFit::fits(caption));
        TextFit::fitWidget(caption);
        QVERIFY(caption->font().pointSizeF() < font.pointSizeF());
        const QPair<int, int> ink = inkedColumns(caption, caption->text(), width, Qt::AlignRight);
        QVERIFY2(51 + ink.first > 61, qPrintable(QString::number(51 + ink.first)));
    }

    // A lamp laid over a button's end takes that part from its caption: the centred caption
    // gets a smaller font until it clears the lamp.
    void lampOverAButton()
    {
        QWidget page;
        page.resize(300, 60);
        auto* button = new QPushButton(QStringLiteral("Selbstopt. Einspr. starten"), &page);
        const QFont font(QStringLiteral("DejaVu Sans"), 10);
        button->setFont(font);
        const int width = button->fontMetrics().horizontalAdvance(button->text()) + 16;
        button->setGeometry(10, 10, width, 27);
        QVERIFY(TextFit::fits(button));
        auto* lamp = new Mivo::Widgets::LED(&page);
        lamp->setGeometry(10, 14, 20, 20);
        QVERIFY(!TextFit::fits(button));
        QVERIFY(TextFit::fitWidget(button));
        const int text = button->fontMetrics().horizontalAdvance(button->text());
        QVERIFY(button->font().pointSizeF() < font.pointSizeF());
        QVERIFY(10 + (width - text) / 2 >= lamp->geometry().right());
    }

    // Tab captions: a bar wider than its tab widget gets a smaller font, all tabs within it.
    void tabCaptions()
    {
        QTabWidget tabs;
        tabs.resize(300, 120);
        tabs.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
        for (const char* t : {"Die Height", "Homing", "Motor", "Visualization"})
            tabs.addTab(new QWidget, QString::fromLatin1(t));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QTabBar* bar = tabs.tabBar();
        QTRY_VERIFY(bar->font().pointSizeF() < 11);
        QVERIFY(bar->font().pointSizeF() >= TextFit::kFloorPointSize);
        QVERIFY(TextFit::fits(bar));
        QVERIFY(bar->tabRect(bar->count() - 1).right() <= bar->width());
        QCOMPARE(tabs.size(), QSize(300, 120));
    }

    // A message box grows to its texts: at every use, a longer text than the last included,
    // its texts keep the box's font and are drawn whole.
    void messageBoxGrowsToItsText()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        const QStringList texts = {
            QStringLiteral("Short question?"),
            QStringLiteral("Change the produced pieces from 4 good and 2 waste to 4123456 good and 2123456 "
                           "waste? Change the produced pieces from 4 good and 2 waste?")};
        for (const QString& text : texts) {
            box.setText(text);
            box.setInformativeText(QStringLiteral("Press Yes to confirm.\nPress No to discard."));
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            QCoreApplication::processEvents();
            for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
                auto* label = box.findChild<QLabel*>(QLatin1String(name));
                QVERIFY(label);
                QCOMPARE(label->font().pointSizeF(), box.font().pointSizeF());
                const QRect need = label->fontMetrics().boundingRect(
                    QRect(0, 0, label->contentsRect().width(), 100000), int(label->alignment()) | Qt::TextWordWrap,
                    label->text());
                QVERIFY2(need.width() <= label->contentsRect().width() + 1
                             && need.height() <= label->contentsRect().height() + 2,
                         qPrintable(text));
            }
            for (QAbstractButton* b : box.buttons())
                QCOMPARE(b->font().pointSizeF(), box.font().pointSizeF());
            box.hide();
        }
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
