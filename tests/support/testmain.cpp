// main of a program that holds several test classes (see testmain.h):
//   <program> NAME [QTest arguments]   runs the class of tst_NAME.cpp
//   <program> --list                    names the classes
// A program holding one class runs it with every argument as given.
#include "testmain.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::map<std::string, PressconTest::TestRun>& runs()
{
    static std::map<std::string, PressconTest::TestRun> all;
    return all;
}

} // namespace

bool PressconTest::registerTestRun(const char* file, TestRun run)
{
    std::string name(file);
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    if (name.compare(0, 4, "tst_") == 0)
        name.erase(0, 4);
    return runs().emplace(name, run).second;
}

int main(int argc, char* argv[])
{
    // Settings a test writes without a folder of its own (Qt's file dialog, a page's
    // settings) stay in a folder of this run, never in the user's.
    QTemporaryDir config;
    if (config.isValid())
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const auto& all = runs();
    if (all.size() == 1)
        return all.begin()->second(argc, argv);
    const auto found = argc > 1 ? all.find(argv[1]) : all.end();
    if (found == all.end()) {
        const bool list = argc > 1 && std::strcmp(argv[1], "--list") == 0;
        if (!list)
            std::fprintf(stderr, "usage: %s NAME [test arguments]; NAME is one of:\n", argv[0]);
        for (const auto& run : all)
            std::fprintf(list ? stdout : stderr, "%s\n", run.first.c_str());
        return list ? 0 : 2;
    }
    // Each class keeps the application name (and so the settings and data folders) the
    // program of its own would have had.
    std::string program(argv[0]);
    const auto slash = program.find_last_of('/');
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    QCoreApplication::setApplicationName(QString::fromStdString(program + "_" + found->first));
    std::vector<char*> args(argv, argv + argc);
    args.erase(args.begin() + 1);
    args.push_back(nullptr);
    return found->second(argc - 1, args.data());
}
