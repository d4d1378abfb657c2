#pragma once
// Text intake: the one way JSON text becomes a value tree in the core.
//
// The tree is nlohmann::json. Its three number kinds are kept apart exactly as
// written: a non-negative integer literal that fits is number_unsigned (u64), a
// negative one that fits is number_integer (i64; "-0" is i64 zero), everything
// else (a fraction or exponent, or an integer beyond 64 bits) is number_float.
// So 1 and 1.0 stay different values. Objects hold unique keys in ascending
// byte order.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/models/json/json_error.h"

namespace corvane_json {

// Each array or object opens one level; 127 levels read, a 128th fails.
inline constexpr std::size_t kMaxNestingDepth = 127;

enum class DuplicateKeys {
    LastWins,  // the later value replaces the earlier one, silently (every core document)
    Reject,    // a repeated key is a syntax failure (documents whose reader refuses repeats)
};

struct ParseOptions {
    std::size_t maxDepth = kMaxNestingDepth;
    DuplicateKeys duplicateKeys = DuplicateKeys::LastWins;
};

// Standard JSON (RFC 8259): exactly one value, surrounded only by space, tab,
// LF or CR. Failures are JsonErrorKind::Syntax with a 1-based line and column.
// Never throws; deep nesting cannot exhaust the stack.
Result<nlohmann::json> parse_json_tree(std::string_view text, const ParseOptions& options = {});

}  // namespace corvane_json
