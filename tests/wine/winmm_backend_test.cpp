// The winmm backend over the stand-in for winmm.dll, which sits beside this
// program (see CMakeLists.txt): its cables loop output N back to input N,
// and the stand-in reads its options from the environment whenever a port
// opens while none is open, so each case sets its own.

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ports/layer/system_backend.h"
#include "ports/port_lists.h"
#include "tests/ports/callback_recorder.h"

namespace {

using namespace portlayer;
using namespace std::chrono_literals;

constexpr const char* kOptionNames[] = {"WINMM_STANDIN_RATE", "WINMM_STANDIN_FAULT", "WINMM_STANDIN_FAULT_AT"};

class WinmmOverStandin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { installSystemBackend("winmm_backend_tests"); }

    // The stand-in's options for the ports this case opens; the rest unset.
    static void useStandin(std::vector<std::pair<const char*, const char*>> options)
    {
        for (const char* name : kOptionNames)
            SetEnvironmentVariableA(name, nullptr);
        for (const auto& [name, value] : options)
            SetEnvironmentVariableA(name, value);
    }

    void openCable()
    {
        ASSERT_EQ(midiOutOpen(&out, 0, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::outEntry), outReports.instance(),
                              CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        ASSERT_EQ(midiInOpen(&in, 0, reinterpret_cast<DWORD_PTR>(&CallbackRecorder::inEntry), inReports.instance(),
                             CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
    }

    void TearDown() override
    {
        if (in) {
            midiInReset(in);
            midiInClose(in);
        }
        if (out)
            midiOutClose(out);
    }

    // A SysEx of `length` bytes with a counting body.
    static std::vector<std::uint8_t> sysex(std::size_t length)
    {
        std::vector<std::uint8_t> bytes(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = static_cast<std::uint8_t>(i % 0x80);
        bytes.front() = 0xF0;
        bytes.back() = 0xF7;
        return bytes;
    }

    CallbackRecorder outReports;
    CallbackRecorder inReports;
    HMIDIOUT out = nullptr;
    HMIDIIN in = nullptr;
};

TEST_F(WinmmOverStandin, IsTheWinmmThatWineLoaded)
{
    useStandin({});
    ASSERT_GE(outputPortCount(), 1);
    EXPECT_STREQ(outputPortName(0), "Stand-in Cable 1")
        << "Wine's own winmm was loaded: run with WINEDLLOVERRIDES=winmm=n, the stand-in beside the program";
}

// winmm's name field holds 31 characters; all of them are kept, though
// these take 93 bytes in UTF-8.
TEST_F(WinmmOverStandin, PortNamesKeep31Characters)
{
    useStandin({});
    const char* expected = "試験用ケーブル二番・とても長い名前のポートですがここで切れます";
    ASSERT_GE(outputPortCount(), 2);
    EXPECT_STREQ(outputPortName(1), expected);
    EXPECT_STREQ(inputPortName(1), expected);
}

TEST_F(WinmmOverStandin, LoopsALongMessageBackWhole)
{
    useStandin({{"WINMM_STANDIN_RATE", "instant"}});
    openCable();
    std::vector<std::uint8_t> room(8192);
    MIDIHDR buffer;
    buffer.lpData = room.data();
    buffer.dwBufferLength = static_cast<portlayer::DWORD>(room.size());
    ASSERT_EQ(midiInPrepareHeader(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

    std::vector<std::uint8_t> message = sysex(3000);
    MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<portlayer::DWORD>(message.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);

    ASSERT_TRUE(inReports.waitFor(MIM_LONGDATA, 1));
    EXPECT_EQ(inReports.reports(MIM_LONGDATA).front().recorded, message);
    ASSERT_TRUE(outReports.waitFor(MOM_DONE, 1));
    EXPECT_EQ(header.dwBytesRecorded.load(), header.dwBufferLength) << "a message that left whole";
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
}

// What went wrong is said in winmm's words, which name the reason.
TEST_F(WinmmOverStandin, ErrorsSayWhatWinmmSays)
{
    useStandin({});
    openCable();
    HMIDIOUT second = nullptr;
    ASSERT_EQ(midiOutOpen(&second, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    HMIDIIN secondIn = nullptr;
    ASSERT_EQ(midiInOpen(&secondIn, 0, 0, 0, CALLBACK_NULL), MMSYSERR_ALLOCATED);
    char text[128];
    ASSERT_EQ(midiOutGetErrorText(MMSYSERR_ALLOCATED, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The device is already in use by another program.");
    ASSERT_EQ(midiInGetErrorText(MMSYSERR_NODRIVER, text, sizeof text), MMSYSERR_NOERROR);
    EXPECT_STREQ(text, "The device has been removed.");
    // Cut to fit, between characters.
    char shortText[8];
    ASSERT_EQ(midiOutGetErrorText(MMSYSERR_ALLOCATED, shortText, sizeof shortText), MMSYSERR_NOERROR);
    EXPECT_STREQ(shortText, "The dev");
}

// A driver may send a whole message inside midiOutLongMsg. Input goes on
// meanwhile: a SysEx in progress shows in the queued buffer before the call
// returns.
TEST_F(WinmmOverStandin, InputShowsWhileADriverSendsInsideTheCall)
{
    useStandin({{"WINMM_STANDIN_FAULT", "synchronous"}});
    openCable();
    std::vector<std::uint8_t> room(8192);
    MIDIHDR buffer;
    buffer.lpData = room.data();
    buffer.dwBufferLength = static_cast<portlayer::DWORD>(room.size());
    ASSERT_EQ(midiInPrepareHeader(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

    std::vector<std::uint8_t> message = sysex(6250); // two seconds on the wire
    MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<portlayer::DWORD>(message.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    std::atomic<bool> returned{false};
    std::thread sender([&] {
        EXPECT_EQ(midiOutLongMsg(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
        returned = true;
    });
    while (!returned && buffer.dwBytesRecorded.load() == 0)
        std::this_thread::sleep_for(1ms);
    const bool shownBeforeReturn = !returned;
    sender.join();
    EXPECT_TRUE(shownBeforeReturn) << "nothing came in until the driver's midiOutLongMsg returned";
    ASSERT_TRUE(inReports.waitFor(MIM_LONGDATA, 1));
    EXPECT_EQ(inReports.reports(MIM_LONGDATA).front().recorded, message);
    ASSERT_TRUE(outReports.waitFor(MOM_DONE, 1));
}

// The device goes away in the middle of a message: the message in flight
// and the queued input buffer come back, the ports report that they closed
// before we closed them, and every call but unprepare and close answers
// MMSYSERR_NODRIVER from then on.
TEST_F(WinmmOverStandin, AVanishedDeviceIsReportedAsTheLayerPromises)
{
    useStandin(
        {{"WINMM_STANDIN_RATE", "instant"}, {"WINMM_STANDIN_FAULT", "remove"}, {"WINMM_STANDIN_FAULT_AT", "500"}});
    openCable();
    std::vector<std::uint8_t> room(8192);
    MIDIHDR buffer;
    buffer.lpData = room.data();
    buffer.dwBufferLength = static_cast<portlayer::DWORD>(room.size());
    ASSERT_EQ(midiInPrepareHeader(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInStart(in), MMSYSERR_NOERROR);

    std::vector<std::uint8_t> message = sysex(2000);
    MIDIHDR header;
    header.lpData = message.data();
    header.dwBufferLength = static_cast<portlayer::DWORD>(message.size());
    ASSERT_EQ(midiOutPrepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);

    ASSERT_TRUE(outReports.waitFor(MOM_DONE, 1));
    EXPECT_LT(header.dwBytesRecorded.load(), header.dwBufferLength) << "a message cut short came back as whole";
    ASSERT_TRUE(outReports.waitFor(MOM_CLOSE, 1)) << "no MOM_CLOSE before our close";
    ASSERT_TRUE(inReports.waitFor(MIM_LONGDATA, 1));
    EXPECT_LT(inReports.reports(MIM_LONGDATA).front().recorded.size(), message.size());
    ASSERT_TRUE(inReports.waitFor(MIM_CLOSE, 1)) << "no MIM_CLOSE before our close";

    EXPECT_EQ(midiOutLongMsg(out, &header, MIDIHDR_SIZE), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutShortMsg(out, 0x90), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiInAddBuffer(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiInStart(in), MMSYSERR_NODRIVER);
    EXPECT_EQ(midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInUnprepareHeader(in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(midiOutClose(out), MMSYSERR_NOERROR);
    EXPECT_EQ(midiInClose(in), MMSYSERR_NOERROR);
    out = nullptr;
    in = nullptr;
    EXPECT_EQ(outReports.reports(MOM_CLOSE).size(), 1u);
    EXPECT_EQ(inReports.reports(MIM_CLOSE).size(), 1u);
}

} // namespace
