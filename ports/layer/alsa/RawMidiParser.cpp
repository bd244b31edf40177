#include "ports/layer/alsa/RawMidiParser.h"

#include "midi/byte_rules.h"

namespace portlayer::alsa {

namespace {

constexpr std::uint8_t kSysexStart = 0xF0;
constexpr std::uint8_t kSysexEnd = 0xF7;
constexpr std::uint8_t kFirstRealTime = 0xF8;
constexpr std::uint8_t kFirstSystemCommon = 0xF0;

bool isStatus(std::uint8_t byte)
{
    return byte & 0x80;
}

} // namespace

void RawMidiParser::parse(const std::uint8_t* data, std::size_t size, InputBufferQueue& buffers)
{
    // SysEx bytes go on in runs, up to the byte that interrupts them.
    std::size_t runStart = 0;
    const auto endRun = [&](std::size_t at) {
        if (at > runStart)
            buffers.receiveSysex(data + runStart, at - runStart);
    };
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = data[i];
        const bool inSysex = m_state != State::between;
        if (inSysex && !isStatus(byte))
            continue; // part of the run
        if (inSysex && byte == kSysexEnd) {
            endRun(i + 1);
            runStart = i + 1;
            m_state = State::between;
            continue;
        }
        endRun(i);
        runStart = i + 1;
        if (byte >= kFirstRealTime) {
            buffers.receiveShort(byte);
            continue;
        }
        if (byte == kSysexStart) {
            runStart = i; // the run starts with its F0
            m_state = State::sysex;
            m_status = 0;
            continue;
        }
        if (isStatus(byte)) {
            m_cutBy = m_state == State::sysex;
            m_state = State::between;
        }
        shortMessageByte(byte, buffers);
    }
    if (m_state != State::between)
        endRun(size);
}

void RawMidiParser::shortMessageByte(std::uint8_t byte, InputBufferQueue& buffers)
{
    if (isStatus(byte)) {
        // F7 outside a SysEx and the undefined ones start nothing.
        m_status = midi::shortMessageLength(byte) > 0 ? byte : 0;
        m_dataHave = 0;
        if (m_status == 0 && m_cutBy) {
            m_cutBy = false;
            m_state = State::cutTail;
            buffers.receiveCut();
        }
    } else if (m_status == 0) {
        return; // a data byte with no status to go with it
    } else {
        m_data[m_dataHave++] = byte;
    }
    if (m_status == 0 || m_dataHave + 1 < midi::shortMessageLength(m_status))
        return;
    buffers.receiveShort(m_status | DWORD{m_data[0]} << 8 | DWORD{m_data[1]} << 16);
    m_data[0] = m_data[1] = 0;
    m_dataHave = 0;
    // Only channel messages have running status.
    if (m_status >= kFirstSystemCommon)
        m_status = 0;
    if (m_cutBy) {
        m_cutBy = false;
        m_status = 0;
        m_state = State::cutTail;
    }
}

} // namespace portlayer::alsa
