/*
 * Seals a snapshot into a framed, encrypted byte string and opens it again. encode appends the
 * length-prefixed fields to a plaintext, encrypts that under a key from deriveKey and wraps the
 * result with version and length. decode goes the other way and hands the decrypted bytes to a
 * Reader only after the tag has been verified. encode reports trouble by throwing CryptoError,
 * decode through the error in its result. Field order and prefix widths are spelled out in both,
 * so a change to one needs the same change in the other.
 */
#include "shared/relay/CloudSnapshotEnvelope.h"

#include <openssl/evp.h>

#include <limits>
#include <memory>

#include "shared/bindings/BridgeRuntime.h"
#include "shared/relay/RelayKeyLabels.h"

namespace corvane::relay {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// OpenSSL returns null when it cannot allocate. The owning pointer frees the context on every way
// out, including the throws in encode.
CipherContext newContext() {
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx) throw CryptoError("cipher context could not be created");
    return ctx;
}

// Writes the most significant byte first: 300 in two bytes gives shifts 8 and 0, hence 0x01 0x2C.
// Bits above the given width are dropped, so callers check the range beforehand.
void appendBigEndian(std::uint64_t value, int bytes, Bytes& to) {
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) to.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Reads big-endian fields front to back; every read checks what is left.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    // Accepts at most 8 bytes, the width of the result. A failed read leaves the offset where it
    // was.
    std::optional<std::uint64_t> number(std::size_t size) {
        // The offset never passes the end, so this subtraction cannot wrap; adding offset and size
        // instead could overflow.
        if (bytes_.size() - offset_ < size) return std::nullopt;
        std::uint64_t value = 0;
        // Undoes appendBigEndian: 0x01 0x2C becomes 1, then 1 * 256 + 44 = 300.
        for (std::size_t i = 0; i < size; ++i) value = value << 8 | bytes_[offset_ + i];
        offset_ += size;
        return value;
    }
    // Returns a view into the input, not a copy. With a 2-byte prefix, 00 03 61 62 63 yields the
    // three bytes 61 62 63 and moves the offset by 5. After a failure the offset may stand behind
    // the prefix, so callers stop reading.
    std::optional<std::span<const std::uint8_t>> prefixed(std::size_t prefixSize) {
        const auto length = number(prefixSize);
        if (!length || bytes_.size() - offset_ < *length) return std::nullopt;
        auto field = bytes_.subspan(offset_, static_cast<std::size_t>(*length));
        offset_ += static_cast<std::size_t>(*length);
        return field;
    }

private:
    // Not owned: the bytes must outlive the reader and every field taken from it.
    std::span<const std::uint8_t> bytes_;
    std::size_t offset_ = 0;
};

// Invalid UTF-8 becomes an empty text, so a bad host name or fingerprint does not cost the reader
// the whole snapshot.
std::string textOf(std::span<const std::uint8_t> bytes) {
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return isValidUtf8(text) ? text : std::string();
}

}  // namespace

// Deterministic, so both sides get the same key from the same secret. A changed label would make
// existing envelopes impossible to open.
Key256 CloudSnapshotEnvelope::deriveKey(std::span<const std::uint8_t> sharedSecret) {
    return hkdfSha256(sharedSecret, kEnvelopeKeyLabel);
}

// The limit is 65535 bytes. It is checked before anything is appended, so a throw leaves the
// target unchanged.
void CloudSnapshotEnvelope::appendUInt16Prefixed(std::span<const std::uint8_t> bytes, Bytes& to) {
    if (bytes.size() > std::numeric_limits<std::uint16_t>::max()) throw CryptoError("envelope text field too long");
    appendBigEndian(bytes.size(), 2, to);
    to.insert(to.end(), bytes.begin(), bytes.end());
}

void CloudSnapshotEnvelope::appendUInt32Prefixed(std::span<const std::uint8_t> bytes, Bytes& to) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw CryptoError("envelope body too long");
    appendBigEndian(bytes.size(), 4, to);
    to.insert(to.end(), bytes.begin(), bytes.end());
}

