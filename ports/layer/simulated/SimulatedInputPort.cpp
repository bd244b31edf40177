#include "ports/layer/simulated/SimulatedInputPort.h"

#include <utility>

namespace portlayer::simulated {

SimulatedInputPort::SimulatedInputPort(InputBufferQueue::Notify notify, InputBufferQueue::Wake wake,
                                       std::size_t fifoBytes)
    : m_buffers(std::move(notify), std::move(wake), fifoBytes)
{}

void SimulatedInputPort::start()
{
    // A driver reads short messages from the start of input on: what the
    // port got before has no running status for it.
    m_parser.forgetRunningStatus();
    m_started = true;
    m_buffers.start();
}

std::size_t SimulatedInputPort::reset()
{
    m_started = false;
    m_parser.reset();
    const std::size_t lost = m_buffers.heldBytes();
    m_buffers.returnAll();
    return lost;
}

std::size_t SimulatedInputPort::receive(const std::uint8_t* bytes, std::size_t count)
{
    // While input is stopped the parser still follows the wire (the buffers
    // take nothing then): when input starts in the middle of a SysEx, the
    // rest of it arrives as bytes without a start.
    m_parser.parse(bytes, count, m_buffers);
    return m_started ? 0 : count;
}

} // namespace portlayer::simulated
