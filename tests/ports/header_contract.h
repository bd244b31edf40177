#pragma once

// The header contract of the port layer, which is the same whatever the
// backend: run against each backend (the simulated cables here, ALSA in
// the VM) on one output port and one input port that open.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "ports/layer/port_layer.h"

namespace headercontract {

using namespace portlayer;

enum class Call { outPrepare, outLongMsg, outUnprepare, inPrepare, inAddBuffer, inUnprepare };

struct Case {
    const char* name;
    Call call;
    DWORD flags;   // the header's flags before the call
    bool nullData; // lpData null instead of pointing at the bytes
    DWORD length;  // dwBufferLength
    MMRESULT expected;
    DWORD flagsAfter;
};

// A null data pointer is refused wherever bytes would be read or written
// through it; an empty header may be prepared, and sent, but gives an input
// port no room.
inline const std::vector<Case> cases = {
    {"OutPrepareWithoutData", Call::outPrepare, 0, true, 4, MMSYSERR_INVALPARAM, 0},
    {"InPrepareWithoutData", Call::inPrepare, 0, true, 4, MMSYSERR_INVALPARAM, 0},
    {"OutPrepareEmpty", Call::outPrepare, 0, true, 0, MMSYSERR_NOERROR, MHDR_PREPARED},
    {"InPrepareEmpty", Call::inPrepare, 0, true, 0, MMSYSERR_NOERROR, MHDR_PREPARED},
    {"OutPrepareDone", Call::outPrepare, MHDR_DONE, false, 4, MMSYSERR_NOERROR, MHDR_PREPARED | MHDR_DONE},
    {"InPrepareAgain", Call::inPrepare, MHDR_PREPARED, false, 4, MMSYSERR_NOERROR, MHDR_PREPARED},
    {"LongMsgUnprepared", Call::outLongMsg, 0, false, 4, MIDIERR_UNPREPARED, 0},
    {"AddBufferUnprepared", Call::inAddBuffer, MHDR_DONE, false, 4, MIDIERR_UNPREPARED, MHDR_DONE},
    {"LongMsgQueued", Call::outLongMsg, MHDR_PREPARED | MHDR_INQUEUE, false, 4, MIDIERR_STILLPLAYING,
     MHDR_PREPARED | MHDR_INQUEUE},
    {"AddBufferQueued", Call::inAddBuffer, MHDR_PREPARED | MHDR_INQUEUE, false, 4, MIDIERR_STILLPLAYING,
     MHDR_PREPARED | MHDR_INQUEUE},
    {"LongMsgDataGone", Call::outLongMsg, MHDR_PREPARED, true, 4, MMSYSERR_INVALPARAM, MHDR_PREPARED},
    {"AddBufferDataGone", Call::inAddBuffer, MHDR_PREPARED, true, 4, MMSYSERR_INVALPARAM, MHDR_PREPARED},
    {"AddBufferWithoutRoom", Call::inAddBuffer, MHDR_PREPARED, false, 0, MMSYSERR_INVALPARAM, MHDR_PREPARED},
    {"OutReleaseQueued", Call::outUnprepare, MHDR_PREPARED | MHDR_INQUEUE, false, 4, MIDIERR_STILLPLAYING,
     MHDR_PREPARED | MHDR_INQUEUE},
    {"InReleaseQueued", Call::inUnprepare, MHDR_PREPARED | MHDR_INQUEUE, false, 4, MIDIERR_STILLPLAYING,
     MHDR_PREPARED | MHDR_INQUEUE},
    {"OutReleaseDone", Call::outUnprepare, MHDR_PREPARED | MHDR_DONE, false, 4, MMSYSERR_NOERROR, MHDR_DONE},
    {"InReleaseUnprepared", Call::inUnprepare, 0, false, 4, MMSYSERR_NOERROR, 0},
};

class Ports {
public:
    Ports(UINT output, UINT input)
    {
        EXPECT_EQ(midiOutOpen(&out, output, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        EXPECT_EQ(midiInOpen(&in, input, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    }
    ~Ports()
    {
        midiInReset(in);
        midiOutClose(out);
        midiInClose(in);
    }
    bool open() const { return out != nullptr && in != nullptr; }

    MMRESULT call(Call call, MIDIHDR& header) const
    {
        switch (call) {
        case Call::outPrepare: return midiOutPrepareHeader(out, &header, MIDIHDR_SIZE);
        case Call::outLongMsg: return midiOutLongMsg(out, &header, MIDIHDR_SIZE);
        case Call::outUnprepare: return midiOutUnprepareHeader(out, &header, MIDIHDR_SIZE);
        case Call::inPrepare: return midiInPrepareHeader(in, &header, MIDIHDR_SIZE);
        case Call::inAddBuffer: return midiInAddBuffer(in, &header, MIDIHDR_SIZE);
        case Call::inUnprepare: return midiInUnprepareHeader(in, &header, MIDIHDR_SIZE);
        }
        return MMSYSERR_ERROR;
    }

    HMIDIOUT out = nullptr;
    HMIDIIN in = nullptr;
};

// Every case of the table, each on a fresh header.
inline void expectCasesKept(UINT output, UINT input)
{
    const Ports ports(output, input);
    ASSERT_TRUE(ports.open());
    std::uint8_t bytes[4] = {0xF0, 0x7D, 0x01, 0xF7};
    for (const Case& c : cases) {
        MIDIHDR header;
        header.lpData = c.nullData ? nullptr : bytes;
        header.dwBufferLength = c.length;
        header.dwFlags = c.flags;
        EXPECT_EQ(ports.call(c.call, header), c.expected) << c.name;
        EXPECT_EQ(header.dwFlags.load(), c.flagsAfter) << c.name;
    }
}

// A header through its whole life on each port: the backend marks it
// queued, and done when it comes back; the layer keeps the prepared mark.
inline void expectHeadersComeBackDone(UINT output, UINT input)
{
    using namespace std::chrono_literals;
    const Ports ports(output, input);
    ASSERT_TRUE(ports.open());

    std::uint8_t room[16] = {};
    MIDIHDR buffer;
    buffer.lpData = room;
    buffer.dwBufferLength = sizeof room;
    ASSERT_EQ(midiInPrepareHeader(ports.in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiInAddBuffer(ports.in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer.dwFlags.load(), MHDR_PREPARED | MHDR_INQUEUE);
    EXPECT_EQ(midiInAddBuffer(ports.in, &buffer, MIDIHDR_SIZE), MIDIERR_STILLPLAYING);
    EXPECT_EQ(midiInUnprepareHeader(ports.in, &buffer, MIDIHDR_SIZE), MIDIERR_STILLPLAYING);
    ASSERT_EQ(midiInReset(ports.in), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer.dwFlags.load(), MHDR_PREPARED | MHDR_DONE);
    EXPECT_EQ(midiInUnprepareHeader(ports.in, &buffer, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    EXPECT_EQ(buffer.dwFlags.load(), MHDR_DONE);

    // An empty message is sent, and done at once.
    MIDIHDR empty;
    ASSERT_EQ(midiOutPrepareHeader(ports.out, &empty, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    ASSERT_EQ(midiOutLongMsg(ports.out, &empty, MIDIHDR_SIZE), MMSYSERR_NOERROR);
    const auto giveUp = std::chrono::steady_clock::now() + 5s;
    MMRESULT released;
    while ((released = midiOutUnprepareHeader(ports.out, &empty, MIDIHDR_SIZE)) == MIDIERR_STILLPLAYING &&
           std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(released, MMSYSERR_NOERROR);
    EXPECT_EQ(empty.dwFlags.load(), MHDR_DONE);
}

} // namespace headercontract
