// The paced long-message output of a port, without a MIDI system: the
// chunks go to a recording sink.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ports/layer/buffers/PacedSysexSender.h"

using namespace portlayer;
using portlayer::PacedSysexSender;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

class RecordingSink final : public portlayer::SysexSink {
public:
    // A write that takes this long, as on a slow hardware port.
    std::chrono::microseconds writeTime{0};
    // The one write (by its number, from 0) that stalls for stallTime.
    std::size_t stallAt = SIZE_MAX;
    std::chrono::milliseconds stallTime{0};
    // The first write (by its number) that the system refuses, as when the port has gone.
    std::size_t failFrom = SIZE_MAX;

    struct Chunk {
        Clock::time_point when;
        std::vector<std::uint8_t> bytes;
    };
    bool sendChunk(const std::uint8_t* data, std::size_t size) override
    {
        std::size_t number;
        {
            std::lock_guard lock(m_mutex);
            number = m_chunks.size() + m_refused;
            if (number >= failFrom) {
                ++m_refused;
                return false;
            }
            m_chunks.push_back({Clock::now(), {data, data + size}});
        }
        std::this_thread::sleep_for(number == stallAt ? writeTime + stallTime : writeTime);
        return true;
    }

    void flush() override
    {
        std::lock_guard lock(m_mutex);
        m_flushedAfter.push_back(m_chunks.size());
    }
    std::vector<Chunk> chunks()
    {
        std::lock_guard lock(m_mutex);
        return m_chunks;
    }
    std::vector<std::size_t> flushedAfter()
    {
        std::lock_guard lock(m_mutex);
        return m_flushedAfter;
    }

private:
    std::mutex m_mutex;
    std::size_t m_refused = 0;
    std::vector<Chunk> m_chunks;
    std::vector<std::size_t> m_flushedAfter;
};

class PacedSysexSenderTest : public ::testing::Test {
protected:
    struct Report {
        UINT message;
        DWORD_PTR param1;
        std::thread::id thread;
        Clock::time_point when;
    };

    std::unique_ptr<PacedSysexSender> makeSender(double bytesPerSecond = PacedSysexSender::kWireBytesPerSecond)
    {
        return std::make_unique<PacedSysexSender>(
            sink,
            [this](UINT message, DWORD_PTR param1) {
                std::lock_guard lock(mutex);
                reports.push_back({message, param1, std::this_thread::get_id(), Clock::now()});
            },
            bytesPerSecond);
    }
    MIDIHDR& prepared(std::vector<std::uint8_t>& bytes)
    {
        header.lpData = bytes.data();
        header.dwBufferLength = static_cast<DWORD>(bytes.size());
        header.dwFlags = MHDR_PREPARED;
        return header;
    }
    // Polls like the transmitter does until the header is no longer queued.
    Clock::time_point waitUntilReleased()
    {
        while (header.dwFlags & MHDR_INQUEUE)
            std::this_thread::sleep_for(1ms);
        return Clock::now();
    }
    std::vector<Report> reportsCopy()
    {
        std::lock_guard lock(mutex);
        return reports;
    }

    static std::vector<std::uint8_t> sysex(std::size_t size)
    {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i % 0x7F);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    }

    RecordingSink sink;
    MIDIHDR header;
    std::mutex mutex;
    std::vector<Report> reports;
};

