// The exchanges at the MIDI wire rate on every port kind of the VM (Midi
// Through, VirMIDI, the serial port, the USB MIDI gadget), run side by side
// since they only wait on the wire: first loopwarden-cli, then
// ferrowick-cli send, of 131,078 bytes each. Each prints its line of the
// wire table (wire_table.h). The far end of a VirMIDI port and of each USB
// cable is raw-midi-cable on the raw device; the same loopwarden-cli round
// also checks its verdicts over USB, on cables of their own: the random
// pattern, a dropped byte and an altered one.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion_run.h"
#include "sequencer_watch.h"
#include "vm_helpers.h"
#include "wire_table.h"

namespace {

using namespace std::chrono_literals;
using namespace vmtest;

constexpr std::size_t kMessageBytes = 131078;

struct Exchange {
    std::string portKind; // in the wire table when not empty
    std::string port;     // output and input, watched beside the program
    std::string farEnd;   // raw-midi-cable's arguments, empty when the port loops back itself
    std::string options;  // more options of the program
    int expectedStatus = 0;
    std::string expectedText;
};

struct Outcome {
    CommandResult result;
    double wallSeconds = 0;
    double dataSeconds = -1;                 // -1: not measured
    std::optional<std::size_t> watchedBytes; // SysEx bytes seen, where watched
};

// A card's own port (the UART, the USB cable), which the programs record
// from its raw MIDI device.
bool isHardwarePort(const std::string& port)
{
    return port == kSerialMidi || port.rfind("MIDI Gadget", 0) == 0;
}

// The bytes from the first F0 to the last F7, both included.
std::size_t sysexSpan(const std::string& bytes)
{
    const std::size_t first = bytes.find('\xF0');
    const std::size_t last = bytes.rfind('\xF7');
    return first == std::string::npos || last == std::string::npos || last < first ? 0 : last - first + 1;
}

// Where an exchange's data span is measured. A watch through the sequencer
// reads a hardware port through snd-seq-midi's 4 KiB buffer, which loses
// bytes when the VM is starved, and it holds the port's raw MIDI device, so
// a program reading the port would have to fall back to the sequencer too:
// hardware ports are watched on their raw side instead, at the far end, or
// with a raw-midi-cable of their own where the program does not read the
// port; the serial port read by the program (its far end is outside the VM)
// goes unmeasured.
class DataWatch {
public:
    DataWatch(const Exchange& exchange, std::size_t index, bool readsInput)
        : m_span(tempPath("span-" + std::to_string(index) + ".txt")),
          m_capture(tempPath("watch-" + std::to_string(index) + ".bin"))
    {
        std::remove(m_span.c_str());
        std::remove(m_capture.c_str());
        std::string cable = exchange.farEnd;
        if (!isHardwarePort(exchange.port)) {
            m_sequencer = std::make_unique<SequencerWatch>(exchange.port);
            EXPECT_TRUE(m_sequencer->isConnected()) << exchange.port;
        } else if (!cable.empty()) {
            cable += " --span " + m_span;
        } else if (!readsInput) {
            cable = rawDeviceNamed(exchange.port) + " --quiet --span " + m_span + " --capture " + m_capture;
            m_countsBytes = true;
        }
        if (cable.empty())
            return;
        m_cable =
            std::make_unique<BackgroundCommand>("raw-midi-cable " + cable, "cable-" + std::to_string(index) + ".txt");
        const std::string device = cable.substr(0, cable.find(' '));
        EXPECT_TRUE(waitForRawDeviceOpen(device, m_cable->pid())) << "no raw-midi-cable on " << device;
    }
    // After the exchange: its figures into `outcome`.
    void finish(Outcome& outcome)
    {
        if (m_sequencer) {
            outcome.dataSeconds = m_sequencer->dataSeconds();
            outcome.watchedBytes = m_sequencer->sysexBytes();
        }
        if (m_cable)
            m_cable->finish();
        if (m_cable && !m_sequencer) {
            outcome.dataSeconds = std::atof(readFile(m_span).c_str());
            if (m_countsBytes)
                outcome.watchedBytes = sysexSpan(readFile(m_capture));
        }
    }

private:
    std::string m_span;
    std::string m_capture;
    std::unique_ptr<SequencerWatch> m_sequencer;
    std::unique_ptr<BackgroundCommand> m_cable; // the far end, or a raw watch
    bool m_countsBytes = false;
};

// Starts the far ends and the watches, then every command at once
// (`command` gives the program and its port options for an exchange), and
// waits for them all. `readsInput`: the programs read the ports too.
template <typename Command>
std::vector<Outcome> runSideBySide(const std::vector<Exchange>& exchanges, Command command, bool readsInput)
{
    std::vector<std::unique_ptr<DataWatch>> watches;
    for (std::size_t i = 0; i < exchanges.size(); ++i)
        watches.push_back(std::make_unique<DataWatch>(exchanges[i], i, readsInput));
    std::vector<std::unique_ptr<BackgroundCommand>> runs;
    for (std::size_t i = 0; i < exchanges.size(); ++i)
        runs.push_back(
            std::make_unique<BackgroundCommand>(command(exchanges[i]), "exchange-" + std::to_string(i) + ".txt"));
    std::vector<Outcome> outcomes(exchanges.size());
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        outcomes[i].result.output = runs[i]->finish(std::chrono::minutes(3));
        outcomes[i].result.status = runs[i]->status();
        outcomes[i].wallSeconds = runs[i]->wallSeconds();
    }
    std::this_thread::sleep_for(200ms); // the last echoed bytes
    for (std::size_t i = 0; i < exchanges.size(); ++i)
        watches[i]->finish(outcomes[i]);
    return outcomes;
}

