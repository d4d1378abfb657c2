// Drift notes: short English notes on where a provider document departs from
// the shape its parser knows. Drift never fails a parse by itself.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/connectors/connector_error.h"
#include "core/connectors/record_reading.h"

namespace corvane_connectors {

using DriftNotes = std::vector<std::string>;

enum class JsonKind { Array, Boolean, Number, Object, String };

std::string_view json_kind_name(JsonKind kind);
// Null has no kind.
std::optional<JsonKind> json_kind_of(const Json& v);

template <class Record>
struct JsonDocument {
    Json tree;
    Record record;
};

// Parses the body once into a tree, then reads the typed record from the tree.
// Either failure is ResponseParse with the reader's text.
template <class Read>
auto read_json_document(std::string_view body, Read&& read)
    -> ConnectorResult<JsonDocument<std::decay_t<decltype(read(std::declval<const Json&>()).value())>>> {
    using Record = std::decay_t<decltype(read(std::declval<const Json&>()).value())>;
    auto tree = parse_provider_json(body);
    if (!tree) return tree.error();
    auto record = read(static_cast<const Json&>(tree.value()));
    if (!record) return record.error();
    return JsonDocument<Record>{std::move(tree).value(), std::move(record).value()};
}

// Decides whether a top-level member is known (or otherwise acceptable).
using TopLevelRule = std::function<bool(const std::string& name, const Json& value)>;
TopLevelRule known_members_rule(std::vector<std::string> names);

// "unknown top-level field: {}" for every top-level member the rule refuses,
// in name order; nothing when the top level is not an object.
void note_unknown_top_level_fields(const Json& tree, DriftNotes& notes, const TopLevelRule& rule);

// Absent: nothing. Null: the null note when a replacement is given. Another
// kind than expected: "{label}: expected {kind}, got {kind}".
void check_member_kind(const Json& object, std::string_view member, std::string_view label, JsonKind expected,
                       std::optional<std::string_view> nullReplacement, DriftNotes& notes);

// Labels: "a.b", "a[3]".
std::string member_label(std::string_view parent, std::string_view member);
std::string index_label(std::string_view parent, std::size_t index);

// Parser-specific notes.
std::string missing_utilization_note(std::string_view windowMember);
std::string unavailable_reading_note(std::string_view member);
std::string missing_used_percent_note(std::string_view windowLabel);

}  // namespace corvane_connectors
