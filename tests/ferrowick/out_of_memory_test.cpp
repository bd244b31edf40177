// Opening a file whose messages need more memory than there is, as the
// window does it: the file is refused by name, and the document that was
// open stays as it was. The lack of memory is made here: while a case
// lets it, every allocation above a size fails as on a full machine (the
// companion's cases under a real address-space limit are in tests/cli).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include "ferrowick/DumpFiles.h"
#include "files/InputFileCheck.h"
#include "tests/ferrowick/DocumentFixture.h"

namespace {
// Replacing the global allocation functions needs a process-wide setting;
// this program has nothing else that allocates.
std::atomic<std::size_t> largestAllocation{std::numeric_limits<std::size_t>::max()};

void* allocate(std::size_t size)
{
    void* block = size <= largestAllocation.load() ? std::malloc(size == 0 ? 1 : size) : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void release(void* block) noexcept
{
    std::free(block);
}
} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

namespace ferrowick::testing {
namespace {

// 200,000 messages of 8 bytes: 2 MB in the file, 8 MB for the list alone.
constexpr std::size_t kMessages = 200'000;
constexpr std::size_t kMemoryLeft = 1 << 20;

struct OpenCase {
    const char* label;
    const char* name;
    bool asSysex;
    bool onStandardInput;
};

class OpenWithoutMemory : public DocumentFixture, public ::testing::WithParamInterface<OpenCase> {
protected:
    void TearDown() override
    {
        largestAllocation = std::numeric_limits<std::size_t>::max();
        DocumentFixture::TearDown();
    }

    static Bytes manyTinyMessages(bool asSysex)
    {
        Bytes bytes;
        const Bytes message{0xF0, 0x7D, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7};
        for (std::size_t i = 0; i < kMessages; ++i)
            append(bytes, asSysex ? message : sysexEvent(0, message));
        if (asSysex)
            return bytes;
        return midiFile(0, 1, concat({textMeta(0x03, "big"), bytes, kEndOfTrack}));
    }
};

TEST_P(OpenWithoutMemory, FileIsRefusedByNameAndTheOpenDocumentStays)
{
    const OpenCase& c = GetParam();
    const Bytes small = midiFile(
        0, 1, concat({textMeta(0x03, "kept"), sysexEvent(0, kPresetFirst), sysexEvent(2, kPresetFirst), kEndOfTrack}));
    ASSERT_TRUE(openAnyDumpFile(document, view, writeFile("small.mid", small)));
    const EventList before = document.events();
    ASSERT_EQ(before.size(), 2u);
    const std::size_t messagesBefore = view.messages.size();
    const Bytes big = manyTinyMessages(c.asSysex);
    std::istringstream in(std::string(big.begin(), big.end()));
    const std::string path = c.onStandardInput ? std::string() : writeFile(c.name, big);

    largestAllocation = kMemoryLeft;
    const bool opened =
        c.onStandardInput ? openStandardInput(document, view, in) : openAnyDumpFile(document, view, path);
    largestAllocation = std::numeric_limits<std::size_t>::max();

    EXPECT_FALSE(opened);
    ASSERT_EQ(view.messages.size(), messagesBefore + 1);
    EXPECT_EQ(view.messages.back().text, files::outOfMemoryRefusal(c.name));
    EXPECT_EQ(view.messages.back().icon, MessageIcon::Error);
    EXPECT_EQ(document.events(), before);
    EXPECT_EQ(document.title(), "small.mid");
    EXPECT_EQ(document.trackName(), "kept");
    EXPECT_EQ(view.caption(), "small.mid");
    EXPECT_EQ(view.rows.size(), 2u);
    EXPECT_FALSE(document.cameFromIncompleteFile());
}

INSTANTIATE_TEST_SUITE_P(Files, OpenWithoutMemory,
                         ::testing::Values(OpenCase{"Mid", "big.mid", false, false},
                                           OpenCase{"Syx", "big.syx", true, false},
                                           OpenCase{"StandardInput", "standard input", false, true}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.label; });

} // namespace
} // namespace ferrowick::testing
