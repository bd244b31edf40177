/*
 * Checks where a live dialog's child windows really are against rectangles computed from its
 * layout table, and saves pictures of the screen as bitmap files. Both placement checks turn the
 * table's dialog units into pixels through the dialog's own font and bring each window's screen
 * rectangle into client coordinates, so the two sides can be compared. One check expects the size
 * the template gives; the other takes that size as the starting point and stretches it to the
 * present client area. Mismatches are reported as test failures that name the layout's caption and
 * the control.
 */
#include "tests/win32/DialogDriver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "layout/stretch_rule.h"

namespace win32test {

// Copies the primary monitor into a memory bitmap and writes two headers and the raw pixels, with
// no image library.
void screenshot(const std::string& name)
{
    wchar_t folder[MAX_PATH] = {};
    // The call gives 0 when the variable is unset or empty, so ordinary runs skip the delay as
    // well as the capture.
    if (GetEnvironmentVariableW(L"WIN32_SCREENSHOTS", folder, MAX_PATH) == 0)
        return;
    Sleep(300); // what was just shown has been painted (screenshots only; no test waits so)
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    // A positive height makes the rows run bottom-up, the order a BMP file uses by default, so the
    // pixels can be written unchanged. With 24 bits per pixel no colour table is needed.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while a device context holds it, so the old one goes back first.
    SelectObject(memory, old);
    // Each row is padded to a multiple of 4 bytes: a width of 1366 gives 4098 bytes of pixels and
    // a row of 4100.
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) + imageBytes,
                          0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(std::filesystem::path(folder) / (wide(name) + L".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), imageBytes);
    // A file that could not be opened is caught here too, since the stream stays failed through
    // the writes.
    EXPECT_TRUE(out.good()) << "screenshot " << name;
    // The pixels belong to the bitmap, so it has to live until they are written.
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

void expectControlsWhereTheTemplatePutsThem(HWND dialog, const layout::DialogLayout& layout, int pictureId)
{
    RECT unit{0, 0, 4, 8}; // one dialog unit each way: a quarter of the base width, an eighth of the height
    MapDialogRect(dialog, &unit);
    // Mapping 4 by 8 units and dividing keeps the fraction that mapping a single unit would round
    // away: a base width of 6 pixels gives a tolerance of 1.5.
    const double unitX = unit.right / 4.0, unitY = unit.bottom / 8.0;

    RECT client{0, 0, layout.width, layout.height};
    MapDialogRect(dialog, &client);
    RECT actualClient;
    GetClientRect(dialog, &actualClient);
    EXPECT_NEAR(actualClient.right, client.right, unitX) << layout.caption;
    EXPECT_NEAR(actualClient.bottom, client.bottom, unitY) << layout.caption;

    for (const layout::ControlRow& row : layout.controls) {
        // A picture row without an identifier is looked up under the caller's; other rows without
        // one are skipped, as there is nothing to find them by.
        const int id = row.kind == layout::ControlKind::Picture && row.id == 0 ? pictureId : row.id;
        if (id == 0)
            continue;
        const HWND control = GetDlgItem(dialog, id);
        // A missing control ends the whole check here, leaving later rows uncompared.
        ASSERT_NE(control, nullptr) << layout.caption << ": control " << id;
        RECT expected{row.x, row.y, row.x + row.width, row.y + row.height};
        MapDialogRect(dialog, &expected);
        RECT actual;
        GetWindowRect(control, &actual);
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&actual), 2);
        const std::string what = std::string(layout.caption) + ": control " + std::to_string(id);
        EXPECT_NEAR(actual.left, expected.left, unitX) << what;
        EXPECT_NEAR(actual.top, expected.top, unitY) << what;
        EXPECT_NEAR(actual.right, expected.right, unitX) << what;
        if (row.kind != layout::ControlKind::Choice) {
            EXPECT_NEAR(actual.bottom, expected.bottom, unitY) << what;
        }
    }
}

namespace {

// Maps the corners and then subtracts, so a width is the distance between two rounded edges and
// may differ by a pixel from the width mapped alone.
layout::Box inPixels(HWND dialog, layout::Box units)
{
    RECT r{units.x, units.y, units.x + units.width, units.y + units.height};
    MapDialogRect(dialog, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// The control's window rectangle in the dialog's client area.
RECT placeOf(HWND dialog, HWND control)
{
    RECT r;
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Within a pixel of rounding. An etched line fits its window to its edge
// (2 pixels high, 2 wider); a drop-down list's window is its closed box.
bool nearEnough(const RECT& actual, const layout::Box& expected, layout::ControlKind kind)
{
    // With an expected right edge of 200, a line may end from 198 to 202, other kinds from 199 to
    // 201.
    const int rightSlack = kind == layout::ControlKind::Line ? 2 : 1;
    const bool compareBottom = kind != layout::ControlKind::Choice && kind != layout::ControlKind::Line;
    return std::abs(actual.left - expected.x) <= 1 && std::abs(actual.top - expected.y) <= 1 &&
           std::abs(actual.right - (expected.x + expected.width)) <= rightSlack &&
           (!compareBottom || std::abs(actual.bottom - (expected.y + expected.height)) <= 1);
}

std::string describe(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

} // namespace

void expectControlsStretched(HWND dialog, const layout::DialogLayout& layout)
{
    const layout::Box client = inPixels(dialog, {0, 0, layout.width, layout.height});
    const layout::ControlRow* grower = layout::findRow(layout, layout.grower);
    // The grower's rectangle is read just below, so a layout without one must stop here.
    ASSERT_NE(grower, nullptr) << layout.caption << ": no grower";
    const layout::Box growerPlace = inPixels(dialog, layout::boxOf(*grower));
    RECT area;
    GetClientRect(dialog, &area);
    std::vector<RECT> places; // of every control, for those without an identifier
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        places.push_back(placeOf(dialog, child));

    for (const layout::ControlRow& row : layout.controls) {
        // Rows are mapped to pixels before stretching because the present client area is known in
        // pixels.
        const layout::Box expected = layout::stretchedTo(inPixels(dialog, layout::boxOf(row)), growerPlace,
                                                         {client.width, client.height}, {area.right, area.bottom});
        const std::string what = std::string(layout.caption) + ": " + (row.id ? std::to_string(row.id) : "row") +
                                 " \"" + row.text + "\" at x " + std::to_string(expected.x) + " y " +
                                 std::to_string(expected.y) + " w " + std::to_string(expected.width) + " h " +
                                 std::to_string(expected.height);
        if (row.id != 0) {
            const RECT actual = placeOf(dialog, GetDlgItem(dialog, row.id));
            EXPECT_TRUE(nearEnough(actual, expected, row.kind)) << what << ", is " << describe(actual);
        } else {
            // One control at the expected place is enough; the row's text serves the failure
            // message and is not compared.
            EXPECT_TRUE(std::any_of(places.begin(), places.end(),
                                    [&](const RECT& actual) { return nearEnough(actual, expected, row.kind); }))
                << what << ": no such control in a client area of " << area.right << "x" << area.bottom;
        }
    }
}

} // namespace win32test
