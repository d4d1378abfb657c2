#pragma once
// A JSON value kept as written: the usage-truth sidecar in state.json is not
// ours to interpret, so numbers keep their decimal text (0.1 stays 0.1) and
// the tree survives a read and a rewrite unchanged in content.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace corvane {

class CorvaneOpaqueJSONValue {
public:
    enum class Kind { object, array, string, number, boolean, null };

    // Members sorted by key (byte order, which is Unicode scalar order for
    // UTF-8), keys unique.
    using Members = std::vector<std::pair<std::string, CorvaneOpaqueJSONValue>>;
    using Elements = std::vector<CorvaneOpaqueJSONValue>;

    // Deeper documents are refused; the core reads with the same limit.
    static constexpr std::size_t maximumDepth = 128;

    // Built, copied and destroyed in OpaqueJSON.cpp: the variant's code
    // stays out of the files that only pass values along.
    CorvaneOpaqueJSONValue();
    CorvaneOpaqueJSONValue(const CorvaneOpaqueJSONValue&);
    CorvaneOpaqueJSONValue(CorvaneOpaqueJSONValue&&) noexcept;
    CorvaneOpaqueJSONValue& operator=(const CorvaneOpaqueJSONValue&);
    CorvaneOpaqueJSONValue& operator=(CorvaneOpaqueJSONValue&&) noexcept;
    ~CorvaneOpaqueJSONValue();

    static CorvaneOpaqueJSONValue object(Members members);  // sorts; a later duplicate wins
    static CorvaneOpaqueJSONValue array(Elements elements);
    static CorvaneOpaqueJSONValue string(std::string text);
    // `text` must be a JSON number literal; absent otherwise.
    static std::optional<CorvaneOpaqueJSONValue> number(std::string_view text);
    static CorvaneOpaqueJSONValue boolean(bool value);
    static CorvaneOpaqueJSONValue null() { return CorvaneOpaqueJSONValue(); }

    Kind kind() const;
    const Members& members() const;     // object only
    const Elements& elements() const;   // array only
    const std::string& text() const;    // string, or the number's literal
    bool boolValue() const;             // boolean only
    const CorvaneOpaqueJSONValue* member(std::string_view key) const;  // object only, else null

    // Same case and equal payloads; numbers compare as decimal values
    // (1.50 equals 1.5), objects as maps, arrays element by element.
    bool operator==(const CorvaneOpaqueJSONValue& other) const;

    // Compact JSON: members in key order, numbers as read.
    std::string dump() const;
    // The value as an nlohmann tree (numbers through the JSON reader).
    nlohmann::json toJson() const;

    struct ParseResult;
    // Strict JSON text (one value, nothing after it); duplicate keys: the
    // last one wins.
    static ParseResult parse(std::string_view text);

private:
    struct Number {
        std::string text;
    };
    // Containers are shared and immutable: copies of a big tree stay cheap.
    using Value = std::variant<std::shared_ptr<const Members>, std::shared_ptr<const Elements>, std::string, Number,
                               bool, std::nullptr_t>;
    explicit CorvaneOpaqueJSONValue(Value value);
    void dumpTo(std::string& out) const;

    Value value_;
};

struct CorvaneOpaqueJSONValue::ParseResult {
    struct Error {
        std::string message;
    };
    std::optional<CorvaneOpaqueJSONValue> value;
    std::optional<Error> error;
    explicit operator bool() const { return value.has_value(); }
};

}  // namespace corvane
