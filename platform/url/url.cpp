/*
 * Splits URL text into its parts, writes them back, resolves references against a base and
 * converts query strings to and from Values. Parse cuts off the fragment, then ParseNoFragment
 * takes scheme, query and authority off the rest in that order and hands what remains to
 * SetEscapedPath. Escape and Unescape do the percent coding for all parts, with a Mode that
 * selects the rules. A path is held twice: path is decoded, and raw_path keeps the escaped
 * spelling when the default escaping of path would give a different one. Code that changes path
 * should go through SetEscapedPath or AppendPath, which update both.
 */
#include "platform/url/url.h"

#include <algorithm>

#include "platform/text/quote.h"

namespace jovix::platform::url {
namespace {

// The part of a URL a text belongs to, which decides what may stay bare. A '/' stays as it is in
// kPath but becomes "%2F" in kPathSegment, kUserPassword and kQueryComponent.
enum class Mode { kPath, kPathSegment, kHost, kZone, kUserPassword, kQueryComponent, kFragment };

bool IsHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The caller must have checked c with IsHex. Other characters reach the last line and give a
// meaningless number: 'g' yields 48.
int Unhex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The cases read as a table.
// clang-format off
bool ShouldEscape(unsigned char c, Mode mode) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return false;
  // Brackets and colons must stay bare here, or an IPv6 host and its port would be escaped when
  // the URL is written.
  if (mode == Mode::kHost || mode == Mode::kZone) {
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
      case ',': case ';': case '=': case ':': case '[': case ']': case '<': case '>':
      case '"':
        return false;
    }
  }
  switch (c) {
    case '-': case '_': case '.': case '~':
      return false;
    case '$': case '&': case '+': case ',': case '/': case ':': case ';': case '=':
    case '?': case '@':
      // kHost and kZone take the default and fall through to the final return, so a '/', '?' or
      // '@' is escaped there; ':' and the like were already let through above.
      switch (mode) {
        case Mode::kPath: return c == '?';
        // ';' and ',' are escaped besides '/' and '?', so a segment keeps them as data and not as
        // separators.
        case Mode::kPathSegment: return c == '/' || c == ';' || c == ',' || c == '?';
        case Mode::kUserPassword: return c == '@' || c == '/' || c == '?' || c == ':';
        case Mode::kQueryComponent: return true;
        case Mode::kFragment: return false;
        default: break;
      }
  }
  if (mode == Mode::kFragment) {
    switch (c) {
      case '!': case '(': case ')': case '*': return false;
    }
  }
  // Reached by spaces, '%', control characters and bytes from 0x80 up, so UTF-8 text is written
  // byte by byte as percent escapes.
  return true;
}
// clang-format on

std::string Escape(std::string_view s, Mode mode) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // The bytes are read as unsigned because c >> 4 indexes kHex: 0xC3 gives 12 and 3, "%C3", while
  // a negative char would index before the table.
  for (unsigned char c : s) {
    if (!ShouldEscape(c, mode)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && mode == Mode::kQueryComponent) {
      // This is unambiguous because a real '+' is escaped in this mode: "a b+c" becomes "a+b%2Bc".
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Strict about '%' in every mode, and about bare characters in the host and zone modes. Elsewhere
// a bare character is copied even if Escape would have escaped it.
Result<std::string> Unescape(std::string_view s, Mode mode) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '%') {
      // Two characters must follow the '%'. For "%4" at i = 0 the size is 2, so the test stops
      // before reading past the end.
      if (i + 2 >= s.size() || !IsHex(s[i + 1]) || !IsHex(s[i + 2])) {
        std::string_view bad = s.substr(i, std::min<size_t>(3, s.size() - i));
        return errors::New("invalid URL escape \"" + std::string(bad) + "\"");
      }
      // In a host only non-ASCII bytes and a zone's "%25" may be escaped.
      if (mode == Mode::kHost && Unhex(s[i + 1]) < 8 && s.substr(i, 3) != "%25") {
        // A first digit below 8 means an ASCII byte, so "%2F" cannot bring a '/' into the host,
        // while "%C3" passes.
        return errors::New("invalid URL escape \"" + std::string(s.substr(i, 3)) + "\"");
      }
      out += static_cast<char>(Unhex(s[i + 1]) << 4 | Unhex(s[i + 2]));
      // The loop's own increment steps over the third character.
      i += 2;
    } else if (c == '+' && mode == Mode::kQueryComponent) {
      out += ' ';
    } else {
      // ShouldEscape is true for bytes from 0x80 up, so the range test is what lets unescaped
      // UTF-8 host names through.
      if ((mode == Mode::kHost || mode == Mode::kZone) && static_cast<unsigned char>(c) < 0x80 &&
          ShouldEscape(static_cast<unsigned char>(c), mode)) {
        return errors::New("invalid character \"" + std::string(1, c) + "\" in host name");
      }
      out += c;
    }
  }
  return out;
}

