// Pictures decoded when first shown: the labels of a page made hidden, and the pictures a
// window's own style sheet names. The Chinese panel draws its texts in the Chinese font, the
// others their figures in one font. The chosen entry of an open list readable, and the
// placeholders and hints of the fields.
#include "panellook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTextLayout>

#include <cmath>

namespace {
// The contrast between the brightest and the darkest pixel of a picture (a text on its
// ground), by WCAG's relative luminance.
double extremesContrast(const QImage& image)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    double lo = 1.0, hi = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            lo = std::min(lo, luminance(image.pixel(x, y)));
            hi = std::max(hi, luminance(image.pixel(x, y)));
        }
    return (hi + 0.05) / (lo + 0.05);
}
} // namespace

class TestPanelLook : public QObject {
    Q_OBJECT

private slots:
    void init();
    void labelPicturesWaitForTheirFirstShow();
    void sheetPicturesWaitForTheFirstShow();
    void sheetPicturesGoAgainOnHideWhenAsked();
    void chineseTextsInTheChineseFont();
    void figuresInOneFont_data();
    void figuresInOneFont();
    // Last: it gives the application the panel's whole look (the caption fit among it).
    void chosenEntryOfAnOpenListReads_data();
    void chosenEntryOfAnOpenListReads();
    void placeholderReadsOnItsField_data();
    void placeholderReadsOnItsField();

private:
    QString redPicture(const QSize& size);
    QTemporaryDir m_dir;
    QString m_file;
};

void TestPanelLook::chosenEntryOfAnOpenListReads_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("no sheet") << QString();
    // As the controller settings give their boxes: the open list's entry was white on white.
    QTest::newRow("white box") << QStringLiteral("QComboBox { background-color: white; border: 1px solid rgb(44, 62, 80); }");
    QTest::newRow("light selection") << QStringLiteral("QComboBox { selection-background-color: rgb(64, 161, 198); }");
    QTest::newRow("list rule") << QStringLiteral("QComboBox QAbstractItemView { selection-background-color: rgb(165, 174, 173); "
                                                  "color: rgb(60, 60, 60); }");
}

