/*
 * Checks how command-line arguments are split into options and operands, and how a progress bar is
 * drawn, erased and kept apart from ordinary lines. A parse takes a table of known options and
 * fills a CommandLine, which is then asked for values, flags and operands; a failed parse returns
 * false and leaves its message in the error string. The terminal tests write to string streams and
 * state through a flag whether the stream counts as a terminal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "companion/CommandLine.h"
#include "companion/Console.h"
#include "companion/TerminalLine.h"

namespace companion {
namespace {

// Each entry gives the long name, the short letter and whether the option takes a value.
constexpr std::array kOptions{Option{"out", 'o', true}, Option{"yes", 'y', false}};

TEST(CommandLine, TakesOptionsInEveryFormAmongTheOperands)
{
    CommandLine line;
    std::string error;
    // The "--" ends the options, so the "--yes" after it is an operand and the flag comes from
    // "-y" alone. A single "-" is an operand too.
    const std::vector<std::string> arguments{"a.syx", "--out", "1", "-y", "--out=2", "--", "--yes", "-"};
    ASSERT_TRUE(line.parse(arguments, kOptions, error)) << error;
    EXPECT_EQ(line.value("out"), "2"); // the last one counts
    EXPECT_TRUE(line.has("yes"));
    EXPECT_EQ(line.operands(), (std::vector<std::string>{"a.syx", "--yes", "-"}));
}

TEST(CommandLine, CanStopAtTheFirstOperandForACommandsOwnOptions)
{
    CommandLine line;
    std::string error;
    const std::vector<std::string> arguments{"-y", "send", "--out", "1", "--bogus"};
    // With the last argument true, parsing ends at "send" and the rest is handed on unread. That
    // is why "--bogus" raises no error here and "--out" is not recorded, although the table knows
    // it.
    ASSERT_TRUE(line.parse(arguments, kOptions, error, true)) << error;
    EXPECT_TRUE(line.has("yes"));
    EXPECT_FALSE(line.has("out"));
    EXPECT_EQ(line.operands(), (std::vector<std::string>{"send", "--out", "1", "--bogus"}));
}

TEST(CommandLine, SaysWhatIsWrong)
{
    // The message for "-yx" names both the bad letter and the group it stood in, since the letter
    // alone may be hard to find among several flags.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--bogus"}, "unknown option '--bogus'"},      {{"-x"}, "unknown option '-x'"},
        {{"-yx"}, "unknown option '-x' in '-yx'"},      {{"-o"}, "option '-o' needs a value"},
        {{"--yes=1"}, "option '--yes' takes no value"},
    };
    for (const auto& [arguments, message] : cases) {
        CommandLine line;
        std::string error;
        EXPECT_FALSE(line.parse(arguments, kOptions, error)) << arguments.front();
        EXPECT_EQ(error, message);
    }
}

// The GNU short forms: a value attached or next, flags together, the last
// of them the one that takes a value.
TEST(CommandLine, TakesShortOptionsTogetherAndWithTheirValuesAttached)
{
    constexpr std::array options{Option{"out", 'o', true}, Option{"yes", 'y', false}, Option{"channel", 'c', true},
                                 Option{"list", 'l', false}};
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> given; // "name=value" in order of the names below
    };
    const Case cases[] = {
        {{"-c10"}, {"channel=10"}},
        {{"-yc10"}, {"yes=", "channel=10"}},
        {{"-yc", "10"}, {"yes=", "channel=10"}},
        {{"-yl"}, {"yes=", "list="}},
        {{"-ofile.syx"}, {"out=file.syx"}},
        {{"-oy"}, {"out=y"}}, // after an option that takes a value, the rest is its value
        {{"-c", "-1"}, {"channel=-1"}},
    };
    for (const Case& c : cases) {
        CommandLine line;
        std::string error;
        ASSERT_TRUE(line.parse(c.arguments, options, error)) << c.arguments.front() << ": " << error;
        std::vector<std::string> given;
        // value() yields an empty text for a flag that was given and nothing for an option that
        // was not, so "-yl" collects "yes=" and "list=" only.
        for (const char* name : {"out", "yes", "channel", "list"})
            if (const auto value = line.value(name))
                given.push_back(std::string(name) + "=" + *value);
        // Both lists are sorted because the loop collects by its own order of names, not by the
        // order of the arguments.
        std::sort(given.begin(), given.end());
        std::vector<std::string> expected = c.given;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(given, expected) << c.arguments.front();
        // Shows that a separate value, such as the "10" after "-yc", was used up by its option and
        // not also kept as an operand.
        EXPECT_TRUE(line.operands().empty()) << c.arguments.front();
    }
}

TEST(TerminalLine, DrawsProgressOnlyOnATerminalAndNeverMixesItIntoALine)
{
    std::ostringstream log;
    TerminalLine plain(log, false);
    plain.progress("[###]");
    plain.print("done");
    EXPECT_EQ(log.str(), "done\n");

    std::ostringstream screen;
    TerminalLine terminal(screen, true);
    terminal.progress("[#..]");
    terminal.progress("[#..]"); // already on screen
    terminal.progress("[##.]");
    terminal.print("done");
    terminal.clearProgress();
    // The repeated bar adds nothing, and each change first erases the text before it. print()
    // removes the last bar ahead of its line, so the clearProgress() after it has nothing left to
    // erase.
    EXPECT_EQ(screen.str(), lineEraser("") + "[#..]" + lineEraser("[#..]") + "[##.]" + lineEraser("[##.]") + "done\n");
}

#ifdef _WIN32
TEST(LineEraser, BlanksOneColumnPerCharacterWithoutAnsiSequences)
{
    // A console that knows no ANSI sequences would print them.
    EXPECT_EQ(lineEraser("[##.]  5%"), "\r         \r");
    // Counting bytes would blank three columns too many, because the two non-ASCII characters take
    // two and three bytes in UTF-8.
    EXPECT_EQ(lineEraser("K\xC3\xB6rvel \xE2\x9C\x93"), "\r        \r"); // 8 characters, 11 bytes
}
#endif

// The arguments are the position and the two ends of the range. Half of 250 fills 15 of the 30
// cells, 300 is held at 100%, and a range of no width gives 0% instead of a division by zero.
TEST(TerminalLine, BarShowsThePositionWithinItsRange)
{
    EXPECT_EQ(TerminalLine::bar(0, 0, 250), "[..............................]   0%");
    EXPECT_EQ(TerminalLine::bar(125, 0, 250), "[###############...............]  50%");
    EXPECT_EQ(TerminalLine::bar(300, 0, 250), "[##############################] 100%");
    EXPECT_EQ(TerminalLine::bar(0, 0, 0), "[..............................]   0%"); // an empty range
}

} // namespace
} // namespace companion
