#pragma once

#include <string>
#include <utility>
#include <variant>

namespace zelvo::sim {

// A value or the text of what went wrong. Failures of the simulated phone's
// programs travel as values; nothing throws across their threads.
template <class T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    static Result failure(std::string message) { return Result(Error{std::move(message)}); }

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    T& value() { return std::get<T>(state_); }
    const T& value() const { return std::get<T>(state_); }
    const std::string& error() const { return std::get<Error>(state_).message; }

  private:
    struct Error {
        std::string message;
    };
    explicit Result(Error error) : state_(std::move(error)) {}

    std::variant<T, Error> state_;
};

}  // namespace zelvo::sim
