#pragma once

// Texts from files and devices (track and instrument names, file and port
// names) can hold terminal control sequences: a crafted file must not be
// able to retitle the terminal or clear the screen. Every line the
// companions print goes through printableText.

#include <string>
#include <string_view>

namespace companion {

// Whether a line feed in the text starts a new line (our own messages of
// several lines) or is escaped too (a name, which holds one line).
enum class LineFeeds { Escaped, Kept };

// `text` as UTF-8 (a text that is not valid UTF-8 is taken as Latin-1), with
// every control character written as an escape, ESC as \x1b: the C0
// controls, DEL and the C1 controls U+0080 to U+009F.
std::string printableText(std::string_view text, LineFeeds lineFeeds = LineFeeds::Escaped);

} // namespace companion
