#pragma once

// The daemon's one error type and the small result wrapper its operations return.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvane_syncd {

enum class SyncdErrorKind {
    Io,
    Certificate,
    Mdns,
    PemWithoutCertificate,
    NotListening,
    NoFreeHostname,
};

class SyncdError {
public:
    static SyncdError io(std::string detail) { return {SyncdErrorKind::Io, std::move(detail)}; }
    static SyncdError certificate(std::string detail) {
        return {SyncdErrorKind::Certificate, std::move(detail)};
    }
    static SyncdError mdns(std::string detail) { return {SyncdErrorKind::Mdns, std::move(detail)}; }
    static SyncdError pemWithoutCertificate() { return {SyncdErrorKind::PemWithoutCertificate, {}}; }
    static SyncdError notListening() { return {SyncdErrorKind::NotListening, {}}; }
    static SyncdError noFreeHostname() { return {SyncdErrorKind::NoFreeHostname, {}}; }

    SyncdErrorKind kind() const { return kind_; }
    // The wrapped error's own text; empty for the variants without a payload.
    const std::string& detail() const { return detail_; }
    // The display text, e.g. "I/O error: <system text>".
    std::string text() const;

private:
    SyncdError(SyncdErrorKind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
    SyncdErrorKind kind_;
    std::string detail_;
};

// A value or a SyncdError; expected failures are never thrown.
template <class T>
class SyncdResult {
public:
    SyncdResult(T value) : state_(std::move(value)) {}
    SyncdResult(SyncdError error) : state_(std::move(error)) {}

    bool ok() const { return std::holds_alternative<T>(state_); }
    explicit operator bool() const { return ok(); }
    const T& value() const& { return std::get<T>(state_); }
    T& value() & { return std::get<T>(state_); }
    T&& value() && { return std::get<T>(std::move(state_)); }
    const SyncdError& error() const { return std::get<SyncdError>(state_); }

private:
    std::variant<T, SyncdError> state_;
};

template <>
class SyncdResult<void> {
public:
    SyncdResult() = default;
    SyncdResult(SyncdError error) : error_(std::move(error)) {}

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const SyncdError& error() const { return *error_; }

private:
    std::optional<SyncdError> error_;
};

// One diagnostic line on standard error: "corvane-syncd: <message>\n", the
// message sanitised like every application log line (paths, secrets).
void log_line(std::string_view message);
// "corvane-syncd: <context>; continuing: <error text>\n" for failures the daemon survives.
void log_continuing(std::string_view context, const SyncdError& error);

}  // namespace corvane_syncd
