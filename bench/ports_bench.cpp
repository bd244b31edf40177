// How fast the receiver records SysEx that arrives as fast as the port
// delivers it: 8 MiB in messages of 1 KiB to 256 KiB, sent back to back
// over an instant simulated cable. Reports MB/s recorded and bytes lost.
// And how fast the parser of input bytes passes a 1 MiB dump, read in the
// raw MIDI input's chunks of 64 KiB, into a port's record buffers, and in
// how many runs.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "ports/ZKMidiInterfaceReceiver.h"
#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/buffers/MidiInputParser.h"
#include "ports/layer/simulated/SimulatedBackend.h"

using namespace portlayer;

namespace {

// 8 << 20 is 8,388,608 bytes. It is both the amount makeMessages builds and the figure that
// recorded bytes are subtracted from, so the two must stay equal.
constexpr std::size_t kTotalBytes = 8u << 20;

// Sizes 1 KiB, 2 KiB, ... 256 KiB over and over, the last one cut to fit.
std::vector<buffer> makeMessages()
{
    std::vector<buffer> messages;
    std::size_t left = kTotalBytes;
    // One round of the nine sizes adds up to 511 KiB. Sixteen rounds make 8176 KiB, then 1, 2, 4
    // and 8 KiB leave 1 KiB, so the 16 KiB message due next is cut to 1 KiB: 149 messages in all.
    for (std::size_t size = 1024; left > 0; size = size == (256u << 10) ? 1024 : size * 2) {
        const std::size_t length = std::min(size, left);
        buffer message(length, 0);
        message.front() = 0xF0;
        // Data bytes stay below 0x80, as SysEx requires. Adding the message's index shifts the
        // pattern, so neighbouring messages differ in content as well as in length.
        for (std::size_t i = 1; i + 1 < length; ++i)
            message[i] = static_cast<std::uint8_t>((i + messages.size()) & 0x7F);
        message.back() = 0xF7;
        messages.push_back(std::move(message));
        left -= length;
    }
    return messages;
}

void BM_ReceiverRecordsBackToBackSysex(benchmark::State& state)
{
    simulated::SimulatedBackend& backend = simulated::installLoopback(simulated::kInstant);
    const std::vector<buffer> messages = makeMessages();
    double recordedBytes = 0;
    double lostBytes = 0;
    double seconds = 0;

    for (auto _ : state) {
        // Each iteration gets a new receiver and an empty list, so nothing recorded earlier can
        // count again.
        auto receiver = std::make_unique<ZKMidiInterfaceReceiver>(0);
        HMIDIOUT out = nullptr;
        midiOutOpen(&out, 0, 0, 0, CALLBACK_NULL);
        // The vector gets its full size at once, because the headers must keep their addresses
        // from prepare through send to unprepare.
        std::vector<MIDIHDR> headers(messages.size());
        for (std::size_t i = 0; i < messages.size(); ++i) {
            headers[i].lpData = const_cast<std::uint8_t*>(messages[i].data());
            headers[i].dwBufferLength = static_cast<DWORD>(messages[i].size());
            midiOutPrepareHeader(out, &headers[i], MIDIHDR_SIZE);
        }
        EventList list;
        receiver->recordOn(list);

        // Only sending and delivery are timed. Opening, preparing and comparing stay outside the
        // measured span.
        const auto start = std::chrono::steady_clock::now();
        for (MIDIHDR& header : headers)
            midiOutLongMsg(out, &header, MIDIHDR_SIZE);
        // The clock is read after the backend is idle, so work still pending when the last send
        // returns is part of the time.
        backend.waitIdle();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(elapsed.count());

        receiver->waitRecordOff(0);
        std::size_t recorded = 0;
        // A message counts only when it equals the one sent at the same position. If the first 1
        // KiB message were missing, all later ones would sit one place early beside a different
        // length, and the whole 8 MiB would count as lost.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (i < messages.size() &&
                std::equal(list[i].begin(), list[i].end(), messages[i].begin(), messages[i].end()))
                recorded += list[i].size();
        recordedBytes += static_cast<double>(recorded);
        // Each position is counted at most once, so recorded cannot exceed kTotalBytes and the
        // unsigned subtraction does not wrap.
        lostBytes += static_cast<double>(kTotalBytes - recorded);
        seconds += elapsed.count();
        for (MIDIHDR& header : headers)
            midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE);
        midiOutClose(out);
        // The list is declared after the receiver and would be destroyed first at the end of the
        // scope. Resetting here ends the receiver while its list still exists.
        receiver.reset();
    }
    // Total bytes over total seconds, so longer iterations weigh more than in a mean of rates. MB
    // is 1e6 bytes: 8 MiB in 0.1 s gives about 83.9.
    state.counters["MB/s"] = recordedBytes / seconds / 1e6;
    state.counters["bytes_lost"] = lostBytes / static_cast<double>(state.iterations());
    state.counters["messages"] = static_cast<double>(messages.size());
}

