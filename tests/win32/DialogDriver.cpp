#include "tests/win32/DialogDriver.h"

namespace win32test {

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
