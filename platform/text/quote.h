// %q text forms: a text in double quotes with its escapes (printable
// runes kept, \n \t ... escapes, \xNN for invalid bytes, \u/\U for other
// non-printable runes), and a list of texts as ["a" "b"].
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jovix::platform::text {

std::string Quote(std::string_view s);
void AppendQuoted(std::string& out, std::string_view s);
// Each text quoted, separated by one blank, in brackets; [] when empty.
std::string QuoteList(const std::vector<std::string>& list);

}  // namespace jovix::platform::text
