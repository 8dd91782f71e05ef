// The synthetic CMYK output profile: a device-to-Lab table sampled from the ink model and two
// Lab-to-device tables (colorimetric and perceptual) sampled from its separation, each wrapped
// as a lut16 table. Deterministic whatever the number of worker threads.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "base/parallel.hpp"
#include "cms/clut.hpp"
#include "cms/profile.hpp"
#include "cms/synth_model.hpp"

namespace ostrel::cms::synth {

// The rights notice written into generated and built-in profiles.
extern const char* const DEDICATION;

// Legacy 16-bit Lab encoding, normalised to 0..1.
math::Vec3 decode_v2(const std::array<double, 3>& u);
std::array<float, 3> encode_v2(const math::Vec3& lab);
double lab_node_legacy(std::size_t i, std::size_t n);

// fn(i) for i in 0..n on the worker pool, results in index order.
template <class T>
std::vector<T> par_map(std::size_t n, const std::function<T(std::size_t)>& fn) {
  std::vector<T> out(n);
  base::parallel_for(n, [&](std::size_t i) { out[i] = fn(i); });
  return out;
}

clut::Clut a2b_table(const CmykParams& params, const CmykModel& model);
clut::Clut b2a_table(const CmykParams& params, const CmykModel& model, const Gbd* gbd);
profile::Lut lut16(clut::Clut table);

profile::Profile cmyk_profile(const CmykParams& params);
// The coated profile with the catalogue's description.
profile::Profile coated_cmyk();

}  // namespace ostrel::cms::synth
