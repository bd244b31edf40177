/*
 * Keeps the table of open ports and moves bytes from outputs to inputs, spoiling the stream at one
 * chosen byte if the options ask for it. Opening a port while none is open starts afresh with new
 * options, no removed devices and byte counts of zero. m_mutex guards the tables and counts, and
 * carry and remove release it before they call into a device, because the device may call the
 * client, which may come back here.
 */
#include "StandinDriver.h"

#include "InputDevice.h"
#include "OutputDevice.h"

#include <algorithm>

namespace standin {

namespace {
constexpr double kWireBytesPerSecond = 3125.0; // 31,250 baud, 10 bits a byte
}

// At 3125 bytes a second, 32 bytes take 10.24 ms.
Clock::duration wireTime(std::size_t bytes)
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes) / kWireBytesPerSecond));
}

Driver& Driver::instance()
{
    static Driver* driver = new Driver;
    return *driver;
}

Driver::Driver() : m_options(readOptions()) {}

void Driver::readOptionsIfIdle()
{
    const auto isOpen = [](const auto* device) { return device != nullptr; };
    if (std::any_of(m_outputs.begin(), m_outputs.end(), isOpen) ||
        std::any_of(m_inputs.begin(), m_inputs.end(), isOpen))
        return;
    m_options = readOptions();
    for (auto& removed : m_removed)
        removed = false;
    // The fault's position therefore counts from the first opening, and opening the other end of
    // the cable does not restart it.
    m_carried.fill(0);
}

void Driver::carry(unsigned id, const std::uint8_t* bytes, std::size_t count)
{
    std::vector<std::uint8_t> passed;
    passed.reserve(count + 1);
    bool removeNow = false;
    InputDevice* input = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (removed(id))
            return;
        for (std::size_t i = 0; i < count; ++i) {
            // The count is from zero: with faultAt 500, bytes 0 to 499 pass and the next one is
            // struck. In chunks of 32 that is the 16th call, which passes 20 bytes.
            const bool struck = m_carried[id]++ == m_options.faultAt;
            if (!struck) {
                passed.push_back(bytes[i]);
                continue;
            }
            switch (m_options.fault) {
            case Fault::Drop: break;
            // Flipping the lowest bit keeps a data byte a data byte, 0x3C becoming 0x3D; a status
            // byte passes unchanged.
            case Fault::Alter: passed.push_back(bytes[i] < 0x80 ? bytes[i] ^ 0x01 : bytes[i]); break;
            case Fault::Insert:
                passed.push_back(0x55);
                passed.push_back(bytes[i]);
                break;
            case Fault::Remove: removeNow = true; break;
            default: passed.push_back(bytes[i]); break;
            }
            // The break inside the switch leaves only the switch; this one drops the rest of the
            // chunk.
            if (removeNow)
                break;
        }
        input = m_inputs[id];
    }
    // Bytes from before the fault arrive first, so a removed device's buffer comes back holding
    // them.
    if (input && !passed.empty())
        input->receive(passed.data(), passed.size());
    if (removeNow)
        remove(id);
}

void Driver::remove(unsigned id)
{
    OutputDevice* output = nullptr;
    InputDevice* input = nullptr;
    {
        std::lock_guard lock(m_mutex);
        // Set before the devices are told, since an output's thread that wakes looks at this flag
        // to give up its message.
        m_removed[id] = true;
        output = m_outputs[id];
        input = m_inputs[id];
    }
    if (output)
        output->wake();
    if (input)
        input->giveBackAll();
}

// Either direction: a number in range, not removed, not open yet.
template <typename Device, typename Handle>
MMRESULT Driver::openDevice(std::array<Device*, kMostPorts>& open, Handle* handle, unsigned id, Client client)
{
    std::lock_guard lock(m_mutex);
    // Comes before the checks, which depend on the port count and the removed flags it may renew.
    readOptionsIfIdle();
    if (id >= ports())
        return MMSYSERR_BADDEVICEID;
    if (removed(id))
        return MMSYSERR_NODRIVER;
    if (open[id])
        return MMSYSERR_ALLOCATED;
    auto* device = new Device(*this, id, client);
    open[id] = device;
    m_handles.insert(device);
    *handle = device->handle();
    return MMSYSERR_NOERROR;
}

MMRESULT Driver::openOutput(HMIDIOUT* handle, unsigned id, Client client)
{
    return openDevice(m_outputs, handle, id, client);
}

MMRESULT Driver::openInput(HMIDIIN* handle, unsigned id, Client client)
{
    return openDevice(m_inputs, handle, id, client);
}

OutputDevice* Driver::output(HMIDIOUT handle)
{
    std::lock_guard lock(m_mutex);
    auto* device = reinterpret_cast<OutputDevice*>(handle);
    // The handle is compared but not dereferenced, so a stale or foreign value is simply not
    // found. A null handle would match an empty slot in m_outputs; it is refused because m_handles
    // holds no null.
    return m_handles.count(device) && std::count(m_outputs.begin(), m_outputs.end(), device) ? device : nullptr;
}

InputDevice* Driver::input(HMIDIIN handle)
{
    std::lock_guard lock(m_mutex);
    auto* device = reinterpret_cast<InputDevice*>(handle);
    return m_handles.count(device) && std::count(m_inputs.begin(), m_inputs.end(), device) ? device : nullptr;
}

int Driver::deviceOf(UINT_PTR idOrHandle)
{
    // Small numbers count as ids before they are tried as handles. m_mutex is not held here,
    // because output and input each lock it.
    if (idOrHandle < ports())
        return static_cast<int>(idOrHandle);
    if (OutputDevice* device = output(reinterpret_cast<HMIDIOUT>(idOrHandle)))
        return static_cast<int>(device->id());
    if (InputDevice* device = input(reinterpret_cast<HMIDIIN>(idOrHandle)))
        return static_cast<int>(device->id());
    return -1;
}

// Closed devices are not freed: a late call with their handle finds them
// missing from the open ones and is refused.
void Driver::closed(OutputDevice* device)
{
    std::lock_guard lock(m_mutex);
    // An empty slot lets the number be opened again, and once all slots are empty the next opening
    // reads the options anew.
    m_outputs[device->id()] = nullptr;
}

void Driver::closed(InputDevice* device)
{
    std::lock_guard lock(m_mutex);
    m_inputs[device->id()] = nullptr;
}

} // namespace standin