// Whether s is a valid escaped form in mode (reserved characters allowed).
// The cases read as a table.
// clang-format off
bool ValidEncoded(std::string_view s, Mode mode) {
  // '%' passes without a look at its digits, so a true result does not mean the text decodes.
  // EscapedPath runs Unescape afterwards for that reason.
  for (unsigned char c : s) {
    switch (c) {
      case '!': case '$': case '&': case '\'': case '(': case ')': case '*': case '+':
      case ',': case ';': case '=': case ':': case '@': case '[': case ']': case '%':
        continue;
      default:
        if (ShouldEscape(c, mode)) return false;
    }
  }
  return true;
}
// clang-format on

bool ValidPort(std::string_view port) {  // ":digits" or ""
  if (port.empty()) return true;
  if (port[0] != ':') return false;
  // A lone ":" passes, since all_of is true for an empty range.
  return std::all_of(port.begin() + 1, port.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The cases read as a table.
// clang-format off
bool ValidUserinfo(std::string_view s) {
  // '@' is allowed because the caller splits at the last one, so earlier ones end up here. The
  // digits after a '%' are left to Unescape.
  for (unsigned char c : s) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) continue;
    switch (c) {
      case '-': case '.': case '_': case ':': case '~': case '!': case '$': case '&':
      case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      case '%': case '@':
        continue;
      default:
        if (c < 0x80) return false;
    }
  }
  return true;
}
// clang-format on

Result<std::string> ParseHost(std::string_view host) {
  if (!host.empty() && host[0] == '[') {
    size_t close = host.rfind(']');
    if (close == std::string_view::npos) return errors::New("missing ']' in host");
    // What follows the last bracket must be a port or nothing: "[::1]:80" leaves ":80".
    std::string_view port = host.substr(close + 1);
    if (!ValidPort(port)) {
      return errors::New("invalid port \"" + std::string(port) + "\" after host");
    }
    // An IPv6 zone ("%25eth0") is escaped in zone mode.
    size_t zone = host.substr(0, close).find("%25");
    if (zone != std::string_view::npos) {
      auto h1 = Unescape(host.substr(0, zone), Mode::kHost);
      if (!h1.ok()) return h1.error();
      // The zone part starts at "%25" itself, which decodes to '%'. "[fe80::1%25eth0]:80" is
      // joined from "[fe80::1", "%eth0" and "]:80".
      auto h2 = Unescape(host.substr(zone, close - zone), Mode::kZone);
      if (!h2.ok()) return h2.error();
      auto h3 = Unescape(host.substr(close), Mode::kHost);
      if (!h3.ok()) return h3.error();
      return *h1 + *h2 + *h3;
    }
  } else if (size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    std::string_view port = host.substr(colon);
    if (!ValidPort(port)) {
      return errors::New("invalid port \"" + std::string(port) + "\" after host");
    }
  }
  return Unescape(host, Mode::kHost);
}

// Scheme, or "" when the text has none; error for a leading ':'.
Result<std::pair<std::string, std::string_view>> SplitScheme(std::string_view raw) {
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
      // A scheme has to begin with a letter, so "1a:b" is returned whole as having none.
      if (i == 0) return std::pair<std::string, std::string_view>{"", raw};
      continue;
    }
    if (c == ':') {
      if (i == 0) return errors::New("missing protocol scheme");
      std::string scheme(raw.substr(0, i));
      // Schemes compare without regard to case, so "HTTP" is stored as "http". Converting by hand
      // keeps the locale out of it.
      std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                     [](char ch) { return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch; });
      // The second half is a view into raw and must not outlive it.
      return std::pair<std::string, std::string_view>{scheme, raw.substr(i + 1)};
    }
    // Another character before any ':' rules out a scheme, as the '/' does in "/a:b".
    return std::pair<std::string, std::string_view>{"", raw};
  }
  return std::pair<std::string, std::string_view>{"", raw};
}

