// The bridge's byte encoding: big-endian numbers, texts and sequences with a
// signed 32-bit length, optional values behind a tag byte, records as their
// fields in order, enumerations as a 1-based signed 32-bit index followed by
// the variant's fields. Writer appends; Reader reads from a cursor and throws
// ReadFailure with the reason text the caller reports.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/ffi/ffi_abi.h"

namespace corvane_ffi {

// An unrecoverable failure of a call; reported as status 2 with its text.
class Panic : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A refused read; the text is the reason inside "Failed to convert arg".
class ReadFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Growable byte storage from the core's allocator, handed over as a
// ByteBuffer without a copy.
class Writer {
public:
    Writer() = default;
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer();

    void put_u8(std::uint8_t v) { append(&v, 1); }
    void put_bool(bool v) { put_u8(v ? 1 : 0); }
    void put_u16(std::uint16_t v) { put_be(v); }
    void put_u32(std::uint32_t v) { put_be(v); }
    void put_u64(std::uint64_t v) { put_be(v); }
    void put_i32(std::int32_t v) { put_be(static_cast<std::uint32_t>(v)); }
    void put_i64(std::int64_t v) { put_be(static_cast<std::uint64_t>(v)); }
    void put_f64(double v) { put_be(std::bit_cast<std::uint64_t>(v)); }
    // Length or count prefix; more than INT32_MAX is a Panic.
    void put_count(std::size_t n);
    void put_text(std::string_view text);
    void append(const void* bytes, std::size_t n);

    std::size_t size() const { return len_; }
    const std::uint8_t* data() const { return data_; }
    // Gives the storage away; the writer is empty afterwards.
    ByteBuffer into_buffer();

private:
    template <class U>
    void put_be(U v) {
        std::uint8_t b[sizeof(U)];
        for (std::size_t i = 0; i < sizeof(U); ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * (sizeof(U) - 1 - i)));
        append(b, sizeof(U));
    }
    std::uint8_t* data_ = nullptr;
    std::size_t len_ = 0;
    std::size_t cap_ = 0;
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t len) : p_(data), remaining_(len) {}

    std::size_t remaining() const { return remaining_; }

    std::uint8_t get_u8() { return static_cast<std::uint8_t>(get_be<std::uint8_t>()); }
    bool get_bool();
    std::uint16_t get_u16() { return get_be<std::uint16_t>(); }
    std::uint32_t get_u32() { return get_be<std::uint32_t>(); }
    std::uint64_t get_u64() { return get_be<std::uint64_t>(); }
    std::int32_t get_i32() { return static_cast<std::int32_t>(get_be<std::uint32_t>()); }
    std::int64_t get_i64() { return static_cast<std::int64_t>(get_be<std::uint64_t>()); }
    double get_f64() { return std::bit_cast<double>(get_be<std::uint64_t>()); }
    // A signed 32-bit length or count; negative is refused.
    std::size_t get_count();
    std::string get_text();
    bool get_option_tag();

private:
    void need(std::size_t n) const;
    template <class U>
    U get_be() {
        need(sizeof(U));
        U v = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) v = static_cast<U>((v << 8) | p_[i]);
        p_ += sizeof(U);
        remaining_ -= sizeof(U);
        return v;
    }
    const std::uint8_t* p_;
    std::size_t remaining_;
};

// Empty when the bytes are valid UTF-8, else the decoder's reason text.
std::optional<std::string> utf8_error(std::string_view bytes);

// ----- type traits of the encoding -----

// Fieldless enumerations: declared `enum class E : std::int32_t { First = 1, ... }`
// with an FfiEnumInfo specialisation giving the name and the variant count.
template <class E>
struct FfiEnumInfo;

#define CORVANE_FFI_PLAIN_ENUM(Type, Count)                   \
    template <>                                               \
    struct FfiEnumInfo<Type> {                                \
        static constexpr const char* name = #Type;            \
        static constexpr std::int32_t count = Count;          \
    }

// Records: fields in wire order.
#define CORVANE_FFI_RECORD(Type, ...)                                \
    auto ffiFields() { return std::tie(__VA_ARGS__); }               \
    auto ffiFields() const { return std::tie(__VA_ARGS__); }         \
    bool operator==(const Type&) const = default

