#include "platform/http/proxy.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/text/quote.h"

namespace jovix::platform::http {

namespace {

std::string Env(const char* upper, const char* lower) {
  if (const char* v = std::getenv(upper); v && *v) return v;
  if (const char* v = std::getenv(lower); v && *v) return v;
  return "";
}

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

std::string ToLower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// An IPv4 or IPv6 address in network byte order.
struct Ip {
  int family = 0;  // AF_INET or AF_INET6
  unsigned char bytes[16] = {};
};

std::optional<Ip> ParseIp(const std::string& s) {
  Ip ip;
  if (inet_pton(AF_INET, s.c_str(), ip.bytes) == 1) {
    ip.family = AF_INET;
    return ip;
  }
  if (inet_pton(AF_INET6, s.c_str(), ip.bytes) == 1) {
    ip.family = AF_INET6;
    // An IPv4-mapped address compares as IPv4.
    static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(ip.bytes, mapped, 12) == 0) {
      std::memmove(ip.bytes, ip.bytes + 12, 4);
      std::memset(ip.bytes + 4, 0, 12);
      ip.family = AF_INET;
    }
    return ip;
  }
  return std::nullopt;
}

bool IsLoopback(const Ip& ip) {
  if (ip.family == AF_INET) return ip.bytes[0] == 127;
  static const unsigned char one[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return std::memcmp(ip.bytes, one, 16) == 0;
}

bool SameIp(const Ip& a, const Ip& b) {
  return a.family == b.family && std::memcmp(a.bytes, b.bytes, a.family == AF_INET ? 4 : 16) == 0;
}

bool InNet(const Ip& ip, const Ip& net, int bits) {
  if (ip.family != net.family) return false;
  for (int i = 0; bits > 0; ++i, bits -= 8) {
    unsigned char mask = bits >= 8 ? 0xff : static_cast<unsigned char>(0xff << (8 - bits));
    if ((ip.bytes[i] & mask) != (net.bytes[i] & mask)) return false;
  }
  return true;
}

// Splits "host:port" or "[v6]:port"; false when there is no port part.
bool SplitHostPort(const std::string& s, std::string& host, std::string& port) {
  if (!s.empty() && s[0] == '[') {
    auto close = s.find(']');
    if (close == std::string::npos || close + 1 >= s.size() || s[close + 1] != ':') return false;
    host = s.substr(1, close - 1);
    port = s.substr(close + 2);
    return true;
  }
  auto colon = s.rfind(':');
  if (colon == std::string::npos || s.find(':') != colon) return false;
  host = s.substr(0, colon);
  port = s.substr(colon + 1);
  return true;
}

// Whether NO_PROXY (and the loopback rule) sends addr ("host:port") direct.
bool Excluded(const std::string& no_proxy, const std::string& host_in, const std::string& port) {
  std::string host = ToLower(host_in);
  if (host == "localhost") return true;
  auto ip = ParseIp(host);
  if (ip && IsLoopback(*ip)) return true;

  size_t pos = 0;
  while (pos <= no_proxy.size()) {
    size_t comma = no_proxy.find(',', pos);
    if (comma == std::string::npos) comma = no_proxy.size();
    std::string p = ToLower(Trim(std::string_view(no_proxy).substr(pos, comma - pos)));
    pos = comma + 1;
    if (p.empty()) continue;
    if (p == "*") return true;

    // CIDR block.
    if (auto slash = p.find('/'); slash != std::string::npos) {
      auto net = ParseIp(p.substr(0, slash));
      char* end = nullptr;
      long bits = std::strtol(p.c_str() + slash + 1, &end, 10);
      int max = net && net->family == AF_INET ? 32 : 128;
      if (net && end && *end == '\0' && slash + 1 < p.size() && bits >= 0 && bits <= max) {
        if (ip && InNet(*ip, *net, static_cast<int>(bits))) return true;
      }
      continue;
    }

    std::string phost = p, pport;
    std::string h, pt;
    if (SplitHostPort(p, h, pt)) {
      if (h.empty()) continue;
      phost = h;
      pport = pt;
    } else if (p.size() > 2 && p.front() == '[' && p.back() == ']') {
      phost = p.substr(1, p.size() - 2);
    }
    if (auto pip = ParseIp(phost)) {
      if (ip && SameIp(*ip, *pip) && (pport.empty() || pport == port)) return true;
      continue;
    }
    if (phost.empty()) continue;
    // "foo.com" matches foo.com and its subdomains; ".foo.com" and
    // "*.foo.com" only the subdomains.
    if (phost.rfind("*.", 0) == 0) phost = phost.substr(1);
    bool match_host = false;
    if (phost[0] != '.') {
      match_host = true;
      phost = "." + phost;
    }
    if (EndsWith(host, phost) || (match_host && host == phost.substr(1))) {
      if (pport.empty() || pport == port) return true;
    }
  }
  return false;
}

// The proxy setting with anything before an "@" (user and password) masked,
// for error texts about a setting that does not parse.
std::string RedactUserinfo(const std::string& proxy) {
  auto at = proxy.rfind('@');
  if (at == std::string::npos) return proxy;
  auto start = proxy.find("://");
  start = start == std::string::npos || start > at ? 0 : start + 3;
  return proxy.substr(0, start) + "xxxxx" + proxy.substr(at);
}

Result<std::optional<url::URL>> ParseProxy(const std::string& proxy) {
  if (proxy.empty()) return std::optional<url::URL>();
  auto u = url::Parse(proxy);
  if (!u.ok() || u->scheme.empty() || u->host.empty()) {
    // "host:port" without a scheme means an http proxy.
    auto with = url::Parse("http://" + proxy);
    if (with.ok() && !with->host.empty()) return std::optional<url::URL>(*with);
  }
  if (!u.ok()) return errors::New("invalid proxy address " + text::Quote(RedactUserinfo(proxy)));
  if (u->scheme != "http")
    return errors::New("proxy scheme " + text::Quote(u->scheme) + " is not supported (use http)");
  return std::optional<url::URL>(*u);
}

}  // namespace

std::string DefaultPort(const std::string& scheme) {
  if (scheme == "http" || scheme == "ws") return "80";
  if (scheme == "https" || scheme == "wss") return "443";
  return "";
}

std::string CanonicalAddr(const url::URL& u) {
  std::string host = u.Hostname();
  std::string port = u.Port();
  if (port.empty()) port = DefaultPort(u.scheme);
  if (host.find(':') != std::string::npos) return "[" + host + "]:" + port;
  return host + ":" + port;
}

ProxyConfig ProxyConfig::FromEnvironment() {
  ProxyConfig c;
  c.http_proxy = Env("HTTP_PROXY", "http_proxy");
  c.https_proxy = Env("HTTPS_PROXY", "https_proxy");
  c.no_proxy = Env("NO_PROXY", "no_proxy");
  return c;
}

Result<std::optional<url::URL>> ProxyConfig::ProxyFor(const url::URL& target) const {
  const std::string* proxy = nullptr;
  if (target.scheme == "https" || target.scheme == "wss") {
    proxy = &https_proxy;
  } else if (target.scheme == "http" || target.scheme == "ws") {
    proxy = &http_proxy;
  } else {
    return std::optional<url::URL>();
  }
  if (proxy->empty()) return std::optional<url::URL>();
  std::string port = target.Port();
  if (port.empty()) port = DefaultPort(target.scheme);
  if (Excluded(no_proxy, target.Hostname(), port)) return std::optional<url::URL>();
  return ParseProxy(*proxy);
}

}  // namespace jovix::platform::http
