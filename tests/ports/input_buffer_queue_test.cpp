// The record-buffer logic of an input port, without a MIDI system:
// the reader thread's calls are made here directly.

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "ports/layer/buffers/InputBufferQueue.h"

using namespace portlayer;
using portlayer::InputBufferQueue;
using Bytes = std::vector<std::uint8_t>;

namespace {

struct Returned {
    UINT message;
    MIDIHDR* header;
    Bytes bytes; // as recorded when it came back
    bool operator==(const Returned&) const = default;
};

class InputBufferQueueTest : public ::testing::Test {
protected:
    InputBufferQueueTest()
        : queue([this](UINT message, DWORD_PTR param1, DWORD_PTR) { record(message, param1); }, [this] { ++wakes; })
    {}

    void record(UINT message, DWORD_PTR param1)
    {
        if (message == MIM_DATA) {
            shortMessages.push_back(static_cast<DWORD>(param1));
            return;
        }
        if (message == MIM_ERROR) {
            ++inputErrors;
            return;
        }
        auto* header = reinterpret_cast<MIDIHDR*>(param1);
        returned.push_back({message, header, Bytes(header->lpData, header->lpData + header->dwBytesRecorded)});
        if (addAgainOnReturn)
            queue.addBuffer(header);
    }

    // Adds `count` prepared buffers of `size` bytes each.
    void addBuffers(std::size_t count, std::size_t size)
    {
        for (std::size_t i = 0; i < count; ++i) {
            storage.emplace_back(size);
            headers.emplace_back();
            MIDIHDR& header = headers.back();
            header.lpData = storage.back().data();
            header.dwBufferLength = static_cast<DWORD>(size);
            header.dwFlags = MHDR_PREPARED;
            queue.addBuffer(&header);
        }
    }
    void receive(const Bytes& bytes) { queue.receiveSysex(bytes.data(), bytes.size()); }

    std::deque<Bytes> storage;
    std::deque<MIDIHDR> headers;
    std::vector<Returned> returned;
    std::vector<DWORD> shortMessages;
    int inputErrors = 0;
    int wakes = 0;
    bool addAgainOnReturn = false;
    InputBufferQueue queue;
};

TEST_F(InputBufferQueueTest, TheFirstBufferGrowsChunkByChunkAndComesBackOnF7)
{
    addBuffers(2, 64);
    queue.start();
    receive({0xF0, 0x01, 0x02});
    EXPECT_EQ(headers[0].dwBytesRecorded, 3u) << "a message in progress shows";
    EXPECT_TRUE(returned.empty());
    receive({0x03, 0xF7});

    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], (Returned{MIM_LONGDATA, &headers[0], {0xF0, 0x01, 0x02, 0x03, 0xF7}}));
    EXPECT_EQ(headers[0].dwFlags & (MHDR_DONE | MHDR_INQUEUE | MHDR_PREPARED), MHDR_DONE | MHDR_PREPARED);
    EXPECT_EQ(headers[1].dwFlags & MHDR_INQUEUE, MHDR_INQUEUE);
}

struct StreamCase {
    const char* name;
    std::size_t bufferSize;
    std::vector<Bytes> chunks;
    std::vector<Bytes> expected; // the buffers as they come back, in order
};

