#include "win32/DialogStretcher.h"

namespace {

// The controls move unpainted; the dialog is painted once they all have.
constexpr UINT kMoveFlags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW;

// A rectangle in dialog units in pixels, as the dialog manager maps them.
layout::Box inPixels(HWND dialog, layout::Box units)
{
    RECT r{units.x, units.y, units.x + units.width, units.y + units.height};
    MapDialogRect(dialog, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

layout::Size sizeOf(const RECT& r)
{
    return {r.right - r.left, r.bottom - r.top};
}

} // namespace

bool DialogStretcher::record(HWND dialog, const layout::DialogLayout& layout)
{
    m_dialog = nullptr;
    m_places.clear();
    if (!recordPlaces(dialog, layout)) {
        // No control would follow the border: the dialog keeps its size.
        const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
        SetWindowLongPtrW(dialog, GWL_STYLE,
                          style & ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
        SetWindowPos(dialog, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
        return false;
    }
    m_dialog = dialog;
    return true;
}

bool DialogStretcher::recordPlaces(HWND dialog, const layout::DialogLayout& layout)
{
    const layout::ControlRow* grower = layout::findRow(layout, layout.grower);
    if (!grower)
        return false;
    // The dialog manager creates the controls in template order, each after
    // the one before in the z-order, each at its template rectangle in pixels.
    // Some then fit themselves to what they show (an etched line to its
    // edge): their own size is kept. A drop-down list's window is its closed
    // box, so its height is the template's, that of its opened list.
    std::vector<std::pair<HWND, layout::Box>> places;
    HWND child = GetWindow(dialog, GW_CHILD);
    for (const layout::ControlRow& row : layout.controls) {
        if (!child || (row.id != 0 && GetDlgCtrlID(child) != row.id))
            return false;
        RECT r;
        GetWindowRect(child, &r);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        layout::Box place{r.left, r.top, r.right - r.left, r.bottom - r.top};
        if (row.kind == layout::ControlKind::Choice)
            place.height = inPixels(dialog, layout::boxOf(row)).height;
        places.emplace_back(child, place);
        child = GetWindow(child, GW_HWNDNEXT);
    }
    if (child)
        return false;

    const layout::Box client = inPixels(dialog, {0, 0, layout.width, layout.height});
    RECT window, area;
    GetWindowRect(dialog, &window);
    GetClientRect(dialog, &area);
    const layout::Size frame{sizeOf(window).width - sizeOf(area).width, sizeOf(window).height - sizeOf(area).height};
    m_templateSize = {client.width, client.height};
    m_smallestWindow = {client.width + frame.width, client.height + frame.height};
    m_grower = places[static_cast<std::size_t>(grower - layout.controls.data())].second;
    m_places = std::move(places);
    return true;
}

void DialogStretcher::handle(UINT message, WPARAM wParam, LPARAM lParam) const
{
    if (!m_dialog)
        return;
    if (message == WM_GETMINMAXINFO) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {m_smallestWindow.width, m_smallestWindow.height};
    } else if (message == WM_SIZE && wParam != SIZE_MINIMIZED) {
        place({LOWORD(lParam), HIWORD(lParam)});
    }
}

void DialogStretcher::place(layout::Size clientSize) const
{
    const auto boxFor = [&](layout::Box place) {
        return layout::stretchedTo(place, m_grower, m_templateSize, clientSize);
    };
    // All controls move at once; then the dialog and its controls are painted
    // once, at their new places. Frames and see-through labels paint only
    // their edges and texts: what lay beneath them before is painted over too.
    HDWP moves = BeginDeferWindowPos(static_cast<int>(m_places.size()));
    for (const auto& [control, place] : m_places) {
        const layout::Box box = boxFor(place);
        if (moves)
            moves = DeferWindowPos(moves, control, nullptr, box.x, box.y, box.width, box.height, kMoveFlags);
    }
    if (!moves || !EndDeferWindowPos(moves)) {
        // Without the batch (out of memory), one by one.
        for (const auto& [control, place] : m_places) {
            const layout::Box box = boxFor(place);
            SetWindowPos(control, nullptr, box.x, box.y, box.width, box.height, kMoveFlags);
        }
    }
    RedrawWindow(m_dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
