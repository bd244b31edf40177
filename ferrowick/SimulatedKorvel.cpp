/*
 * Stands in for hardware within the process: the sample preset dump is flattened to bytes and
 * handed to the simulated port layer, whose installed instrument is the state these functions
 * share. A check is meaningful when the instrument was installed first and its received messages
 * were dropped just before the transmission, because the comparison covers whatever has gathered
 * since the last take.
 */
#include "ferrowick/SimulatedKorvel.h"

#include "dumps/BrelkinDumptype.h"
#include "dumps/SampleDump.h"
#include "ferrowick/DumpComparison.h"
#include "ferrowick/DumpDocument.h"
#include "ferrowick/DumpProcedures.h"
#include "ports/layer/simulated/SimulatedInstrument.h"

namespace ferrowick {

void installSimulatedKorvel()
{
    std::vector<std::uint8_t> bytes;
    for (const midi::event& message : dumps::sampleKorvelPresetDump())
        bytes.insert(bytes.end(), message.begin(), message.end());
    portlayer::simulated::installInstrument(std::move(bytes));
}

bool simulatedKorvelInstalled()
{
    return portlayer::simulated::installedInstrument() != nullptr;
}

void forgetWhatSimulatedKorvelReceived()
{
    if (auto* instrument = portlayer::simulated::installedInstrument())
        instrument->takeReceived();
}

InstrumentCheck checkSimulatedKorvel(const DumpDocument& document, int channel)
{
    // What Transmit sent: the document's messages with the chosen channel.
    EventList sent = document.events();
    writeMidiChannel(sent, document.dumptype().midiChannelRule(), channel);
    // Stays empty when no instrument is installed, so the document's messages are then compared
    // with nothing.
    EventList received;
    if (auto* instrument = portlayer::simulated::installedInstrument()) {
        // Forgetting relies on this same call, so a second check without a new transmission does
        // not see these messages again.
        for (const auto& message : instrument->takeReceived()) {
            midi::event event;
            event.assign(message.begin(), message.end());
            received.push_back(std::move(event));
        }
    }
    const auto difference = firstDifference(sent, received);
    if (!difference)
        return {true, "Simulated Korvel: every byte received",
                "The simulated Korvel received every byte (" + messagesAndBytes(received) + ")."};
    return {false, "Simulated Korvel: bytes missing",
            "The simulated Korvel did not receive every byte: " +
                describeDifference(*difference, sent, received, "the dump", "what it received") + "."};
}

} // namespace ferrowick