Bytes CloudSnapshotEnvelope::encode(std::span<const std::uint8_t> plaintextJSON, std::string_view writerHostname,
                                    std::string_view writerFingerprintHex, Clock::time_point writtenAt,
                                    const Key256& key) {
    Bytes plaintext;
    // 16 is the fixed framing: two 2-byte prefixes, the 8-byte time and the 4-byte prefix.
    plaintext.reserve(16 + writerHostname.size() + writerFingerprintHex.size() + plaintextJSON.size());
    appendUInt16Prefixed(bytesOf(writerHostname), plaintext);
    appendUInt16Prefixed(bytesOf(writerFingerprintHex), plaintext);
    // duration_cast truncates toward zero, as the format asks.
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(writtenAt.time_since_epoch()).count();
    // A time before 1970 is negative and travels as two's complement: -1 ms becomes eight 0xFF
    // bytes, which decode casts back to a signed value.
    appendBigEndian(static_cast<std::uint64_t>(static_cast<std::int64_t>(millis)), 8, plaintext);
    appendUInt32Prefixed(plaintextJSON, plaintext);
    // OpenSSL takes lengths as int. The bound also leaves room for the 28 bytes of nonce and tag.
    if (plaintext.size() > std::numeric_limits<int>::max() - nonceSize - tagSize) {
        throw CryptoError("envelope body too long");
    }

    // GCM loses its protection when a nonce repeats under one key, so it must never be reused or
    // cached.
    std::uint8_t nonce[nonceSize];
    fillRandom(nonce);
    const std::uint8_t aad = currentVersion;

    // Nonce, ciphertext and tag share one buffer. GCM does not pad, so 100 bytes of plaintext need
    // 12 + 100 + 16 = 128.
    Bytes sealed(nonceSize + plaintext.size() + tagSize);
    std::copy(std::begin(nonce), std::end(nonce), sealed.begin());
    CipherContext ctx = newContext();
    int length = 0;
    int total = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce loaded. The update with a null output feeds in the associated data and must come
    // before any plaintext.
    if (EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, &aad, 1) != 1) {
        throw CryptoError("AES-GCM set-up failed");
    }
    std::uint8_t* out = sealed.data() + nonceSize;
    if (!plaintext.empty()) {
        if (EVP_EncryptUpdate(ctx.get(), out, &length, plaintext.data(), static_cast<int>(plaintext.size())) != 1) {
            throw CryptoError("AES-GCM encryption failed");
        }
        total = length;
    }
    // The tag exists only after finalisation, which itself adds no bytes in GCM.
    if (EVP_EncryptFinal_ex(ctx.get(), out + total, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, tagSize, out + plaintext.size()) != 1) {
        throw CryptoError("AES-GCM finalisation failed");
    }

    Bytes envelope;
    envelope.reserve(5 + sealed.size());
    envelope.push_back(currentVersion);
    appendUInt32Prefixed(sealed, envelope);
    return envelope;
}

// Checks run from the outside in, and each failure returns at once. "truncated" can arise twice:
// for the outer frame before decryption, and for the inner fields after it.
CloudSnapshotEnvelope::DecodeResult CloudSnapshotEnvelope::decode(std::span<const std::uint8_t> envelope,
                                                                  const Key256& key) {
    using Kind = DecodeError::Kind;
    auto fail = [](Kind kind, std::uint8_t found = 0) { return DecodeResult{std::nullopt, DecodeError{kind, found}}; };

    if (envelope.empty()) return fail(Kind::truncated);
    // Checked before the length is read, because another version may lay out the rest differently.
    if (envelope[0] != currentVersion) return fail(Kind::unsupportedVersion, envelope[0]);
    Reader outer(envelope.subspan(1));
    const auto body = outer.prefixed(4);  // what follows the body is ignored
    if (!body) return fail(Kind::truncated);
    // A body needs at least 28 bytes. Testing that first keeps the subtraction in the second
    // condition from wrapping.
    if (body->size() < nonceSize + tagSize || body->size() - nonceSize - tagSize > std::numeric_limits<int>::max()) {
        return fail(Kind::invalidHeader);
    }

    const auto nonce = body->first(nonceSize);
    const auto tag = body->last(tagSize);
    const auto ciphertext = body->subspan(nonceSize, body->size() - nonceSize - tagSize);
    Bytes plaintext(ciphertext.size());
    const std::uint8_t aad = currentVersion;
    bool opened = false;
    // A failed context allocation throws; it is turned into decryptFailed so that callers need to
    // look only at the result.
    try {
        CipherContext ctx = newContext();
        int length = 0;
        opened = EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
                 EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) == 1 &&
                 EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce.data()) == 1 &&
                 EVP_DecryptUpdate(ctx.get(), nullptr, &length, &aad, 1) == 1;
        if (opened && !ciphertext.empty()) {
            opened = EVP_DecryptUpdate(ctx.get(), plaintext.data(), &length, ciphertext.data(),
                                       static_cast<int>(ciphertext.size())) == 1;
        }
        // The final call compares the tag. Until it succeeds, the bytes already written to
        // plaintext are unauthenticated and must not be used.
        opened = opened &&
                 EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, tagSize, const_cast<std::uint8_t*>(tag.data())) ==
                     1 &&
                 EVP_DecryptFinal_ex(ctx.get(), plaintext.data() + plaintext.size(), &length) == 1;
    } catch (const CryptoError&) {
        opened = false;
    }
    if (!opened) return fail(Kind::decryptFailed);

    Reader inner(plaintext);
    const auto host = inner.prefixed(2);
    if (!host) return fail(Kind::truncated);
    const auto fingerprint = inner.prefixed(2);
    if (!fingerprint) return fail(Kind::truncated);
    const auto millis = inner.number(8);
    if (!millis) return fail(Kind::truncated);
    const auto json = inner.prefixed(4);  // trailing bytes are ignored
    if (!json) return fail(Kind::truncated);

    // Filled only once every field has been read, so no error path returns part of a snapshot.
    DecodedSnapshot snapshot;
    snapshot.writerHostname = textOf(*host);
    snapshot.writerFingerprintHex = textOf(*fingerprint);
    snapshot.writtenAt = Clock::time_point(std::chrono::duration_cast<Clock::duration>(
        std::chrono::milliseconds(static_cast<std::int64_t>(*millis))));
    // Copied because the field is a view into the local plaintext buffer.
    snapshot.plaintextJSON.assign(json->begin(), json->end());
    return DecodeResult{std::move(snapshot), std::nullopt};
}

}  // namespace corvane::relay
