#pragma once

// Ferrowick without hardware: a simulated Korvel behind the simulated MIDI
// ports. About 2 s after Receive starts it sends the sample preset dump;
// what Ferrowick transmits to it is checked against the dump as sent.

#include <string>

#include "midi/event.h"

namespace ferrowick {

// Makes the simulated Korvel this process's MIDI system. Call it before any
// other MIDI operation.
void installSimulatedKorvel();
// Whether installSimulatedKorvel has run.
bool simulatedKorvelInstalled();

struct InstrumentCheck {
    bool everyByte = false;
    std::string text;  // one sentence for the status line or the terminal
};

// Forgets what the simulated Korvel received so far: call it before a transmission.
void forgetWhatSimulatedKorvelReceived();
// Compares what the simulated Korvel received since then with `sent`, the
// messages as transmitted (with the channel written into them).
InstrumentCheck checkSimulatedKorvel(const EventList& sent);

} // namespace ferrowick
