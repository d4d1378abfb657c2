#pragma once
// What every bridge mirror shares: memberwise equality with the bridge's
// rules (NaN equals nothing, -0.0 equals +0.0, canonically equivalent texts
// are equal), a hash consistent with it, and the machinery the converters use.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane {

// Fieldless enumerations are `enum class E : std::int32_t { first = 1, ... }`
// with a specialisation naming how many cases there are.
template <class E>
struct BridgePlainEnum;

template <class E>
concept BridgePlainEnumType = requires { BridgePlainEnum<E>::count; };

template <class T>
concept BridgeRecordType = requires(const T& t) { t.bridgeFields(); };

template <class T>
concept BridgePayloadEnumType = requires(const T& t) {
    typename T::Value;
    t.value;
};

// Canonical equivalence (NFD) of two UTF-8 texts; identical bytes are equal at once.
bool bridgeTextEqual(const std::string& a, const std::string& b);
// The canonically normalised form a text is hashed by.
std::string bridgeTextHashForm(const std::string& text);
// Per-process seed of every mirror hash.
std::size_t bridgeHashSeed();

template <class T>
bool bridgeEqual(const T& a, const T& b);
template <class T>
bool bridgeEqual(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool bridgeEqual(const std::vector<T>& a, const std::vector<T>& b);

template <class... A>
bool bridgeTupleEqual(const std::tuple<A...>& a, const std::tuple<A...>& b) {
    return std::apply([&](const auto&... x) {
        return std::apply([&](const auto&... y) { return (bridgeEqual(x, y) && ...); }, b);
    }, a);
}

template <class T>
bool bridgeEqual(const T& a, const T& b) {
    if constexpr (std::is_same_v<T, std::string>) {
        return bridgeTextEqual(a, b);
    } else if constexpr (std::is_floating_point_v<T>) {
        return a == b;  // IEEE: NaN unequal to itself, -0.0 == +0.0
    } else if constexpr (BridgeRecordType<T>) {
        return bridgeTupleEqual(a.bridgeFields(), b.bridgeFields());
    } else if constexpr (BridgePayloadEnumType<T>) {
        if (a.value.index() != b.value.index()) return false;
        return std::visit(
            [&](const auto& x) {
                using Case = std::decay_t<decltype(x)>;
                return bridgeEqual(x, std::get<Case>(b.value));
            },
            a.value);
    } else {
        return a == b;
    }
}

template <class T>
bool bridgeEqual(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || bridgeEqual(*a, *b);
}

template <class T>
bool bridgeEqual(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!bridgeEqual(a[i], b[i])) return false;
    return true;
}

struct BridgeHasher {
    std::size_t state = bridgeHashSeed();
    void feedRaw(std::uint64_t v) { state ^= std::hash<std::uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (state << 6) + (state >> 2); }
};

template <class T>
void bridgeHash(BridgeHasher& h, const T& value);
template <class T>
void bridgeHash(BridgeHasher& h, const std::optional<T>& value);
template <class T>
void bridgeHash(BridgeHasher& h, const std::vector<T>& items);

template <class T>
void bridgeHash(BridgeHasher& h, const std::optional<T>& value) {
    h.feedRaw(value ? 1 : 0);
    if (value) bridgeHash(h, *value);
}

template <class T>
void bridgeHash(BridgeHasher& h, const std::vector<T>& items) {
    h.feedRaw(items.size());
    for (const auto& item : items) bridgeHash(h, item);
}

template <class T>
void bridgeHash(BridgeHasher& h, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        h.feedRaw(std::hash<std::string>{}(bridgeTextHashForm(value)));
    } else if constexpr (std::is_floating_point_v<T>) {
        const double d = value == 0.0 ? 0.0 : static_cast<double>(value);  // -0.0 hashes as +0.0
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        h.feedRaw(bits);
    } else if constexpr (BridgeRecordType<T>) {
        std::apply([&](const auto&... f) { (bridgeHash(h, f), ...); }, value.bridgeFields());
    } else if constexpr (BridgePayloadEnumType<T>) {
        h.feedRaw(value.value.index());  // zero-based case position
        std::visit([&](const auto& c) { bridgeHash(h, c); }, value.value);
    } else if constexpr (std::is_enum_v<T>) {
        h.feedRaw(static_cast<std::uint64_t>(static_cast<std::int64_t>(value) - 1));
    } else {
        h.feedRaw(static_cast<std::uint64_t>(value));
    }
}

template <class T>
std::size_t bridgeHashValue(const T& value) {
    BridgeHasher h;
    bridgeHash(h, value);
    return h.state;
}

}  // namespace corvane

// Records: members in wire order. The field tuples are templates and the
// equality is defined once, in BridgeMirrors.cpp: written inline, every unit
// that includes the mirrors instantiated the tuples and the memberwise
// comparison of all of them, about three seconds of compiling per unit.
#define CORVANE_BRIDGE_RECORD(Type, ...)                                                     \
    template <int = 0>                                                                       \
    auto bridgeFields() const { return std::tie(__VA_ARGS__); }                              \
    template <int = 0>                                                                       \
    auto bridgeFields() { return std::tie(__VA_ARGS__); }                                    \
    bool operator==(const Type& other) const;

// Enumerations with payloads: one nested struct per case, in wire order.
#define CORVANE_BRIDGE_ENUM(Type, ...)                                                       \
    using Value = std::variant<__VA_ARGS__>;                                                 \
    Value value;                                                                             \
    Type() = default;                                                                        \
    template <class Case>                                                                    \
        requires(std::is_constructible_v<Value, Case &&> && !std::is_same_v<std::decay_t<Case>, Type>) \
    Type(Case&& c) : value(std::forward<Case>(c)) {}                                         \
    template <class Case>                                                                    \
    bool is() const { return std::holds_alternative<Case>(value); }                          \
    template <class Case>                                                                    \
    const Case& as() const { return std::get<Case>(value); }                                 \
    bool operator==(const Type& other) const;

// The out-of-line equality of one record or payload enumeration.
#define CORVANE_BRIDGE_EQUALITY(Type) \
    bool Type::operator==(const Type& other) const { return ::corvane::bridgeEqual(*this, other); }

#define CORVANE_BRIDGE_PLAIN_ENUM(Type, Count)                                               \
    template <>                                                                              \
    struct BridgePlainEnum<Type> {                                                           \
        static constexpr std::int32_t count = Count;                                         \
    }