void BM_ParserPassesADumpIntoTheBuffers(benchmark::State& state)
{
    constexpr std::size_t kDumpBytes = 1u << 20;
    // The dump divides into exactly 16 reads. Only the first holds 0xF0 and only the last 0xF7, so
    // the parser has to carry the open message from call to call.
    constexpr std::size_t kReadBytes = 64u << 10;
    std::vector<std::uint8_t> dump(kDumpBytes);
    dump.front() = 0xF0;
    for (std::size_t i = 1; i + 1 < dump.size(); ++i)
        dump[i] = static_cast<std::uint8_t>(i & 0x7F);
    dump.back() = 0xF7;

    // Counts the runs on their way into the real buffers.
    struct CountingSink final : MidiInputSink {
        InputBufferQueue& buffers;
        std::size_t runs = 0;
        explicit CountingSink(InputBufferQueue& queue) : buffers(queue) {}
        void receiveSysex(const std::uint8_t* data, std::size_t size) override
        {
            ++runs;
            buffers.receiveSysex(data, size);
        }
        void receiveShort(DWORD packed) override { buffers.receiveShort(packed); }
        void receiveCut() override { buffers.receiveCut(); }
    };
    std::size_t returnedBytes = 0;
    // For MIM_LONGDATA the first parameter is the address of the returned header, whose
    // dwBytesRecorded tells how much of the dump it holds.
    InputBufferQueue buffers(
        [&](UINT message, DWORD_PTR param1, DWORD_PTR) {
            if (message == MIM_LONGDATA)
                returnedBytes += reinterpret_cast<MIDIHDR*>(param1)->dwBytesRecorded;
        },
        [] {});
    buffers.start();
    CountingSink sink(buffers);
    // As large as the dump, so a single header has room for all of it.
    std::vector<std::uint8_t> storage(kDumpBytes);
    MIDIHDR header;
    header.lpData = storage.data();
    header.dwBufferLength = static_cast<DWORD>(storage.size());
    header.dwFlags = MHDR_PREPARED;

    for (auto _ : state) {
        // The same header is queued again for each dump, so its flags go back to prepared alone
        // before it is added.
        header.dwFlags = MHDR_PREPARED;
        buffers.addBuffer(&header);
        MidiInputParser parser;
        for (std::size_t at = 0; at < dump.size(); at += kReadBytes)
            parser.parse(dump.data() + at, std::min(kReadBytes, dump.size() - at), sink);
    }
    // The sum covers all iterations, so one short or unreturned buffer is enough to report an
    // error.
    if (returnedBytes != kDumpBytes * state.iterations())
        state.SkipWithError("the buffers did not get the whole dump");
    state.SetBytesProcessed(static_cast<std::int64_t>(kDumpBytes * state.iterations()));
    // A result of 16 would mean one run for each 64 KiB read; a higher one means reads were split.
    state.counters["runs_per_dump"] = static_cast<double>(sink.runs) / static_cast<double>(state.iterations());
}

} // namespace

BENCHMARK(BM_ParserPassesADumpIntoTheBuffers)->Unit(benchmark::kMicrosecond);
// Manual time makes the benchmark use the values given to SetIterationTime. Five iterations send
// 40 MiB in total.
BENCHMARK(BM_ReceiverRecordsBackToBackSysex)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
