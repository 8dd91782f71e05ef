// Text forms of colour modes, sample types and pixel formats.
#include "color/format.hpp"

#include "base/json/schema.hpp"

namespace ostrel::color {

std::string_view to_string(ColorMode mode) { return base::json::name_of(mode); }

std::string_view to_string(SampleType sample) { return base::json::name_of(sample); }

std::string to_string(const PixelFormat& format) {
  std::string out = "PixelFormat { mode: ";
  out += to_string(format.mode);
  out += ", sample: ";
  out += to_string(format.sample);
  out += ", alpha: ";
  out += format.alpha ? "true" : "false";
  out += " }";
  return out;
}

}  // namespace ostrel::color
