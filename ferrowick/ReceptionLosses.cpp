/*
 * Turns what a receiver reports about missing data into sentences for the user. A Losses object
 * gathers the figures from the receiver, and the text functions then work from it and the quiet
 * window alone.
 */
#include "ferrowick/ReceptionLosses.h"

#include "ports/port_texts.h"

namespace ferrowick {

Losses::Losses(const ZKMidiInterfaceReceiver& receiver)
    : lostBytes(receiver.discardedBytes()), inputLost(receiver.inputLost()), lateData(receiver.lateData()),
      portFailure(receiver.failureText())
{}

std::string secondsText(std::chrono::milliseconds duration)
{
    std::string text = std::to_string(duration.count() / 1000);
    if (const auto fraction = duration.count() % 1000; fraction != 0) {
        // Adding 1000 and cutting the first digit keeps leading zeros, and trailing zeros are
        // dropped next: 1050 ms gives "1050", "050", "05" and so "1.05". The fraction is not zero
        // here, so a digit other than 0 is always found.
        std::string digits = std::to_string(1000 + fraction).substr(1);
        text += "." + digits.substr(0, digits.find_last_not_of('0') + 1);
    }
    return text;
}

std::string endOfDataText(std::chrono::milliseconds quietWindow)
{
    return "No data came for " + secondsText(quietWindow) + " s; nothing more came in the following " +
           secondsText(ZKMidiInterfaceReceiver::kLateDataWatch) + " s.";
}

std::string lostDataText(const Losses& losses, std::chrono::milliseconds quietWindow)
{
    std::string text;
    // Several causes can hold at once; each adds its own line, with the port failure first.
    if (!losses.portFailure.empty())
        text = losses.portFailure + "\n";
    if (losses.lostBytes > 0)
        text =
            text + groupedNumber(losses.lostBytes) +
            (losses.lostBytes == 1 ? " byte of the received data was lost" : " bytes of the received data were lost") +
            " (cut off, too long, without a start, or not a complete SysEx message).\n";
    if (losses.lateData)
        text += "Data still came after " + secondsText(quietWindow) +
                " s of silence had ended the reception: the instrument paused between its messages for longer "
                "than that.\n";
    if (losses.inputLost)
        text += "The MIDI input port reported that data was lost on the way in.\n";
    // Added whatever the cause, so call this only when something was lost.
    text += "The dump is incomplete: do not keep it as a backup. Receive it again";
    return text + (losses.lateData ? " with a longer silence (ferrowick-cli receive --silence SECONDS)." : ".");
}

} // namespace ferrowick
