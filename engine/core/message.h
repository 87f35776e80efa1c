#pragma once
// Named operations: every component lists the operations it can be called by
// name (buttons, toggles, named messages) in one table beside its class:
//
//   std::span<const eng::Operation> operations() const override {
//     static const eng::Operation ops[] = {
//       eng::op<&UIController::Pause>("Pause"),
//       eng::op<&UIController::Crashed>("Crashed"),   // takes a float
//     };
//     return ops;
//   }
//
// An operation takes at most one argument: none, a 32-bit integer, a float or
// a text. An integer argument also reaches a float operation.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class Component;

using Arg = std::variant<std::monostate, std::int32_t, float, std::string>;
enum class ArgKind { None, Int, Float, Text };

ArgKind kind_of(const Arg& a);
std::string describe(const Arg& a);  // for logs and the scene dump

struct Operation {
  std::string_view name;
  ArgKind kind;
  void (*invoke)(Component& self, const Arg& arg);
};

// Converts an argument to the operation's kind; false when it cannot reach it.
bool coerce_arg(const Arg& in, ArgKind want, Arg& out);

namespace detail {
template <typename F>
struct op_traits;
template <typename C>
struct op_traits<void (C::*)()> {
  using cls = C;
  static constexpr ArgKind kind = ArgKind::None;
};
template <typename C>
struct op_traits<void (C::*)(std::int32_t)> {
  using cls = C;
  static constexpr ArgKind kind = ArgKind::Int;
};
template <typename C>
struct op_traits<void (C::*)(float)> {
  using cls = C;
  static constexpr ArgKind kind = ArgKind::Float;
};
template <typename C>
struct op_traits<void (C::*)(std::string)> {
  using cls = C;
  static constexpr ArgKind kind = ArgKind::Text;
};
template <typename C>
struct op_traits<void (C::*)(const std::string&)> {
  using cls = C;
  static constexpr ArgKind kind = ArgKind::Text;
};
}  // namespace detail

template <auto Fn>
Operation op(std::string_view name) {
  using T = detail::op_traits<decltype(Fn)>;
  using C = typename T::cls;
  return Operation{name, T::kind, [](Component& self, const Arg& arg) {
                     C& c = static_cast<C&>(self);
                     if constexpr (T::kind == ArgKind::None) {
                       (c.*Fn)();
                     } else if constexpr (T::kind == ArgKind::Int) {
                       (c.*Fn)(std::get<std::int32_t>(arg));
                     } else if constexpr (T::kind == ArgKind::Float) {
                       (c.*Fn)(std::get<float>(arg));
                     } else {
                       (c.*Fn)(std::get<std::string>(arg));
                     }
                   }};
}

// Whether a named message needs someone to receive it. A required message
// that reaches no receiver writes one line to the diagnostic log.
enum class Receiver { Required, Optional };

}  // namespace eng