TEST_F(PacedSysexSenderTest, SendsTheMessageInChunksOfAtMost256BytesAtTheWireRate)
{
    auto sender = makeSender();
    std::vector<std::uint8_t> message = sysex(1000); // 0.32 s on the wire
    const auto queuedAt = Clock::now();
    ASSERT_EQ(sender->queue(&prepared(message)), MMSYSERR_NOERROR);
    const auto releasedAt = waitUntilReleased();

    const auto chunks = sink.chunks();
    std::vector<std::uint8_t> joined;
    std::size_t before = 0;
    for (const auto& chunk : chunks) {
        EXPECT_LE(chunk.bytes.size(), PacedSysexSender::kMaxChunkBytes);
        // Never faster than the wire: a chunk waits until the bytes before it
        // have had their time, counted from the message's start, which is not
        // before it was queued. (Counted from the first chunk's write, a
        // chunk may come early by as much as that write was late: the
        // schedule catches up.)
        EXPECT_GE(chunk.when - queuedAt, before * 320us);
        before += chunk.bytes.size();
        joined.insert(joined.end(), chunk.bytes.begin(), chunk.bytes.end());
    }
    EXPECT_EQ(joined, message);
    EXPECT_EQ(chunks.size(), 4u);
    EXPECT_EQ(sink.flushedAfter(), std::vector<std::size_t>{chunks.size()});
    // Done only once the last chunk has had its time on the wire too.
    EXPECT_GE(releasedAt - queuedAt, message.size() * 320us);
    EXPECT_EQ(header.dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
}

// Each chunk is due when the bytes before it have had their wire time,
// counted from the message's start: slow writes do not add up.
TEST_F(PacedSysexSenderTest, SlowWritesDoNotSlowTheMessageDown)
{
    // Five times the wire: 256 bytes take 16.4 ms, and each write 12 ms of it.
    constexpr auto kByteTime = 64us;
    sink.writeTime = 12ms;
    auto sender = makeSender(15625);
    std::vector<std::uint8_t> message = sysex(40 * 256);
    const auto queuedAt = Clock::now();
    sender->queue(&prepared(message));
    const auto releasedAt = waitUntilReleased();

    const auto chunks = sink.chunks();
    ASSERT_EQ(chunks.size(), 40u);
    std::size_t before = 0;
    for (const auto& chunk : chunks) {
        EXPECT_GE(chunk.when - queuedAt, before * kByteTime) << "faster than the wire";
        before += chunk.bytes.size();
    }
    const auto wireTime = message.size() * kByteTime;
    EXPECT_GE(releasedAt - queuedAt, wireTime);
    // Were each chunk due a wire time after the previous write had ended,
    // the 40 writes would add 480 ms at the very least.
    EXPECT_LT(releasedAt - queuedAt, wireTime + chunks.size() * sink.writeTime);
}

// A long stall is caught up only as far as the hardware port's buffer
// allows: the chunks after it never run more than catchUpBytes ahead of the
// wire, however far behind the schedule fell.
TEST_F(PacedSysexSenderTest, CatchingUpAfterAStallStaysWithinTheLimit)
{
    sink.stallAt = 2;
    sink.stallTime = 400ms; // 12,500 bytes' time at ten times the wire
    auto sender = makeSender(31250);
    std::vector<std::uint8_t> message = sysex(60 * 256);
    sender->queue(&prepared(message));
    waitUntilReleased();

    const auto chunks = sink.chunks();
    ASSERT_EQ(chunks.size(), 60u);
    const auto resumedAt = chunks[3].when;
    std::size_t ahead = 0;
    for (std::size_t i = 3; i < chunks.size(); ++i) {
        ahead += chunks[i].bytes.size();
        const auto wireBytes = static_cast<std::size_t>((chunks[i].when - resumedAt) / 32us);
        EXPECT_LE(ahead, wireBytes + PacedSysexSender::kCatchUpBytes + PacedSysexSender::kMaxChunkBytes)
            << "chunk " << i;
    }
    // And it did catch up: the catch-up's worth of chunks after the stall
    // went out in less time than the wire gives them.
    constexpr std::size_t kCatchingUp = PacedSysexSender::kCatchUpBytes / PacedSysexSender::kMaxChunkBytes;
    EXPECT_LT(chunks[3 + kCatchingUp - 1].when - resumedAt,
              (kCatchingUp - 1) * PacedSysexSender::kMaxChunkBytes * 32us);
}

TEST_F(PacedSysexSenderTest, ReportsOpenThenDoneThenCloseOnItsOwnThread)
{
    auto sender = makeSender(100000);
    std::vector<std::uint8_t> message = sysex(600);
    sender->queue(&prepared(message));
    waitUntilReleased();
    sender->stop();

    const auto got = reportsCopy();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, MOM_OPEN);
    EXPECT_EQ(got[1].message, MOM_DONE);
    EXPECT_EQ(got[1].param1, reinterpret_cast<DWORD_PTR>(&header));
    EXPECT_EQ(got[2].message, MOM_CLOSE);
    for (const Report& report : got)
        EXPECT_NE(report.thread, std::this_thread::get_id());
}

