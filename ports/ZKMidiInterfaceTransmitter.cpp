#include "ports/ZKMidiInterfaceTransmitter.h"

#include <chrono>
#include <iostream>
#include <thread>

using namespace portlayer;

namespace {

void pauseMs(std::uint64_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Control Change 123 (All Notes Off), value 0, packed status byte lowest.
constexpr DWORD allNotesOff(unsigned channel)
{
    return 0x7BB0u | channel;
}

} // namespace

ZKMidiInterfaceTransmitter::ZKMidiInterfaceTransmitter(std::uint16_t portIndex)
{
    midiOutOpen(&m_port, portIndex, reinterpret_cast<DWORD_PTR>(&midiCompletionEntry),
                reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    m_busy = false;
    pauseMs(600);
    // All sixteen channels, then channel 1 once more.
    for (unsigned channel = 0; channel < 16; ++channel)
        midiOutShortMsg(m_port, allNotesOff(channel));
    midiOutShortMsg(m_port, allNotesOff(0));
    pauseMs(600);
}

ZKMidiInterfaceTransmitter::~ZKMidiInterfaceTransmitter()
{
    midiOutClose(m_port);
}

void ZKMidiInterfaceTransmitter::sendEvents(const EventList& events)
{
    for (const midi::event& event : events)
        sendOne(event.data(), event.size(), event.offset());
    m_busy = false;
}

void ZKMidiInterfaceTransmitter::sendMessage(const buffer& message)
{
    sendOne(message.data(), message.size(), 0);
    m_busy = false;
}

void ZKMidiInterfaceTransmitter::sendOne(const std::uint8_t* bytes, std::size_t count, std::uint16_t pauseSeconds)
{
    // The port only reads the bytes; the header type is shared with input.
    m_sendHeader.lpData = const_cast<std::uint8_t*>(bytes);
    m_sendHeader.dwBufferLength = static_cast<DWORD>(count);
    m_sendHeader.dwFlags = 0;
    m_busy = true;
    midiOutPrepareHeader(m_port, &m_sendHeader, MIDIHDR_SIZE);
    pauseMs(std::uint64_t{pauseSeconds} * 1000);
    midiOutLongMsg(m_port, &m_sendHeader, MIDIHDR_SIZE);
    pauseMs(1);
    // A port that sends in the background holds the header until the bytes
    // are on the wire: a third of a millisecond per byte.
    while (midiOutUnprepareHeader(m_port, &m_sendHeader, MIDIHDR_SIZE) == MIDIERR_STILLPLAYING) {
        std::cerr << "midiOutLongMsg() - Asynchron!!!\n";
        pauseMs(count / 3);
    }
}

void ZKMidiInterfaceTransmitter::MidiCompletion(HMIDIOUT, UINT message, DWORD_PTR, DWORD_PTR)
{
    std::cerr << "\t\t\tMidiCompletion - ";
    switch (message) {
    case MOM_OPEN: std::cerr << "MOM_OPEN:\n"; break;
    case MOM_CLOSE: std::cerr << "MOM_CLOSE:\n"; break;
    case MOM_DONE:
        std::cerr << "MOM_DONE:\n";
        m_busy = false;
        break;
    default: std::cerr << "DEFAULT: " << std::hex << message << std::dec << " !!!\n"; break;
    }
}

void ZKMidiInterfaceTransmitter::midiCompletionEntry(HMIDIOUT port, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                                     DWORD_PTR param2)
{
    reinterpret_cast<ZKMidiInterfaceTransmitter*>(instance)->MidiCompletion(port, message, param1, param2);
}
