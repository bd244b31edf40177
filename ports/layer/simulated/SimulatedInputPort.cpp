#include "ports/layer/simulated/SimulatedInputPort.h"

#include <utility>

#include "midi/byte_rules.h"

namespace portlayer::simulated {

SimulatedInputPort::SimulatedInputPort(InputBufferQueue::Notify notify, InputBufferQueue::Wake wake,
                                       std::size_t fifoBytes)
    : m_buffers(std::move(notify), std::move(wake), fifoBytes)
{}

void SimulatedInputPort::start()
{
    m_started = true;
    m_buffers.start();
}

std::size_t SimulatedInputPort::reset()
{
    m_started = false;
    m_inSysex = false;
    m_status = 0;
    m_shortCount = 0;
    const std::size_t lost = m_buffers.heldBytes();
    m_buffers.returnAll();
    return lost;
}

std::size_t SimulatedInputPort::receive(const std::uint8_t* bytes, std::size_t count)
{
    if (!m_started) {
        followSysexWhileStopped(bytes, count);
        return count;
    }
    // SysEx bytes go to the buffers in runs, split by the real-time bytes
    // that may come inside a message.
    std::size_t runStart = 0;
    const auto endRun = [&](std::size_t end) {
        if (end > runStart)
            m_buffers.receiveSysex(bytes + runStart, end - runStart);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= 0xF8) {
            // Real-time bytes pass at once, even inside a SysEx.
            endRun(i);
            runStart = i + 1;
            m_buffers.receiveShort(byte);
            continue;
        }
        if (m_inSysex && byte >= 0x80 && byte != 0xF7) {
            // Another status byte ends the SysEx early: its buffer comes
            // back here, without F7, as a driver hands it back.
            endRun(i);
            m_buffers.receiveCut();
            runStart = i;
            m_inSysex = false;
        }
        if (!m_inSysex && (byte == 0xF7 || (byte < 0x80 && m_status == 0)))
            m_inSysex = true; // bytes outside a message
        if (m_inSysex || byte == 0xF0) {
            if (!m_inSysex) {
                runStart = i;
                m_inSysex = true;
                m_status = 0;
            }
            if (byte == 0xF7) {
                endRun(i + 1);
                runStart = i + 1;
                m_inSysex = false;
            }
            continue;
        }
        runStart = i + 1;
        receiveShortByte(byte);
    }
    if (m_inSysex)
        endRun(count);
    return 0;
}

void SimulatedInputPort::followSysexWhileStopped(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte >= 0x80 && byte < 0xF8)
            m_inSysex = byte == 0xF0;
    }
    m_status = 0;
    m_shortCount = 0;
}

void SimulatedInputPort::receiveShortByte(std::uint8_t byte)
{
    if (byte >= 0x80) {
        m_status = byte;
        m_shortMessage[0] = byte;
        m_shortCount = 1;
    } else {
        if (m_shortCount == 0) {
            m_shortMessage[0] = m_status; // running status
            m_shortCount = 1;
        }
        m_shortMessage[m_shortCount++] = byte;
    }
    if (m_shortCount == static_cast<int>(midi::lengthTakingUnknownAsOne(m_status))) {
        sendShortMessage();
        m_shortCount = 0;
        if (m_status >= 0xF0)
            m_status = 0; // system common: no running status
    }
}

void SimulatedInputPort::sendShortMessage()
{
    DWORD packed = 0;
    for (int i = 0; i < m_shortCount; ++i)
        packed |= DWORD{m_shortMessage[i]} << (8 * i);
    m_buffers.receiveShort(packed);
}

} // namespace portlayer::simulated
