// The winmm backend's own thread: it passes on what winmm's callbacks
// reported, copies the recorded counts of queued buffers, and reports long
// messages done once their bytes have had their wire time.

#include "ports/layer/winmm/WinmmBackend.h"

namespace portlayer::winmm {

void WinmmBackend::deliveryLoop()
{
    while (!m_reports.stopping()) {
        Report report;
        if (m_reports.pop(report, kCountCopyInterval))
            deliver(report);
        copyRecordedCounts();
        completeDueMessages();
    }
}

// A SysEx in progress shows in our header as it does in winmm's.
void WinmmBackend::copyRecordedCounts()
{
    std::lock_guard lock(m_mutex);
    for (auto& port : m_inPorts)
        for (auto& [header, twin] : port->twins)
            if (twin->queued)
                header->dwBytesRecorded = *static_cast<volatile ::DWORD*>(&twin->winmm.dwBytesRecorded);
}

// MOM_DONE for each long message that the driver has given back and whose
// bytes have had their wire time, or that a vanished port gave back.
void WinmmBackend::completeDueMessages()
{
    struct Done {
        OutPort* port;
        MIDIHDR* header;
        std::chrono::steady_clock::time_point due;
    };
    std::vector<Done> done;
    {
        std::lock_guard lock(m_mutex);
        const auto now = std::chrono::steady_clock::now();
        for (auto& port : m_outPorts)
            for (auto& [header, twin] : port->twins)
                if (twin->queued && twin->driverDone && (twin->due <= now || port->closing)) {
                    twin->queued = false;
                    // Whole once its wire time has passed; cut by our own close
                    // before that, or by the device going away, with no count
                    // of what left.
                    header->dwBytesRecorded = !twin->cut && twin->due <= now ? header->dwBufferLength : 0;
                    header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
                    done.push_back({port.get(), header, twin->due});
                }
    }
    std::sort(done.begin(), done.end(), [](const Done& a, const Done& b) { return a.due < b.due; });
    for (const Done& message : done)
        if (message.port->callback)
            message.port->callback(message.port->handle(), MOM_DONE, message.port->instance,
                                   reinterpret_cast<DWORD_PTR>(message.header), 0);
    if (!done.empty()) {
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

void WinmmBackend::deliver(const Report& report)
{
    if (report.out)
        deliverOutput(report);
    else
        deliverInput(report);
}

void WinmmBackend::deliverOutput(const Report& report)
{
    OutPort& port = *report.out;
    if (!report.ours) {
        // winmm's MOM_DONE: the message is done once its wire time is over,
        // unless the device went away with it; a MOM_CLOSE before ours
        // means that too.
        const bool there = report.message != MOM_CLOSE && stillThere(port.device);
        std::lock_guard lock(m_mutex);
        if (port.closed || port.closing)
            return;
        if (!there && (report.message == MOM_DONE || report.message == MOM_CLOSE))
            outVanished(port);
        else if (report.message == MOM_DONE)
            if (Twin* twin = returnedTwin(port.twins, report.param1))
                twin->driverDone = true;
        return;
    }
    if (report.message == MOM_CLOSE)
        completeDueMessages(); // what a vanished port gave back comes first
    if (port.callback)
        port.callback(port.handle(), report.message, port.instance, 0, 0);
    std::lock_guard lock(m_mutex);
    if (report.message == MOM_CLOSE)
        port.closed = true;
    m_changed.notify_all();
}

void WinmmBackend::deliverInput(const Report& report)
{
    InPort& port = *report.in;
    // A buffer that comes back may be the first sign that the device went
    // away: the rest then follow it, and MIM_CLOSE after them.
    const bool there = report.ours || report.message != MIM_LONGDATA || stillThere(port.device);
    DWORD_PTR param1 = report.param1;
    bool bufferReturned = false;
    {
        std::lock_guard lock(m_mutex);
        if (port.closed || (port.closing && !report.ours))
            return;
        if (!there || (!report.ours && report.message == MIM_CLOSE))
            inVanished(port);
        // Our own MIM_OPEN and MIM_CLOSE stand for winmm's.
        if (!report.ours && (report.message == MIM_OPEN || report.message == MIM_CLOSE))
            return;
        if (report.message == MIM_LONGDATA || report.message == MIM_LONGERROR) {
            Twin* twin = returnedTwin(port.twins, report.param1);
            if (!twin)
                return;
            MIDIHDR* header = twin->ours;
            header->dwBytesRecorded = twin->winmm.dwBytesRecorded;
            header->dwFlags.store((header->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE);
            twin->queued = false;
            ++port.delivering;
            bufferReturned = true;
            param1 = reinterpret_cast<DWORD_PTR>(header);
        }
    }
    if (port.callback)
        port.callback(port.handle(), report.message, port.instance, param1, report.param2);
    std::lock_guard lock(m_mutex);
    if (bufferReturned)
        --port.delivering;
    if (report.ours && report.message == MIM_CLOSE)
        port.closed = true;
    m_changed.notify_all();
}

} // namespace portlayer::winmm
