// The far end of a cable in the VM, on a raw MIDI device: the USB MIDI
// gadget's own device, or the raw side of a VirMIDI port.
//
// usage: raw-midi-cable DEVICE [--drop N | --alter N] [--capture FILE] [--span FILE] [--quiet]
//        raw-midi-cable DEVICE --send FILE
//   echo (default)  every byte read goes back out, so the cable loops back
//   --drop N        ... except byte N of the SysEx data, counted from the
//                   first F0 (byte 0), which is left out
//   --alter N       ... and byte N arrives with its lowest bit flipped
//   --capture FILE  every byte read is also appended to FILE
//   --span FILE     at the end, the seconds from the first F0 read to the
//                   last F7 read go into FILE (0 without both): the data span
//                   of an exchange, seen at the far end
//   --quiet         nothing goes back out (the output side is left alone, so
//                   that the sequencer can still write to the device)
//   --send FILE     writes FILE's bytes as fast as the device takes them, as
//                   an instrument with its own USB port sends a dump, and ends
//                   when they are out
// Echoing runs until SIGTERM. USB moves bytes far faster than MIDI and with
// no back-pressure, so both buffers are made as large as the kernel allows.

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <time.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRawBufferBytes = 1 << 20;

volatile sig_atomic_t g_stop = 0;

void enlarge(snd_rawmidi_t* stream)
{
    snd_rawmidi_params_t* params;
    snd_rawmidi_params_alloca(&params);
    snd_rawmidi_params_current(stream, params);
    snd_rawmidi_params_set_buffer_size(stream, params, kRawBufferBytes);
    if (snd_rawmidi_params(stream, params) < 0)
        std::fputs("raw-midi-cable: could not enlarge the raw MIDI buffer\n", stderr);
}

int sendFile(snd_rawmidi_t* out, const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = snd_rawmidi_write(out, bytes.data() + done, bytes.size() - done);
        if (written < 0) {
            std::fprintf(stderr, "raw-midi-cable: write: %s\n", snd_strerror(static_cast<int>(written)));
            return 1;
        }
        done += static_cast<std::size_t>(written);
    }
    snd_rawmidi_drain(out);
    return 0;
}

struct Spoiling {
    std::optional<std::size_t> drop;
    std::optional<std::size_t> alter;
    bool sysexStarted = false;
    std::size_t position = 0; // of the next SysEx data byte, from the first F0

    // False when the byte is to be left out.
    bool pass(unsigned char& byte)
    {
        if (byte == 0xF0)
            sysexStarted = true;
        if (!sysexStarted || byte >= 0xF8) // before the SysEx, or real-time
            return true;
        const std::size_t at = position++;
        if (alter && at == *alter)
            byte ^= 0x01;
        return !(drop && at == *drop);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fputs(
            "usage: raw-midi-cable DEVICE [--drop N | --alter N] [--capture FILE] [--span FILE] [--quiet] | DEVICE "
            "--send "
            "FILE\n",
            stderr);
        return 2;
    }
    const std::string device = argv[1];
    Spoiling spoiling;
    std::string capture, send, span;
    bool quiet = false;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--drop" && hasValue)
            spoiling.drop = std::strtoul(argv[++i], nullptr, 10);
        else if (option == "--alter" && hasValue)
            spoiling.alter = std::strtoul(argv[++i], nullptr, 10);
        else if (option == "--capture" && hasValue)
            capture = argv[++i];
        else if (option == "--span" && hasValue)
            span = argv[++i];
        else if (option == "--send" && hasValue)
            send = argv[++i];
        else if (option == "--quiet")
            quiet = true;
        else {
            std::fprintf(stderr, "raw-midi-cable: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    snd_rawmidi_t* in = nullptr;
    snd_rawmidi_t* out = nullptr;
    const int opened = !send.empty() ? snd_rawmidi_open(nullptr, &out, device.c_str(), 0)
                       : quiet       ? snd_rawmidi_open(&in, nullptr, device.c_str(), 0)
                                     : snd_rawmidi_open(&in, &out, device.c_str(), 0);
    if (opened < 0) {
        std::fprintf(stderr, "raw-midi-cable: %s: %s\n", device.c_str(), snd_strerror(opened));
        return 1;
    }
    if (out)
        enlarge(out);
    if (!send.empty())
        return sendFile(out, send);
    enlarge(in);

    struct sigaction stop {};
    stop.sa_handler = [](int) { g_stop = 1; };
    sigaction(SIGTERM, &stop, nullptr);
    const int captureFd = capture.empty() ? -1 : open(capture.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<pollfd> fds(static_cast<std::size_t>(snd_rawmidi_poll_descriptors_count(in)));
    snd_rawmidi_poll_descriptors(in, fds.data(), static_cast<unsigned>(fds.size()));
    snd_rawmidi_nonblock(in, 1);
    unsigned char chunk[4096];
    double firstStart = -1, lastEnd = -1;
    while (!g_stop) {
        poll(fds.data(), fds.size(), 100);
        const ssize_t got = snd_rawmidi_read(in, chunk, sizeof chunk);
        if (got <= 0)
            continue;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double seconds = now.tv_sec + now.tv_nsec / 1e9;
        if (firstStart < 0 && std::memchr(chunk, 0xF0, static_cast<std::size_t>(got)))
            firstStart = seconds;
        if (std::memchr(chunk, 0xF7, static_cast<std::size_t>(got)))
            lastEnd = seconds;
        if (captureFd >= 0 && write(captureFd, chunk, static_cast<std::size_t>(got)) != got)
            std::perror("raw-midi-cable: capture");
        std::size_t kept = 0;
        for (ssize_t i = 0; i < got; ++i)
            if (spoiling.pass(chunk[i]))
                chunk[kept++] = chunk[i];
        if (!quiet && kept > 0 && snd_rawmidi_write(out, chunk, kept) < 0)
            std::fputs("raw-midi-cable: echo failed\n", stderr);
    }
    if (captureFd >= 0)
        close(captureFd);
    if (!span.empty())
        if (FILE* file = std::fopen(span.c_str(), "w")) {
            std::fprintf(file, "%.3f\n", firstStart >= 0 && lastEnd >= firstStart ? lastEnd - firstStart : 0.0);
            std::fclose(file);
        }
    snd_rawmidi_close(in);
    if (out)
        snd_rawmidi_close(out);
    return 0;
}
