// Mould and ejector animation pages: the picture chosen from the controller's values, the
// timers' life, and the pages' pictures.
#include "formejectanimation.h"
#include "formmoldanimation.h"

#include "pageharness.h"

#include "datastore.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Values with dec=2 are handled by the tests as whole hundredths: the default stroke of 600.00 mm
// is 60000, and a position of 30000 is 300.00 mm. The block is read-only for the page, so the
// tests move the values from the controller's side.
const char* const kFixture = R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
begin remote=plc access=r
var RActPosCl int dec=2 unit=mm addr=100
var ClampMachineStroke int dec=2 unit=mm default=600.00 addr=102
var RvPrdOpnT int dec=2 unit=sec default=1.25 addr=104
var RvPrdClsT int dec=2 unit=sec default=1.48 addr=106
var RActStrG int dec=1 default=171.2 addr=108
var RActPosEj int dec=2 unit=mm default=35.50 addr=110
var RHMIPosEje int addr=112
end
)";

// Compares the pixels, as a pixmap does not keep the name it was loaded from. The null checks keep
// an empty label from matching a picture that failed to load, since two null images are equal.
bool shows(QLabel* label, const QString& picture)
{
    const QPixmap* p = label->pixmap();
    return p && !p->isNull() && p->toImage() == QPixmap(picture).toImage();
}

} // namespace

// Changes that must happen are awaited with QTRY. For changes that must not happen, the test first
// waits until the store holds the new value and then a fixed time, so an unchanged picture cannot
// be explained by a late value.
class TestAnimations : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void mouldPicture_data();
    void mouldPicture();
    void mouldPictureFollowsThePosition();
    void ejectorPictureFollowsTheStep();
    void ejectorPageRestsUntilShown();
    void ejectorStepsOutsideTheRangeKeepThePicture();
    void pictures();

private:
    std::unique_ptr<PageHarness> h;
};

void TestAnimations::init()
{
    // The controller is needed because the tests set positions and steps there and let them travel
    // through the store to the page.
    h = std::make_unique<PageHarness>(QString::fromUtf8(kFixture), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestAnimations::cleanup()
{
    h.reset();
}

// The rows agree with position * 30 / stroke, cut to a whole number and held within 1 to 29. With
// a stroke of 60000 one stage is 2000 wide.
void TestAnimations::mouldPicture_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("stroke");
    QTest::addColumn<int>("picture");
    QTest::newRow("closed") << 0 << 60000 << 1;
    // 3999 * 30 / 60000 is 1.9995, cut to 1. The stage below 2000 would give 0 and is raised to 1,
    // so both show the first picture.
    QTest::newRow("second stage") << 3999 << 60000 << 1;
    QTest::newRow("half the stroke") << 30000 << 60000 << 15;
    // 57999 gives 28.9995 and so 28; one hundredth more gives exactly 29.
    QTest::newRow("just before the last stage") << 57999 << 60000 << 28;
    QTest::newRow("last stage") << 58000 << 60000 << 29;
    QTest::newRow("full stroke") << 60000 << 60000 << 29;
    // Positions past either end hold the nearest picture: 45 is lowered to 29 here, and the
    // negative position below is raised to 1.
    QTest::newRow("beyond the stroke") << 90000 << 60000 << 29;
    QTest::newRow("before the closed position") << -5000 << 60000 << 1;
    // A stroke of 0 allows no division; the result 0 stands for no picture.
    QTest::newRow("no stroke") << 30000 << 0 << 0;
}

void TestAnimations::mouldPicture()
{
    QFETCH(int, position);
    QFETCH(int, stroke);
    QFETCH(int, picture);
    // The choice is a static function of the two numbers, so no page has to be built for it.
    QCOMPARE(formMoldAnimation::pictureFor(position, stroke), picture);
}

void TestAnimations::mouldPictureFollowsThePosition()
{
    auto* page = h->build<formMoldAnimation>();
    auto* label = page->findChild<QLabel*>("labelClamp");
    QVERIFY(page->pbGraphMold && page->pbGraphMold->objectName() == QStringLiteral("pbGraphMold"));
    QVERIFY(h->setControllerInt("RActPosCl", 30000));
    // Half the stroke is picture 15. The wait covers the way from the controller through the store
    // to the label.
    QTRY_VERIFY(shows(label, QStringLiteral(":/15.png")));
    QVERIFY(h->setControllerInt("RActPosCl", 60000));
    QTRY_VERIFY(shows(label, QStringLiteral(":/29.png")));

    // Hidden, the picture stays; shown again, it catches up.
    page->hide();
    // The closed position would be picture 1, far from the 29 on show, so an update while hidden
    // could not go unnoticed.
    QVERIFY(h->setControllerInt("RActPosCl", 0));
    QVERIFY(h->waitForStoreInt("RActPosCl", 0));
    QTest::qWait(300);
    QVERIFY(shows(label, QStringLiteral(":/29.png")));
    page->show();
    QTRY_VERIFY(shows(label, QStringLiteral(":/1.png")));

    // Without a stroke the picture stays as it is.
    QVERIFY(h->setControllerInt("ClampMachineStroke", 0));
    // With the former stroke 45000 would choose picture 22, so picture 1 staying shows that the
    // missing stroke holds it back.
    QVERIFY(h->setControllerInt("RActPosCl", 45000));
    QVERIFY(h->waitForStoreInt("RActPosCl", 45000));
    QTest::qWait(300);
    QVERIFY(shows(label, QStringLiteral(":/1.png")));
}

void TestAnimations::ejectorPictureFollowsTheStep()
{
    auto* page = h->build<formEjectAnimation>();
    auto* label = page->findChild<QLabel*>("labelEjector");
    // The step is still 0, for which there is no picture, so the page keeps the one it starts
    // with.
    QVERIFY(shows(label, QStringLiteral(":/Ej01.png")));
    // 3, 0, 3: picture 3 stays during the 0 and is set again when 3 returns.
    QVERIFY(h->setControllerInt("RHMIPosEje", 3));
    QTRY_VERIFY(shows(label, QStringLiteral(":/Ej03.png")));
    QVERIFY(h->setControllerInt("RHMIPosEje", 0));
    QVERIFY(h->waitForStoreInt("RHMIPosEje", 0));
    // Longer than two periods of the 100 ms timer, so the page has had the chance to react to the
    // 0.
    QTest::qWait(250);
    QVERIFY(shows(label, QStringLiteral(":/Ej03.png")));
    // Hidden, the page rests; shown again, it shows the step at once and follows it.
    auto* timer = page->findChild<QTimer*>(QStringLiteral("pictureTimer"));
    QVERIFY(timer && timer->isActive());
    QCOMPARE(timer->interval(), 100);
    page->hide();
    // Checked straight after hide(), so the timer must stop within the hide itself.
    QVERIFY(!timer->isActive());
    QVERIFY(h->setControllerInt("RHMIPosEje", 7));
    QVERIFY(h->waitForStoreInt("RHMIPosEje", 7));
    QTest::qWait(250);
    QVERIFY(shows(label, QStringLiteral(":/Ej03.png")));
    page->show();
    // Checked without waiting: the show has to set the picture itself, before the timer's first
    // tick.
    QVERIFY(shows(label, QStringLiteral(":/Ej07.png")));
    QVERIFY(timer->isActive());
    QVERIFY(h->setControllerInt("RHMIPosEje", 5));
    QTRY_VERIFY(shows(label, QStringLiteral(":/Ej05.png")));
}

void TestAnimations::ejectorPageRestsUntilShown()
{
    // Built and never shown: nothing runs, and the first show brings the step.
    QVERIFY(h->setControllerInt("RHMIPosEje", 6));
    // The step is in the store before the page exists, so the first picture seen below is not due
    // to a value still on its way.
    QVERIFY(h->waitForStoreInt("RHMIPosEje", 6));
    auto* page = new formEjectAnimation;
    // The false keeps the page unshown, which build() would not do.
    h->adopt(page, false);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("pictureTimer"));
    QVERIFY(timer);
    QTest::qWait(250);
    QVERIFY(!timer->isActive());
    auto* label = page->findChild<QLabel*>("labelEjector");
    QVERIFY(shows(label, QStringLiteral(":/Ej01.png")));
    page->show();
    QVERIFY(timer->isActive());
    // As after a hide, the first show brings the current step at once and starts the timer.
    QVERIFY(shows(label, QStringLiteral(":/Ej06.png")));
}

