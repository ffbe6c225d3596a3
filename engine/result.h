#pragma once

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zelvo {

// What went wrong, wrapped so that a Result can be built from it even when
// the value and the failure have the same type.
template <class E>
struct Failure {
    E error;
};

template <class E>
Failure<std::decay_t<E>> failure(E&& error) {
    return {std::forward<E>(error)};
}

// A value or the failure that stopped it, expected-style. Failures the caller
// handles travel as values of this type, never as exceptions across threads.
// Each layer has its own failure enum (with its Spanish text in one table);
// E defaults to a plain message for small tools.
//
//   Result<int, AdbFailure> port = readForwardPort(text);
//   if (!port) show(failureText(port.error()));
template <class T, class E = std::string>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT
    Result(Failure<E> failed)                                              // NOLINT
        : state_(std::in_place_index<1>, std::move(failed.error)) {}
    static Result failure(E error) { return Result(Failure<E>{std::move(error)}); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    const T& operator*() const { return value(); }
    T valueOr(T fallback) const& { return ok() ? value() : std::move(fallback); }
    const E& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, E> state_;
};

// Success without a value, or a failure.
template <class E>
class [[nodiscard]] Result<void, E> {
  public:
    Result() = default;
    Result(Failure<E> failed) : error_(std::move(failed.error)), ok_(false) {}  // NOLINT
    static Result failure(E error) { return Result(Failure<E>{std::move(error)}); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const E& error() const { return error_; }

  private:
    E error_{};
    bool ok_ = true;
};

}  // namespace zelvo
