#include "ferrowick/SimulatedKorvel.h"

#include "dumps/SampleDump.h"
#include "ferrowick/DumpComparison.h"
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

InstrumentCheck checkSimulatedKorvel(const EventList& sent)
{
    EventList received;
    if (auto* instrument = portlayer::simulated::installedInstrument()) {
        for (const auto& message : instrument->takeReceived()) {
            midi::event event;
            event.assign(message.begin(), message.end());
            received.push_back(std::move(event));
        }
    }
    const auto difference = firstDifference(sent, received);
    if (!difference)
        return {true, "The simulated instrument received every byte (" + messagesAndBytes(received) + ")."};
    return {false, "The simulated instrument did not receive every byte: " +
                       describeDifference(*difference, sent, received, "the dump", "what it received") + "."};
}

} // namespace ferrowick
