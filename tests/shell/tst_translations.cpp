// The five compiled translation files: each loads, and the main window built under it
// shows its texts (header captions, page title, loading line, home menu) in that
// language; English keeps the source texts. Pictures of the home menu go to screens/.
#include "mainwindowfixture.h"
#include "pagewalk.h"

#include "formhome.h"
#include "programstart.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

using namespace ShellTest;
using PressconTest::PageHarness;

namespace {

// lrelease writes the files beside the build's screens/ folder.
QString compiledFile(int language)
{
    const QString name = QFileInfo(ProgramStart::translationFile(language)).fileName();
    return QStringLiteral(PRESSCON_SCREENS_DIR "/../translations/") + name;
}

} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    void mainWindowInLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("mold");        // header caption label_8
        QTest::addColumn<QString>("title");       // page title when loading ends
        QTest::addColumn<QString>("loaded");      // end of the loading line
        QTest::addColumn<QString>("moldProtect"); // home menu entry menuMold1
        QTest::newRow("English") << 0 << "Mold" << "Mold Profiles" << " loaded!" << "  Mold Protect";
        QTest::newRow("Korean") << 1 << QStringLiteral("금형") << QStringLiteral("금형 프로파일")
                                << QStringLiteral(" 불러오기 완료!") << QStringLiteral("  금형 보호");
        QTest::newRow("Chinese") << 2 << QStringLiteral("模具") << QStringLiteral("模具曲线")
                                 << QStringLiteral(" 已加载！") << QStringLiteral("  模具保护");
        QTest::newRow("German") << 3 << "Werkzeug" << "Werkzeugprofile" << " geladen!"
                                << "  Werkzeugschutz";
        QTest::newRow("Italian") << 4 << "Stampo" << "Profili stampo" << " caricata!"
                                 << "  Protezione stampo";
    }
    void mainWindowInLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, mold);
        QFETCH(QString, title);
        QFETCH(QString, loaded);
        QFETCH(QString, moldProtect);

        QTranslator translator;
        QVERIFY2(translator.load(compiledFile(language)), qPrintable(compiledFile(language)));
        QCoreApplication::installTranslator(&translator);
        MainWindowFixture f;
        const bool ready = f.setUp();
        if (ready) {
            formGeneral* w = f.w;
            QCOMPARE(w->findChild<QLabel*>(QStringLiteral("label_8"))->text(), mold);
            QCOMPARE(w->pageTitle->text(), title);
            QCOMPARE(w->tr(" loaded!"), loaded);
            QCOMPARE(w->homePage->findChild<QPushButton*>(QStringLiteral("menuMold1"))->text(), moldProtect);
            // The home menu and the main window's own texts fit in this language too.
            w->showOperatorSideMenu();
            w->applyLayout({900, 300, false, false});
            w->switchPage(7, 2, 4);
            QCoreApplication::processEvents();
            QList<QWidget*> widgets {w};
            for (QWidget* c : w->findChildren<QWidget*>())
                if (!pageOf(c, w) || pageOf(c, w) == w->homePage)
                    widgets << c;
            const QStringList cut = cutTexts(widgets, w);
            PageHarness::saveScreen(w, QStringLiteral("formGeneral_home_language%1").arg(language));
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        }
        f.tearDown();
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(ready, qPrintable(f.error));
    }

    // Texts the files leave untranslated show in the source language.
    void untranslatedStayInSource()
    {
        QTranslator translator;
        QVERIFY(translator.load(compiledFile(3)));
        QVERIFY(translator.translate("formGeneral", "Mold").size() > 0);
        // The engineer's diagnostic list stays English.
        QVERIFY(translator.translate("QObject", "Digital input state 00", "sysDigInp00").isEmpty());
        QCoreApplication::installTranslator(&translator);
        QCOMPARE(QCoreApplication::translate("QObject", "Digital input state 00", "sysDigInp00"),
                 QStringLiteral("Digital input state 00"));
        QCoreApplication::removeTranslator(&translator);
    }
};

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
