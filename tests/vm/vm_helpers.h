#pragma once

// Helpers for the tests that run inside the VM against the real ALSA:
// finding ports by name, running the alsa-utils programs, temporary files
// and test messages. Find ports by name, never by number: the numbers
// depend on the order in which the kernel modules came up.

#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "midi/buffer.h"
#include "midi/byte_rules.h"
#include "ports/port_lists.h"

namespace vmtest {

// The names the VM's ports have (snd-seq-dummy, snd-virmidi, snd-serial-u16550).
inline constexpr const char* kMidiThrough = "Midi Through Port-0";
inline constexpr const char* kVirmidi0 = "VirMIDI 0-0";
inline constexpr const char* kVirmidi1 = "VirMIDI 0-1";
// snd-serial-u16550 on the second UART, which qemu loops back.
inline constexpr const char* kSerialMidi = "Serial MIDI 1";

// Bytes per second on a MIDI cable, as a double for the time sums.
inline constexpr double kWireBytesPerSecond = midi::kWireBytesPerSecond;

// The USB MIDI gadget (run-vm-tests.sh --usb) as snd-usb-audio shows it:
// its cable k (1 to 4) is the port "MIDI Gadget MIDI k".
inline std::string usbMidiPort(int cable)
{
    return "MIDI Gadget MIDI " + std::to_string(cable);
}

// The index of the first port in a list (count, name of index) whose name
// contains `name`.
inline std::optional<std::uint16_t> findPort(std::uint16_t (*count)(), const char* (*nameOf)(std::uint16_t),
                                             const std::string& name)
{
    const std::uint16_t ports = count();
    for (std::uint16_t i = 0; i < ports; ++i)
        if (std::string(nameOf(i)).find(name) != std::string::npos)
            return i;
    return std::nullopt;
}

inline std::optional<std::uint16_t> findOutputPort(const std::string& name)
{
    return findPort(outputPortCount, outputPortName, name);
}

inline std::optional<std::uint16_t> findInputPort(const std::string& name)
{
    return findPort(inputPortCount, inputPortName, name);
}

// Runs a shell command and returns what it wrote to its standard output.
inline std::string runCommand(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char chunk[4096];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0)
            output.append(chunk, got);
        pclose(pipe);
    }
    return output;
}

inline std::string tempPath(const std::string& name)
{
    return "/tmp/" + name;
}

