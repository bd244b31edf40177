#pragma once

// The backend over the ALSA sequencer: its parts share this declaration.
// alsa_backend.cpp holds the port lists, alsa_output.cpp the output ports,
// alsa_input.cpp the input ports, and alsa_reader.cpp the one reader thread
// that reads the sequencer and the raw MIDI devices and runs every input
// callback.

#include <alsa/asoundlib.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ports/layer/buffers/InputBufferQueue.h"
#include "ports/layer/buffers/PacedSysexSender.h"
#include "ports/layer/alsa/RawMidiInput.h"
#include "ports/layer/alsa/SequencerClient.h"

namespace portlayer::alsa {

// An open output port: our own sequencer port subscribed to the destination.
struct OutPort final : SysexSink {
    OutPort(SequencerClient& client, PortAddress destination, int ownPort, MidiOutProc callback, DWORD_PTR instance)
        : client(client), destination(std::move(destination)), ownPort(ownPort),
          sender(*this, [this, callback, instance](UINT message, DWORD_PTR param1) {
              if (callback)
                  callback(handle(), message, instance, param1, 0);
          })
    {}
    HMIDIOUT handle() { return reinterpret_cast<HMIDIOUT>(this); }
    bool sendChunk(const std::uint8_t* data, std::size_t size) override
    {
        return client.sendSysex(ownPort, data, size);
    }
    void flush() override { client.drainOutput(); }

    SequencerClient& client;
    const PortAddress destination;
    const int ownPort;
    PacedSysexSender sender; // last: its thread uses the fields above
};

// An open input port: our own sequencer port subscribed from the source,
// or, for a hardware port, the source's raw MIDI device.
struct InPort {
    InPort(PortAddress source, int ownPort, std::unique_ptr<RawMidiInput> raw, std::string note, MidiInProc callback,
           DWORD_PTR instance, InputBufferQueue::Wake wake)
        : source(std::move(source)), ownPort(ownPort), raw(std::move(raw)), note(std::move(note)), callback(callback),
          instance(instance),
          buffers([this](UINT message, DWORD_PTR param1, DWORD_PTR param2) { notify(message, param1, param2); },
                  std::move(wake))
    {}
    HMIDIIN handle() { return reinterpret_cast<HMIDIIN>(this); }
    void notify(UINT message, DWORD_PTR param1, DWORD_PTR param2)
    {
        if (callback)
            callback(handle(), message, instance, param1, param2);
    }

    const PortAddress source;
    const int ownPort;                 // -1 when recorded from the raw device
    std::unique_ptr<RawMidiInput> raw; // the reader thread's; released once the port has gone
    const std::string note;
    const MidiInProc callback;
    const DWORD_PTR instance;
    InputBufferQueue buffers;
    // Under the backend's mutex: what the reader thread still has to do.
    bool openReportDue = true;
    bool closeDue = false;
    bool goneDue = false;          // the source went away: give back, report MIM_CLOSE
    std::atomic<bool> gone{false}; // that has been done; the handle stays until closed
};

class AlsaBackend final : public Backend {
public:
    explicit AlsaBackend(std::unique_ptr<SequencerClient> client);
    ~AlsaBackend() override;

    UINT outGetNumDevs() override;
    MMRESULT outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps) override;
    MMRESULT outOpen(HMIDIOUT* handle, UINT deviceId, MidiOutProc callback, DWORD_PTR instance, DWORD) override;
    MMRESULT outShortMsg(HMIDIOUT handle, DWORD message) override;
    MMRESULT outPrepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outLongMsg(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outUnprepareHeader(HMIDIOUT handle, MIDIHDR* header) override;
    MMRESULT outClose(HMIDIOUT handle) override;

    UINT inGetNumDevs() override;
    MMRESULT inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps) override;
    std::string outAddress(UINT deviceId) override { return addressOf(Direction::output, deviceId); }
    std::string inAddress(UINT deviceId) override { return addressOf(Direction::input, deviceId); }
    MMRESULT inOpen(HMIDIIN* handle, UINT deviceId, MidiInProc callback, DWORD_PTR instance, DWORD) override;
    MMRESULT inPrepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inAddBuffer(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inStart(HMIDIIN handle) override;
    MMRESULT inReset(HMIDIIN handle) override;
    MMRESULT inUnprepareHeader(HMIDIIN handle, MIDIHDR* header) override;
    MMRESULT inClose(HMIDIIN handle) override;
    std::string inGetNote(HMIDIIN handle) override;

private:
    // The port list of one direction, taken at first use and again at every
    // GetNumDevs, so that indexes stay put while a caller walks the list.
    bool portAt(Direction direction, UINT deviceId, PortAddress& port);
    std::string addressOf(Direction direction, UINT deviceId);
    OutPort* findOut(HMIDIOUT handle);
    InPort* findIn(HMIDIIN handle);
    bool onReaderThread() const { return std::this_thread::get_id() == m_reader.get_id(); }
    std::string nextPortName(Direction direction);

    // The reader thread (alsa_reader.cpp).
    void wakeReader();
    void readerLoop();
    // Where a raw MIDI input's descriptors sit in the poll set.
    struct PolledRaw {
        InPort* port;
        std::size_t first;
        std::size_t count;
    };
    std::vector<pollfd> pollSet(std::vector<PolledRaw>& raws);
    void readRawPorts(const std::vector<pollfd>& fds, const std::vector<PolledRaw>& raws);
    void serviceInPorts();
    std::vector<InPort*> openInPorts();
    bool readEvents();
    void dispatch(const snd_seq_event_t& event);
    // A client or port that went away: every open port on it is gone.
    void peerLeft(int client, int port);

    const std::unique_ptr<SequencerClient> m_client;
    const int m_wakeFd;
    snd_midi_event_t* const m_decoder; // the reader thread's
    const int m_announcePort;          // ours, subscribed to 0:1; -1 without

    std::mutex m_mutex;
    std::condition_variable m_inPortClosed;
    std::vector<PortAddress> m_outputs;
    std::vector<PortAddress> m_inputs;
    bool m_outputsListed = false;
    bool m_inputsListed = false;
    std::vector<std::unique_ptr<OutPort>> m_outPorts;
    std::vector<std::unique_ptr<InPort>> m_inPorts; // removed only by the reader thread
    int m_portsOpened = 0;

    std::atomic<bool> m_stopping{false};
    std::thread m_reader; // last: it uses everything above
};

} // namespace portlayer::alsa