// Fills u as it goes, so after an error u may hold some parts already. Parse discards it in that
// case.
Error ParseNoFragment(std::string_view raw, URL& u) {
  for (unsigned char c : raw) {
    if (c < 0x20 || c == 0x7f) return errors::New("invalid control character in URL");
  }
  // "*" is the request target that addresses a server as a whole, not a path in it.
  if (raw == "*") {
    u.path = "*";
    return {};
  }
  auto split = SplitScheme(raw);
  if (!split.ok()) return split.error();
  u.scheme = split->first;
  std::string_view rest = split->second;

  if (!rest.empty() && rest.back() == '?' && std::count(rest.begin(), rest.end(), '?') == 1) {
    u.force_query = true;
    rest.remove_suffix(1);
  } else if (size_t q = rest.find('?'); q != std::string_view::npos) {
    u.raw_query = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }

  if (rest.empty() || rest[0] != '/') {
    // A scheme not followed by '/' makes the rest opaque: "mailto:a" gives the scheme "mailto" and
    // opaque "a", with no host or path.
    if (!u.scheme.empty()) {
      u.opaque = std::string(rest);
      return {};
    }
    // "a:b/c" without a scheme would read back as a scheme.
    size_t colon = rest.find(':');
    size_t slash = rest.find('/');
    // SplitScheme has already taken anything that reads as a scheme, so this catches texts such as
    // "1a:b".
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
      return errors::New("first path segment in URL cannot contain colon");
    }
  }

  if ((!u.scheme.empty() || rest.substr(0, 3) != "///") && rest.substr(0, 2) == "//") {
    std::string_view authority = rest.substr(2);
    size_t slash = authority.find('/');
    if (slash == std::string_view::npos) {
      rest = {};
    } else {
      rest = authority.substr(slash);
      authority = authority.substr(0, slash);
    }
    // The last '@' ends the user info: "u:p@q@h" has the host "h" and the password "p@q".
    size_t at = authority.rfind('@');
    auto host = ParseHost(at == std::string_view::npos ? authority : authority.substr(at + 1));
    if (!host.ok()) return host.error();
    u.host = *host;
    if (at != std::string_view::npos) {
      std::string_view info = authority.substr(0, at);
      if (!ValidUserinfo(info)) return errors::New("invalid userinfo");
      Userinfo ui;
      size_t colon = info.find(':');
      auto name = Unescape(info.substr(0, colon), Mode::kUserPassword);
      if (!name.ok()) return name.error();
      ui.username = *name;
      // "u:@h" has an empty password and "u@h" has none; password stays unset in the second case
      // so that String can tell them apart.
      if (colon != std::string_view::npos) {
        auto pw = Unescape(info.substr(colon + 1), Mode::kUserPassword);
        if (!pw.ok()) return pw.error();
        ui.password = *pw;
      }
      u.user = std::move(ui);
    }
  }
  return u.SetEscapedPath(rest);
}

