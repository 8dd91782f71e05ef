// The cancel test and progress sink that every long operation takes, and `Cancelled`, the result
// of an operation that was asked to stop.
//
// An `Interrupt` borrows both callables: it lives no longer than they do and owns nothing. Workers
// of one operation share it by constant reference and call it from several threads at once, so
// the callables must be safe to call concurrently.
#pragma once

#include <expected>
#include <iosfwd>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace ostrel::raster {

// A non-owning reference to a callable with the signature R(Args...).
template <class Sig>
class CallableRef;

template <class R, class... Args>
class CallableRef<R(Args...)> {
 public:
  // A plain function.
  CallableRef(R (*fn)(Args...)) : object_(nullptr), fn_(fn), call_(&call_function) {}  // NOLINT

  // A captureless lambda, taken as its plain function.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, CallableRef> &&
           std::is_convertible_v<F, R (*)(Args...)>) CallableRef(F&& f)  // NOLINT
      : CallableRef(static_cast<R (*)(Args...)>(f)) {}

  // Any other callable object, borrowed; it must outlive the reference.
  template <class F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, CallableRef> &&
           !std::is_convertible_v<F, R (*)(Args...)> && std::is_invocable_r_v<R, F&, Args...>)
      CallableRef(F& f)  // NOLINT
      : object_(std::addressof(f)), fn_(nullptr), call_(&call_object<F>) {}

  R operator()(Args... args) const { return call_(*this, std::forward<Args>(args)...); }

 private:
  static R call_function(const CallableRef& self, Args... args) {
    return self.fn_(std::forward<Args>(args)...);
  }
  template <class F>
  static R call_object(const CallableRef& self, Args... args) {
    return (*static_cast<F*>(self.object_))(std::forward<Args>(args)...);
  }

  void* object_;
  R (*fn_)(Args...);
  R (*call_)(const CallableRef&, Args...);
};

// The error of an operation stopped by its cancel test.
struct Cancelled {
  std::string_view message() const { return "cancelled"; }
  friend bool operator==(Cancelled, Cancelled) = default;
};

std::ostream& operator<<(std::ostream& out, Cancelled);

// A cancel test that never asks to stop, and a progress sink that drops every report.
bool never();
void ignore(float fraction);

class Interrupt {
 public:
  Interrupt(CallableRef<bool()> cancel, CallableRef<void(float)> progress)
      : cancel_(cancel), progress_(progress) {}

  // The cancel test with `ignore` as the progress sink.
  static Interrupt cancel_only(CallableRef<bool()> cancel) { return Interrupt(cancel, ignore); }
  // Runs to the end and reports nothing: (never, ignore).
  static Interrupt uninterruptible() { return Interrupt(never, ignore); }

  // Asks the cancel test afresh: Cancelled when it answers true.
  std::expected<void, Cancelled> check() const {
    if (cancel_()) {
      return std::unexpected(Cancelled{});
    }
    return {};
  }
  bool cancelled() const { return cancel_(); }
  // Reports a fraction clamped to 0..1; NaN and infinities are dropped.
  void progress(float fraction) const;

 private:
  CallableRef<bool()> cancel_;
  CallableRef<void(float)> progress_;
};

}  // namespace ostrel::raster
