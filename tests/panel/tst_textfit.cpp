// Captions fitted into fixed geometry: a text too wide for its widget, or for the frame that
// holds it, gets a smaller font down to 7 pt and never a larger widget; what fits keeps its
// font; a new text after a language change is fitted again; tab captions too. Bound values
// are left to their widget.
#include "panellook.h"
#include "textfit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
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
            box.setInformativeText(QStringLiteral("Type Yes to confirm.\nType No to discard."));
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
