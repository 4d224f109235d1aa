// Test entry: one QApplication (offscreen) so that message targets, timers and widgets work.
// Started with VELORA_TEST_CHILD naming a registered child function, the program runs that
// function instead of the tests.
#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "tests/testutil.h"

namespace {

std::map<std::string, TestChildFunction>& Children()
{
    static std::map<std::string, TestChildFunction> children;
    return children;
}

}  // namespace

bool RegisterTestChild(const char* name, TestChildFunction function)
{
    return Children().emplace(name, function).second;
}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kTestChildVariable)) {
        const std::string name = qgetenv(kTestChildVariable).toStdString();
        const auto it = Children().find(name);
        if (it == Children().end()) {
            std::fprintf(stderr, "no test child named %s\n", name.c_str());
            return 2;
        }
        return it->second();
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
