#pragma once

// Ferrowick without hardware: a simulated Korvel behind the simulated MIDI
// ports. About 2 s after Receive starts it sends the sample preset dump;
// what Ferrowick transmits to it is checked against the dump as sent.

#include <string>

#include "midi/event.h"

namespace ferrowick {

class DumpDocument;

// Makes the simulated Korvel this process's MIDI system. Call it before any
// other MIDI operation.
void installSimulatedKorvel();
// Whether installSimulatedKorvel has run.
bool simulatedKorvelInstalled();

struct InstrumentCheck {
    bool everyByte = false;
    std::string status; // a few words for the window's status line
    std::string text;   // the whole sentence, with where a byte went missing
};

// Forgets what the simulated Korvel received so far: call it before a transmission.
void forgetWhatSimulatedKorvelReceived();
// Compares what the simulated Korvel received since then with the
// document's messages as Transmit sends them on channel index `channel`.
InstrumentCheck checkSimulatedKorvel(const DumpDocument& document, int channel);

} // namespace ferrowick
