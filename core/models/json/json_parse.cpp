#include "core/models/json/json_parse.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include "core/models/json/json_text.h"

namespace corvane_json {
namespace {

using json = nlohmann::json;

// Forward iterator over the text that records how far the lexer has read, so
// failures our SAX handler raises (depth, repeated key) can be placed too.
struct TrackingIterator {
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    const char* p = nullptr;
    const char** readTo = nullptr;

    reference operator*() const { return *p; }
    TrackingIterator& operator++() {
        ++p;
        *readTo = p;
        return *this;
    }
    TrackingIterator operator++(int) {
        TrackingIterator old = *this;
        ++*this;
        return old;
    }
    friend bool operator==(const TrackingIterator& a, const TrackingIterator& b) { return a.p == b.p; }
    friend bool operator!=(const TrackingIterator& a, const TrackingIterator& b) { return a.p != b.p; }
};

void place(JsonError& error, std::string_view text, std::size_t offset) {
    if (offset > text.size()) offset = text.size();
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    error.line = line;
    // Column of the last character read (the one that stopped the parser).
    error.column = offset > lineStart ? offset - lineStart : 1;
}

// nlohmann's messages start "[json.exception.parse_error.101] parse error at line 1, column 2: ".
std::string strip_library_prefix(const std::string& what) {
    auto colon = what.find(": ");
    if (what.rfind("[json.exception.", 0) == 0 && colon != std::string::npos) return what.substr(colon + 2);
    return what;
}

class TreeBuilder {
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    TreeBuilder(const ParseOptions& options, std::string_view text, const char** readTo)
        : options_(options), text_(text), readTo_(readTo) {}

    bool null() { return put(json(nullptr)); }
    bool boolean(bool v) { return put(json(v)); }
    bool number_integer(number_integer_t v) { return put(json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(json(v)); }
    bool number_float(number_float_t v, const string_t&) {
        if (!std::isfinite(v)) return fail("number out of range");
        return put(json(v));
    }
    bool string(string_t& v) { return put(json(std::move(v))); }
    bool binary(binary_t&) { return fail("binary values are not JSON"); }

    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(string_t& k) {
        auto& members = *stack_.back()->get_ptr<json::object_t*>();
        auto [it, inserted] = members.try_emplace(std::move(k));
        if (!inserted) {
            if (options_.duplicateKeys == DuplicateKeys::Reject) return fail("duplicate key \"" + it->first + "\"");
            it->second = nullptr;  // the later value replaces the earlier one
        }
        slot_ = &it->second;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) {
        if (!failed_) {
            failed_ = true;
            error_.kind = JsonErrorKind::Syntax;
            error_.message = strip_library_prefix(ex.what());
            place(error_, text_, position);
        }
        return false;
    }

    bool failed() const { return failed_; }
    JsonError takeError() { return std::move(error_); }
    json takeRoot() { return std::move(root_); }

private:
    bool fail(std::string message) {
        failed_ = true;
        error_.kind = JsonErrorKind::Syntax;
        error_.message = std::move(message);
        place(error_, text_, static_cast<std::size_t>(*readTo_ - text_.data()));
        return false;
    }

    // Stores a finished value where the parser is: the root, an array element or the pending key.
    json* store(json&& value) {
        if (stack_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }

    bool put(json&& value) {
        store(std::move(value));
        return true;
    }

    bool open(json&& container) {
        if (stack_.size() + 1 > options_.maxDepth) return fail("nesting deeper than " + std::to_string(options_.maxDepth) + " levels");
        stack_.push_back(store(std::move(container)));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }

    const ParseOptions& options_;
    std::string_view text_;
    const char** readTo_;
    json root_;
    std::vector<json*> stack_;
    json* slot_ = nullptr;
    bool failed_ = false;
    JsonError error_;
};

// ---- the fast path ----
//
// simdjson validates the whole text and writes its tape; the tree is built
// from the tape. It takes only texts whose tree it can build exactly as the
// path above would; for everything else (every failure included) it gives
// up and the path above runs, so verdicts, trees and error texts are that
// path's alone.

// simdjson reads "-0" as the integer 0, so "0" and "-0" (an unsigned and a
// signed zero in the tree) cannot be told apart on the tape. A text that may
// hold the number -0 takes the path above.
bool may_hold_negative_zero(std::string_view text) {
    // An empty view may carry a null data pointer, which memchr must not see.
    if (text.empty()) return false;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '-', static_cast<std::size_t>(end - p)))) != nullptr) {
        const bool startsToken = p == text.data() || !std::isalnum(static_cast<unsigned char>(p[-1]));
        if (startsToken && p + 1 < end && p[1] == '0') {
            const char after = p + 2 < end ? p[2] : ' ';
            if (!std::isdigit(static_cast<unsigned char>(after)) && after != '.' && after != 'e' && after != 'E') return true;
        }
        ++p;
    }
    return false;
}

// The deepest nesting the fast path builds; deeper limits take the path above,
// whose builder does not recurse.
constexpr std::size_t kFastDepthLimit = 1024;
// Texts up to this size keep the parser's buffers (about 13 bytes per byte of
// capacity) for the next text on the thread; a larger one frees them.
constexpr std::size_t kKeptFastCapacity = 32u << 10;