// Enumerations with payloads: the variants in wire order. Members of the
// variant structs carry no default initialisers (g++ 12 then refuses to
// default-construct the variant inside its enclosing class); value-initialise
// them with {} instead.
#define CORVANE_FFI_ENUM(Type, ...)                                                             \
    using Variant = std::variant<__VA_ARGS__>;                                                  \
    Variant value;                                                                              \
    static constexpr const char* kFfiName = #Type;                                              \
    Type() : value() {}                                                                         \
    template <class A>                                                                          \
        requires(!std::is_same_v<std::decay_t<A>, Type> && std::is_constructible_v<Variant, A&&>) \
    Type(A&& a) : value(std::forward<A>(a)) {}                                                  \
    bool operator==(const Type&) const = default

template <class T>
concept FfiRecord = requires(T& t) { t.ffiFields(); };

template <class T>
concept FfiPayloadEnum = requires(T& t) {
    T::kFfiName;
    t.value;
    typename T::Variant;
};

template <class T>
concept FfiPlainEnum = std::is_enum_v<T> && requires { FfiEnumInfo<T>::count; };

template <class T>
struct Codec;

template <class T>
void write_value(Writer& w, const T& v) {
    Codec<T>::write(w, v);
}
template <class T>
T read_value(Reader& r) {
    return Codec<T>::read(r);
}

// The fewest bytes one encoded value can take (Codec<T>::min_size), summed
// over a record's fields and taken over an enumeration's variants.
namespace detail {
template <class Fields>
struct FieldsMinSize;
template <class... F>
struct FieldsMinSize<std::tuple<F...>> {
    static constexpr std::size_t value = (std::size_t{0} + ... + Codec<std::decay_t<F>>::min_size);
};
template <class V>
struct VariantMinSize;
template <class... A>
struct VariantMinSize<std::variant<A...>> {
    static constexpr std::size_t value = std::min({Codec<A>::min_size...});
};
}  // namespace detail

template <>
struct Codec<bool> {
    static constexpr std::size_t min_size = 1;
    static void write(Writer& w, bool v) { w.put_bool(v); }
    static bool read(Reader& r) { return r.get_bool(); }
};
template <>
struct Codec<std::uint8_t> {
    static constexpr std::size_t min_size = 1;
    static void write(Writer& w, std::uint8_t v) { w.put_u8(v); }
    static std::uint8_t read(Reader& r) { return r.get_u8(); }
};
template <>
struct Codec<std::uint16_t> {
    static constexpr std::size_t min_size = 2;
    static void write(Writer& w, std::uint16_t v) { w.put_u16(v); }
    static std::uint16_t read(Reader& r) { return r.get_u16(); }
};
template <>
struct Codec<std::uint32_t> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, std::uint32_t v) { w.put_u32(v); }
    static std::uint32_t read(Reader& r) { return r.get_u32(); }
};
template <>
struct Codec<std::uint64_t> {
    static constexpr std::size_t min_size = 8;
    static void write(Writer& w, std::uint64_t v) { w.put_u64(v); }
    static std::uint64_t read(Reader& r) { return r.get_u64(); }
};
template <>
struct Codec<std::int32_t> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, std::int32_t v) { w.put_i32(v); }
    static std::int32_t read(Reader& r) { return r.get_i32(); }
};
template <>
struct Codec<std::int64_t> {
    static constexpr std::size_t min_size = 8;
    static void write(Writer& w, std::int64_t v) { w.put_i64(v); }
    static std::int64_t read(Reader& r) { return r.get_i64(); }
};
template <>
struct Codec<double> {
    static constexpr std::size_t min_size = 8;
    static void write(Writer& w, double v) { w.put_f64(v); }
    static double read(Reader& r) { return r.get_f64(); }
};
template <>
struct Codec<std::string> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, const std::string& v) { w.put_text(v); }
    static std::string read(Reader& r) { return r.get_text(); }
};

