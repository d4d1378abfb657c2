#pragma once
// Failure type shared by every core JSON reader and writer.
//
// Readers throw ReadError (the nested record readers stay short that way);
// the document entry points (parse_json_tree, canonical_json_bytes, read_document)
// hand back a Result instead, so a caller never sees an exception escape.

#include <cstddef>
#include <exception>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace corvane_json {

enum class JsonErrorKind {
    Syntax,             // text is not exactly one JSON value; carries line and column
    MissingKey,         // a required key is absent, or a tagged value has no "state"
    UnknownKey,         // a key a strict-key record does not declare
    UnknownVariant,     // unlisted name in a strict enumeration, or an unlisted tag
    WrongKind,          // a value of another JSON kind than the reader takes
    BadValue,           // integer outside its width; enumeration object without exactly one key
    WrongLength,        // a record or variant given as an array of the wrong length
    DateFailure,        // a date text that does not parse
    ConversionFailure,  // a wire-to-domain conversion refused the record; message is its text, unchanged
    InvalidFloat,       // canonical writer met a non-finite number ("invalid float value")
    InvalidText,        // canonical writer met a string that is not valid UTF-8
};

const char* to_string(JsonErrorKind kind);

struct JsonError {
    JsonErrorKind kind = JsonErrorKind::Syntax;
    // The fault itself. For ConversionFailure this is the conversion's text, untouched.
    std::string message;
    // 1-based position; only set for Syntax failures (0 otherwise).
    std::size_t line = 0;
    std::size_t column = 0;
    // Keys / indices leading to the failing value, outermost first ("providers", "0", ...).
    // Kept apart from message so conversion texts pass through unchanged.
    std::vector<std::string> path;

    // message, plus the path and position when there are any; for logs inside the core.
    std::string describe() const;
};

bool operator==(const JsonError& a, const JsonError& b);

class ReadError : public std::exception {
public:
    explicit ReadError(JsonError error) : error_(std::move(error)) {}
    ReadError(JsonErrorKind kind, std::string message) : error_{kind, std::move(message), 0, 0, {}} {}

    const JsonError& error() const noexcept { return error_; }
    JsonError& error() noexcept { return error_; }
    JsonErrorKind kind() const noexcept { return error_.kind; }
    const char* what() const noexcept override { return error_.message.c_str(); }

    // For wire-to-domain conversions: the text travels unchanged.
    static ReadError conversion(std::string text) {
        return ReadError(JsonErrorKind::ConversionFailure, std::move(text));
    }

private:
    JsonError error_;
};

// A value or a JsonError. Small on purpose: ok(), value(), error().
template <class T>
class Result {
public:
    Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    Result(JsonError error) : data_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // Throws ReadError when this holds an error.
    T& value() & {
        if (!ok()) throw ReadError(std::get<1>(data_));
        return std::get<0>(data_);
    }
    const T& value() const& {
        if (!ok()) throw ReadError(std::get<1>(data_));
        return std::get<0>(data_);
    }
    T&& value() && {
        if (!ok()) throw ReadError(std::get<1>(data_));
        return std::get<0>(std::move(data_));
    }
    const JsonError& error() const { return std::get<1>(data_); }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, JsonError> data_;
};

// Runs a reader that throws ReadError and returns its outcome as a Result.
template <class F>
auto read_document(F&& reader) -> Result<decltype(reader())> {
    try {
        return Result<decltype(reader())>(reader());
    } catch (const ReadError& e) {
        return Result<decltype(reader())>(e.error());
    }
}

}  // namespace corvane_json
