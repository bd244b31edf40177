// What users of other command-line tools take for granted: --help and
// --version everywhere, a plain word where no display is, the GNU short
// forms, options that are options only where they stand as such, cmp's exit
// statuses, and output that suits a terminal and a log alike.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::ChildSetup;
using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};

bool shows(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

struct Program {
    const char* path;
    const char* name;
    const char* version; // the --version line
};

std::vector<Program> allPrograms()
{
    std::vector<Program> programs{{FERROWICK_CLI, "ferrowick-cli", "ferrowick-cli (Ferrowick) 3.5\n"},
                                  {LOOPWARDEN_CLI, "loopwarden-cli", "loopwarden-cli (Loopwarden) 1.2\n"}};
#ifdef FERROWICK_WINDOW
    programs.push_back({FERROWICK_WINDOW, "ferrowick", "ferrowick (Ferrowick) 3.5\n"});
    programs.push_back({LOOPWARDEN_WINDOW, "loopwarden", "loopwarden (Loopwarden) 1.2\n"});
#endif
    return programs;
}

TEST(EveryProgram, AnswersHelpAndVersion)
{
    for (const Program& program : allPrograms()) {
        Outcome outcome = runProgram(program.path, {"--help"});
        EXPECT_EQ(outcome.status, 0) << program.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out.rfind(std::string("Usage: ") + program.name + " ", 0), 0u) << outcome.out;
        outcome = runProgram(program.path, {"--version"});
        EXPECT_EQ(outcome.status, 0) << program.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, program.version);
    }
}

#ifdef FERROWICK_WINDOW
TEST(Windows, WithoutADisplaySaySoAndEnd)
{
    ChildSetup noDisplay;
    noDisplay.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    for (const auto& [path, name] :
         {std::pair{FERROWICK_WINDOW, "ferrowick"}, std::pair{LOOPWARDEN_WINDOW, "loopwarden"}}) {
        const Outcome outcome = runProgram(path, {}, "", noDisplay);
        EXPECT_EQ(outcome.signal, 0) << name; // not Qt's abort
        EXPECT_EQ(outcome.status, 1) << name << ": " << outcome.err;
        EXPECT_EQ(outcome.err, std::string(name) +
                                   ": no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                                   "start it from a desktop session, or use " +
                                   name + "-cli in a terminal\n");
    }
}
#endif

class Manners : public DocumentFixture {
protected:
    static Outcome ferrowick(const std::vector<std::string>& arguments) { return runProgram(FERROWICK_CLI, arguments); }
    std::string presets() { return writeFile("presets.syx", concat({kPreset0, kPreset1})); }
};

TEST_F(Manners, ShortOptionsTakeTheGnuForms)
{
    const Outcome outcome = ferrowick({"send", presets(), "--backend", "simulated", "--out", "0", "-yc10"});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(shows(outcome.out, " on MIDI channel 10, about ")) << outcome.out;
}

// --verbose after "--" is an operand, and as an option's value a value.
TEST_F(Manners, VerboseIsAnOptionOnlyWhereAnOptionStands)
{
    const std::string file = presets();
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const Case cases[] = {
        {{"send", file, "--backend", "simulated", "--out", "0", "-y", "--", "--verbose"},
         "ferrowick-cli: unexpected argument '--verbose'\n"},
        {{"send", file, "--backend", "--verbose", "--out", "0", "-y"},
         "ferrowick-cli: unknown backend '--verbose' (use alsa or simulated)\n"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = ferrowick(c.arguments);
        EXPECT_EQ(outcome.status, 2) << outcome.err;
        EXPECT_EQ(outcome.err.rfind(c.error, 0), 0u) << outcome.err;
        EXPECT_FALSE(shows(outcome.out, "Sent.")) << outcome.out;
    }
}

// In a log: no step names, a plain progress line now and then, and the result.
TEST_F(Manners, StepNamesShowOnlyWithVerbose)
{
    // A pause of 2 s (96 ticks) before the second message, for the progress to show.
    const std::string paused = writeFile(
        "paused.mid", midiFile(0, 1, concat({sysexEvent(0, kPreset0), sysexEvent(96, kPreset1), kEndOfTrack})));
    const std::vector<std::string> send{"send", paused, "--backend", "simulated", "--out", "0", "-y"};
    Outcome outcome = ferrowick(send);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_FALSE(shows(outcome.out, "initialize transmitter")) << outcome.out;
    EXPECT_FALSE(shows(outcome.out, "\x1b[K")) << outcome.out; // nothing redrawn in a log
    EXPECT_TRUE(shows(outcome.out, "of 2 messages, about ")) << outcome.out;
    EXPECT_TRUE(shows(outcome.out, "\nSent.\n")) << outcome.out;

    std::vector<std::string> verbose = send;
    verbose.insert(verbose.begin(), "--verbose");
    outcome = ferrowick(verbose);
    EXPECT_TRUE(shows(outcome.out, "initialize transmitter\n")) << outcome.out;
}

TEST_F(Manners, CompareExitsAsCmpDoes)
{
    const std::string a = presets();
    const std::string same = writeFile("same.syx", concat({kPreset0, kPreset1}));
    const std::string other = writeFile("other.syx", kPreset0);
    EXPECT_EQ(ferrowick({"compare", a, same}).status, 0);
    EXPECT_EQ(ferrowick({"compare", a, other}).status, 1);
    const Outcome trouble = ferrowick({"compare", a, pathOf("nowhere/presets.syx")});
    EXPECT_EQ(trouble.status, 2);
    // Which part of the path is missing, named as given.
    EXPECT_TRUE(shows(trouble.err, "the folder \"" + pathOf("nowhere") + "\" does not exist")) << trouble.err;

    // Two files of one name: the message tells which one it means.
    std::filesystem::create_directory(pathOf("a"));
    std::filesystem::create_directory(pathOf("b"));
    const std::string inA = writeFile("a/k.syx", kPreset0);
    const Outcome missingB = ferrowick({"compare", inA, pathOf("b/k.syx")});
    EXPECT_EQ(missingB.status, 2);
    EXPECT_EQ(missingB.err, "ferrowick-cli: Cannot open \"" + pathOf("b/k.syx") + "\": No such file or directory.\n");
}

TEST_F(Manners, ConvertSaysWhichFolderIsMissingAndCountsInWords)
{
    const std::string one = writeFile("one.syx", kPreset0);
    Outcome outcome = ferrowick({"convert", one, pathOf("nope/deeper/x.mid")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(shows(outcome.err, "the folder \"" + pathOf("nope") + "\" does not exist")) << outcome.err;

    outcome = ferrowick({"convert", one, pathOf("one.mid")});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Wrote 1 message to '" + pathOf("one.mid") + "'.\n");
}

} // namespace
} // namespace ferrowick::testing