template <class T>
struct Codec<std::optional<T>> {
    static constexpr std::size_t min_size = 1;
    static void write(Writer& w, const std::optional<T>& v) {
        w.put_u8(v ? 1 : 0);
        if (v) write_value(w, *v);
    }
    static std::optional<T> read(Reader& r) {
        if (!r.get_option_tag()) return std::nullopt;
        return read_value<T>(r);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, const std::vector<T>& v) {
        w.put_count(v.size());
        for (const auto& item : v) write_value(w, item);
    }
    static std::vector<T> read(Reader& r) {
        const std::size_t count = r.get_count();
        constexpr std::size_t each = Codec<T>::min_size;
        if constexpr (each > 0) {
            if (count > r.remaining() / each) {
                // The bytes left cannot hold that many items, so the read must
                // fail. Find the failure item by item without keeping any: a
                // hostile count must not make the process grow by the items a
                // large buffer can still hold before it runs out.
                for (std::size_t i = 0; i < count; ++i) (void)read_value<T>(r);
                throw ReadFailure("not enough bytes remaining in buffer (" + std::to_string(r.remaining()) + " < " +
                                  std::to_string(each) + ")");
            }
        }
        std::vector<T> out;
        out.reserve(std::min(count, r.remaining()));
        for (std::size_t i = 0; i < count; ++i) out.push_back(read_value<T>(r));
        return out;
    }
};

template <FfiPlainEnum E>
struct Codec<E> {
    static constexpr std::size_t min_size = 4;
    static void write(Writer& w, E v) { w.put_i32(static_cast<std::int32_t>(v)); }
    static E read(Reader& r) {
        const std::int32_t index = r.get_i32();
        if (index < 1 || index > FfiEnumInfo<E>::count)
            throw ReadFailure(std::string("Invalid ") + FfiEnumInfo<E>::name + " enum value: " + std::to_string(index));
        return static_cast<E>(index);
    }
};

template <FfiRecord T>
    requires(!FfiPayloadEnum<T>)
struct Codec<T> {
    static constexpr std::size_t min_size = detail::FieldsMinSize<decltype(std::declval<const T&>().ffiFields())>::value;
    static void write(Writer& w, const T& v) {
        std::apply([&](const auto&... f) { (write_value(w, f), ...); }, v.ffiFields());
    }
    static T read(Reader& r) {
        T v{};
        // Braced order: fields are read left to right.
        std::apply([&](auto&... f) { ((f = read_value<std::decay_t<decltype(f)>>(r)), ...); }, v.ffiFields());
        return v;
    }
};

template <FfiPayloadEnum T>
struct Codec<T> {
    using V = typename T::Variant;
    static constexpr std::size_t min_size = 4 + detail::VariantMinSize<V>::value;
    static void write(Writer& w, const T& v) {
        w.put_i32(static_cast<std::int32_t>(v.value.index() + 1));
        std::visit([&](const auto& alt) { write_value(w, alt); }, v.value);
    }
    static T read(Reader& r) {
        const std::int32_t index = r.get_i32();
        if (index < 1 || index > static_cast<std::int32_t>(std::variant_size_v<V>))
            throw ReadFailure(std::string("Invalid ") + T::kFfiName + " enum value: " + std::to_string(index));
        return read_alt(r, static_cast<std::size_t>(index - 1), std::make_index_sequence<std::variant_size_v<V>>{});
    }

private:
    template <std::size_t... I>
    static T read_alt(Reader& r, std::size_t which, std::index_sequence<I...>) {
        T out;
        ((which == I ? (out.value = V(std::in_place_index<I>, read_value<std::variant_alternative_t<I, V>>(r)), 0) : 0),
         ...);
        return out;
    }
};

// Encodes one value into a fresh byte sequence.
template <class T>
std::vector<std::uint8_t> encode(const T& v) {
    Writer w;
    write_value(w, v);
    return std::vector<std::uint8_t>(w.data(), w.data() + w.size());
}

// Decodes exactly one value; leftover bytes are refused.
template <class T>
T decode_exact(const std::uint8_t* data, std::size_t len) {
    Reader r(data, len);
    T v = read_value<T>(r);
    if (r.remaining() != 0)
        throw ReadFailure("junk data left in buffer after lifting (count: " + std::to_string(r.remaining()) + ")");
    return v;
}

}  // namespace corvane_ffi
