#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "loopwarden/TesterView.h"
#include "midi/buffer.h"
#include "midi/event.h"
#include "ports/port_texts.h"

namespace loopwarden {

// What came back over the cable, as the test measured it.
struct Recording {
    const EventList& events;
    std::uint64_t bytesReceived = 0;     // every SysEx byte recorded or discarded
    std::uint64_t discardedBytes = 0;    // bytes of incomplete messages, dropped
    std::uint64_t bytesWithoutStart = 0; // of those, bytes that came without their F0
    // From the hand-over of the message to its last byte coming back, when
    // anything came back.
    std::optional<double> roundTripSeconds;
    // What the ports reported: the send that did not get every byte out
    // (the transmitter's text), the input port that went away or failed
    // (the receiver's text), data the input port said it lost. Empty, false:
    // nothing.
    std::string sendFailure;
    std::string inputFailure;
    bool inputLost = false;
};

// Passed when the first recorded event equals the message byte for byte;
// further events are ignored.
Verdict judgeRecording(const buffer& message, const Recording& recording);

// The failure verdict of a test that could not open one of its ports.
// `direction` is "output" or "input"; `reason` the port layer's sentence.
Verdict portNotOpened(const std::string& direction, const std::string& portName, const std::string& reason);

using ::groupedNumber;

} // namespace loopwarden
