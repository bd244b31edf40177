// ferrowick-cli given files that are not what they seem: FIFOs, folders and
// devices with a dump's name, huge and cut files, standard input. Each case
// runs the built program and checks its exit status, that the message is
// ours and names the file, that the old target is intact and that no
// temporary file is left beside it.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "tests/cli/Subprocess.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace ferrowick::testing {
namespace {

// Through timeout(1): a program that waits on a FIFO must fail the case, not hang the suite.
::cli::testing::Outcome runFerrowick(const std::vector<std::string>& arguments, const std::string& input = "",
                                     const ::cli::testing::ChildSetup& setup = {})
{
    std::vector<std::string> withTimeout{"--kill-after=5", "20", FERROWICK_CLI};
    withTimeout.insert(withTimeout.end(), arguments.begin(), arguments.end());
    return ::cli::testing::runProgram("/usr/bin/timeout", withTimeout, input, setup);
}

const Bytes kPreset0{0xF0, 0x31, 0x00, 0x59, 0x00, 0x00, 0x11, 0x22, 0xF7};
const Bytes kPreset1{0xF0, 0x31, 0x00, 0x59, 0x00, 0x01, 0x33, 0xF7};
const Bytes kOldTarget{0xF0, 0x7D, 0x01, 0xF7};

Bytes presetsMid()
{
    return midiFile(0, 1, concat({sysexEvent(0, kPreset0), sysexEvent(0, kPreset1), kEndOfTrack}));
}

struct HostileCase {
    const char* label;
    // Makes the input in the folder and answers the name to give the program.
    std::function<std::string(class HostileFiles&)> make;
    std::vector<std::string> command; // "IN" and "OUT" stand for the input and the target
    std::string input;                // standard input
    int status;
    std::string words; // in the error stream, with the file's name
    std::string named; // the name the message must quote; empty: none
};

class HostileFiles : public DocumentFixture, public ::testing::WithParamInterface<HostileCase> {
public:
    std::string absent(const std::string& name) const { return pathOf(name); }
    std::string make(const std::string& name, const Bytes& bytes) { return writeFile(name, bytes); }
    std::string fifo(const std::string& name)
    {
        const std::string path = pathOf(name);
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    }
    std::string folderNamed(const std::string& name)
    {
        std::filesystem::create_directory(pathOf(name));
        return pathOf(name);
    }
    std::string sparse(const std::string& name, std::uintmax_t size, const Bytes& head = presetsMid())
    {
        const std::string path = writeFile(name, head);
        std::filesystem::resize_file(path, size);
        return path;
    }
};

TEST_P(HostileFiles, RefusedClearlyAndNothingIsLeftOrChanged)
{
    const HostileCase& c = GetParam();
    const std::string in = c.make(*this);
    const std::string target = writeFile("target.syx", kOldTarget);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.command)
        arguments.push_back(argument == "IN" ? in : argument == "OUT" ? target : argument);

