// Whole-buffer conversions: stride checks, extra-channel counts and the split into chunks of
// 8192 pixels on the worker pool (buffers below 16384 pixels stay on the calling thread).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "base/parallel.hpp"
#include "cms/transform.hpp"

namespace ostrel::cms::transform {
namespace {

constexpr std::size_t INLINE_LIMIT = 16384;
constexpr std::size_t CHUNK = 8192;

CmsError stride_error() { return CmsError::usage("pixel stride smaller than the channel count"); }

std::size_t extra_count(const Transform& t, std::size_t src_stride, std::size_t dst_stride,
                        bool copy_extra) {
  if (!copy_extra) {
    return 0;
  }
  return std::min(dst_stride - t.outputs, src_stride - t.inputs);
}

template <class S, class D, class F>
void par_rows(std::span<S> src, std::size_t src_stride, std::span<D> dst, std::size_t dst_stride,
              F&& body) {
  std::size_t n = std::min(src.size() / src_stride, dst.size() / dst_stride);
  if (n < INLINE_LIMIT) {
    body(src.first(n * src_stride), dst.first(n * dst_stride));
    return;
  }
  std::size_t chunks = (n + CHUNK - 1) / CHUNK;
  base::parallel_for(chunks, [&](std::size_t c) {
    std::size_t first = c * CHUNK;
    std::size_t count = std::min(CHUNK, n - first);
    body(src.subspan(first * src_stride, count * src_stride),
         dst.subspan(first * dst_stride, count * dst_stride));
  });
}

template <class T, class F>
void par_inplace(std::span<T> data, std::size_t stride, F&& body) {
  std::size_t n = data.size() / stride;
  if (n < INLINE_LIMIT) {
    body(data);
    return;
  }
  std::size_t chunks = (n + CHUNK - 1) / CHUNK;
  base::parallel_for(chunks, [&](std::size_t c) {
    std::size_t first = c * CHUNK;
    std::size_t count = std::min(CHUNK, n - first);
    body(data.subspan(first * stride, count * stride));
  });
}

// Samples of a byte buffer in native order, converted and written back over the same bytes.
template <class T>
std::vector<T> load(std::span<const std::uint8_t> bytes) {
  std::vector<T> out(bytes.size() / sizeof(T));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
  return out;
}

template <class T>
void store(const std::vector<T>& samples, std::span<std::uint8_t> bytes) {
  std::memcpy(bytes.data(), samples.data(), samples.size() * sizeof(T));
}

}  // namespace

CmsResult<void> Transform::convert_u8(std::span<const std::uint8_t> src, std::size_t src_stride,
                                      std::span<std::uint8_t> dst, std::size_t dst_stride,
                                      bool copy_extra) const {
  if (src_stride < inputs || dst_stride < outputs || src_stride == 0 || dst_stride == 0) {
    return std::unexpected(stride_error());
  }
  std::size_t extra = extra_count(*this, src_stride, dst_stride, copy_extra);
  par_rows(src, src_stride, dst, dst_stride,
           [&](auto s, auto d) { run_u8(s, src_stride, d, dst_stride, extra); });
  return {};
}

CmsResult<void> Transform::convert_f32(std::span<const float> src, std::size_t src_stride,
                                       std::span<float> dst, std::size_t dst_stride,
                                       bool copy_extra) const {
  if (src_stride < inputs || dst_stride < outputs || src_stride == 0 || dst_stride == 0) {
    return std::unexpected(stride_error());
  }
  std::size_t extra = extra_count(*this, src_stride, dst_stride, copy_extra);
  par_rows(src, src_stride, dst, dst_stride,
           [&](auto s, auto d) { run_f32(s, src_stride, d, dst_stride, extra); });
  return {};
}

CmsResult<void> Transform::convert_bytes_many(
    std::uint8_t sample_code,
    std::vector<std::pair<std::span<const std::uint8_t>, std::span<std::uint8_t>>> jobs,
    std::size_t src_stride, std::size_t dst_stride, bool copy_extra) const {
  if (src_stride < inputs || dst_stride < outputs || src_stride == 0 || dst_stride == 0) {
    return std::unexpected(stride_error());
  }
  std::size_t extra = extra_count(*this, src_stride, dst_stride, copy_extra);
  try {
    bool out_of_memory = false;
    std::mutex failure;
    base::parallel_for(jobs.size(), [&](std::size_t i) {
      auto [src, dst] = jobs[i];
      try {
        if (sample_code == 0) {
          run_u8(src, src_stride, dst, dst_stride, extra);
        } else if (sample_code == 1) {
          auto s = load<std::uint16_t>(src);
          auto d = load<std::uint16_t>(dst);
          run_u16(s, src_stride, d, dst_stride, extra);
          store(d, dst);
        } else {
          auto s = load<float>(src);
          auto d = load<float>(dst);
          run_f32(s, src_stride, d, dst_stride, extra);
          store(d, dst);
        }
      } catch (const std::bad_alloc&) {
        std::lock_guard lock(failure);
        out_of_memory = true;
      }
    });
    if (out_of_memory) {
      return std::unexpected(CmsError::out_of_memory());
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(CmsError::out_of_memory());
  }
  return {};
}

CmsResult<void> Transform::apply(std::span<float> data, std::size_t stride) const {
  if (stride < std::max(inputs, outputs) || stride == 0) {
    return std::unexpected(CmsError::usage("stride too small"));
  }
  bool exact = options.exact_float || std::holds_alternative<core::Exact>(core);
  par_inplace(data, stride, [&](std::span<float> chunk) {
    std::size_t n = chunk.size() / stride;
    if (exact) {
      pipeline.eval_rows(chunk.data(), stride, chunk.data(), stride, n);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      float* px = chunk.data() + i * stride;
      std::array<float, 16> out{};
      eval_fast(std::span<const float>(px, inputs), out);
      std::copy_n(out.begin(), outputs, px);
    }
  });
  return {};
}

}  // namespace ostrel::cms::transform
