#include "shared/bindings/BridgeRuntime.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include "core/ffi/ffi_contract.h"

extern "C" {
#define CORVANE_BINDINGS_DECLARE_CHECKSUM(name, signature) uint16_t corvane_ffi_checksum_##name(void);
CORVANE_FFI_OPERATIONS(CORVANE_BINDINGS_DECLARE_CHECKSUM)
#undef CORVANE_BINDINGS_DECLARE_CHECKSUM
}

namespace corvane {

namespace {

const char* descriptionFor(BridgeInternalError::Kind kind) {
    using K = BridgeInternalError::Kind;
    switch (kind) {
        case K::bufferOverflow: return "Reading the requested value would read past the end of the buffer";
        case K::incompleteData: return "The buffer still has data after lifting its containing value";
        case K::unexpectedOptionalTag: return "Unexpected optional tag; should be 0 or 1";
        case K::unexpectedEnumCase: return "Raw enum value doesn't match any cases";
        case K::unexpectedNullPointer: return "Raw pointer value was null";
        case K::unexpectedCallStatusCode: return "";
        case K::unexpectedCoreCallError: return "CALL_ERROR but no errorClass specified";
        case K::unexpectedStaleHandle: return "The object in the handle map has been dropped already";
        case K::corePanic: return "";
    }
    return "";
}

struct ChecksumEntry {
    std::uint16_t (*actual)();
    std::uint16_t expected;
    bool constructor;
};

// Functions (alphabetical), then the daemon's methods (alphabetical), then
// its constructor: the order the check asks them in.
std::vector<ChecksumEntry> checksumTable() {
    std::vector<ChecksumEntry> all = {
#define CORVANE_BINDINGS_CHECKSUM_ENTRY(name, signature)                                  \
    ChecksumEntry{&corvane_ffi_checksum_##name, corvane_ffi::signature_checksum(signature), \
                  std::string_view(#name).starts_with("constructor_")},
        CORVANE_FFI_OPERATIONS(CORVANE_BINDINGS_CHECKSUM_ENTRY)
#undef CORVANE_BINDINGS_CHECKSUM_ENTRY
    };
    std::vector<ChecksumEntry> ordered;
    for (const auto& e : all)
        if (!e.constructor) ordered.push_back(e);
    for (const auto& e : all)
        if (e.constructor) ordered.push_back(e);
    return ordered;
}

BridgeInitState computeInitState() {
    if (ffi_corvane_ffi_contract_version() != corvane_ffi::kContractVersion) return BridgeInitState::contractMismatch;
    for (const auto& entry : checksumTable())
        if (entry.actual() != entry.expected) return BridgeInitState::checksumMismatch;
    return BridgeInitState::ready;
}

}  // namespace

BridgeInternalError::BridgeInternalError(Kind kind, std::string message, int code)
    : kind_(kind), message_(std::move(message)) {
    if (kind == Kind::corePanic)
        description_ = message_;
    else if (kind == Kind::unexpectedCallStatusCode)
        description_ = "The core call returned status code " + std::to_string(code) +
                       ", which is not one of the known codes 0 to 3";
    else
        description_ = descriptionFor(kind);
}

BridgeInternalError BridgeInternalError::unexpectedCallStatusCode(int code) {
    return BridgeInternalError(Kind::unexpectedCallStatusCode, {}, code);
}

BridgeInternalError BridgeInternalError::corePanic(std::string message) {
    return BridgeInternalError(Kind::corePanic, std::move(message));
}

[[noreturn]] void bridgeFatal(std::string_view message) {
    std::fprintf(stderr, "corvane_ffi: Fatal error: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

BridgeInitState bridgeInitState() {
    static const BridgeInitState state = computeInitState();  // thread-safe, once
    return state;
}

void ensureBridgeInitialized() {
    switch (bridgeInitState()) {
        case BridgeInitState::ready: return;
        case BridgeInitState::contractMismatch:
            bridgeFatal(
                "Corvane core bridge contract version mismatch: the linked core library was built for another "
                "contract. Try cleaning and rebuilding your project");
        case BridgeInitState::checksumMismatch:
            bridgeFatal(
                "Corvane core bridge interface checksum mismatch: the linked core library does not match these "
                "bindings. Try cleaning and rebuilding your project");
    }
}

void checkCallStatus(CallStatus& status, const ErrorHandler& errorHandler) {
    switch (status.code) {
        case CORVANE_FFI_CALL_SUCCESS: return;
        case CORVANE_FFI_CALL_ERROR:
            if (errorHandler) {
                errorHandler(status.error_buf);  // lifts (and releases) the declared error, then throws
                bridgeFatal("The declared error handler returned without throwing");
            }
            byteBufferRelease(status.error_buf);
            throw BridgeInternalError::unexpectedCoreCallError();
        case CORVANE_FFI_CALL_UNEXPECTED_ERROR:
            if (status.error_buf.len > 0) throw BridgeInternalError::corePanic(FfiConverterString::lift(status.error_buf));
            byteBufferRelease(status.error_buf);
            throw BridgeInternalError::corePanic(std::string(kCorePanicDefaultMessage));
        case CORVANE_FFI_CALL_CANCELLED: bridgeFatal("Cancellation not supported yet");
        default: throw BridgeInternalError::unexpectedCallStatusCode(status.code);
    }
}

ByteBuffer byteBufferCopyFrom(const std::uint8_t* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT32_MAX)) bridgeFatal("An argument is larger than the bridge can carry");
    try {
        return coreCall([&](CallStatus* status) {
            ForeignBytes bytes{static_cast<std::int32_t>(size), data};
            return ffi_corvane_ffi_buffer_from_bytes(bytes, status);
        });
    } catch (const BridgeInternalError& error) {
        bridgeFatal(std::string("Creating an argument buffer failed: ") + error.what());
    }
}

void byteBufferRelease(ByteBuffer buffer) {
    try {
        coreCall([&](CallStatus* status) { ffi_corvane_ffi_buffer_free(buffer, status); });
    } catch (const BridgeInternalError& error) {
        bridgeFatal(std::string("Releasing a buffer failed: ") + error.what());
    }
}

void BufferWriter::appendString(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) bridgeFatal("A text is too long for the bridge");
    appendInteger<std::int32_t>(static_cast<std::int32_t>(text.size()));
    appendRaw(text.data(), text.size());
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    while (i < n) {
        const unsigned char c = s[i];
        std::size_t extra;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if ((extra == 1 && cp < 0x80) || (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string FfiConverter<std::string>::lift(ByteBuffer buffer) {
    OwnedResultBuffer owned(buffer);
    if (buffer.data == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(buffer.data), static_cast<std::size_t>(buffer.len));
    if (!isValidUtf8(text)) bridgeFatal("The core returned text that is not UTF-8");
    return text;
}

ByteBuffer FfiConverter<std::string>::lower(std::string_view value) {
    return byteBufferCopyFrom(reinterpret_cast<const std::uint8_t*>(value.data()), value.size());
}

std::string FfiConverter<std::string>::read(BufferReader& reader) {
    const auto count = reader.readInteger<std::int32_t>();
    if (count < 0) bridgeFatal("A text has a negative length");
    std::string text = reader.readText(static_cast<std::size_t>(count));
    if (!isValidUtf8(text)) bridgeFatal("The core wrote text that is not UTF-8");
    return text;
}

void assertNotOnGuiThread([[maybe_unused]] const char* what) {
#ifndef NDEBUG
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() == app->thread())
        bridgeFatal(std::string("A blocking core call ran on the GUI thread: ") + what);
#endif
}

}  // namespace corvane
