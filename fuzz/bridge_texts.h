// Every text inside a bridge record, checked the way the bindings read it.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "core/ffi/ffi_codec.h"
#include "fuzz/harnesses.h"

namespace corvane_fuzz {

// Walks a bridge value recursively and hands the strings it reaches to the probe, all under the
// one label the caller gave. The overloads call one another through optionals, vectors, payload
// variants and record fields, so nested types need no code of their own.
template <class T>
void bridge_texts(Probe& probe, const std::optional<T>& value, std::string_view what);
template <class T>
void bridge_texts(Probe& probe, const std::vector<T>& value, std::string_view what);

template <class T>
void bridge_texts(Probe& probe, const T& value, std::string_view what) {
    // A type that fits no branch, such as a number, compiles to an empty body and is skipped.
    if constexpr (std::is_same_v<T, std::string>) {
        probe.utf8(what, value);
    } else if constexpr (corvane_ffi::FfiPayloadEnum<T>) {
        std::visit([&](const auto& alt) { bridge_texts(probe, alt, what); }, value.value);
    } else if constexpr (corvane_ffi::FfiRecord<T>) {
        std::apply([&](const auto&... field) { (bridge_texts(probe, field, what), ...); }, value.ffiFields());
    }
}

template <class T>
void bridge_texts(Probe& probe, const std::optional<T>& value, std::string_view what) {
    // An empty optional has no text to check.
    if (value) bridge_texts(probe, *value, what);
}

template <class T>
void bridge_texts(Probe& probe, const std::vector<T>& value, std::string_view what) {
    for (const auto& item : value) bridge_texts(probe, item, what);
}

}  // namespace corvane_fuzz