// Joins ref to the directory of base and resolves "." and "..". For "/a/b/c" and "../d" the joined
// text is "/a/b/../d" and the result "/a/d". A non-empty joined text gives a result with a leading
// '/', even if it had none.
std::string ResolvePath(const std::string& base, const std::string& ref) {
  std::string full;
  if (ref.empty()) {
    full = base;
  } else if (ref[0] != '/') {
    size_t i = base.rfind('/');
    full = (i == std::string::npos ? std::string() : base.substr(0, i + 1)) + ref;
  } else {
    full = ref;
  }
  if (full.empty()) return "";

  // dst starts with its own '/'. A rooted path adds an empty first element and a second slash, so
  // "/a" is held as "//a" until the end.
  std::string dst = "/";
  bool first = true;
  std::string_view remaining = full;
  std::string_view elem;
  bool found = true;
  while (found) {
    size_t slash = remaining.find('/');
    found = slash != std::string_view::npos;
    elem = remaining.substr(0, slash);
    remaining = found ? remaining.substr(slash + 1) : std::string_view{};
    if (elem == ".") {
      first = false;
      continue;
    }
    if (elem == "..") {
      // Leaves out the added '/' so that rfind finds the slash before the last element: "//a/b" is
      // searched as "/a/b" and cut back to "//a".
      std::string str = dst.substr(1);
      size_t index = str.rfind('/');
      dst = "/";
      if (index == std::string::npos) {
        // Nothing is left to remove, so ".." stays at the root: "/../x" gives "/x". The next
        // element needs no slash before it.
        first = true;
      } else {
        dst += str.substr(0, index);
      }
    } else {
      if (!first) dst += '/';
      dst += elem;
      first = false;
    }
  }
  // A final dot element names a directory, so "/a/b/.." gives "/a/" and not "/a".
  if (elem == "." || elem == "..") dst += '/';
  if (dst.size() > 1 && dst[1] == '/') dst.erase(0, 1);
  return dst;
}

// Repeats the key for each of its values: "a" with 1 and 2 gives "a=1&a=2". A key without values
// writes nothing.
std::string EncodeItems(
    std::vector<const std::pair<std::string, std::vector<std::string>>*> items) {
  std::string out;
  for (const auto* item : items) {
    std::string key = QueryEscape(item->first);
    for (const auto& v : item->second) {
      if (!out.empty()) out += '&';
      out += key;
      out += '=';
      out += QueryEscape(v);
    }
  }
  return out;
}

}  // namespace

// A ':' in the name is escaped, so the first bare one divides name and password when the text is
// parsed again.
std::string Userinfo::String() const {
  std::string s = Escape(username, Mode::kUserPassword);
  if (password) s += ":" + Escape(*password, Mode::kUserPassword);
  return s;
}

static std::pair<std::string, std::string> SplitHostPort(std::string_view h) {
  std::string_view port;
  size_t colon = h.rfind(':');
  // In "[::1]" the text after the last colon is "1]", which is no port, so the brackets stay whole
  // until they are stripped below.
  if (colon != std::string_view::npos && ValidPort(h.substr(colon))) {
    port = h.substr(colon + 1);
    h = h.substr(0, colon);
  }
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return {std::string(h), std::string(port)};
}

std::string URL::Hostname() const { return SplitHostPort(host).first; }

std::string URL::Port() const { return SplitHostPort(host).second; }

// Decodes before it assigns, so a failure leaves path and raw_path as they were. "/a%2Fb" decodes
// to "/a/b", whose default escaping differs, so raw_path keeps the original; for "/a%20b" the two
// agree and raw_path is empty.
Error URL::SetEscapedPath(std::string_view escaped) {
  auto p = Unescape(escaped, Mode::kPath);
  if (!p.ok()) return p.error();
  path = *p;
  raw_path = Escape(path, Mode::kPath) == escaped ? std::string() : std::string(escaped);
  return {};
}

std::string URL::EscapedPath() const {
  // raw_path is used while it still decodes to path. If path was changed on its own, the old
  // spelling is ignored and path is escaped afresh.
  if (!raw_path.empty() && ValidEncoded(raw_path, Mode::kPath)) {
    auto p = Unescape(raw_path, Mode::kPath);
    if (p.ok() && *p == path) return raw_path;
  }
  // The default escaping would turn this into "%2A".
  if (path == "*") return "*";
  return Escape(path, Mode::kPath);
}

// The form sent in a request line: no fragment, and "/" for an empty path. An opaque part starting
// with "//" gets the scheme in front so that it does not read as a path.
std::string URL::RequestURI() const {
  std::string result = opaque;
  if (result.empty()) {
    result = EscapedPath();
    if (result.empty()) result = "/";
  } else if (result.substr(0, 2) == "//") {
    result = scheme + ":" + result;
  }
  if (force_query || !raw_query.empty()) result += "?" + raw_query;
  return result;
}

