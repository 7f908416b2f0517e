/*
 * Turns a float into text in two steps: Shortest reduces the value to a sign, its significant
 * digits and a decimal point position, and FormatE or FormatF lays those out. Format picks the
 * layout and deals with NaN, infinities and small whole numbers before any digits are made. It is
 * a template so that the digits are chosen at the argument's own precision.
 */
#include "platform/text/float.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace jovix::platform::text {
namespace {

// value = 0.digits x 10^dp; digits empty for zero.
struct Decimal {
  bool neg = false;
  std::string digits;
  // Position of the point counted from the start of digits: 123.456 is "123456" with dp 3, and
  // 0.0001 is "1" with dp -3.
  int dp = 0;
};

template <class F>
Decimal Shortest(F v) {
  Decimal d;
  // signbit also sees the sign of -0.0, which a comparison with zero would miss.
  d.neg = std::signbit(v);
  if (v == 0) return d;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  std::string_view s(buf, res.ptr - buf);  // "d.ddde+XX"
  size_t e = s.find('e');
  for (char c : s.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  int exp = 0;
  // from_chars does not accept a leading plus sign, so it is stepped over.
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exp);
  d.dp = exp + 1;
  return d;
}

std::string FormatE(const Decimal& d) {
  std::string out = d.neg ? "-" : "";
  out += d.digits.empty() ? '0' : d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  int exp = d.digits.empty() ? 0 : d.dp - 1;
  out += 'e';
  out += exp < 0 ? '-' : '+';
  exp = std::abs(exp);
  if (exp < 10) out += '0';
  out += std::to_string(exp);
  return out;
}

std::string FormatF(const Decimal& d) {
  std::string out = d.neg ? "-" : "";
  int nd = static_cast<int>(d.digits.size());
  if (d.dp > 0) {
    int m = std::min(nd, d.dp);
    out.append(d.digits, 0, m);
    out.append(d.dp - m, '0');
  } else {
    out += '0';
  }
  int prec = std::max(nd - d.dp, 0);
  if (prec > 0) {
    out += '.';
    for (int i = 1; i <= prec; ++i) {
      // Positions outside digits are zeros: 1e-7 has digits "1" and dp -6, so j runs from -6 to 0
      // and gives six zeros, then the 1.
      int j = d.dp + i - 1;
      out += (j >= 0 && j < nd) ? d.digits[j] : '0';
    }
  }
  return out;
}

template <class F>
std::string Format(F v, char fmt) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  // Whole numbers below the exponent form (counts, sizes) are their digits.
  if (fmt == 'g' && v != 0 && std::fabs(v) < 1e6 && v == std::trunc(v)) {
    char buf[16];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<long>(v));
    return std::string(buf, res.ptr);
  }
  Decimal d = Shortest(v);
  if (fmt == 'e') return FormatE(d);
  if (fmt == 'f') return FormatF(d);
  int exp = d.digits.empty() ? 0 : d.dp - 1;
  return (exp < -4 || exp >= 6) ? FormatE(d) : FormatF(d);
}

}  // namespace

std::string FormatFloat(double v, char fmt) { return Format(v, fmt); }
std::string FormatFloat(float v, char fmt) { return Format(v, fmt); }

}  // namespace jovix::platform::text
