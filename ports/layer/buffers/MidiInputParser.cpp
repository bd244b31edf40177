#include "ports/layer/buffers/MidiInputParser.h"

#include <algorithm>

#include "midi/byte_rules.h"

namespace portlayer {

namespace {

using midi::kFirstRealTime;
using midi::kSysexEnd;
using midi::kSysexStart;
constexpr std::uint8_t kFirstSystemCommon = 0xF0;

bool isStatus(std::uint8_t byte)
{
    return byte & 0x80;
}

} // namespace

void MidiInputParser::parse(const std::uint8_t* data, std::size_t size, MidiInputSink& sink)
{
    // SysEx bytes go on in runs, up to the byte that interrupts them: a
    // dump arrives in the reads' own chunks, not byte by byte.
    std::size_t runStart = 0;
    const auto endRun = [&](std::size_t end) {
        if (end > runStart)
            sink.receiveSysex(data + runStart, end - runStart);
        runStart = end;
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (m_inSysex) {
            i = std::find_if(data + i, data + size, isStatus) - data; // the data bytes of the run
            if (i == size)
                break;
        }
        const std::uint8_t byte = data[i];
        if (m_inSysex) {
            if (byte == kSysexEnd) {
                endRun(i + 1);
                m_inSysex = false;
                continue;
            }
            endRun(i);
            runStart = i + 1;
            if (byte >= kFirstRealTime) {
                realTimeByte(byte, sink);
                continue;
            }
            // Any other status byte ends the SysEx on the wire: its buffer
            // comes back here, without F7, as a driver hands it back.
            sink.receiveCut();
            m_inSysex = false;
        }
        if (byte >= kFirstRealTime) {
            realTimeByte(byte, sink);
        } else if (byte == kSysexStart || byte == kSysexEnd || (!isStatus(byte) && m_status == 0)) {
            // A SysEx, or bytes that belong to no message: a lone F7, data
            // bytes after a system common message or after a status byte
            // that starts nothing, or the rest of a SysEx whose F0 never came.
            runStart = i;
            m_inSysex = true;
            m_status = 0;
            m_dataHave = 0;
            if (byte == kSysexEnd) {
                endRun(i + 1);
                m_inSysex = false;
            }
        } else {
            shortMessageByte(byte, sink);
        }
    }
    if (m_inSysex)
        endRun(size);
}

void MidiInputParser::reset()
{
    m_inSysex = false;
    forgetRunningStatus();
}

void MidiInputParser::forgetRunningStatus()
{
    m_status = 0;
    m_dataHave = 0;
}

// The undefined real-time bytes (F9, FD) pass nothing, and so do the
// undefined F4 and F5 below: the ALSA sequencer's own parser makes no event
// of them, so a port reads the same whether it is read raw or through the
// sequencer; they carry no data that could be lost.
void MidiInputParser::realTimeByte(std::uint8_t byte, MidiInputSink& sink)
{
    if (midi::shortMessageLength(byte) == 1)
        sink.receiveShort(byte);
}

// After a status byte that cut a SysEx, the data bytes that follow are that
// status's (running status), as in the sequencer's parser and a driver's: a
// MIDI receiver cannot tell them from a note's. The cut itself has told
// that the SysEx was lost.
void MidiInputParser::shortMessageByte(std::uint8_t byte, MidiInputSink& sink)
{
    if (isStatus(byte)) {
        m_status = midi::shortMessageLength(byte) > 0 ? byte : 0;
        m_dataHave = 0; // a message broken off by this status byte is gone
    } else {
        m_data[m_dataHave++] = byte;
    }
    if (m_status == 0 || m_dataHave + 1 < midi::shortMessageLength(m_status))
        return;
    sink.receiveShort(m_status | DWORD{m_data[0]} << 8 | DWORD{m_data[1]} << 16);
    m_data[0] = m_data[1] = 0;
    m_dataHave = 0;
    // Only channel messages have running status.
    if (m_status >= kFirstSystemCommon)
        m_status = 0;
}

} // namespace portlayer