std::string URL::String() const {
  std::string buf;
  if (!scheme.empty()) buf += scheme + ":";
  if (!opaque.empty()) {
    buf += opaque;
  } else {
    if (!scheme.empty() || !host.empty() || user) {
      if (!host.empty() || !path.empty() || user) buf += "//";
      if (user) buf += user->String() + "@";
      if (!host.empty()) buf += Escape(host, Mode::kHost);
    }
    std::string p = EscapedPath();
    // Without this slash the path "a" after the host "h" would read back as the host "ha".
    if (!p.empty() && p[0] != '/' && !host.empty()) buf += '/';
    if (buf.empty()) {
      // "a:b" as a relative path would read back as a scheme.
      std::string_view segment = std::string_view(p).substr(0, p.find('/'));
      if (segment.find(':') != std::string_view::npos) buf += "./";
      // A path "//x" without an authority would read back as the host "x".
      if (p.starts_with("//")) buf += "/.";
    }
    buf += p;
  }
  if (force_query || !raw_query.empty()) buf += "?" + raw_query;
  if (!fragment.empty()) buf += "#" + Escape(fragment, Mode::kFragment);
  return buf;
}

std::string URL::Redacted() const {
  if (!user || !user->password) return String();
  // The password is replaced in a copy, so this URL stays usable.
  URL copy = *this;
  copy.user->password = "xxxxx";
  return copy.String();
}

void URL::AppendPath(std::string_view op_path) {
  // Must come before path is changed, because EscapedPath compares raw_path with path.
  std::string escaped = EscapedPath();
  if (!escaped.empty() && escaped.back() == '/') escaped.pop_back();
  if (!path.empty() && path.back() == '/') path.pop_back();
  // No separator is added, so op_path has to bring its own: "/v1/" and "/x" give "/v1/x", but
  // "/v1" and "x" give "/v1x".
  escaped += Escape(op_path, Mode::kPath);
  path += op_path;
  raw_path = Escape(path, Mode::kPath) == escaped ? std::string() : escaped;
}

URL URL::ResolveReference(const URL& ref) const {
  URL out = ref;
  if (ref.scheme.empty()) out.scheme = scheme;
  // A reference with its own scheme, host or user takes nothing from the base except a missing
  // scheme; its path merely has its dot segments resolved.
  if (!ref.scheme.empty() || !ref.host.empty() || ref.user) {
    (void)out.SetEscapedPath(ResolvePath(ref.EscapedPath(), ""));
    return out;
  }
  if (!ref.opaque.empty()) {
    out.user.reset();
    out.host.clear();
    out.path.clear();
    out.raw_path.clear();
    return out;
  }
  if (ref.path.empty() && !ref.force_query && ref.raw_query.empty()) {
    out.raw_query = raw_query;
    if (ref.fragment.empty()) out.fragment = fragment;
  }
  // An opaque base has no path to merge with, so its opaque part is kept: "mailto:a" and "?q" give
  // "mailto:a?q".
  if (ref.path.empty() && !opaque.empty()) {
    out.opaque = opaque;
    out.user.reset();
    out.host.clear();
    out.path.clear();
    out.raw_path.clear();
    return out;
  }
  out.host = host;
  out.user = user;
  (void)out.SetEscapedPath(ResolvePath(EscapedPath(), ref.EscapedPath()));
  return out;
}

namespace {

// The text with the password of its user info, if any, written as "xxxxx",
// for errors about a URL that does not parse.
std::string RedactedRaw(std::string_view raw) {
  size_t start = raw.find("//");
  if (start == std::string_view::npos) return std::string(raw);
  start += 2;
  size_t end = raw.find_first_of("/?#", start);
  std::string_view authority =
      raw.substr(start, end == std::string_view::npos ? raw.npos : end - start);
  size_t at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(raw);
  size_t colon = authority.substr(0, at).find(':');
  if (colon == std::string_view::npos) return std::string(raw);
  std::string out(raw.substr(0, start + colon + 1));
  out += "xxxxx";
  out += raw.substr(start + at);
  return out;
}

}  // namespace

Result<URL> Parse(std::string_view raw) {
  URL u;
  std::string_view rest = raw;
  // Cutting at the first '#' before anything else keeps a '?', '@' or ':' in the fragment from
  // being taken for a delimiter.
  size_t hash = raw.find('#');
  Error err;
  if (hash != std::string_view::npos) {
    rest = raw.substr(0, hash);
    auto frag = Unescape(raw.substr(hash + 1), Mode::kFragment);
    if (!frag.ok()) err = frag.error();
    else u.fragment = *frag;
  }
  if (err.ok()) err = ParseNoFragment(rest, u);
  if (!err.ok()) return errors::New("parse " + text::Quote(RedactedRaw(raw)) + ": " + err.text());
  return u;
}