inline void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A shell command running beside the test (aseqdump, amidi -d, a companion
// among others), its standard output and error going to a file. finish()
// stops it if it still runs and returns what it wrote; then its exit status
// and its time from start to end are known.
class BackgroundCommand {
public:
    explicit BackgroundCommand(const std::string& command, const std::string& outputName = "background.out")
        : m_output(tempPath(outputName)), m_start(std::chrono::steady_clock::now())
    {
        m_pid = fork();
        if (m_pid == 0) {
            // Like a background job it gets no terminal input: a program
            // that reads the console from another process group is stopped.
            const std::string line = "exec " + command + " < /dev/null > " + m_output + " 2>&1";
            execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~BackgroundCommand() { finish(); }
    BackgroundCommand(const BackgroundCommand&) = delete;
    BackgroundCommand& operator=(const BackgroundCommand&) = delete;

    // Waits up to `grace` for the command to end by itself, then ends it.
    std::string finish(std::chrono::milliseconds grace = std::chrono::milliseconds(0))
    {
        if (m_pid > 0) {
            const auto giveUp = std::chrono::steady_clock::now() + grace;
            int status = 0;
            while (waitpid(m_pid, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() >= giveUp) {
                    kill(m_pid, SIGTERM);
                    waitpid(m_pid, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            m_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            m_pid = -1;
        }
        return readFile(m_output);
    }
    // After finish(): the exit status (-1 when it did not exit by itself)
    // and the seconds it ran, to within the 20 ms of the polling.
    int status() const { return m_status; }
    // The command's process id (the shell execs it); -1 once it has ended.
    pid_t pid() const { return m_pid; }
    double wallSeconds() const { return m_seconds; }

private:
    std::string m_output;
    std::chrono::steady_clock::time_point m_start;
    pid_t m_pid = -1;
    int m_status = -1;
    double m_seconds = 0;
};

// The raw MIDI device ("hw:C,D") behind a VirMIDI port: the sequencer
// names the port "VirMIDI C-D" after its card and device, while `amidi -l`
// gives every VirMIDI device the same name. Empty when amidi does not list
// that device.
inline std::string rawDeviceOf(const std::string& portName)
{
    std::smatch match;
    if (!std::regex_search(portName, match, std::regex(R"((\d+)-(\d+)$)")))
        return {};
    const std::string device = "hw:" + match[1].str() + "," + match[2].str();
    return runCommand("amidi -l").find(device + " ") != std::string::npos ? device : std::string();
}

// The raw MIDI device ("hw:C,D,S") whose subdevice `amidi -l` names
// `name` exactly (the serial port's, a USB cable's host side); empty when
// there is none.
inline std::string rawDeviceNamed(const std::string& name)
{
    std::istringstream lines(runCommand("amidi -l"));
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, match, std::regex(R"(^\S+\s+(hw:\S+)\s+(.*\S)\s*$)")) && match[2] == name)
            return match[1];
    return {};
}

// The gadget's own raw MIDI device for cable k, the far end of that cable:
// subdevice k - 1 of the card that hangs off the device controller (card
// numbers shift with the other sound modules). Empty without a gadget.
inline std::string usbGadgetRawDevice(int cable)
{
    const std::string card = runCommand(
        "for card in /sys/class/sound/card*; do readlink -f $card/device | grep -q gadget && "
        "echo ${card##*card}; done | head -n 1");
    if (card.empty() || card[0] < '0' || card[0] > '9')
        return {};
    return "hw:" + std::to_string(std::stoi(card)) + ",0," + std::to_string(cable - 1);
}

// The bytes of a hex dump as `amidi -d` prints it ("B07B00" or "B0 7B 00"
// per line); lines that are not all hex digits (its closing count) are left out.
inline std::vector<std::uint8_t> hexBytes(const std::string& text)
{
    std::vector<std::uint8_t> bytes;
    std::istringstream lines(text);
    const std::regex hexLine(R"(^([0-9A-Fa-f]{2} ?)+$)");
    for (std::string line; std::getline(lines, line);) {
        std::erase(line, '\r');
        if (!std::regex_match(line, hexLine))
            continue;
        std::erase(line, ' ');
        for (std::size_t i = 0; i + 1 < line.size(); i += 2)
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Waits until `done` holds, for at most `limit` (a program starting in a
// starved VM can take seconds); false when it never did.
template <typename Condition>
bool waitUntil(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// True while process `pid` waits in poll() or ppoll() (/proc/PID/syscall
// names the system call a blocked process is in: 7 and 271 on x86-64).
inline bool waitsInPoll(pid_t pid)
{
    const std::string call = readFile("/proc/" + std::to_string(pid) + "/syscall");
    return call.rfind("7 ", 0) == 0 || call.rfind("271 ", 0) == 0;
}

// Waits until process `pid` has the raw MIDI device ("hw:C,D" or "hw:C,D,S")
// open and waits for its data: the kernel names each open substream's owner
// in /proc/asound/cardC/midiD, and a reader that has gone on to poll() has
// started its input (a VirMIDI device drops what comes before that).
inline bool waitForRawDeviceOpen(const std::string& device, pid_t pid)
{
    std::smatch match;
    if (!std::regex_search(device, match, std::regex(R"(^hw:(\d+),(\d+))")))
        return false;
    const std::string info = "/proc/asound/card" + match[1].str() + "/midi" + match[2].str();
    const std::regex owner("Owner PID *: *" + std::to_string(pid) + "\\b");
    return waitUntil([&] { return std::regex_search(readFile(info), owner) && waitsInPoll(pid); });
}

// Waits until the sequencer client named `client` (aseqdump, arecordmidi)
// has a port that another port is connected to: it has subscribed.
inline bool waitForSubscription(const std::string& client)
{
    return waitUntil([&] {
        const std::string clients = readFile("/proc/asound/seq/clients");
        const std::size_t start = clients.find(": \"" + client + "\"");
        if (start == std::string::npos)
            return false;
        const std::size_t end = clients.find("\nClient ", start);
        return clients.substr(start, end - start).find("Connected From") != std::string::npos;
    });
}

// The bytes that reach the raw device behind a VirMIDI port while `action`
// runs (amidi -d reads them, clock and active sensing included; it ends 2 s
// after the last byte).
template <typename Action>
std::vector<std::uint8_t> rawBytesDuring(const std::string& portName, Action action)
{
    const std::string device = rawDeviceOf(portName);
    if (device.empty())
        return {};
    BackgroundCommand dump("amidi -p " + device + " -d -a -c -t 2", "raw-dump.txt");
    if (!waitForRawDeviceOpen(device, dump.pid())) {
        std::printf("amidi did not open %s\n", device.c_str());
        return {};
    }
    action();
    return hexBytes(dump.finish(std::chrono::seconds(5)));
}

// A SysEx message of `size` bytes in all (F0 ... F7) whose data bytes
// follow from `seed`, so that a shifted or dropped byte shows.
inline buffer makeSysex(std::size_t size, std::uint32_t seed = 1)
{
    buffer message(size, 0);
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 1; i + 1 < size; ++i) {
        state = state * 1103515245u + 12345u;
        message[i] = static_cast<std::uint8_t>((state >> 16) & 0x7F);
    }
    message.front() = 0xF0;
    message.back() = 0xF7;
    return message;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace vmtest
