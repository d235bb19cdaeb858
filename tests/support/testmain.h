#pragma once
// The test classes of one folder are linked into one program (tests/support/testmain.cpp
// holds its main). Included after <QtTest> by the tests' precompiled header: QTEST_MAIN and
// its two variants register the class's run, under the name of its file without "tst_",
// instead of defining main. The run is the one Qt's macro would have done.
#include <QtTest>

namespace PressconTest {
using TestRun = int (*)(int argc, char* argv[]);
// Registers `run` under the base name of `file` without its "tst_" prefix.
bool registerTestRun(const char* file, TestRun run);
} // namespace PressconTest

#define PRESSCON_TEST_RUN(...)                                                                 \
    namespace {                                                                                \
    int presscon_test_run(int argc, char* argv[])                                              \
    {                                                                                          \
        __VA_ARGS__                                                                            \
    }                                                                                          \
    const bool presscon_test_registered = PressconTest::registerTestRun(__FILE__, presscon_test_run); \
    }

#undef QTEST_MAIN
#undef QTEST_GUILESS_MAIN
#undef QTEST_APPLESS_MAIN

#define QTEST_MAIN(TestObject) PRESSCON_TEST_RUN(QTEST_MAIN_IMPL(TestObject))

#define QTEST_GUILESS_MAIN(TestObject)                                                         \
    PRESSCON_TEST_RUN(TESTLIB_SELFCOVERAGE_START(#TestObject)                                  \
                      QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();       \
                      QCoreApplication app(argc, argv);                                        \
                      app.setAttribute(Qt::AA_Use96Dpi, true);                                 \
                      TestObject tc;                                                           \
                      QTEST_SET_MAIN_SOURCE_PATH                                               \
                      return QTest::qExec(&tc, argc, argv);)

#define QTEST_APPLESS_MAIN(TestObject)                                                         \
    PRESSCON_TEST_RUN(TESTLIB_SELFCOVERAGE_START(TestObject)                                   \
                      TestObject tc;                                                           \
                      QTEST_SET_MAIN_SOURCE_PATH                                               \
                      return QTest::qExec(&tc, argc, argv);)