// Prints the exchange's line of the wire table and checks that the bytes
// did not cross faster than the wire.
void tabulate(const Exchange& exchange, const std::string& name, const Outcome& outcome)
{
    if (exchange.portKind.empty())
        return;
    std::printf("%s\n",
                wireLine({exchange.portKind, name, kMessageBytes, outcome.dataSeconds, outcome.wallSeconds}).c_str());
    if (outcome.dataSeconds < 0)
        return;
    EXPECT_GE(outcome.dataSeconds, fastestDataSeconds(kMessageBytes))
        << exchange.portKind << " " << name << ": faster than the wire";
}

class WireVm : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(usbGadgetRawDevice(1).empty()) << "no USB MIDI gadget in this VM";
        ASSERT_FALSE(rawDeviceOf(kVirmidi0).empty());
    }
    // The far end that loops a port back, when the port does not itself.
    static std::string echo(const std::string& port, const std::string& options = "")
    {
        const std::string device = port == kVirmidi0 ? rawDeviceOf(port) : usbGadgetRawDevice(port.back() - '0');
        return device + options;
    }
};

TEST_F(WireVm, LoopwardenCliOnEveryPortKindAndItsVerdictsOverUsb)
{
    const std::string passed = "Sent 131,078 bytes, received 131,078 bytes.";
    const std::vector<Exchange> exchanges = {
        {"through", kMidiThrough, "", "", 0, passed},
        {"virmidi", kVirmidi0, echo(kVirmidi0), "", 0, passed},
        {"serial", kSerialMidi, "", "", 0, passed},
        {"usb", usbMidiPort(1), echo(usbMidiPort(1)), "", 0, passed},
        {"", usbMidiPort(2), echo(usbMidiPort(2)), "--random", 0, passed},
        {"", usbMidiPort(3), echo(usbMidiPort(3), " --drop 1000"), "", 1, "The message came back 1 byte shorter"},
        {"", usbMidiPort(4), echo(usbMidiPort(4), " --alter 1000"), "", 1, "First difference at byte 1,000: expected"},
    };
    const std::string ports = runCommand("loopwarden-cli --list");
    const auto outcomes = runSideBySide(
        exchanges,
        [&](const Exchange& exchange) {
            const auto output = listedPort(ports, "Output", exchange.port);
            const auto input = listedPort(ports, "Input", exchange.port);
            EXPECT_TRUE(output && input) << exchange.port << "\n" << ports;
            return "loopwarden-cli --out " + output.value_or("x") + " --in " + input.value_or("x") + " " +
                   exchange.options;
        },
        true);

    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const Exchange& exchange = exchanges[i];
        const Outcome& outcome = outcomes[i];
        SCOPED_TRACE(exchange.port + " " + exchange.options + " " + exchange.farEnd);
        EXPECT_EQ(outcome.result.status, exchange.expectedStatus) << outcome.result.output;
        EXPECT_NE(outcome.result.output.find(exchange.expectedText), std::string::npos) << outcome.result.output;
        const char* caption = exchange.expectedStatus == 0 ? "\nNo Problems with Brelkin SysEx Dumps\n"
                                                           : "\nProblems with Brelkin SysEx Dumps\n";
        EXPECT_NE(outcome.result.output.find(caption), std::string::npos) << outcome.result.output;
        tabulate(exchange, "loopwarden-cli", outcome);
    }
}

TEST_F(WireVm, FerrowickCliSendOnEveryPortKindArrivesWhole)
{
    const buffer message = makeSysex(kMessageBytes, 7);
    const std::string syx = tempPath("wire.syx");
    writeFile(syx, message);
    const std::string capture = tempPath("usb-send-capture.bin");
    const std::vector<Exchange> exchanges = {
        {"through", kMidiThrough, "", "", 0, "Sent."},
        {"virmidi", kVirmidi0, echo(kVirmidi0), "", 0, "Sent."},
        {"serial", kSerialMidi, "", "", 0, "Sent."},
        {"usb", usbMidiPort(1), echo(usbMidiPort(1), " --capture " + capture), "", 0, "Sent."},
    };
    const std::string ports = runCommand("ferrowick-cli ports");
    const auto outcomes = runSideBySide(
        exchanges,
        [&](const Exchange& exchange) {
            const auto output = listedPort(ports, "Output", exchange.port);
            EXPECT_TRUE(output) << exchange.port << "\n" << ports;
            return "ferrowick-cli send " + syx + " --out " + output.value_or("x") + " --yes";
        },
        false);

    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        SCOPED_TRACE(exchanges[i].port);
        EXPECT_EQ(outcomes[i].result.status, 0) << outcomes[i].result.output;
        EXPECT_NE(outcomes[i].result.output.find("Sent.\n"), std::string::npos) << outcomes[i].result.output;
        if (outcomes[i].watchedBytes) // at the gadget the capture below checks every byte
            EXPECT_EQ(*outcomes[i].watchedBytes, kMessageBytes);
        tabulate(exchanges[i], "send", outcomes[i]);
    }
    // At the gadget, byte for byte: opening the port silences all channels first.
    std::vector<std::uint8_t> expected;
    for (unsigned channel : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 0u})
        expected.insert(expected.end(), {static_cast<std::uint8_t>(0xB0 | channel), 0x7B, 0x00});
    expected.insert(expected.end(), message.begin(), message.end());
    const std::string captured = readFile(capture);
    EXPECT_TRUE(std::vector<std::uint8_t>(captured.begin(), captured.end()) == expected)
        << captured.size() << " bytes captured, " << expected.size() << " expected";
}

} // namespace