class InputStreams : public InputBufferQueueTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(InputStreams, BuffersComeBackMessageByMessage)
{
    const StreamCase& c = GetParam();
    addBuffers(4, c.bufferSize);
    queue.start();
    for (const Bytes& chunk : c.chunks)
        receive(chunk);
    std::vector<Bytes> got;
    for (const Returned& r : returned)
        got.push_back(r.bytes);
    EXPECT_EQ(got, c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, InputStreams,
    ::testing::Values(
        StreamCase{"TwoMessagesInOneChunk", 16, {{0xF0, 1, 0xF7, 0xF0, 2, 0xF7}}, {{0xF0, 1, 0xF7}, {0xF0, 2, 0xF7}}},
        StreamCase{"LongerThanABuffer", 4, {{0xF0, 1, 2, 3, 4, 5, 0xF7}}, {{0xF0, 1, 2, 3}, {4, 5, 0xF7}}},
        StreamCase{"ExactlyABuffer", 4, {{0xF0, 1, 2}, {0xF7}}, {{0xF0, 1, 2, 0xF7}}},
        StreamCase{"NewF0EndsAnUnfinishedMessage", 16, {{0xF0, 1, 2}, {0xF0, 3, 0xF7}},
                   {{0xF0, 1, 2}, {0xF0, 3, 0xF7}}},
        StreamCase{"F0InsideAChunk", 16, {{0xF0, 1, 0xF0, 2, 0xF7}}, {{0xF0, 1}, {0xF0, 2, 0xF7}}},
        // The rest of a message whose start came before input started: its
        // owner gets it, and can count it as lost.
        StreamCase{"TailWithoutItsF0", 16, {{3, 4, 0xF7, 0xF0, 5, 0xF7}}, {{3, 4, 0xF7}, {0xF0, 5, 0xF7}}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// A status byte inside a SysEx ends the message there, as on the wire: the
// buffer comes back without F7 before the short message is reported, and
// the bytes of that message that come after are a tail without its start.
// A real-time byte (F8-FF) does not cut. With no buffer queued the cut
// waits among the held bytes and takes effect when one is.
struct CutCase {
    const char* name;
    bool bufferQueuedAtFirst;
};

class StatusByteCuts : public InputBufferQueueTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(StatusByteCuts, EndTheMessageWithoutF7)
{
    if (GetParam().bufferQueuedAtFirst)
        addBuffers(4, 64);
    queue.start();
    receive({0xF0, 1, 2});
    queue.receiveShort(0xF8); // a clock
    receive({3});
    queue.receiveShort(0x403C90); // note on, cuts the message
    receive({4, 5, 0xF7});
    receive({0xF0, 6, 0xF7});
    if (!GetParam().bufferQueuedAtFirst) {
        addBuffers(4, 64);
        queue.service();
    }
    std::vector<Bytes> got;
    for (const Returned& r : returned)
        got.push_back(r.bytes);
    EXPECT_EQ(got, (std::vector<Bytes>{{0xF0, 1, 2, 3}, {4, 5, 0xF7}, {0xF0, 6, 0xF7}}));
    EXPECT_EQ(shortMessages, (std::vector<DWORD>{0xF8, 0x403C90}));
}

INSTANTIATE_TEST_SUITE_P(Cases, StatusByteCuts,
                         ::testing::Values(CutCase{"WithABufferQueued", true}, CutCase{"WhileBytesAreHeld", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InputBufferQueueTest, AShortMessageBetweenWholeMessagesCutsNothing)
{
    addBuffers(2, 64);
    queue.start();
    receive({0xF0, 1, 0xF7});
    queue.receiveShort(0x403C90);
    receive({0xF0, 2, 0xF7});
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1].bytes, (Bytes{0xF0, 2, 0xF7}));
}

TEST_F(InputBufferQueueTest, BytesWithNoBufferQueuedWaitForOneInOrder)
{
    queue.start();
    receive({0xF0, 1, 2});
    receive({3, 0xF7, 0xF0, 4});
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(wakes, 0);

    addBuffers(1, 64);
    EXPECT_GT(wakes, 0) << "the reader thread must move the held bytes";
    receive({5, 0xF7}); // arrives before the reader got round to it
    queue.service();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].bytes, (Bytes{0xF0, 1, 2, 3, 0xF7}));

    addBuffers(1, 64);
    queue.service();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1].bytes, (Bytes{0xF0, 4, 5, 0xF7}));
}

// A status byte ended the message on the wire: its buffer comes back there,
// and what follows (here a lone F7) is not joined to it, whether the bytes
// went straight into a buffer or waited for one.
TEST_F(InputBufferQueueTest, AStatusByteEndsTheMessageWhereItCame)
{
    for (const bool waiting : {false, true}) {
        returned.clear();
        if (!waiting)
            addBuffers(3, 64);
        queue.start();
        receive({0xF0, 1, 2});
        queue.receiveCut();
        queue.receiveCut(); // a second status byte has nothing more to end
        receive({0xF7, 0xF0, 3, 0xF7});
        if (waiting) {
            EXPECT_TRUE(returned.empty());
            addBuffers(3, 64);
            queue.service();
        }
        std::vector<Bytes> got;
        for (const Returned& r : returned)
            got.push_back(r.bytes);
        EXPECT_EQ(got, (std::vector<Bytes>{{0xF0, 1, 2}, {0xF7}, {0xF0, 3, 0xF7}})) << (waiting ? "held" : "queued");
        queue.requestReset();
        queue.service();
    }
}

TEST_F(InputBufferQueueTest, ABufferAddedAgainFromItsCallbackTakesTheNextMessage)
{
    addAgainOnReturn = true;
    addBuffers(1, 64);
    queue.start();
    receive({0xF0, 1, 0xF7, 0xF0, 2, 0xF7, 0xF0, 3});
    // The callback runs after the chunk has been taken in: the rest waits.
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_GT(wakes, 0);
    queue.service();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1].bytes, (Bytes{0xF0, 2, 0xF7}));
    queue.service();
    EXPECT_EQ(headers[0].dwBytesRecorded, 2u);
}