TEST_F(PacedSysexSenderTest, ShortMessagesTakeWireTimeBeforeTheNextChunk)
{
    auto sender = makeSender(31250); // ten times the wire: 3,125 bytes take 0.1 s
    std::vector<std::uint8_t> message = sysex(10);
    const auto before = Clock::now();
    sender->wireUsed(3125);
    sender->queue(&prepared(message));
    waitUntilReleased();
    ASSERT_FALSE(sink.chunks().empty());
    EXPECT_GE(sink.chunks().front().when - before, 100ms);
}

TEST_F(PacedSysexSenderTest, AnEmptyMessageIsDoneAtOnce)
{
    auto sender = makeSender();
    std::vector<std::uint8_t> none;
    ASSERT_EQ(sender->queue(&prepared(none)), MMSYSERR_NOERROR);
    waitUntilReleased();
    EXPECT_TRUE(sink.chunks().empty());
}

TEST_F(PacedSysexSenderTest, StopGivesBackAMessageNotYetSentAndEndsSoon)
{
    auto sender = makeSender();
    std::vector<std::uint8_t> message = sysex(100000); // 32 s on the wire
    sender->queue(&prepared(message));
    std::this_thread::sleep_for(100ms);
    const auto stopAt = Clock::now();
    sender->stop();
    EXPECT_LT(Clock::now() - stopAt, 1s);
    EXPECT_EQ(header.dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
    EXPECT_LT(sink.chunks().size(), 10u);
    const auto got = reportsCopy();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().message, MOM_CLOSE);
    EXPECT_EQ(sender->queue(&prepared(message)), MMSYSERR_ERROR);
}

// A port that goes away, told by the system or by a refused write: the
// message in flight comes back with the bytes that went out, those queued
// behind it with none, then MOM_CLOSE, once; later messages are refused.
struct GoneCase {
    const char* name;
    bool refusedWrite; // else the system tells (portGone)
};

class PortGone : public PacedSysexSenderTest, public ::testing::WithParamInterface<GoneCase> {};

TEST_P(PortGone, GivesBackTheMessagesWithTheBytesThatLeftThenClosesOnce)
{
    auto sender = makeSender(31250); // ten times the wire: a chunk takes 8.2 ms
    std::vector<std::uint8_t> message = sysex(100 * 256);
    std::vector<std::uint8_t> next = sysex(300);
    MIDIHDR nextHeader;
    nextHeader.lpData = next.data();
    nextHeader.dwBufferLength = static_cast<DWORD>(next.size());
    nextHeader.dwFlags = MHDR_PREPARED;
    if (GetParam().refusedWrite)
        sink.failFrom = 5;
    ASSERT_EQ(sender->queue(&prepared(message)), MMSYSERR_NOERROR);
    ASSERT_EQ(sender->queue(&nextHeader), MMSYSERR_NOERROR);
    if (!GetParam().refusedWrite) {
        const auto giveUp = Clock::now() + 5s;
        while (sink.chunks().size() < 5 && Clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        ASSERT_GE(sink.chunks().size(), 5u);
        sender->portGone();
    }
    waitUntilReleased();
    const auto giveUp = Clock::now() + 5s;
    while ((nextHeader.dwFlags & MHDR_INQUEUE) && Clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);

    const std::size_t written = sink.chunks().size() * 256;
    EXPECT_LT(written, message.size());
    EXPECT_GT(header.dwBytesRecorded.load(), 0u);
    EXPECT_LE(header.dwBytesRecorded.load(), written);
    EXPECT_EQ(nextHeader.dwBytesRecorded.load(), 0u);
    EXPECT_EQ(nextHeader.dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
    EXPECT_TRUE(sender->gone());
    EXPECT_EQ(sender->queue(&nextHeader), MMSYSERR_NODRIVER);
    sender->stop();

    std::vector<UINT> messages;
    for (const Report& report : reportsCopy())
        messages.push_back(report.message);
    EXPECT_EQ(messages, (std::vector<UINT>{MOM_OPEN, MOM_DONE, MOM_DONE, MOM_CLOSE}));
}

INSTANTIATE_TEST_SUITE_P(Ways, PortGone,
                         ::testing::Values(GoneCase{"RefusedWrite", true}, GoneCase{"SystemTells", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PacedSysexSenderTest, AMessageSentWholeComesBackWithEveryByteRecorded)
{
    auto sender = makeSender(100000);
    std::vector<std::uint8_t> message = sysex(600);
    sender->queue(&prepared(message));
    waitUntilReleased();
    EXPECT_EQ(header.dwBytesRecorded.load(), message.size());
}

} // namespace
