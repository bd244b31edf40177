/*
 * Drives the simulated ports through the midiIn and midiOut calls and checks what the backend
 * records and reports. A test configures the cable before opening ports, queues buffers before
 * starting input, and then injects bytes or sends them through an output. Reports arrive on
 * another thread and gather in the recorders, so a test waits with waitFor or waitIdle before it
 * reads results. The fixture keeps handles and buffers alive until the ports have closed.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <set>
#include <string>

#include "callback_recorder.h"
#include "ports/layer/simulated/SimulatedBackend.h"
#include "sysex.h"

using namespace portlayer;
using namespace portlayer::simulated;
using Bytes = std::vector<std::uint8_t>;

namespace {

// An input buffer of its own storage.
struct InputBuffer {
    // The storage gets its full size before the header points into it; resizing it later would
    // leave lpData dangling.
    explicit InputBuffer(std::size_t size) : storage(size)
    {
        header.lpData = storage.data();
        header.dwBufferLength = static_cast<DWORD>(size);
    }
    Bytes storage;
    MIDIHDR header;
};

// Handles from openInput and openOutput are closed in TearDown, which runs before the fixture's
// members are destroyed. The recorders and buffers therefore outlive the ports that point at them.
class SimulatedBackendTest : public ::testing::Test {
protected:
    void configure(const portlayer::simulated::Setup& setup) { backend().configure(setup); }
    // Tests configure through one call and read results through another, so they rely on install()
    // giving the same backend each time.
    SimulatedBackend& backend() { return install(); }

    HMIDIIN openInput(unsigned index = 0)
    {
        HMIDIIN handle = nullptr;
        // The recorder's instance value travels with the port and comes back with each report,
        // which is how the callback finds its recorder. EXPECT_EQ is used because ASSERT_EQ cannot
        // stand in a function that returns a value.
        EXPECT_EQ(midiInOpen(&handle, index, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::inEntry),
                             inputReports.instance(), CALLBACK_FUNCTION | MIDI_IO_STATUS),
                  MMSYSERR_NOERROR);
        m_inputs.push_back(handle);
        return handle;
    }

    HMIDIOUT openOutput(unsigned index = 0)
    {
        HMIDIOUT handle = nullptr;
        EXPECT_EQ(midiOutOpen(&handle, index, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::outEntry),
                              outputReports.instance(), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        m_outputs.push_back(handle);
        return handle;
    }

    // The returned reference stays valid when more buffers are queued: a growing vector moves the
    // unique_ptrs, not the InputBuffers the port points to. The header must be prepared before it
    // is added.
    InputBuffer& queueBuffer(HMIDIIN port, std::size_t size)
    {
        m_buffers.push_back(std::make_unique<InputBuffer>(size));
        MIDIHDR& header = m_buffers.back()->header;
        EXPECT_EQ(midiInPrepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInAddBuffer(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        return *m_buffers.back();
    }

    // Points `header` at `storage` and hands the long message to the port.
    static void handOver(HMIDIOUT port, Bytes& storage, MIDIHDR& header)
    {
        header.lpData = storage.data();
        header.dwBufferLength = static_cast<DWORD>(storage.size());
        ASSERT_EQ(midiOutPrepareHeader(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        ASSERT_EQ(midiOutLongMsg(port, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    }

    // Sends one long message and waits until the port lets go of it.
    void sendLong(HMIDIOUT port, Bytes message)
    {
        // The by-value message and this header belong to the port until unpreparing stops
        // answering MIDIERR_STILLPLAYING. Returning earlier would free memory the port still
        // reads.
        MIDIHDR header;
        handOver(port, message, header);
        while (midiOutUnprepareHeader(port, &header, MIDIHDR_SIZE) == MIDIERR_STILLPLAYING)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    // The bytes of every returned buffer, in order of return.
    Bytes recordedStream() const
    {
        // A message split over two buffers reads as one run here, and a buffer returned empty adds
        // nothing. Tests can thus reset unused buffers without changing the result.
        Bytes stream;
        for (const auto& report : inputReports.reports(MIM_LONGDATA))
            stream.insert(stream.end(), report.recorded.begin(), report.recorded.end());
        return stream;
    }

    void TearDown() override
    {
        // Reset hands back the buffers still queued; an input that holds buffers would refuse to
        // close.
        for (HMIDIIN port : m_inputs) {
            midiInReset(port);
            midiInClose(port);
        }
        for (HMIDIOUT port : m_outputs)
            midiOutClose(port);
    }

    CallbackRecorder inputReports;
    CallbackRecorder outputReports;

private:
    std::vector<HMIDIIN> m_inputs;
    std::vector<HMIDIOUT> m_outputs;
    std::vector<std::unique_ptr<InputBuffer>> m_buffers;
};

TEST_F(SimulatedBackendTest, BufferComesBackOnF7FromTheBackendsThread)
{
    configure(loopbackSetup(kInstant));
    HMIDIIN in = openInput();
    // With 64 bytes of room for a 10-byte message, only the F7 can bring this buffer back, not a
    // lack of space.
    InputBuffer& buffer = queueBuffer(in, 64);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const Bytes message = makeSysex(10);
    backend().inject(0, joined(message, makeSysex(5)));

    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 1));
    const auto report = inputReports.reports(MIM_LONGDATA).front();
    // The report must name the very header that was queued, and its bytes must stop at the first
    // F7: 10 of the 15 injected.
    EXPECT_EQ(report.header, &buffer.header);
    EXPECT_EQ(report.recorded, message);
    EXPECT_NE(report.thread, std::this_thread::get_id());
    // Both flags are masked together, so this demands that DONE is set and also that INQUEUE has
    // been cleared.
    EXPECT_EQ(buffer.header.dwFlags & (MHDR_DONE | MHDR_INQUEUE), MHDR_DONE);
    // The second message waits for a buffer.
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(backend().heldBytes(0), 5u);
    ASSERT_EQ(inputReports.reports(MIM_OPEN).size(), 1u);
    EXPECT_NE(inputReports.reports(MIM_OPEN).front().thread, std::this_thread::get_id());
}

TEST_F(SimulatedBackendTest, RecordedCountGrowsWhileAMessageArrivesAtWireRate)
{
    // The default setup is used here because an instant cable would leave no time to see partial
    // counts.
    configure(loopbackSetup());
    HMIDIIN in = openInput();
    InputBuffer& buffer = queueBuffer(in, 1024);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const Bytes message = makeSysex(600); // about 0.2 s on the wire
    backend().inject(0, message, kWireBytesPerSecond);

    // A set ignores repeated values, so a count that stands still between two polls is counted
    // once.
    std::set<DWORD> partialCounts;
    while (inputReports.reports(MIM_LONGDATA).empty()) {
        const DWORD count = buffer.header.dwBytesRecorded;
        // Zero and the full length are left out: they would appear even if the count jumped from
        // nothing to everything in one step.
        if (count > 0 && count < message.size())
            partialCounts.insert(count);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Polling every 2 ms over about 0.2 s gives far more than five chances, which leaves room for
    // a slow machine.
    EXPECT_GE(partialCounts.size(), 5u);
    EXPECT_EQ(inputReports.reports(MIM_LONGDATA).front().recorded, message);
}

// A full buffer comes back at once; the rest of its message waits, like
// a driver's FIFO, until another buffer is queued.
TEST_F(SimulatedBackendTest, FullBufferComesBackAndTheRestWaitsForTheNext)
{
    configure(loopbackSetup(kInstant));
    HMIDIIN in = openInput();
    // The buffer is shorter than the 12-byte message on purpose: 8 bytes fill it and 4 remain, the
    // last of them the F7.
    queueBuffer(in, 8);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    const Bytes message = makeSysex(12);
    backend().inject(0, message);

    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 1));
    EXPECT_EQ(inputReports.reports(MIM_LONGDATA)[0].recorded, Bytes(message.begin(), message.begin() + 8));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(backend().heldBytes(0), 4u);

    // Queuing alone moves the 4 held bytes into this buffer. It comes back half full because they
    // end in F7. Nothing is held or lost afterwards.
    queueBuffer(in, 8);
    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 2));
    EXPECT_EQ(inputReports.reports(MIM_LONGDATA)[1].recorded, Bytes(message.begin() + 8, message.end()));
    EXPECT_EQ(backend().heldBytes(0), 0u);
    EXPECT_EQ(backend().lostBytes(0), 0u);
}

TEST_F(SimulatedBackendTest, ResetReturnsEveryQueuedBuffer)
{
    configure(loopbackSetup(kInstant));
    HMIDIIN in = openInput();
    std::array<MIDIHDR*, 3> queued = {&queueBuffer(in, 64).header, &queueBuffer(in, 64).header,
                                      &queueBuffer(in, 64).header};
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // Without an F7 the first buffer stays queued with 4 bytes in it, so the reset meets one
    // partly filled buffer and two untouched ones.
    backend().inject(0, {0xF0, 0x01, 0x02, 0x03}); // no F7 yet
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(queued[0]->dwBytesRecorded, 4u);

    ASSERT_EQ(midiInReset(in), MMSYSERR_NOERROR);
    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 3));
    const auto reports = inputReports.reports(MIM_LONGDATA);
    for (std::size_t i = 0; i < queued.size(); ++i) {
        EXPECT_EQ(reports[i].header, queued[i]) << "in the order they were queued";
        // A partly filled buffer keeps its 4 bytes through the reset; the other two come back with
        // a length of 0.
        EXPECT_EQ(reports[i].recorded.size(), i == 0 ? 4u : 0u);
        EXPECT_EQ(queued[i]->dwFlags & MHDR_INQUEUE, 0u);
        // Unpreparing succeeds only for a header the port no longer holds, so this confirms the
        // release independently of the flags.
        EXPECT_EQ(midiInUnprepareHeader(in, queued[i], MIDIHDR_SIZE), MMSYSERR_NOERROR);
    }
}

TEST_F(SimulatedBackendTest, ShortMessagesAndRealTimeBytesGoToMimData)
{
    configure(loopbackSetup(kInstant));
    HMIDIIN in = openInput();
    queueBuffer(in, 64);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    // FE and F8 are lifted out of the SysEx, leaving F0 01 02 F7 for the buffer. The pair 41 7F
    // has no status byte of its own and takes over 90 from the note before it.
    backend().inject(0, {0xF0, 0x01, 0xFE, 0x02, 0xF8, 0xF7, // real-time bytes inside a SysEx
                         0x90, 0x40, 0x7F, 0x41, 0x7F,       // note on, then running status
                         0xC0, 0x05, 0xF8});
    ASSERT_TRUE(backend().waitIdle());

    ASSERT_EQ(inputReports.reports(MIM_LONGDATA).size(), 1u);
    EXPECT_EQ(recordedStream(), (Bytes{0xF0, 0x01, 0x02, 0xF7}));
    std::vector<DWORD_PTR> packed;
    for (const auto& report : inputReports.reports(MIM_DATA))
        packed.push_back(report.param1);
    // The status sits in the lowest byte and the data above it: 90 40 7F packs to 0x7F4090, and
    // the two-byte C0 05 to 0x05C0. The order is that of arrival, real-time bytes included.
    EXPECT_EQ(packed, (std::vector<DWORD_PTR>{0xFE, 0xF8, 0x7F4090, 0x7F4190, 0x05C0, 0xF8}));
}

TEST_F(SimulatedBackendTest, OutputHeaderIsHeldUntilTheBytesHaveGone)
{
    configure(loopbackSetup());
    const Bytes message = makeSysex(500); // 0.16 s on the wire
    std::size_t sentAtDone = 0;
    // Set before the port opens, so that it is in place for the first report. The test for
    // MOM_DONE matters beyond the result: the close in TearDown reports again when the local
    // sentAtDone no longer exists.
    outputReports.onReport = [&](const CallbackRecorder::Report& report) {
        if (report.message == MOM_DONE)
            sentAtDone = backend().sentBytes(0).size();
    };
    HMIDIOUT out = openOutput();
    Bytes storage = message;
    MIDIHDR header;
    handOver(out, storage, header);
    // Asked right after the hand-over, with 0.16 s of bytes still to go, the port must refuse and
    // its capture must be incomplete.
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE), MIDIERR_STILLPLAYING);
    EXPECT_LT(backend().sentBytes(0).size(), message.size());

    while (midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE) == MIDIERR_STILLPLAYING)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(backend().sentBytes(0), message);
    ASSERT_TRUE(outputReports.waitFor(MOM_DONE, 1));
    EXPECT_EQ(outputReports.reports(MOM_DONE).front().header, &header);
    // Measured inside the callback, this shows that all 500 bytes were already captured when
    // MOM_DONE was reported.
    EXPECT_EQ(sentAtDone, message.size());
}

// The transmitter tries to release a long message 1 ms after handing it
// over and otherwise waits a third of a millisecond per byte: on a loaded
// machine an instant cable must not leave that to the engine thread's luck.
TEST_F(SimulatedBackendTest, AnInstantCableLetsGoOfALongMessageAtOnce)
{
    configure(loopbackSetup(kInstant));
    HMIDIOUT out = openOutput();
    // At the wire rate, 500 bytes in 0.16 s, this length would take about 42 s, so a cable that is
    // not truly instant shows up clearly.
    Bytes storage = makeSysex(131078);
    MIDIHDR header;
    handOver(out, storage, header);
    // One attempt without a retry loop: the header must already be free when midiOutLongMsg
    // returns. Only the MOM_DONE report may follow later from the other thread.
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(backend().sentBytes(0), storage);
    ASSERT_TRUE(outputReports.waitFor(MOM_DONE, 1));
    EXPECT_NE(outputReports.reports(MOM_DONE).front().thread, std::this_thread::get_id());
}

// The name becomes part of the test's name, so it must be unique in the list and hold only
// characters GoogleTest accepts there.
struct FaultCase {
    std::string name;
    std::vector<Fault> faults;
    Bytes recorded;      // what the input's buffers hold
    Bytes realTimeBytes; // what came as MIM_DATA
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in FaultCase's namespace.
// Failures then show the name instead of raw bytes.
void PrintTo(const FaultCase& testCase, std::ostream* out)
{
    *out << testCase.name;
}

class CableFaultTest : public SimulatedBackendTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(CableFaultTest, SpoilsTheLongMessage)
{
    portlayer::simulated::Setup setup = loopbackSetup(kInstant);
    // Positions count from 0 in the message as sent, not as changed by other faults. In
    // ClockAndDrop, F8 goes in at 1, yet dropByte(5) still removes 05; counting after the
    // insertion would remove 04.
    setup.cables[0].faults = GetParam().faults;
    configure(setup);
    HMIDIIN in = openInput();
    // SendTwice needs two buffers, one for each F7. The other cases leave at least one for the
    // reset to return, so exactly two reports are due in every case.
    queueBuffer(in, 64);
    queueBuffer(in, 64);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);
    HMIDIOUT out = openOutput();

    const Bytes message = {0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7};
    sendLong(out, message);
    // The bytes must have arrived before the reset takes the buffers away. The reset is then
    // needed for CutAfter, whose F0 01 02 03 has no F7 to end it.
    ASSERT_TRUE(backend().waitIdle());
    midiInReset(in);
    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 2));

    EXPECT_EQ(backend().sentBytes(0), message) << "the capture shows what left the port";
    EXPECT_EQ(recordedStream(), GetParam().recorded);
    Bytes realTime;
    for (const auto& report : inputReports.reports(MIM_DATA))
        realTime.push_back(static_cast<std::uint8_t>(report.param1));
    EXPECT_EQ(realTime, GetParam().realTimeBytes);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    CableFaults, CableFaultTest,
    ::testing::Values(
        FaultCase{"None", {}, {0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7}, {}},
        FaultCase{"DropByte", {Fault::dropByte(3)}, {0xF0, 0x01, 0x02, 0x04, 0x05, 0xF7}, {}},
        FaultCase{"AlterByte", {Fault::alterByte(2, 0x55)}, {0xF0, 0x01, 0x55, 0x03, 0x04, 0x05, 0xF7}, {}},
        FaultCase{"CutAfter", {Fault::cutAfter(4)}, {0xF0, 0x01, 0x02, 0x03}, {}},
        FaultCase{"SendTwice",
                  {Fault::sendTwice()},
                  {0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7, 0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7},
                  {}},
        FaultCase{"ActiveSensing",
                  {Fault::insertBytes(3, 0xFE, 2)},
                  {0xF0, 0x01, 0x02, 0x03, 0x04, 0x05, 0xF7},
                  {0xFE, 0xFE}},
        FaultCase{"ClockAndDrop",
                  {Fault::insertBytes(1, 0xF8), Fault::dropByte(5)},
                  {0xF0, 0x01, 0x02, 0x03, 0x04, 0xF7},
                  {0xF8}}),
    [](const auto& info) { return info.param.name; });
// clang-format on

TEST_F(SimulatedBackendTest, UnwiredOutputAndPortsThatDoNotOpen)
{
    // No cable is added, so bytes sent from output 0 are captured but reach no input. The second
    // port of each kind is set not to open.
    portlayer::simulated::Setup setup;
    setup.outputs = {{"Free"}, {"Held elsewhere", false}};
    setup.inputs = {{"Quiet"}, {"Held elsewhere", false}};
    configure(setup);
    HMIDIIN in = openInput(0);
    queueBuffer(in, 64);
    midiInStart(in);
    HMIDIOUT out = openOutput(0);
    sendLong(out, makeSysex(10));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(backend().sentBytes(0), makeSysex(10));
    EXPECT_TRUE(inputReports.reports(MIM_LONGDATA).empty());

    // Starting from a non-null value proves that the failed open itself wrote nullptr.
    HMIDIOUT failedOut = reinterpret_cast<HMIDIOUT>(1);
    EXPECT_EQ(midiOutOpen(&failedOut, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(failedOut, nullptr);
    EXPECT_EQ(midiOutOpen(&failedOut, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED) << "already open";
    // With two outputs the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(midiOutOpen(&failedOut, 2, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    HMIDIIN failedIn = reinterpret_cast<HMIDIIN>(1);
    EXPECT_EQ(midiInOpen(&failedIn, 1, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    EXPECT_EQ(failedIn, nullptr);
}

TEST_F(SimulatedBackendTest, BytesReachingAnInputThatIsNotStartedAreLost)
{
    configure(loopbackSetup(kInstant));
    HMIDIIN in = openInput();
    // A queued buffer is not enough: until midiInStart the 10 bytes count as lost rather than
    // held, and starting later does not bring them back.
    queueBuffer(in, 64);
    backend().inject(0, makeSysex(10));
    ASSERT_TRUE(backend().waitIdle());
    EXPECT_EQ(backend().lostBytes(0), 10u);
    EXPECT_TRUE(inputReports.reports(MIM_LONGDATA).empty());

    midiInStart(in);
    backend().inject(0, makeSysex(6));
    ASSERT_TRUE(inputReports.waitFor(MIM_LONGDATA, 1));
    EXPECT_EQ(recordedStream(), makeSysex(6));
}

// Closing returns only when the port's last report has run, so the owner
// may go away right after.
TEST_F(SimulatedBackendTest, CloseReportsBeforeItReturns)
{
    configure(loopbackSetup());
    // This test closes its ports itself, so it bypasses the fixture's open helpers, whose handles
    // TearDown would close again.
    CallbackRecorder reports;
    HMIDIOUT out = nullptr;
    ASSERT_EQ(midiOutOpen(&out, 0, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::outEntry), reports.instance(),
                          CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    HMIDIIN in = nullptr;
    ASSERT_EQ(midiInOpen(&in, 0, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::inEntry), reports.instance(),
                         CALLBACK_FUNCTION),
              MMSYSERR_NOERROR);
    Bytes message = makeSysex(3000); // still playing when the port closes
    MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<DWORD>(message.size());
    midiOutPrepareHeader(out, &header, MIDIHDR_SIZE);
    midiOutLongMsg(out, &header, MIDIHDR_SIZE);

    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    // These counts are read without waiting. That is the point: both MOM_DONE for the unfinished
    // message and MOM_CLOSE must be in before midiOutClose returns.
    EXPECT_EQ(reports.reports(MOM_DONE).size(), 1u);
    EXPECT_EQ(reports.reports(MOM_CLOSE).size(), 1u);
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    EXPECT_EQ(reports.reports(MIM_CLOSE).size(), 1u);
    EXPECT_EQ(midiOutShortMsg(out, 0x7BB0), MMSYSERR_INVALHANDLE) << "a closed handle is no longer valid";
}

} // namespace
