/*
 * Builds the backend, keeps its two port lists and tears everything down. A device id is an index
 * into the list last taken for its direction: the GetNumDevs calls replace that list, and portAt
 * resolves an id for the caps and address queries. Handles are the addresses of the port objects,
 * looked up among the open ports by findOut and findIn. m_mutex guards the lists and the open
 * ports, and is released before calling anything that locks it again.
 */
#include "ports/layer/alsa/alsa_backend.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include "ports/layer/alsa/AlsaBackend.h"
#include "ports/layer/alsa/alsa_lib_messages.h"

namespace portlayer {

namespace alsa {

namespace {

// Turns received events back into MIDI bytes, each message with its status.
snd_midi_event_t* makeDecoder()
{
    snd_midi_event_t* decoder = nullptr;
    if (snd_midi_event_new(16, &decoder) < 0)
        return nullptr;
    snd_midi_event_no_status(decoder, 1);
    return decoder;
}

} // namespace

// Members are initialised in the order the class declares them: m_client must come before
// m_announcePort, which calls it, and m_reader last, since its thread starts at once and uses the
// others.
AlsaBackend::AlsaBackend(std::unique_ptr<SequencerClient> client)
    : m_client(std::move(client)), m_wakeFd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)), m_decoder(makeDecoder()),
      m_announcePort(m_client->subscribeAnnouncements()), m_reader([this] { readerLoop(); })
{}

AlsaBackend::~AlsaBackend()
{
    std::vector<HMIDIOUT> outs;
    std::vector<HMIDIIN> ins;
    {
        // Only the handles are gathered under the lock. Closing changes the port lists, and
        // m_mutex is not recursive, so the closes run after it is released.
        std::lock_guard lock(m_mutex);
        for (auto& port : m_outPorts)
            outs.push_back(port->handle());
        for (auto& port : m_inPorts)
            ins.push_back(port->handle());
    }
    for (HMIDIOUT out : outs)
        outClose(out);
    for (HMIDIIN in : ins)
        inClose(in);
    // The inputs are closed first, while the reader thread that removes them still runs. The flag
    // is set before the wake so that the woken thread sees it, and the decoder and descriptor are
    // released only after the join.
    m_stopping = true;
    wakeReader();
    m_reader.join();
    if (m_decoder)
        snd_midi_event_free(m_decoder);
    if (m_wakeFd >= 0)
        close(m_wakeFd);
}

UINT AlsaBackend::outGetNumDevs()
{
    // Listed before m_mutex is taken, so handle lookups need not wait for the walk through the
    // sequencer's clients.
    auto ports = m_client->listPorts(Direction::output);
    std::lock_guard lock(m_mutex);
    m_outputs = std::move(ports);
    m_outputsListed = true;
    return static_cast<UINT>(m_outputs.size());
}

UINT AlsaBackend::inGetNumDevs()
{
    auto ports = m_client->listPorts(Direction::input);
    std::lock_guard lock(m_mutex);
    m_inputs = std::move(ports);
    m_inputsListed = true;
    return static_cast<UINT>(m_inputs.size());
}

bool AlsaBackend::portAt(Direction direction, UINT deviceId, PortAddress& port)
{
    bool listed;
    {
        std::lock_guard lock(m_mutex);
        listed = direction == Direction::output ? m_outputsListed : m_inputsListed;
    }
    // The lock above has ended by here because the GetNumDevs calls take it themselves.
    if (!listed) {
        if (direction == Direction::output)
            outGetNumDevs();
        else
            inGetNumDevs();
    }
    std::lock_guard lock(m_mutex);
    const auto& ports = direction == Direction::output ? m_outputs : m_inputs;
    // With three ports, ids 0 to 2 pass and 3 fails, as does 0xFFFFFFFF, the unsigned form of -1.
    // `port` is then left untouched; otherwise it gets a copy that outlives the next listing.
    if (deviceId >= ports.size())
        return false;
    port = ports[deviceId];
    return true;
}

// "20:0", as aconnect and aplaymidi show and take a port.
std::string AlsaBackend::addressOf(Direction direction, UINT deviceId)
{
    PortAddress port;
    if (!portAt(direction, deviceId, port))
        return {};
    return std::to_string(port.client) + ":" + std::to_string(port.port);
}

MMRESULT AlsaBackend::outGetDevCaps(UINT deviceId, MIDIOUTCAPSA& caps)
{
    PortAddress port;
    if (!portAt(Direction::output, deviceId, port))
        return MMSYSERR_BADDEVICEID;
    caps = MIDIOUTCAPSA{};
    caps.vDriverVersion = 0x0100;
    copyPortName(port.name, caps.szPname);
    caps.wTechnology = 1; // a MIDI hardware port, as far as callers can tell
    caps.wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT AlsaBackend::inGetDevCaps(UINT deviceId, MIDIINCAPSA& caps)
{
    PortAddress port;
    if (!portAt(Direction::input, deviceId, port))
        return MMSYSERR_BADDEVICEID;
    caps = MIDIINCAPSA{};
    caps.vDriverVersion = 0x0100;
    copyPortName(port.name, caps.szPname);
    return MMSYSERR_NOERROR;
}

// Called with m_mutex held: the name of our next own port.
std::string AlsaBackend::nextPortName(Direction direction)
{
    // One counter serves both directions and is never reset: the first input is "input 0", an
    // output after it "output 1".
    return (direction == Direction::input ? "input " : "output ") + std::to_string(m_portsOpened++);
}

// Compares addresses without dereferencing the handle, so an unknown one yields null. The lock
// ends on return; the pointer holds only as long as the port stays in m_outPorts.
OutPort* AlsaBackend::findOut(HMIDIOUT handle)
{
    std::lock_guard lock(m_mutex);
    for (auto& port : m_outPorts)
        if (port->handle() == handle)
            return port.get();
    return nullptr;
}

InPort* AlsaBackend::findIn(HMIDIIN handle)
{
    std::lock_guard lock(m_mutex);
    // A port with closeDue set stays listed until the reader thread removes it, but counts as
    // closed here. One whose source has gone is still found, since its handle lasts until closed.
    for (auto& port : m_inPorts)
        if (port->handle() == handle && !port->closeDue)
            return port.get();
    return nullptr;
}

} // namespace alsa

std::unique_ptr<Backend> makeAlsaBackend(const char* clientName)
{
    alsa::silenceAlsaLibMessages();
    auto client = alsa::SequencerClient::open(clientName);
    if (!client)
        return nullptr;
    return std::make_unique<alsa::AlsaBackend>(std::move(client));
}

} // namespace portlayer