std::string PathEscape(std::string_view s) { return Escape(s, Mode::kPathSegment); }

// Escaping leaves dots bare, so "." and ".." would still be resolved as path steps, and an empty
// text would leave a double slash. These are refused instead.
Result<std::string> PathSegment(std::string_view s) {
  if (s.empty()) return errors::New("empty path segment");
  if (s == "." || s == "..") {
    return errors::New("invalid path segment \"" + std::string(s) + "\"");
  }
  return PathEscape(s);
}

std::string QueryEscape(std::string_view s) { return Escape(s, Mode::kQueryComponent); }

Result<std::string> QueryUnescape(std::string_view s) { return Unescape(s, Mode::kQueryComponent); }

// '+' stays a plus sign here, whereas QueryUnescape turns it into a space.
Result<std::string> PathUnescape(std::string_view s) { return Unescape(s, Mode::kPathSegment); }

// A known key gets another value and keeps its place in the order; a new one goes to the end.
void Values::Add(std::string_view key, std::string_view value) {
  for (auto& [k, vs] : items_) {
    if (k == key) {
      vs.emplace_back(value);
      return;
    }
  }
  items_.push_back({std::string(key), {std::string(value)}});
}

// Drops all earlier values of the key but leaves its place in the order unchanged.
void Values::Set(std::string_view key, std::string_view value) {
  for (auto& [k, vs] : items_) {
    if (k == key) {
      vs = {std::string(value)};
      return;
    }
  }
  items_.push_back({std::string(key), {std::string(value)}});
}

void Values::Del(std::string_view key) {
  std::erase_if(items_, [&](const auto& item) { return item.first == key; });
}

bool Values::Has(std::string_view key) const { return All(key) != nullptr; }

// Gives "" both for a missing key and for an empty first value; Has tells them apart.
std::string Values::Get(std::string_view key) const {
  const auto* vs = All(key);
  return vs && !vs->empty() ? vs->front() : std::string();
}

// The result points into items_, so it must not be kept across Add, Set or Del.
const std::vector<std::string>* Values::All(std::string_view key) const {
  for (const auto& [k, vs] : items_) {
    if (k == key) return &vs;
  }
  return nullptr;
}

std::string Values::Encode() const {
  std::vector<const std::pair<std::string, std::vector<std::string>>*> items;
  for (const auto& item : items_) items.push_back(&item);
  // Sorts pointers, which leaves items_ in insertion order for EncodeInOrder. Add and Set hold one
  // entry per key, so an unstable sort is enough, and values keep their order within a key.
  std::sort(items.begin(), items.end(), [](auto* a, auto* b) { return a->first < b->first; });
  return EncodeItems(std::move(items));
}

std::string Values::EncodeInOrder() const {
  std::vector<const std::pair<std::string, std::vector<std::string>>*> items;
  for (const auto& item : items_) items.push_back(&item);
  return EncodeItems(std::move(items));
}

// Skips a bad pair, goes on and returns the first error, so values may have gained entries even on
// failure. "a=1&b;c&d=%zz&e" adds "a" and an empty "e" and reports the semicolon. Entries already
// in values stay.
Error ParseQuery(std::string_view query, Values& values) {
  Error first;
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Tested before decoding, so "%3B" is accepted as data.
    if (pair.find(';') != std::string_view::npos) {
      if (first.ok()) first = errors::New("invalid semicolon separator in query");
      continue;
    }
    if (pair.empty()) continue;
    // The first '=' divides the pair: "a=b=c" has the key "a" and the value "b=c".
    size_t eq = pair.find('=');
    auto key = QueryUnescape(pair.substr(0, eq));
    if (!key.ok()) {
      if (first.ok()) first = key.error();
      continue;
    }
    auto value =
        QueryUnescape(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1));
    if (!value.ok()) {
      if (first.ok()) first = value.error();
      continue;
    }
    values.Add(*key, *value);
  }
  return first;
}

}  // namespace jovix::platform::url