void TestAnimations::ejectorStepsOutsideTheRangeKeepThePicture()
{
    // One above step 7, which still has a picture. The value arrives before the page is built, so
    // even the first show meets it.
    QVERIFY(h->setControllerInt("RHMIPosEje", 8));
    QVERIFY(h->waitForStoreInt("RHMIPosEje", 8));
    auto* page = h->build<formEjectAnimation>();
    auto* label = page->findChild<QLabel*>("labelEjector");
    QTest::qWait(250);
    QVERIFY(shows(label, QStringLiteral(":/Ej01.png")));
    // The lower side of the range: a negative step must be ignored just as 0 and 8 are.
    QVERIFY(h->setControllerInt("RHMIPosEje", -5));
    QVERIFY(h->waitForStoreInt("RHMIPosEje", -5));
    QTest::qWait(250);
    QVERIFY(shows(label, QStringLiteral(":/Ej01.png")));
}

void TestAnimations::pictures()
{
    // 21000 * 30 / 60000 is 10.5, cut to picture 10.
    QVERIFY(h->setControllerInt("RActPosCl", 21000));
    QVERIFY(h->setControllerInt("RHMIPosEje", 5));
    auto* mould = h->build<formMoldAnimation>();
    // Waiting for the picture first keeps the saved screen from showing the page before the value
    // arrived.
    QTRY_VERIFY(shows(mould->findChild<QLabel*>("labelClamp"), QStringLiteral(":/10.png")));
    QVERIFY(!PageHarness::saveScreen(mould, QStringLiteral("formMoldAnimation")).isEmpty());
    auto* ejector = h->build<formEjectAnimation>();
    QTRY_VERIFY(shows(ejector->findChild<QLabel*>("labelEjector"), QStringLiteral(":/Ej05.png")));
    QVERIFY(!PageHarness::saveScreen(ejector, QStringLiteral("formEjectAnimation")).isEmpty());
}

// The pages are widgets and need the full application object this macro creates.
QTEST_MAIN(TestAnimations)
#include "tst_animationpages.moc"
