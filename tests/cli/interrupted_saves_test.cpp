// Saves that cannot finish: ferrowick-cli convert run as a child process,
// stopped by the file size limit, by a signal in the middle of the save, or
// refused before it starts. Whatever stops it, the program says so under its
// own name, the old file keeps every byte, and no temporary file is left.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

using ::cli::testing::ChildSetup;
using ::cli::testing::Outcome;
using ::cli::testing::runProgram;

constexpr std::size_t kMessages = 1000;
constexpr std::size_t kMessageSize = 100;    // a .mid of about 100 KB, beyond a limit of 50 KiB
constexpr rlim_t kFileSizeLimit = 50 * 1024; // ulimit -f 50

// Korvel preset messages, a dump whose messages carry a MIDI channel.
Bytes presetMessage(std::size_t index)
{
    Bytes message(kMessageSize, static_cast<std::uint8_t>(index & 0x7F));
    message[0] = 0xF0;
    message[1] = 0x31;
    message[2] = 0x00;
    message[3] = 0x59;
    message[4] = index == 0 ? 0x00 : 0x09;
    message.back() = 0xF7;
    return message;
}

class InterruptedSaves : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        Bytes syx;
        Bytes track;
        for (std::size_t i = 0; i < kMessages; ++i) {
            append(syx, presetMessage(i));
            append(track, sysexEvent(0, presetMessage(i)));
        }
        append(track, kEndOfTrack);
        writeFile("big.syx", syx);
        writeFile("big.mid", midiFile(0, 1, track));
    }

    // The temporary files of saves: ".NAME.PID-RANDOM.tmp" beside the target.
    std::vector<std::filesystem::path> temporaryFiles() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".") && name.ends_with(".tmp"))
                found.push_back(entry.path());
        }
        return found;
    }

    // True once a save has written into its temporary file.
    bool saveUnderWay() const
    {
        for (const auto& path : temporaryFiles()) {
            std::error_code error;
            if (std::filesystem::file_size(path, error) > 0 && !error)
                return true;
        }
        return false;
    }

    std::set<std::string> folderNames() const
    {
        const std::vector<std::string> names = folderEntries();
        return {names.begin(), names.end()};
    }
};

enum class Stop { sizeLimit, signal, danglingLink };

struct InterruptedSaveCase {
    const char* name;
    const char* input;  // big.syx or big.mid
    const char* target; // its old content is in the folder before the save
    Stop stop;
    int signal;         // for Stop::signal
    std::string reason; // after "ferrowick-cli: Cannot save "TARGET": "
};

void PrintTo(const InterruptedSaveCase& c, std::ostream* out)
{
    *out << c.name;
}

class InterruptedSave : public InterruptedSaves, public ::testing::WithParamInterface<InterruptedSaveCase> {};

TEST_P(InterruptedSave, SaysSoKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    const InterruptedSaveCase& c = GetParam();
    const std::string target = pathOf(c.target);
    const Bytes old = std::string(c.target).ends_with(".syx") ? presetMessage(0) : midiFile(0, 1, kEndOfTrack);
    if (c.stop == Stop::danglingLink)
        std::filesystem::create_symlink("missing.mid", target);
    else
        writeFile(c.target, old);

    ChildSetup setup;
    if (c.stop == Stop::sizeLimit)
        setup.fileSizeLimit = kFileSizeLimit;
    if (c.stop == Stop::signal) {
        setup.atSystemCall = [&](pid_t child) {
            if (!saveUnderWay())
                return false;
            ::kill(child, c.signal);
            return true;
        };
    }
    const Outcome outcome = runProgram(FERROWICK_CLI, {"convert", pathOf(c.input), target}, "", setup);

    ASSERT_FALSE(outcome.timedOut);
    if (c.stop == Stop::signal) {
        EXPECT_EQ(outcome.signal, c.signal) << "ended as the signal ends a program";
        EXPECT_EQ(outcome.status, -1);
    } else {
        EXPECT_EQ(outcome.signal, 0);
        EXPECT_EQ(outcome.status, 1);
    }
    // The path as given; the signal handler, which may not build strings, has the name ready.
    const std::string named = c.stop == Stop::signal ? std::string(c.target) : target;
    EXPECT_EQ(outcome.err, "ferrowick-cli: Cannot save \"" + named + "\": " + c.reason + ".\n");
    EXPECT_EQ(outcome.out, "");
    if (c.stop == Stop::danglingLink) {
        EXPECT_TRUE(std::filesystem::is_symlink(target));
        EXPECT_EQ(std::filesystem::read_symlink(target), "missing.mid");
    } else {
        EXPECT_EQ(readFile(target), old);
    }
    EXPECT_EQ(folderNames(), (std::set<std::string>{"big.syx", "big.mid", c.target}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedSave,
    ::testing::Values(
        InterruptedSaveCase{"SizeLimitMid", "big.syx", "old.mid", Stop::sizeLimit, 0,
                            "the file would exceed the size limit"},
        InterruptedSaveCase{"SizeLimitSyx", "big.mid", "old.syx", Stop::sizeLimit, 0,
                            "the file would exceed the size limit"},
        InterruptedSaveCase{"SigintMid", "big.syx", "old.mid", Stop::signal, SIGINT, "interrupted"},
        InterruptedSaveCase{"SigtermSyx", "big.mid", "old.syx", Stop::signal, SIGTERM, "interrupted"},
        InterruptedSaveCase{"SighupMid", "big.syx", "old.mid", Stop::signal, SIGHUP, "interrupted"},
        InterruptedSaveCase{"DanglingLink", "big.syx", "link.mid", Stop::danglingLink, 0,
                            "it is a symbolic link to \"missing.mid\", which leads to no file"}),
    [](const ::testing::TestParamInfo<InterruptedSaveCase>& info) { return std::string(info.param.name); });
// clang-format on

// The bytes go through the descriptor that created the temporary file: when
// its name is swapped for a link right after the creation, the file the link
// points to is not written.
TEST_F(InterruptedSaves, WriteThroughTheCreatedFileNotItsName)
{
    const Bytes victim(10, 0x55);
    writeFile("victim", victim);
    bool swapped = false;
    ChildSetup setup;
    setup.atSystemCall = [&](pid_t) {
        const std::vector<std::filesystem::path> created = temporaryFiles();
        if (created.empty())
            return false;
        std::filesystem::rename(created.front(), folder / "moved");
        std::filesystem::create_symlink("victim", created.front());
        swapped = true;
        return true;
    };

    const Outcome outcome = runProgram(FERROWICK_CLI, {"convert", pathOf("big.syx"), pathOf("new.mid")}, "", setup);

    ASSERT_FALSE(outcome.timedOut);
    ASSERT_TRUE(swapped);
    EXPECT_EQ(readFile(pathOf("victim")), victim);
    EXPECT_GT(std::filesystem::file_size(folder / "moved"), kMessages * kMessageSize) << "the save's own file";
}

} // namespace
} // namespace ferrowick::testing
