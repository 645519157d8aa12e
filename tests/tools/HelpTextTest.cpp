// The help in each system's words (what this system's program prints:
// MergeToolTest.cpp).
#include "HelpText.h"

#include <gtest/gtest.h>

#include <vector>

namespace harvoln::tooltest {
namespace {

// The words are an argument of HelpText, so the help of both systems is checked on whichever one
// runs the test.
TEST(HelpTextTest, EachSystemInItsOwnWords)
{
    const struct {
        const char* name;
        const HelpWords& words;
        std::vector<const char*> says;
        // Mostly the other system's words: a "~" or "chmod" in the Windows help would mean that a
        // shared sentence names something POSIX.
        std::vector<const char*> never;
    } cases[] = {
        {"Linux",
         kPosixHelpWords,
         {"a po nim ~/.my.cnf\n", "chmod 600", "143 przerwano sygnałem SIGTERM"},
         {"my.ini", "%USERPROFILE%", "Ctrl-Break"}},
        {"Windows",
         kWindowsHelpWords,
         {"%USERPROFILE%\\.my.cnf", "my.ini i my.cnf\nw folderze Windows (%WINDIR%), w C:\\ i w folderze programu",
          "143 przerwano klawiszami Ctrl-Break", "zostaje pominięty"},
         {"~", "chmod", "SIGTERM", "sygnał", "terminal"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString help = HelpText(c.words);
        // QString::fromUtf8 is needed for the Polish letters in these plain char literals.
        for (const char* said : c.says)
            EXPECT_TRUE(help.contains(QString::fromUtf8(said))) << said << "\n" << help.toStdString();
        for (const char* word : c.never)
            EXPECT_FALSE(help.contains(QString::fromUtf8(word))) << word << "\n" << help.toStdString();
        EXPECT_TRUE(help.endsWith(QStringLiteral("nic nie zapisano).\n")));
        // Three line feeds in a row would show as two blank lines; a single blank line between
        // parts is allowed.
        EXPECT_FALSE(help.contains(QStringLiteral("\n\n\n")));
    }
}

}  // namespace
}  // namespace harvoln::tooltest