// The chosen entry of an open list reads at 4.5:1 whatever the box's sheet: the brightest
// and the darkest pixels of its row, text and ground.
void TestPanelLook::chosenEntryOfAnOpenListReads()
{
    QFETCH(QString, sheet);
    PanelLook::apply();
    QWidget page;
    page.resize(300, 200);
    auto* combo = new QComboBox(&page);
    combo->setStyleSheet(sheet);
    combo->addItems({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Italiano")});
    combo->setCurrentIndex(1);
    combo->setGeometry(10, 10, 200, 30);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const QRect item = view->visualRect(view->model()->index(1, 0)).adjusted(2, 2, -2, -2);
    const double ratio = extremesContrast(view->viewport()->grab(item).toImage());
    combo->hidePopup();
    QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

void TestPanelLook::placeholderReadsOnItsField_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::newRow("no sheet") << QString();
    // The Industry 4.0 address: 4.0:1.
    QTest::newRow("white field") << QStringLiteral("QLineEdit { border: 1px solid rgb(170, 170, 170); background: white; }");
    QTest::newRow("grey text on light grey")
        << QStringLiteral("QLineEdit { background: rgb(232, 232, 232); color: rgb(60, 60, 60); }");
    QTest::newRow("white text on dark") << QStringLiteral("QLineEdit { background: rgb(40, 50, 60); color: white; }");
    QTest::newRow("transparent on the page")
        << QStringLiteral("QLineEdit { background: transparent; border: none; }");
}

// A line edit's placeholder, and a text editor's hint in the colour the panel gives hints,
// read at 4.5:1 on their field: the brightest and the darkest pixels of the text.
void TestPanelLook::placeholderReadsOnItsField()
{
    QFETCH(QString, sheet);
    PanelLook::apply();
    QWidget page;
    page.setAutoFillBackground(true);
    page.resize(300, 120);
    auto* edit = new QLineEdit(&page);
    edit->setStyleSheet(sheet);
    edit->setGeometry(10, 10, 280, 30);
    edit->setPlaceholderText(QStringLiteral("http://192.168.0.100:8080/spc/update"));
    auto* editor = new QTextEdit(&page);
    editor->setStyleSheet(QString(sheet).replace(QLatin1String("QLineEdit"), QLatin1String("QTextEdit")));
    editor->setGeometry(10, 50, 280, 60);
    editor->setTextColor(PanelLook::placeholderColour(editor));
    editor->setPlainText(QStringLiteral("Memo Notiz"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    const QFontMetrics fm(edit->font());
    const QRect text(QPoint(6, (edit->height() - fm.height()) / 2),
                     QSize(fm.horizontalAdvance(edit->placeholderText()) - 4, fm.height()));
    // Read on the page: a field that draws no ground of its own shows the page's.
    const double placeholder = extremesContrast(page.grab(text.translated(edit->pos())).toImage());
    QVERIFY2(placeholder >= 4.5, qPrintable(QString::number(placeholder)));
    const QRect line(QPoint(6, 4), QSize(QFontMetrics(editor->font()).horizontalAdvance(editor->toPlainText()) - 4,
                                         QFontMetrics(editor->font()).height()));
    const double hint =
        extremesContrast(page.grab(line.translated(editor->viewport()->mapTo(&page, QPoint(0, 0)))).toImage());
    QVERIFY2(hint >= 4.5, qPrintable(QString::number(hint)));
}

namespace {
// The families other than `family` that draw Chinese characters of a label's text, and
// whether any Chinese character was drawn at all.
QStringList otherHanFamilies(const QLabel* label, const QString& family, bool* drawn)
{
    QTextLayout layout(label->text(), label->font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (int i = 0; i < label->text().size(); ++i)
        if (label->text().at(i).script() == QChar::Script_Han)
            for (const QGlyphRun& run : layout.glyphRuns(i, 1)) {
                *drawn = true;
                // A run of a font with fallbacks is named "font,fallback,...".
                if (run.rawFont().familyName().section(QLatin1Char(','), 0, 0).compare(family, Qt::CaseInsensitive) != 0)
                    families << run.rawFont().familyName();
            }
    return families;
}
} // namespace

// On the Chinese panel every text is drawn in the Chinese font: a label of the forms' Korean
// family, of a family the panel substitutes, of a style sheet's family, and one given the
// Korean family after it showed. "用户ID", "密码", "登录" drew some characters in the Korean
// font's forms. The Korean panel keeps its font; going back restores the forms' fonts.
void TestPanelLook::chineseTextsInTheChineseFont()
{
    const QString text = QStringLiteral("用户ID 密码 登录 模具");
    PanelLook::applyLanguageFonts(2);
    auto back = qScopeGuard([] { PanelLook::applyLanguageFonts(0); });
    QWidget page;
    page.resize(400, 200);
    auto* nanum = new QLabel(text, &page);
    nanum->setFont(QFont(QStringLiteral("NanumGothic"), 10));
    auto* substituted = new QLabel(text, &page);
    substituted->setFont(QFont(QStringLiteral("Ubuntu"), 9));
    substituted->move(0, 30);
    auto* sheet = new QLabel(text, &page);
    sheet->setStyleSheet(QStringLiteral("font: 10pt \"NanumGothic\";"));
    sheet->move(0, 60);
    auto* later = new QLabel(text, &page);
    later->move(0, 90);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    later->setFont(QFont(QStringLiteral("나눔고딕"), 12));
    for (QLabel* label : {nanum, substituted, sheet, later}) {
        bool drawn = false;
        const QStringList other = otherHanFamilies(label, PanelLook::chineseFamily(), &drawn);
        QVERIFY2(other.isEmpty(), qPrintable(label->font().toString() + QLatin1String(": ") + other.join(QLatin1Char(','))));
        QVERIFY(drawn);
    }
    QCOMPARE(nanum->font().pointSize(), 10);
    QCOMPARE(later->font().pointSize(), 12);

    PanelLook::applyLanguageFonts(1);
    QLabel korean(text);
    korean.setFont(QFont(QStringLiteral("NanumGothic"), 10));
    korean.show();
    QVERIFY(QTest::qWaitForWindowExposed(&korean));
    QCOMPARE(QFontInfo(korean.font()).family(), QStringLiteral("NanumGothic"));
}

// On every panel but the Chinese one a figure the forms give their Korean font is drawn in the
// narrow sans, whose decimal point sits on the line as the keypad draws it; a caption keeps
// the forms' font, also with a number in one of its words.
void TestPanelLook::figuresInOneFont_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("figure");
    const QPair<int, const char*> languages[] = {{0, "English"}, {1, "Korean"}, {3, "German"}, {4, "Italian"}};
    for (const auto& l : languages) {
        QTest::addRow("%s figure", l.second) << l.first << QStringLiteral("60.00") << true;
        QTest::addRow("%s limits", l.second) << l.first << QStringLiteral("min=0.0  max=100.0") << true;
        QTest::addRow("%s caption with a number", l.second) << l.first << QStringLiteral("I4.0 Server Address:") << false;
        QTest::addRow("%s version", l.second) << l.first << QStringLiteral(" Ver.Plugin 1.0.0 ") << false;
    }
}

void TestPanelLook::figuresInOneFont()
{
    QFETCH(int, language);
    QFETCH(QString, text);
    QFETCH(bool, figure);
    PanelLook::applyLanguageFonts(language);
    auto back = qScopeGuard([] { PanelLook::applyLanguageFonts(0); });
    QLabel label(text);
    label.setFont(QFont(QStringLiteral("NanumGothic"), 10));
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.repaint();
    const QString drawn = QFontInfo(label.font()).family();
    if (figure)
        QVERIFY2(drawn != QLatin1String("NanumGothic"), qPrintable(drawn));
    else
        QCOMPARE(drawn, QStringLiteral("NanumGothic"));
    QCOMPARE(label.font().pointSize(), 10);
}

QString TestPanelLook::redPicture(const QSize& size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = m_dir.filePath(QStringLiteral("red.png"));
    if (!image.save(file))
        return QString();
    return file;
}

void TestPanelLook::init()
{
    QVERIFY(m_dir.isValid());
    m_file = redPicture(QSize(400, 200));
    QVERIFY(!m_file.isEmpty());
}

void TestPanelLook::labelPicturesWaitForTheirFirstShow()
{
    QWidget page;
    page.resize(300, 200);
    const auto pictureLabel = [&](bool named) {
        auto* label = new QLabel(&page);
        label->setGeometry(0, 0, 100, 50);
        label->setScaledContents(true);
        label->setPixmap(QPixmap(m_file));
        if (named)
            label->setProperty("pictureFile", m_file);
        return label;
    };
    QLabel* scaled = pictureLabel(true);
    QLabel* givenText = pictureLabel(true);
    QLabel* unnamed = pictureLabel(false);

    PanelLook::decodePicturesWhenShown(&page);
    QVERIFY(!scaled->pixmap());
    QVERIFY(!givenText->pixmap());
    QVERIFY(unnamed->pixmap() && !unnamed->pixmap()->isNull());
    // The page gives one label a text while hidden: that label keeps it.
    givenText->setText(QStringLiteral("Mould 7"));

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(scaled->pixmap() && !scaled->pixmap()->isNull());
    QCOMPARE(scaled->pixmap()->size(), QSize(100, 50));
    QCOMPARE(scaled->pixmap()->toImage().pixelColor(50, 25), QColor(Qt::red));
    QCOMPARE(page.grab().toImage().pixelColor(50, 25), QColor(Qt::red));
    QVERIFY(!givenText->pixmap());
    QCOMPARE(givenText->text(), QStringLiteral("Mould 7"));
}

void TestPanelLook::sheetPicturesWaitForTheFirstShow()
{
    QWidget window;
    window.setObjectName(QStringLiteral("keypad"));
    window.resize(120, 80);
    const QString sheet = QStringLiteral("QWidget#keypad {\n  border: 1px solid;\n  background-color: rgb(0, 0, 255);\n"
                                         "  background-image: url(%1);\n}")
                              .arg(m_file);
    window.setStyleSheet(sheet);

    PanelLook::decodeSheetPicturesWhenShown(&window);
    QVERIFY(!window.styleSheet().contains(QLatin1String("url(")));
    QVERIFY(window.styleSheet().contains(QLatin1String("background-color: rgb(0, 0, 255);")));
    QVERIFY(window.styleSheet().contains(QLatin1String("border: 1px solid;")));

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.styleSheet(), sheet);
    QCOMPARE(window.grab().toImage().pixelColor(60, 40), QColor(Qt::red));
    // Kept from then on.
    window.hide();
    QCOMPARE(window.styleSheet(), sheet);
    window.show();
    QCOMPARE(window.styleSheet(), sheet);
}

void TestPanelLook::sheetPicturesGoAgainOnHideWhenAsked()
{
    QWidget window;
    window.setObjectName(QStringLiteral("saver"));
    window.resize(120, 80);
    const QString sheet = QStringLiteral("QWidget#saver{border-image: url(%1) 0 0 0 0 stretch stretch;}").arg(m_file);
    window.setStyleSheet(sheet);
    PanelLook::decodeSheetPicturesWhenShown(&window, true);
    QCOMPARE(window.styleSheet(), QStringLiteral("QWidget#saver{}"));
    for (int round = 0; round < 2; ++round) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.styleSheet(), sheet);
        QCOMPARE(window.grab().toImage().pixelColor(60, 40), QColor(Qt::red));
        window.hide();
        QCOMPARE(window.styleSheet(), QStringLiteral("QWidget#saver{}"));
    }
}

QTEST_MAIN(TestPanelLook)
#include "tst_panellook.moc"
