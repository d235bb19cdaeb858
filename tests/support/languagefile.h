#pragma once
// The panel's compiled translation files (the build writes them beside screens/), for tests
// that show a page in each of the panel's languages.
#include <QCoreApplication>
#include <QString>
#include <QTest>
#include <QTranslator>

namespace PressconTest {

// The file of a language by the panel's index: 0 English, 1 Korean, 2 Chinese, 3 German,
// 4 Italian.
inline QString languageFile(int language)
{
    static const char* const names[5] = {"eng", "kor", "chn", "ger", "ita"};
    return QStringLiteral(PRESSCON_SCREENS_DIR "/../translations/") + QLatin1String(names[language])
        + QStringLiteral(".qm");
}

// One row per language, column "language" (the index).
inline void addLanguageRows()
{
    QTest::addColumn<int>("language");
    const char* const rows[5] = {"English", "Korean", "Chinese", "German", "Italian"};
    for (int i = 0; i < 5; ++i)
        QTest::newRow(rows[i]) << i;
}

// The language's translation, installed while the scope lives.
class LanguageScope {
public:
    explicit LanguageScope(int language)
        : m_loaded(m_translator.load(languageFile(language)))
    {
        if (m_loaded)
            QCoreApplication::installTranslator(&m_translator);
    }
    ~LanguageScope()
    {
        if (m_loaded)
            QCoreApplication::removeTranslator(&m_translator);
    }
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;
    bool loaded() const { return m_loaded; }

private:
    QTranslator m_translator;
    bool m_loaded;
};

} // namespace PressconTest

// In a test whose rows come from addLanguageRows(): the row's language, installed for the rest
// of the test.
#define PRESSCON_ROW_LANGUAGE(language)                                                         \
    QFETCH(int, language);                                                                     \
    PressconTest::LanguageScope language##Scope(language);                                     \
    QVERIFY2(language##Scope.loaded(), qPrintable(PressconTest::languageFile(language)))
