/*
 * Asks the user for a path with the standard Windows boxes, turning UTF-8 into wide text for them
 * and the answer back. Opening and saving share ask, which varies the flags, the default extension
 * and the starting name. The filter is rewritten by openFileNameFilter before either box opens.
 */
#include "ferrowick/win32/file_dialogs.h"

#include <commdlg.h>

#include <algorithm>

#include "win32/wide_text.h"

namespace {

// Long enough for any path Windows allows.
constexpr DWORD kPathCapacity = 32768;

std::string ask(HWND owner, const char* filter, const char* defaultExtension, bool save,
                const std::string& suggested = {})
{
    const std::wstring filters = openFileNameFilter(filter);
    const std::wstring extension = defaultExtension ? wide(defaultExtension) : std::wstring();
    std::wstring path(kPathCapacity, L'\0');
    const std::wstring start = wide(suggested);
    // At most kPathCapacity - 1 characters are copied, so the buffer always ends in a null; a
    // longer suggestion is cut.
    path.replace(0, std::min<std::size_t>(start.size(), kPathCapacity - 1), start, 0, kPathCapacity - 1);
    OPENFILENAMEW box{};
    box.lStructSize = sizeof(box);
    box.hwndOwner = owner;
    box.lpstrFilter = filters.c_str();
    box.lpstrFile = path.data();
    box.nMaxFile = kPathCapacity;
    box.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    box.Flags = OFN_EXPLORER | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    box.Flags |= save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST;
    const BOOL chosen = save ? GetSaveFileNameW(&box) : GetOpenFileNameW(&box);
    if (!chosen)
        return {};
    // The buffer keeps its full length after the call, so it is cut at the first null.
    path.resize(path.find(L'\0'));
    return utf8(path);
}

} // namespace

std::string askOpenPath(HWND owner, const char* filter)
{
    return ask(owner, filter, nullptr, false);
}

std::string askSavePath(HWND owner, const char* filter, const char* defaultExtension, const std::string& suggested)
{
    return ask(owner, filter, defaultExtension, true, suggested);
}

std::wstring openFileNameFilter(const char* filter)
{
    std::wstring result;
    std::string all = filter;
    std::size_t start = 0;
    while (start <= all.size()) {
        const std::size_t end = std::min(all.find(";;", start), all.size());
        const std::string one = all.substr(start, end - start);
        // "Dumps (*.mid *.syx)" gives the patterns "*.mid;*.syx"; an entry without brackets gets
        // "*.*".
        const std::size_t open = one.find('('), close = one.rfind(')');
        std::string patterns =
            open != std::string::npos && close > open ? one.substr(open + 1, close - open - 1) : "*.*";
        for (char& c : patterns)
            if (c == ' ')
                c = ';';
        result += wide(one) + L'\0' + wide(patterns) + L'\0';
        // After the last entry end is the text's size, so this step passes it and ends the loop.
        start = end + 2;
    }
    return result + L'\0';
}