TEST_F(InputBufferQueueTest, ResetReturnsEveryQueuedBufferFromTheReaderThread)
{
    addBuffers(2, 64);
    queue.start();
    receive({0xF0, 1, 2});
    const auto ticket = queue.requestReset();
    EXPECT_TRUE(returned.empty()) << "callbacks never run inside the caller's call";
    EXPECT_GT(wakes, 0);
    EXPECT_FALSE(queue.waitForReset(ticket, std::chrono::milliseconds(0)));

    queue.service();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0], (Returned{MIM_LONGDATA, &headers[0], {0xF0, 1, 2}}));
    EXPECT_EQ(returned[1], (Returned{MIM_LONGDATA, &headers[1], {}}));
    EXPECT_TRUE(queue.waitForReset(ticket, std::chrono::milliseconds(0)));

    receive({3, 0xF7}); // input has stopped
    EXPECT_EQ(returned.size(), 2u);
}

TEST_F(InputBufferQueueTest, ABufferAddedAfterTheResetStaysQueued)
{
    addBuffers(1, 64);
    queue.start();
    queue.requestReset();
    addBuffers(1, 64);
    queue.service();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].header, &headers[0]);
    EXPECT_EQ(headers[1].dwFlags & MHDR_INQUEUE, MHDR_INQUEUE);
}

TEST_F(InputBufferQueueTest, NothingIsRecordedBeforeStart)
{
    addBuffers(1, 64);
    receive({0xF0, 1, 0xF7});
    queue.receiveShort(0x7BB0);
    EXPECT_EQ(headers[0].dwBytesRecorded, 0u);
    EXPECT_TRUE(returned.empty());
    EXPECT_TRUE(shortMessages.empty());
}

TEST_F(InputBufferQueueTest, ShortMessagesAreReportedButNeverRecorded)
{
    addBuffers(1, 64);
    queue.start();
    queue.receiveShort(0x7BB0);
    queue.receiveShort(0xF8);
    EXPECT_EQ(shortMessages, (std::vector<DWORD>{0x7BB0, 0xF8}));
    EXPECT_EQ(headers[0].dwBytesRecorded, 0u);
}

TEST_F(InputBufferQueueTest, LostInputEndsTheMessageInProgressWithAnError)
{
    addBuffers(2, 64);
    queue.start();
    receive({0xF0, 1, 2});
    queue.inputLost();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0], (Returned{MIM_LONGERROR, &headers[0], {0xF0, 1, 2}}));
    EXPECT_EQ(inputErrors, 1);

    receive({3, 4, 0xF7}); // the rest of the broken message
    receive({9, 0xF0, 5, 0xF7});
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1], (Returned{MIM_LONGDATA, &headers[1], {0xF0, 5, 0xF7}}));
}

TEST_F(InputBufferQueueTest, LostInputBetweenMessagesIsStillReported)
{
    // The kernel may drop whole messages: with no message in progress there
    // is no buffer to return, but the loss must not go unnoticed.
    addBuffers(1, 64);
    queue.start();
    receive({0xF0, 1, 0xF7});
    queue.inputLost();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].message, static_cast<UINT>(MIM_LONGDATA));
    EXPECT_EQ(inputErrors, 1);
}

TEST_F(InputBufferQueueTest, BytesBeyondTheHoldingLimitAreReportedAsLost)
{
    // No buffer comes for a long time: what no longer fits is dropped, and
    // the owner must hear of it, not only standard error.
    queue.start();
    Bytes message(InputBufferQueue::kMaxHeldBytes + 2, 0x11);
    message.front() = 0xF0;
    receive(message);
    EXPECT_EQ(inputErrors, 1);

    addBuffers(1, InputBufferQueue::kMaxHeldBytes);
    queue.service();
    ASSERT_EQ(returned.size(), 1u);
    EXPECT_EQ(returned[0].bytes.size(), InputBufferQueue::kMaxHeldBytes);

    addBuffers(1, 64);
    receive({0x22, 0xF7}); // the rest of the cut message
    receive({0xF0, 5, 0xF7});
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[1].bytes, (Bytes{0xF0, 5, 0xF7})) << "the cut message's rest must not join the next one";
}

TEST_F(InputBufferQueueTest, ReturnAllGivesBackEveryBufferAndStopsInput)
{
    addBuffers(2, 64);
    queue.start();
    receive({0xF0, 1});
    queue.returnAll();
    ASSERT_EQ(returned.size(), 2u);
    EXPECT_EQ(returned[0].bytes, (Bytes{0xF0, 1}));
    EXPECT_TRUE(returned[1].bytes.empty());
}

} // namespace
