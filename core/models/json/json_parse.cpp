#include "core/models/json/json_parse.h"

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
        json& object = *stack_.back();
        auto it = object.find(k);
        if (it != object.end()) {
            if (options_.duplicateKeys == DuplicateKeys::Reject) return fail("duplicate key \"" + k + "\"");
            *it = nullptr;  // the later value replaces the earlier one
            slot_ = &*it;
        } else {
            slot_ = &object[std::move(k)];
        }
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
