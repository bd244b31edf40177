#include "tests/win32/DialogDriver.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace win32test {

void screenshot(const std::string& name)
{
    wchar_t folder[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"WIN32_SCREENSHOTS", folder, MAX_PATH) == 0)
        return;
    Sleep(300); // what was just shown has been painted (screenshots only; no test waits so)
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    SelectObject(memory, old);
    const DWORD rowBytes = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageBytes = rowBytes * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) + imageBytes,
                          0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
    std::ofstream out(std::filesystem::path(folder) / (wide(name) + L".bmp"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof(file));
    out.write(reinterpret_cast<const char*>(&info.bmiHeader), sizeof(info.bmiHeader));
    out.write(static_cast<const char*>(bits), imageBytes);
    EXPECT_TRUE(out.good()) << "screenshot " << name;
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
}

void expectControlsWhereTheTemplatePutsThem(HWND dialog, const layout::DialogLayout& layout, int pictureId)
{
    RECT unit{0, 0, 4, 8}; // one dialog unit each way: a quarter of the base width, an eighth of the height
    MapDialogRect(dialog, &unit);
    const double unitX = unit.right / 4.0, unitY = unit.bottom / 8.0;

    RECT client{0, 0, layout.width, layout.height};
    MapDialogRect(dialog, &client);
    RECT actualClient;
    GetClientRect(dialog, &actualClient);
    EXPECT_NEAR(actualClient.right, client.right, unitX) << layout.caption;
    EXPECT_NEAR(actualClient.bottom, client.bottom, unitY) << layout.caption;

    for (const layout::ControlRow& row : layout.controls) {
        const int id = row.kind == layout::ControlKind::Picture && row.id == 0 ? pictureId : row.id;
        if (id == 0)
            continue;
        const HWND control = GetDlgItem(dialog, id);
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
        if (row.kind != layout::ControlKind::Choice)
            EXPECT_NEAR(actual.bottom, expected.bottom, unitY) << what;
    }
}

} // namespace win32test
