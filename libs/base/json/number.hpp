// Number text of the JSON writers: the shortest decimal that reads back to the same value of the
// number's own width (a 32-bit float is formatted as a 32-bit float, never widened first), and the
// strict narrowing of JSON numbers into record fields.
#pragma once

#include <cstdint>
#include <string>

namespace ostrel::base::json {

// Appends the shortest round-trip text; an integral value keeps a ".0" so that it reads back as a
// float. Non-finite values must not reach these (writers turn them into null first).
void append_f32(std::string& out, float v);
void append_f64(std::string& out, double v);

// A JSON number (held as a double) as a 32-bit float: rounded to nearest, and beyond the float
// range an infinity, explicitly, so that the finiteness check can refuse it.
float narrow_to_f32(double v);

}  // namespace ostrel::base::json