class FastParser {
public:
    std::optional<json> parse(std::string_view text, const ParseOptions& options) {
        if (options.maxDepth > kFastDepthLimit || may_hold_negative_zero(text)) return std::nullopt;
        if (!ready_) {
            if (parser_.allocate(4096, kFastDepthLimit + 1) != simdjson::SUCCESS) return std::nullopt;
            ready_ = true;
        }
        padded_.reserve(text.size() + simdjson::SIMDJSON_PADDING);
        padded_.assign(text);
        padded_.append(simdjson::SIMDJSON_PADDING, '\0');
        std::optional<json> tree;
        auto root = parser_.parse(padded_.data(), text.size(), /*realloc_if_needed=*/false);
        if (!root.error()) {
            json out;
            if (build(root.value_unsafe(), out, 0, options)) tree = std::move(out);
        }
        if (parser_.capacity() > kKeptFastCapacity || padded_.capacity() > kKeptFastCapacity) {
            parser_ = simdjson::dom::parser();
            ready_ = false;
            std::string().swap(padded_);
        }
        return tree;
    }

private:
    static bool build(simdjson::dom::element e, json& out, std::size_t depth, const ParseOptions& options) {
        using simdjson::dom::element_type;
        switch (e.type()) {
            case element_type::NULL_VALUE: out = nullptr; return true;
            case element_type::BOOL: out = e.get_bool().value_unsafe(); return true;
            case element_type::INT64: {
                const std::int64_t v = e.get_int64().value_unsafe();
                // Without a minus sign (the only signed zero is ruled out above).
                if (v >= 0) out = static_cast<std::uint64_t>(v);
                else out = v;
                return true;
            }
            case element_type::UINT64: out = e.get_uint64().value_unsafe(); return true;
            case element_type::DOUBLE: {
                const double v = e.get_double().value_unsafe();
                if (!std::isfinite(v)) return false;
                out = v;
                return true;
            }
            case element_type::STRING: out = std::string(e.get_string().value_unsafe()); return true;
            case element_type::ARRAY: {
                if (depth + 1 > options.maxDepth) return false;
                simdjson::dom::array array;
                if (e.get_array().get(array) != simdjson::SUCCESS) return false;
                out = json::array();
                auto& items = *out.get_ptr<json::array_t*>();
                items.reserve(array.size());
                for (auto item : array) {
                    items.emplace_back();
                    if (!build(item, items.back(), depth + 1, options)) return false;
                }
                return true;
            }
            case element_type::OBJECT: {
                if (depth + 1 > options.maxDepth) return false;
                simdjson::dom::object object;
                if (e.get_object().get(object) != simdjson::SUCCESS) return false;
                out = json::object();
                auto& members = *out.get_ptr<json::object_t*>();
                for (auto field : object) {
                    // Names mostly arrive in order, so the end is the usual place.
                    const std::size_t before = members.size();
                    auto it = members.emplace_hint(members.end(), std::piecewise_construct,
                                                   std::forward_as_tuple(field.key), std::forward_as_tuple());
                    if (members.size() == before) {
                        if (options.duplicateKeys == DuplicateKeys::Reject) return false;
                        it->second = nullptr;
                    }
                    if (!build(field.value, it->second, depth + 1, options)) return false;
                }
                return true;
            }
        }
        return false;
    }

    simdjson::dom::parser parser_;
    std::string padded_;
    bool ready_ = false;
};

}  // namespace

Result<json> parse_json_tree(std::string_view text, const ParseOptions& options) {
    // The library's messages quote the bytes it last read, which may be any
    // bytes at all; a message the core hands out must be UTF-8 whatever came in.
    auto failure = [](JsonError error) -> Result<json> {
        error.message = utf8_lossy(error.message);
        return error;
    };
    // The library would skip a byte-order mark; the document must start with its value or white space.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF && static_cast<unsigned char>(text[1]) == 0xBB &&
        static_cast<unsigned char>(text[2]) == 0xBF) {
        return JsonError{JsonErrorKind::Syntax, "byte-order mark before the value", 1, 1, {}};
    }
    // The library's lexer takes a NUL byte for the end of the input, so
    // "{}\0anything" would pass as one value. A raw NUL is never valid JSON.
    if (const auto nul = text.find('\0'); nul != std::string_view::npos) {
        JsonError error{JsonErrorKind::Syntax, "unexpected NUL byte", 0, 0, {}};
        place(error, text, nul + 1);
        return error;
    }
    {
        thread_local FastParser fast;
        if (auto tree = fast.parse(text, options)) return std::move(*tree);
    }
    const char* readTo = text.data();
    TrackingIterator first{text.data(), &readTo};
    TrackingIterator last{text.data() + text.size(), &readTo};
    TreeBuilder builder(options, text, &readTo);
    bool ok = false;
    try {
        ok = json::sax_parse(first, last, &builder, json::input_format_t::json, /*strict=*/true,
                             /*ignore_comments=*/false);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // The SAX path reports through parse_error; this is only a guard.
        JsonError error{JsonErrorKind::Syntax, e.what(), 0, 0, {}};
        place(error, text, static_cast<std::size_t>(readTo - text.data()));
        return failure(std::move(error));
    }
    if (!ok || builder.failed()) {
        if (builder.failed()) return failure(builder.takeError());
        JsonError error{JsonErrorKind::Syntax, "malformed JSON", 0, 0, {}};
        place(error, text, static_cast<std::size_t>(readTo - text.data()));
        return error;
    }
    return builder.takeRoot();
}

}  // namespace corvane_json
