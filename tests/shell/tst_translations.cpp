// The five compiled translation files: each loads, and the main window built under it
// shows its texts (header captions, page title, loading line, home menu, the names of the
// cycle diagram's phases over their lamps) in that language, its headings at their form's
// size and a caption once. The words: the English panel's spelling and grammar, one decimal
// sign, one term for one thing, and the translations of changed source texts kept. Pictures
// of the home menu go to screens/.
#include "mainwindowfixture.h"
#include "pagewalk.h"
#include "walklanguage.h"

#include "formhome.h"
#include "formuserlogin.h"
#include "programstart.h"
#include "textfit.h"
#include "writegate.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QTextDocumentFragment>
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

struct EnglishMessage {
    QString context;
    QString source;
    QString shown; // what the English panel shows: the finished translation, else the source
};

// The messages of the English file.
QList<EnglishMessage> englishMessages()
{
    QList<EnglishMessage> out;
    QFile file(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/eng.ts"));
    if (!file.open(QIODevice::ReadOnly))
        return out;
    QXmlStreamReader xml(&file);
    EnglishMessage m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            m.context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            m.source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            const bool finished = xml.attributes().value(QLatin1String("type")).isEmpty();
            const QString translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            m.shown = finished && !translation.isEmpty() ? translation : m.source;
            out << m;
        }
    }
    return out;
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
        QTest::addColumn<QString>("dataset");     // the production page's caption before a job
        QTest::addColumn<QString>("signIn");      // the sign-in overlay's key
        QTest::addColumn<QString>("separator");   // between the names of a list
        QTest::newRow("English") << 0 << "Mould" << "Mould Profiles" << " loaded!" << "  Mould Protect"
                                 << "Dataset description:" << "Sign In" << ", ";
        QTest::newRow("Korean") << 1 << QStringLiteral("금형") << QStringLiteral("금형 프로파일")
                                << QStringLiteral(" 불러오기 완료!") << QStringLiteral("  금형 보호")
                                << QStringLiteral("생산 데이터셋 설명:") << QStringLiteral("로그인") << ", ";
        QTest::newRow("Chinese") << 2 << QStringLiteral("模具") << QStringLiteral("模具曲线")
                                 << QStringLiteral(" 已加载！") << QStringLiteral("  模具保护")
                                 << QStringLiteral("生产数据集描述:") << QStringLiteral("登录")
                                 << QStringLiteral("、");
        QTest::newRow("German") << 3 << "Werkzeug" << "Werkzeugprofile" << " geladen!"
                                << "  Werkzeugschutz" << "Datensatzbeschreibung:" << "Anmelden" << ", ";
        QTest::newRow("Italian") << 4 << "Stampo" << "Profili stampo" << " caricata!"
                                 << "  Protezione stampo" << "Descrizione dati produzione:" << "Accedi" << ", ";
    }
    void mainWindowInLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, mold);
        QFETCH(QString, title);
        QFETCH(QString, loaded);
        QFETCH(QString, moldProtect);
        QFETCH(QString, dataset);
        QFETCH(QString, signIn);
        QFETCH(QString, separator);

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
            // The cycle diagram's lamps carry no words: each phase is named by a caption
            // centred on its lamp.
            const char* const phases[][2] = {{"pEjector", "Ej"}, {"pMoldClose", "Close"},
                                             {"pInjectionUnitForward", "Unit▶"}, {"pMoldOpen", "Open"},
                                             {"pCore", "Core"}, {"pCooling", "Cool"},
                                             {"pAirBlast", "Air"}, {"pInjection", "Inj"},
                                             {"pInjectionUnitBackward", "◀Unit"}, {"pSuckback", "Suck"},
                                             {"pDosing", "Dos"}};
            for (const auto& phase : phases) {
                auto* lamp = w->findChild<QLabel*>(QLatin1String(phase[0]));
                auto* caption = w->findChild<QLabel*>(QLatin1String(phase[0]) + QStringLiteral("Caption"));
                QVERIFY2(lamp && caption, phase[0]);
                QCOMPARE(caption->parentWidget(), lamp->parentWidget());
                QCOMPARE(caption->geometry().center(), lamp->geometry().center());
                QVERIFY(lamp->geometry().contains(caption->geometry()));
                if (language == 0)
                    QCOMPARE(caption->text(), QString::fromUtf8(phase[1]));
                else
                    QVERIFY2(caption->text() != QString::fromUtf8(phase[1]), phase[0]);
            }
            QCOMPARE(w->tabProducounter->findChild<QLabel*>(QStringLiteral("productionDatasetDescription"))->text(), dataset);
            // The sign-in key reads one text: at start, after Cancel of the log-out form and
            // after a log-out.
            QPushButton* signInKey = w->loginOverlay->pbLogin;
            QCOMPARE(signInKey->text(), signIn);
            auto* logOutKey = w->findChild<QPushButton*>(QStringLiteral("comButton13"));
            QTest::mouseClick(logOutKey, Qt::LeftButton);
            QVERIFY(signInKey->text() != signIn);
            QTest::mouseClick(w->loginOverlay->pbCancel, Qt::LeftButton);
            QCOMPARE(signInKey->text(), signIn);
            QTest::mouseClick(logOutKey, Qt::LeftButton);
            QTest::mouseClick(signInKey, Qt::LeftButton);
            QCOMPARE(signInKey->text(), signIn);
            // Headings keep their form's size, less a point at most: a translation too long
            // for its heading is written in the glossary's short form instead of shrinking it.
            auto pageNamed = [w](const char* type) -> QWidget* {
                for (QWidget* c : w->findChildren<QWidget*>())
                    if (QLatin1String(c->metaObject()->className()) == QLatin1String(type))
                        return c;
                return nullptr;
            };
            const QPair<const char*, const char*> headings[] = {{"injectorProfile", "label_39"}, {"formMoldHeating", "label_9"}};
            for (const auto& heading : headings) {
                QWidget* page = pageNamed(heading.first);
                auto* label = page ? page->findChild<QLabel*>(QLatin1String(heading.second)) : nullptr;
                QVERIFY2(label, heading.first);
                TextFit::fitWidget(label);
                QVERIFY2(label->font().pointSizeF() >= TextFit::designedFont(label).pointSizeF() - 1.0,
                         qPrintable(QStringLiteral("%1/%2 \"%3\" at %4 pt").arg(QLatin1String(heading.first),
                                                                                QLatin1String(heading.second), label->text())
                                        .arg(label->font().pointSizeF())));
            }
            // The warning line lists what it names with the language's separator (Chinese: 、).
            const int cycleStart = w->dataStore->indexOf("HMI_ReqStrCyc");
            const int holding = w->dataStore->indexOf("MaxHoldPrs");
            QVERIFY(cycleStart >= 0 && holding >= 0);
            w->writeLate(cycleStart, true);
            w->writeLate(holding, true);
            const QString listed = WriteGate::operatorName(*w->dataStore, cycleStart) + separator
                + WriteGate::operatorName(*w->dataStore, holding);
            QVERIFY2(w->labelWarning->text().contains(listed), qPrintable(w->labelWarning->text()));
            w->writeLate(cycleStart, false);
            w->writeLate(holding, false);
            // The dosing set-up's homing check box reads its caption once.
            QWidget* dosingSetup = pageNamed("engineerDosingSetup");
            auto* homing = dosingSetup ? dosingSetup->findChild<QCheckBox*>(QStringLiteral("mivoCheckBox")) : nullptr;
            QVERIFY(homing);
            homing->grab(); // as it is drawn
            QCOMPARE(homing->text(), QCoreApplication::translate("engineerDosingSetup", "Selection Homing Axis Enabling Mode"));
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

    // A text that tells the operator which button of a message box to press names it as the
    // button reads in that language: Qt's own translation of the box's buttons ("Ja", "Sì",
    // "예(Y)", "确定"), never the English "Yes" or "Ok" beside them.
    void confirmationsNameTheButtons_data()
    {
        QTest::addColumn<int>("language");
        QTest::newRow("English") << 0;
        QTest::newRow("Korean") << 1;
        QTest::newRow("Chinese") << 2;
        QTest::newRow("German") << 3;
        QTest::newRow("Italian") << 4;
    }
    void confirmationsNameTheButtons()
    {
        QFETCH(int, language);
        QTranslator panel;
        QVERIFY(panel.load(compiledFile(language)));
        QTranslator qt;
        // English buttons read as Qt writes them.
        if (language != 0)
            QVERIFY(qt.load(ProgramStart::qtTranslationName(language), QLibraryInfo::location(QLibraryInfo::TranslationsPath)));
        auto button = [&](const char* text) {
            const QString translated = qt.translate("QPlatformTheme", text);
            return withoutMnemonics(translated.isEmpty() ? QString::fromLatin1(text) : translated);
        };
        const QHash<QString, QString> shown = {
            {QStringLiteral("yes"), button("&Yes")}, {QStringLiteral("no"), button("&No")}, {QStringLiteral("ok"), button("OK")}};
        for (const QString& name : shown)
            QVERIFY(!name.isEmpty());
        // "Type Yes", "type NO", "[Yes]", "Premere Ok"; "Tes" is a source's typing slip for "Yes".
        static const QRegularExpression named(QStringLiteral("(?:Type|type|Premere|Press|\\[)\\s*(Yes|Tes|No|NO|Ok|OK)\\b"));
        int checked = 0;
        QStringList wrong;
        for (const EnglishMessage& m : englishMessages()) {
            auto it = named.globalMatch(m.source);
            if (!it.hasNext())
                continue;
            QString translation = panel.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData());
            if (translation.isEmpty())
                translation = m.source;
            ++checked;
            while (it.hasNext()) {
                QString english = it.next().captured(1).toLower();
                if (english == QLatin1String("tes"))
                    english = QStringLiteral("yes");
                const QString button = shown.value(english);
                const bool saysEnglish = button.compare(english, Qt::CaseInsensitive) != 0
                    && QRegularExpression(QStringLiteral("(^|[^A-Za-z])%1([^A-Za-z]|$)").arg(english),
                                          QRegularExpression::CaseInsensitiveOption)
                           .match(translation)
                           .hasMatch();
                if (!translation.contains(button) || saysEnglish)
                    wrong << QStringLiteral("%1 \"%2\": \"%3\" (the button reads \"%4\")")
                                 .arg(m.context, m.source, translation, button);
            }
        }
        QVERIFY(checked > 0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }

    // The English texts an operator reads, the variable descriptions among them, are
    // spelled right: none of the slips once shown is back.
    void englishSpelling_data()
    {
        QTest::addColumn<QString>("slip");
        QTest::newRow("Themperatures") << QStringLiteral("Themperatures");
        QTest::newRow("Descriprion") << QStringLiteral("Descriprion");
        QTest::newRow("lenght") << QStringLiteral("lenght");
        QTest::newRow("Pump Seed") << QStringLiteral("Pump Seed");
        QTest::newRow("datas") << QStringLiteral("datas");
        // A box names its keys as keys to press, not words to type.
        QTest::newRow("Type OK") << QStringLiteral("Type OK");
        QTest::newRow("Type Yes") << QStringLiteral("Type Yes");
    }
    void englishSpelling()
    {
        QFETCH(QString, slip);
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(slip)),
                                      QRegularExpression::CaseInsensitiveOption);
        QFile file(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/eng.ts"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        QStringList found;
        int texts = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement() || (xml.name() != QLatin1String("source") && xml.name() != QLatin1String("translation")))
                continue;
            const QString text = xml.readElementText();
            ++texts;
            if (word.match(text).hasMatch())
                found << text;
        }
        QVERIFY(texts > 1000);
        found.removeDuplicates();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // Every English text the panel shows (the English file's translation where it gives one,
    // else the source text: forms, code and the variable database's descriptions and choices)
    // passes a real spelling check: hunspell with its US English dictionary, and the panel's
    // own words (translations/words-en.txt) besides. Style sheets, addresses and file names
    // are no text; names written in mixed case or with a digit are no words.
    void englishTextsPassTheSpellChecker()
    {
        QSet<QString> own;
        QFile list(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/words-en.txt"));
        QVERIFY(list.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!list.atEnd()) {
            const QString line = QString::fromUtf8(list.readLine()).trimmed();
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                own << line.toLower();
        }
        QVERIFY(!own.isEmpty());

        static const QRegularExpression styleSheet(QStringLiteral("[{}]|^\\s*[a-z-]+\\s*:[^;\\n]*;"),
                                                   QRegularExpression::MultilineOption);
        static const QRegularExpression address(QStringLiteral("\\b[A-Za-z]+://\\S*"));
        static const QRegularExpression fileName(QStringLiteral("[\\w./*-]*\\.(png|svg|jpe?g|bmp|csv|json|txt)\\b"));
        static const QRegularExpression token(QStringLiteral("[A-Za-z0-9_]+(?:'[A-Za-z]+)?"));
        static const QRegularExpression name(QStringLiteral("[0-9_]|[a-z][A-Z]|[A-Z]{2}[a-z]"));
        QMap<QString, QString> usedIn; // word: where it is first shown
        int texts = 0;
        for (const EnglishMessage& m : englishMessages()) {
            QString shown = m.shown;
            if (styleSheet.match(shown).hasMatch())
                continue;
            ++texts;
            const QString where = m.context + QStringLiteral(": \"") + shown.simplified() + QLatin1Char('"');
            if (Qt::mightBeRichText(shown))
                shown = QTextDocumentFragment::fromHtml(shown).toPlainText();
            shown.remove(address).remove(fileName);
            auto it = token.globalMatch(shown);
            while (it.hasNext()) {
                const QString word = it.next().captured();
                if (!name.match(word).hasMatch() && !own.contains(word.toLower()) && !usedIn.contains(word))
                    usedIn.insert(word, where);
            }
        }
        QVERIFY(texts > 10000);

        QProcess hunspell;
        hunspell.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-l")});
        QVERIFY2(hunspell.waitForStarted(), "hunspell is not installed (scripts/install-deps installs it)");
        hunspell.write(QStringList(usedIn.keys()).join(QLatin1Char('\n')).toUtf8() + '\n');
        hunspell.closeWriteChannel();
        QVERIFY(hunspell.waitForFinished(60000));
        QVERIFY2(hunspell.exitStatus() == QProcess::NormalExit && hunspell.exitCode() == 0,
                 hunspell.readAllStandardError().constData());
        QStringList unknown = QString::fromUtf8(hunspell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        unknown.removeDuplicates();
        QStringList found;
        for (const QString& word : unknown)
            found << word + QStringLiteral(" in ") + usedIn.value(word);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("misspelt (or add a word of the panel's own to "
                                                            "translations/words-en.txt):\n")
                                             + found.join(QLatin1Char('\n'))));
    }

    // The English panel's wording, which the spelling check cannot see: one spelling for a
    // word ("mould", "gauge", "linearised": the panel's English is British), words written
    // apart and each apart from its number, the grammar of the boxes' questions and the
    // captions' words.
    void englishWording_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::newRow("mold") << QStringLiteral("\\bmolds?\\b");
        QTest::newRow("gage") << QStringLiteral("\\bgages?\\b");
        QTest::newRow("linearized") << QStringLiteral("\\blineariz");
        QTest::newRow("CorePull") << QStringLiteral("corepull");
        QTest::newRow("HighTorque") << QStringLiteral("hightorque");
        QTest::newRow("ProductCount") << QStringLiteral("productcount");
        QTest::newRow("BoxParts") << QStringLiteral("boxparts");
        QTest::newRow("AutoEnable") << QStringLiteral("autoenable");
        QTest::newRow("BackPressure") << QStringLiteral("(?-i:BackPressure|BackPrs)");
        QTest::newRow("must be reboot") << QStringLiteral("must be reboot\\b");
        QTest::newRow("want delete") << QStringLiteral("\\bwant (?!to\\b)\\w+");
        QTest::newRow("When Occur") << QStringLiteral("when occur");
        QTest::newRow("need the system") << QStringLiteral("need the system");
        QTest::newRow("Watt hourly pour grams") << QStringLiteral("\\bwatt hourly\\b|\\bpour grams?\\b");
        QTest::newRow("Backwarded") << QStringLiteral("\\bbackward(ed|ing)\\b");
        QTest::newRow("Forwarded") << QStringLiteral("\\bforwarded\\b");
        QTest::newRow("Amount cavity") << QStringLiteral("\\bamount cavit");
        QTest::newRow("Weight for shot") << QStringLiteral("\\bweight for shot\\b|\\bweight hourly\\b");
        QTest::newRow("Consumption order") << QStringLiteral("\\bconsumption order\\b");
        QTest::newRow("Gauge1") << QStringLiteral("(?-i:\\b[A-Z][a-z]{2,}\\d+\\b)");
        QTest::newRow("User Level  1") << QStringLiteral("(?-i:\\b[A-Za-z][a-z]+ {2,}\\d)");
    }
    void englishWording()
    {
        QFETCH(QString, pattern);
        const QRegularExpression found(pattern, QRegularExpression::CaseInsensitiveOption);
        QStringList shown;
        int texts = 0;
        for (const EnglishMessage& m : englishMessages()) {
            ++texts;
            if (found.match(m.shown).hasMatch())
                shown << m.context + QStringLiteral(": \"") + m.shown.simplified() + QLatin1Char('"');
        }
        QVERIFY(texts > 10000);
        shown.removeDuplicates();
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QLatin1Char('\n'))));
    }

    // Every panel writes its figures with the point, as the keypad and the fields show them:
    // no translation writes a decimal comma ("0,9" beside "2677.7").
    void oneDecimalSign_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"eng.ts", "kor.ts", "chn.ts", "ger.ts", "ita.ts"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void oneDecimalSign()
    {
        QFETCH(QString, file);
        static const QRegularExpression comma(QStringLiteral("\\d,\\d"));
        QStringList found;
        int translations = 0;
        for (const TranslationMessage& m : readMessages(QStringLiteral(PRESSCON_SOURCE_DIR "/translations/") + file)) {
            if (!m.finished || m.translation.isEmpty())
                continue;
            ++translations;
            if (comma.match(m.translation).hasMatch())
                found << m.source.simplified() + QStringLiteral(" -> ") + m.translation.simplified();
        }
        QVERIFY(translations > 1000);
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // One term for one thing in a language (its glossary's), in every text that says it.
    void oneTermPerThing_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("term");  // the glossary's word
        QTest::addColumn<QString>("other"); // a word for something else, or another word for it
        QTest::newRow("Chinese article code in the recipe name") << 2 << "Recipes" << "\nArticle code:"
                                                                 << QStringLiteral("产品代码") << QStringLiteral("物料编码");
        QTest::newRow("Korean recipe picture not saved") << 1 << "Recipes" << "Immagine NON salvata!"
                                                         << QStringLiteral("이미지") << QStringLiteral("화면");
        // An uncalibrated reading is the raw value, on the ADC/DAC page as on the linearisation.
        QTest::newRow("Korean raw reading") << 1 << "formSetupADC" << "Real Unc." << QStringLiteral("원값")
                                            << QStringLiteral("미보정");
        QTest::newRow("Korean raw minimum") << 1 << "formSetupADC" << "min.Unc." << QStringLiteral("원값")
                                            << QStringLiteral("미보정");
        QTest::newRow("Korean raw reading of the sensors") << 1 << "formEngSensor" << "Real Unc."
                                                           << QStringLiteral("원값") << QStringLiteral("미보정");
        QTest::newRow("German raw maximum") << 3 << "formSetupADC" << "max Unc." << QStringLiteral("roh")
                                            << QStringLiteral("nkal");
        // Minutes in the language's word.
        QTest::newRow("Korean minutes") << 1 << "formAlarmSettings" << "(min)" << QStringLiteral("(분)")
                                        << QStringLiteral("min");
        QTest::newRow("Chinese minutes") << 2 << "formTabWeekly" << "(min)" << QStringLiteral("(分钟)")
                                         << QStringLiteral("min");
    }
    void oneTermPerThing()
    {
        QFETCH(int, language);
        QFETCH(QString, context);
        QFETCH(QString, source);
        QFETCH(QString, term);
        QFETCH(QString, other);
        QTranslator translator;
        QVERIFY(translator.load(compiledFile(language)));
        const QString shown = translator.translate(context.toUtf8().constData(), source.toUtf8().constData());
        QVERIFY2(shown.contains(term) && !shown.contains(other), qPrintable(shown));
    }

    // Two controls of one form that the English texts tell apart read apart in every language:
    // the graph page's Save key and its saving check box, the ejector's I/O lamps of a movement
    // asked and of one done.
    void controlsOfOneFormReadApart_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("other");
        const char* const names[5] = {"English", "Korean", "Chinese", "German", "Italian"};
        const char* const pairs[][3] = {
            {"formUserGraphics", "Save", "Graph Saving"},
            {"formTabEjector", "Ejector Forward", "Ejector Forwarded"},
            {"formTabEjector", "Ejector Backward", "Ejector Backwarded"},
            {"formTabEjector", "Cores Forward", "Cores Forwarded"},
            {"formTabEjector", "Cores Backward", "Cores Backwarded"},
        };
        for (int l = 0; l < 5; ++l)
            for (const auto& pair : pairs)
                QTest::addRow("%s %s: %s, %s", names[l], pair[0], pair[1], pair[2])
                    << l << pair[0] << pair[1] << pair[2];
    }
    void controlsOfOneFormReadApart()
    {
        QFETCH(int, language);
        QFETCH(QString, context);
        QFETCH(QString, one);
        QFETCH(QString, other);
        QTranslator translator;
        QVERIFY(translator.load(compiledFile(language)));
        const QByteArray c = context.toUtf8();
        const QString a = translator.translate(c.constData(), one.toUtf8().constData());
        const QString b = translator.translate(c.constData(), other.toUtf8().constData());
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(one + QStringLiteral(" / ") + other));
        QVERIFY2(a.simplified() != b.simplified(), qPrintable(a));
    }

    // Words are parted by one blank: no translation keeps two inside it where the English
    // panel's text has one ("Benutzerebene  1" beside "User Level 1").
    void noDoubleBlanks_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* file : {"kor.ts", "chn.ts", "ger.ts", "ita.ts"})
            QTest::newRow(file) << QString::fromLatin1(file);
    }
    void noDoubleBlanks()
    {
        QFETCH(QString, file);
        const QString folder = QStringLiteral(PRESSCON_SOURCE_DIR "/translations/");
        const QList<TranslationMessage> english = readMessages(folder + QStringLiteral("eng.ts"));
        const QList<TranslationMessage> messages = readMessages(folder + file);
        QCOMPARE(messages.size(), english.size());
        static const QRegularExpression twoBlanks(QStringLiteral("\\S  +\\S"));
        QStringList found;
        for (int i = 0; i < messages.size(); ++i) {
            const TranslationMessage& m = messages.at(i);
            QCOMPARE(m.source, english.at(i).source); // the files list the same texts in one order
            const QString shown = english.at(i).finished && !english.at(i).translation.isEmpty()
                ? english.at(i).translation
                : m.source;
            if (m.finished && twoBlanks.match(m.translation.trimmed()).hasMatch()
                && !twoBlanks.match(shown.trimmed()).hasMatch())
                found << QStringLiteral("\"%1\" -> \"%2\"").arg(m.source, m.translation);
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // A source text changed for its English wording keeps its translation in every language.
    void changedSourcesKeepTheirTranslations_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("variable");
        const char* const names[5] = {"English", "Korean", "Chinese", "German", "Italian"};
        for (int l = 1; l < 5; ++l) {
            QTest::addRow("%s page group", names[l]) << l << "Mould Closing Profiles" << "EnScrCaptPag1";
            QTest::addRow("%s conversion to the cross-head", names[l]) << l << "Conversion test from Mould to Cross-head"
                                                                       << "RTestCH2Mold";
            QTest::addRow("%s conversion to the mould", names[l]) << l << "Conversion test from Cross-head to Mould"
                                                                  << "RTestMold2CH";
        }
    }
    void changedSourcesKeepTheirTranslations()
    {
        QFETCH(int, language);
        QFETCH(QString, source);
        QFETCH(QString, variable);
        QTranslator translator;
        QVERIFY(translator.load(compiledFile(language)));
        const QString shown = translator.translate("QObject", source.toUtf8().constData(), variable.toUtf8().constData());
        QVERIFY2(!shown.isEmpty() && shown != source, qPrintable(shown));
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
