/*
 * Converts the usage-history document between its typed form and its JSON bytes. encode builds a
 * value tree, dumps it and escapes the slashes; decode sends the bytes through parseJson, lets
 * decodeFile build the typed document, and then checks the version. The internal decoding helpers
 * report bad input by throwing, and the public functions catch that and answer with an absent
 * value or a UsageHistoryDecodeError.
 */
#include "shared/history/UsageHistoryDocument.h"

#include <stdexcept>

namespace corvane {

using nlohmann::json;
using namespace json_coding;

namespace {

// Both files nest at most four levels; anything much deeper is not ours and
// is refused before it is built.
constexpr int kHistoryDocumentMaximumNesting = 16;

// usageHistorySampleOrigin searches this table. A new origin belongs both here and in rawValue, or
// it could be written but not recognised on reading.
const UsageHistorySampleOrigin kOrigins[] = {UsageHistorySampleOrigin::carrier,
                                             UsageHistorySampleOrigin::importedLocalHistory};

// Internet date-time: a Z or an offset, no fraction of a second.
Date internetDate(const json& value, const char* key) {
    const std::string text = asString(value, key);
    // "2024-01-02T03:04:05" has 19 characters, so index 19 is the first one after the seconds; a
    // point there starts a fraction and is refused without parsing. The size test comes first to
    // keep the index in range.
    auto date = text.size() > 19 && text[19] == '.' ? std::nullopt : parseIsoDate(text);
    if (!date)
        throw DecodingError(DecodingError::Kind::dataCorrupted, key, "Expected date string to be ISO8601-formatted.");
    return *date;
}

std::optional<Date> optInternetDate(const json& o, const char* key) {
    // Absence is accepted, but a date that is present and ill-formed still throws.
    if (!has(o, key)) return std::nullopt;
    return internetDate(o.at(key), key);
}

UsageHistorySample decodeHistorySample(const json& v) {
    requireObject(v, "sample");
    UsageHistorySample s;
    s.seriesID = optString(v, "seriesID").value_or("");
    s.providerSlug = optString(v, "providerSlug").value_or("");
    s.windowKey = optString(v, "windowKey").value_or("");
    s.durationSeconds = optInt64(v, "durationSeconds");
    s.contentID = optString(v, "contentID").value_or("");
    // The observation time and the used share are the two fields a sample cannot do without; the
    // others fall back to an empty text, zero or absence.
    s.observedAt = internetDate(require(v, "observedAt"), "observedAt");
    s.usedBasisPoints = requireInt64(v, "usedBasisPoints");
    s.sourceNote = optString(v, "sourceNote");
    s.resetAt = optInternetDate(v, "resetAt");
    s.segment = optInt64(v, "segment").value_or(0);
    // Without the key the sample keeps its initial origin, carrier.
    if (has(v, "origin"))
        s.origin = nested("origin", [&] {
            return decodeRawValue(v.at("origin"), "UsageHistorySampleOrigin",
                                  [](const std::string& raw) { return usageHistorySampleOrigin(raw); });
        });
    return s;
}

UsageHistoryFile decodeFile(const json& root) {
    requireObject(root, "document");
    UsageHistoryFile f;
    // A missing version reads as 0, not as the struct's initial 1, and still passes the check in
    // decode. The text {} thus gives a document of version 0 without samples.
    f.schemaVersion = optInt64(root, "schemaVersion").value_or(0);
    if (has(root, "samples")) f.samples = decodeArray(root.at("samples"), "samples", decodeHistorySample);
    f.lastContentID = optString(root, "lastContentID");
    f.migratedLocalHistory = optBool(root, "migratedLocalHistory").value_or(false);
    return f;
}

json encodeSample(const UsageHistorySample& s) {
    json o = json::object();
    o["contentID"] = s.contentID;
    putOpt(o, "durationSeconds", s.durationSeconds);
    o["observedAt"] = isoDateString(s.observedAt);
    o["origin"] = rawValue(s.origin);
    o["providerSlug"] = s.providerSlug;
    putOptDate(o, "resetAt", s.resetAt);
    o["segment"] = s.segment;
    o["seriesID"] = s.seriesID;
    putOpt(o, "sourceNote", s.sourceNote);
    o["usedBasisPoints"] = s.usedBasisPoints;
    o["windowKey"] = s.windowKey;
    return o;
}

}  // namespace

const char* rawValue(UsageHistorySampleOrigin origin) {
    switch (origin) {
        case UsageHistorySampleOrigin::carrier: return "carrier";
        case UsageHistorySampleOrigin::importedLocalHistory: return "importedLocalHistory";
    }
    // Reached just for a value outside the enumerators.
    return "carrier";
}

std::optional<UsageHistorySampleOrigin> usageHistorySampleOrigin(std::string_view raw) {
    // Comparing through rawValue keeps one spelling for both directions.
    return caseForRawValue(kOrigins, [](UsageHistorySampleOrigin o) { return std::string_view(rawValue(o)); },
                           std::string(raw));
}

std::string UsageHistoryDecodeError::text() const {
    if (kind_ == Kind::malformed) return "malformed";
    return "futureSchema(" + std::to_string(version_) + ")";
}

namespace usage_history_document {

std::optional<std::string> encode(const UsageHistoryFile& file) {
    // nlohmann's objects keep their keys sorted, which is the file's key order.
    json root = json::object();
    putOpt(root, "lastContentID", file.lastContentID);
    root["migratedLocalHistory"] = file.migratedLocalHistory;
    json samples = json::array();
    for (const auto& s : file.samples) samples.push_back(encodeSample(s));
    root["samples"] = std::move(samples);
    // The version is written as the document holds it; setting it is up to whoever built the
    // document.
    root["schemaVersion"] = file.schemaVersion;
    std::string compact;
    try {
        compact = root.dump(-1, ' ', false, json::error_handler_t::strict);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    // The file escapes a forward slash, as the format's first writers did. A
    // slash can only stand inside a string here, and no escape contains one.
    std::string out;
    out.reserve(compact.size() + compact.size() / 16);
    std::size_t from = 0;
    for (std::size_t slash; (slash = compact.find('/', from)) != std::string::npos; from = slash + 1) {
        out.append(compact, from, slash - from);
        out += "\\/";
    }
    // Copies what follows the last slash, or the whole text when there was none.
    out.append(compact, from, std::string::npos);
    return out;
}

std::optional<json> parseJson(std::string_view bytes) {
    // The parser takes a NUL byte for the end of the text; what follows it
    // would pass unread.
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    try {
        json::parser_callback_t limit = [](int depth, json::parse_event_t, json&) {
            // Returning false would merely discard the nested value and go on parsing; throwing
            // rejects the whole text through the catch below.
            if (depth > kHistoryDocumentMaximumNesting) throw std::length_error("nesting too deep");
            return true;
        };
        return json::parse(bytes.begin(), bytes.end(), limit);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

UsageHistoryFileResult decode(std::string_view bytes) {
    auto root = parseJson(bytes);
    if (root) {
        try {
            UsageHistoryFile file = decodeFile(*root);
            // decodeFile passes over keys it does not know, so a newer document accepted here
            // would lose them when encoded again.
            if (file.schemaVersion >= 2) return UsageHistoryDecodeError::futureSchema(file.schemaVersion);
            return file;
        } catch (const std::exception&) {
            // Unreadable as a document: the version alone may still be read.
        }
        // Second try for a tree that did not fit the types. {"schemaVersion":3,"samples":[{}]}
        // fails on the missing observedAt, yet its version is readable and gives futureSchema(3);
        // with version 1 it would be malformed.
        try {
            if (root->is_object()) {
                if (auto version = optInt64(*root, "schemaVersion"); version && *version >= 2)
                    return UsageHistoryDecodeError::futureSchema(*version);
            }
        } catch (const std::exception&) {
        }
    }
    return UsageHistoryDecodeError::malformed();
}

}  // namespace usage_history_document

}  // namespace corvane
