// Shortest round-trip decimal forms of 32- and 64-bit floats: the %v form
// ('g' style: exponent below 1e-4 and from 1e+06 on, as 2, 0.5, 1e+06) and the
// plain 'f' and 'e' forms the JSON writer builds its own rule from.
#pragma once

#include <string>

namespace jovix::platform::text {

// The shortest digits that read back as the same value at its own precision.
// 'g': exponent form when the exponent is below -4 or at least 6 ("1e+06",
// "1.5e-05"); 'f': no exponent; 'e': always an exponent ("1.5e+00").
// NaN and infinities are "NaN", "+Inf" and "-Inf".
std::string FormatFloat(double v, char fmt = 'g');
std::string FormatFloat(float v, char fmt = 'g');

}  // namespace jovix::platform::text
