// Received text made safe for a terminal: control characters are shown in
// caret form instead of acting. C0 controls are ^@ .. ^_ (ESC is ^[, CR is
// ^M), DEL is ^?, and C1 controls (U+0080 .. U+009F) take the meta form M-^@
// .. M-^_ (U+009B, the 8-bit CSI, is M-^[). A byte that is not UTF-8 is shown
// in the same meta form of its value (0xff is M-^?, 0xe9 is M-i), so the
// result is always valid UTF-8 and pieces escaped apart cannot join into a
// control when they are printed side by side.
#pragma once

#include <string>
#include <string_view>

namespace jovix::platform::text {

// Which layout characters a text keeps: none for a single-line cell or line,
// or tab and line feed for multi-line text whose lines are shown as they are.
enum class Layout { kSingleLine, kKeepTabAndLineFeed };

std::string EscapeControls(std::string_view s, Layout layout = Layout::kSingleLine);
void AppendEscapedControls(std::string& out, std::string_view s,
                           Layout layout = Layout::kSingleLine);

}  // namespace jovix::platform::text
