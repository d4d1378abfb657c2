#include "core/connectors/schema_drift.h"

#include <algorithm>

namespace corvane_connectors {

std::string_view json_kind_name(JsonKind kind) {
    switch (kind) {
    case JsonKind::Array: return "array";
    case JsonKind::Boolean: return "boolean";
    case JsonKind::Number: return "number";
    case JsonKind::Object: return "object";
    case JsonKind::String: return "string";
    }
    return "";
}

std::optional<JsonKind> json_kind_of(const Json& v) {
    if (v.is_array()) return JsonKind::Array;
    if (v.is_boolean()) return JsonKind::Boolean;
    if (v.is_number()) return JsonKind::Number;
    if (v.is_object()) return JsonKind::Object;
    if (v.is_string()) return JsonKind::String;
    return std::nullopt;
}

TopLevelRule known_members_rule(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return [names = std::move(names)](const std::string& name, const Json&) {
        return std::binary_search(names.begin(), names.end(), name);
    };
}

void note_unknown_top_level_fields(const Json& tree, DriftNotes& notes, const TopLevelRule& rule) {
    if (!tree.is_object()) return;
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        if (!rule(it.key(), it.value())) notes.push_back("unknown top-level field: " + it.key());
    }
}

void check_member_kind(const Json& object, std::string_view member, std::string_view label, JsonKind expected,
                       std::optional<std::string_view> nullReplacement, DriftNotes& notes) {
    if (!object.is_object()) return;
    auto it = object.find(member);
    if (it == object.end()) return;
    auto kind = json_kind_of(*it);
    if (!kind) {
        if (nullReplacement) {
            notes.push_back(std::string(label) + ": null coerced to " + std::string(*nullReplacement));
        }
        return;
    }
    if (*kind == expected) return;
    notes.push_back(std::string(label) + ": expected " + std::string(json_kind_name(expected)) + ", got " +
                    std::string(json_kind_name(*kind)));
}

std::string member_label(std::string_view parent, std::string_view member) {
    if (parent.empty()) return std::string(member);
    std::string out(parent);
    out += '.';
    out += member;
    return out;
}

std::string index_label(std::string_view parent, std::size_t index) {
    return std::string(parent) + "[" + std::to_string(index) + "]";
}

std::string missing_utilization_note(std::string_view windowMember) {
    return std::string(windowMember) + ".utilization: missing reading; window omitted";
}

std::string unavailable_reading_note(std::string_view member) {
    return "extra_usage." + std::string(member) + ": unavailable reading";
}

std::string missing_used_percent_note(std::string_view windowLabel) {
    return std::string(windowLabel) + ".used_percent: missing reading; window omitted";
}

}  // namespace corvane_connectors