    const auto outcome = runFerrowick(arguments, c.input);

    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("ferrowick-cli: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(c.words), std::string::npos) << outcome.err;
    if (!c.named.empty()) {
        EXPECT_NE(outcome.err.find("\"" + (in == "-" ? c.named : in) + "\""), std::string::npos)
            << outcome.err; // as given
    }
    EXPECT_EQ(outcome.err.find("basic_"), std::string::npos) << "a library's message: " << outcome.err;
    EXPECT_EQ(readFile(target), kOldTarget);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp") != std::string::npos || name.rfind(".target", 0) == 0)
            left.push_back(name);
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

const std::vector<std::string> kInfo{"info", "IN"};
const std::vector<std::string> kConvert{"convert", "IN", "OUT"};
const std::vector<std::string> kSend{"--backend", "simulated", "send", "IN", "--out", "0", "--yes"};

Bytes cut(Bytes bytes, std::size_t size)
{
    bytes.resize(size);
    return bytes;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Inputs, HostileFiles,
    ::testing::Values(
        HostileCase{"FifoMid", [](HostileFiles& f) { return f.fifo("f.mid"); }, kInfo, "", 1, "is a FIFO", "f.mid"},
        HostileCase{"FifoSyx", [](HostileFiles& f) { return f.fifo("f.syx"); }, kConvert, "", 1, "is a FIFO",
                    "f.syx"},
        HostileCase{"FolderSyx", [](HostileFiles& f) { return f.folderNamed("d.syx"); }, kInfo, "", 1,
                    "is a directory", "d.syx"},
        HostileCase{"FolderMid", [](HostileFiles& f) { return f.folderNamed("d.mid"); }, kConvert, "", 1,
                    "is a directory", "d.mid"},
        HostileCase{"DeviceAsSyx", [](HostileFiles&) { return std::string("/dev/zero"); }, kConvert, "", 1,
                    "is a device", "zero"},
        HostileCase{"HugeSyx", [](HostileFiles& f) { return f.sparse("huge.syx", std::uintmax_t{2} << 30); },
                    kConvert, "", 1, "larger than 256 MiB", "huge.syx"},
        HostileCase{"HugeMid", [](HostileFiles& f) { return f.sparse("huge.mid", std::uintmax_t{300} << 20); },
                    kInfo, "", 1, "larger than 256 MiB", "huge.mid"},
        // Zeros: refused at the first byte, not after reading them all.
        HostileCase{"ZerosSyx", [](HostileFiles& f) { return f.sparse("zeros.syx", std::uintmax_t{200} << 20, {}); },
                    kConvert, "", 1, "byte 0x00 at offset 0", "zeros.syx"},
        HostileCase{"CutMidInfo", [](HostileFiles& f) { return f.make("cut.mid", cut(presetsMid(), 36)); }, kInfo,
                    "", 1, "is incomplete: only 1 message could be read", "cut.mid"},
        HostileCase{"CutMidConvert", [](HostileFiles& f) { return f.make("cut.mid", cut(presetsMid(), 36)); },
                    kConvert, "", 1, "is incomplete", "cut.mid"},
        HostileCase{"CutMidSend", [](HostileFiles& f) { return f.make("cut.mid", cut(presetsMid(), 36)); }, kSend,
                    "", 1, "is incomplete", "cut.mid"},
        // A text event between two messages, and a packet that a channel
        // event follows in place of its continuation: read in part, refused
        // as a cut file is.
        HostileCase{"TextBetweenMessagesInfo",
                    [](HostileFiles& f) {
                        return f.make("text.mid", midiFile(0, 1, concat({sysexEvent(0, kPresetFirst), textMeta(1, "x"),
                                                                         sysexEvent(0, kPresetFirst), kEndOfTrack})));
                    },
                    kInfo, "", 1, "the reading stopped after message 1, at a text event", "text.mid"},
        HostileCase{"TextBetweenMessagesConvert",
                    [](HostileFiles& f) {
                        return f.make("text.mid", midiFile(0, 1, concat({sysexEvent(0, kPresetFirst), textMeta(1, "x"),
                                                                         sysexEvent(0, kPresetFirst), kEndOfTrack})));
                    },
                    kConvert, "", 1, "is incomplete", "text.mid"},
        HostileCase{"OpenPacketSend",
                    [](HostileFiles& f) {
                        return f.make("open.mid", midiFile(0, 1, concat({Bytes{0x00, 0xF0, 0x03, 0x31, 0x00, 0x59},
                                                                         Bytes{0x00, 0xB0, 0x07, 0x64, 0x00, 0xF7, 0x01,
                                                                               0xF7},
                                                                         kEndOfTrack})));
                    },
                    kSend, "", 1, "in a SysEx message still open where the next event begins", "open.mid"},
        HostileCase{"HeaderOnly", [](HostileFiles& f) { return f.make("head.mid", cut(presetsMid(), 14)); },
                    kConvert, "", 1, "is incomplete: no message could be read", "head.mid"},
        HostileCase{"NoEvents",
                    [](HostileFiles& f) { return f.make("none.mid", midiFile(0, 1, kEndOfTrack)); }, kInfo, "", 1,
                    "holds no SysEx message.", "none.mid"},
        HostileCase{"CutMidOnStandardInput", [](HostileFiles&) { return std::string("-"); }, kConvert,
                    [] { const Bytes b = cut(presetsMid(), 36); return std::string(b.begin(), b.end()); }(), 1,
                    "is incomplete", "standard input"},
        HostileCase{"TextOnStandardInput", [](HostileFiles&) { return std::string("-"); }, kConvert,
                    "hello\n", 1, "neither a Standard MIDI File", "standard input"},
        HostileCase{"BrokenSyxOnStandardInput", [](HostileFiles&) { return std::string("-"); }, kConvert,
                    std::string("\xF0\x31\x90\xF7", 4), 1, "broken by byte 0x90 at offset 2", "standard input"},
        HostileCase{"Missing", [](HostileFiles& f) { return f.absent("absent.syx"); }, kConvert, "", 1,
                    "Cannot open", "absent.syx"}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.label; });
// clang-format on

// A file far below the size limit whose messages need more memory than
// the machine gives: 2,000,000 messages of 8 bytes, 20 MB in the file, take
// about 150 MB in memory, against an address space of 64 MiB here (the
// program itself starts in 16). Refused by name, never a library's
// "std::bad_alloc" or an abort.
struct OutOfMemoryCase {
    const char* label;
    std::vector<std::string> command; // "IN" stands for the file, "SMALL" for a readable one
    bool onStandardInput;             // IN is "-", with the file's bytes on standard input
    bool asSysex;
    int status;
};

class OutOfMemory : public DocumentFixture, public ::testing::WithParamInterface<OutOfMemoryCase> {
protected:
    static constexpr std::size_t kMessages = 2'000'000;
    static constexpr rlim_t kAddressSpace = rlim_t{64} << 20;

    static Bytes manyTinyMessages(bool asSysex)
    {
        Bytes bytes;
        bytes.reserve(kMessages * 10 + 4);
        for (std::size_t i = 0; i < kMessages; ++i) {
            if (!asSysex)
                append(bytes, {0x00});
            append(bytes, asSysex ? Bytes{0xF0} : Bytes{0xF0, 0x07});
            append(bytes, {0x7D, static_cast<std::uint8_t>(i & 0x7F), 1, 2, 3, 4, 0xF7});
        }
        if (asSysex)
            return bytes;
        append(bytes, kEndOfTrack);
        return midiFile(0, 1, bytes);
    }
};

TEST_P(OutOfMemory, FileIsRefusedByNameAsNeedingMoreMemory)
{
    const OutOfMemoryCase& c = GetParam();
    const Bytes bytes = manyTinyMessages(c.asSysex);
    const std::string big = c.onStandardInput ? "-" : writeFile(c.asSysex ? "big.syx" : "big.mid", bytes);
    const std::string small = writeFile("small.mid", presetsMid());
    const std::string target = writeFile("target.syx", kOldTarget);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.command)
        arguments.push_back(argument == "IN"      ? big
                            : argument == "SMALL" ? small
                            : argument == "OUT"   ? target
                                                  : argument);
    ::cli::testing::ChildSetup lessMemory;
    lessMemory.addressSpaceLimit = kAddressSpace;

    const auto outcome =
        runFerrowick(arguments, c.onStandardInput ? std::string(bytes.begin(), bytes.end()) : "", lessMemory);

    EXPECT_EQ(outcome.signal, 0) << outcome.err;
    EXPECT_EQ(outcome.status, c.status) << outcome.err;
    const std::string named = c.onStandardInput ? "\"standard input\"" : "\"" + big + "\"";
    EXPECT_NE(outcome.err.find("ferrowick-cli: " + named + " was not read: there is not enough memory to read it."),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(readFile(target), kOldTarget);
}

const std::vector<std::string> kCompare{"compare", "SMALL", "IN"};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Commands, OutOfMemory,
    ::testing::Values(
        OutOfMemoryCase{"Info", kInfo, false, false, 1},
        OutOfMemoryCase{"Convert", kConvert, false, false, 1},
        OutOfMemoryCase{"Send", kSend, false, false, 1},
        // compare, as cmp, answers 2 for a file it cannot read.
        OutOfMemoryCase{"Compare", kCompare, false, false, 2},
        OutOfMemoryCase{"InfoOfSyx", kInfo, false, true, 1},
        OutOfMemoryCase{"InfoOnStandardInput", kInfo, true, false, 1}),
    [](const ::testing::TestParamInfo<OutOfMemoryCase>& info) { return info.param.label; });
// clang-format on

class StandardStreams : public DocumentFixture {};

TEST_F(StandardStreams, DumpGoesThroughStandardInputAndOutputInBothFormats)
{
    const Bytes messages = concat({kPreset0, kPreset1});
    const std::string syx(messages.begin(), messages.end());
    const auto asMid = runFerrowick({"convert", "-", "-", "--format", "mid"}, syx);
    ASSERT_EQ(asMid.status, 0) << asMid.err;
    ASSERT_EQ(asMid.out.rfind("MThd", 0), 0u);
    const auto back = runFerrowick({"convert", "-", "-", "--format", "syx"}, asMid.out);
    ASSERT_EQ(back.status, 0) << back.err;
    // Saved with the channel cleared, as Save As does; these two carry channel 0 already.
    EXPECT_EQ(back.out, syx);
    const auto info = runFerrowick({"info", "-"}, asMid.out);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Caption:    standard input"), std::string::npos) << info.out;
    const auto noFormat = runFerrowick({"convert", "-", "-"}, syx);
    EXPECT_EQ(noFormat.status, 2);
    EXPECT_NE(noFormat.err.find("--format"), std::string::npos);
}

// A message with an F7 inside it, read from a file whose declared length
// runs past that F7: written as it is, it would read back shorter. convert
// says so and writes nothing, to a file or to standard output.
TEST_F(StandardStreams, ConvertOfAMessageThatWouldNotReadBackFails)
{
    const Bytes data{1, 2, 3, 4, 5, 6, 7, 0xF7, 0x00, 0xF8, 0x11, 0x12, 0x13, 0xF7, 0xF7};
    const Bytes track = concat({Bytes{0x00, 0xF0, 16}, data, kEndOfTrack});
    const std::string in = writeFile("inner.mid", midiFile(0, 1, track));
    const std::string out = writeFile("out.mid", {0x01});

    for (const std::string& target : {out, std::string("-")}) {
        const auto outcome = runFerrowick({"convert", in, target, "--format", "mid"});
        EXPECT_EQ(outcome.status, 1) << outcome.err;
        EXPECT_NE(outcome.err.find("message 0 cannot be stored as it is: it holds an F7"), std::string::npos)
            << outcome.err;
        EXPECT_EQ(outcome.out.find("MThd"), std::string::npos);
    }
    EXPECT_EQ(readFile(out), Bytes{0x01});
}

TEST_F(StandardStreams, EmptySyxShowsItsOwnName)
{
    const auto outcome = runFerrowick({"info", writeFile("empty.syx", {})});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("Caption:    empty.syx"), std::string::npos) << outcome.out;
}

} // namespace
} // namespace ferrowick::testing
