#pragma once

// Calls the SyncDaemon entry points the way a foreign caller does: fresh
// status per call, buffers handed over, results decoded and freed.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_connector_records.h"
#include "core/ffi/ffi_syncd_abi.h"

namespace corvane_syncd::testing {

inline CallStatus fresh_status() { return CallStatus{0, ByteBuffer{0, 0, nullptr}}; }

inline ByteBuffer text_buffer(const std::string& text) {
    CallStatus st = fresh_status();
    ForeignBytes bytes{static_cast<std::int32_t>(text.size()), reinterpret_cast<const std::uint8_t*>(text.data())};
    return ffi_corvane_ffi_buffer_from_bytes(bytes, &st);
}

inline std::vector<std::uint8_t> take_bytes(ByteBuffer b) {
    std::vector<std::uint8_t> out(b.data, b.data + b.len);
    CallStatus st = fresh_status();
    ffi_corvane_ffi_buffer_free(b, &st);
    return out;
}

// Outcome of one method call: the status code and the error bytes.
struct Called {
    int code = 0;
    std::vector<std::uint8_t> error;
    std::optional<corvane_ffi::SyncDaemonStatus> status;
};

inline corvane_ffi::SyncDaemonStatus decode_status(const std::vector<std::uint8_t>& bytes) {
    return corvane_ffi::decode_exact<corvane_ffi::SyncDaemonStatus>(bytes.data(), bytes.size());
}

// Owns one reference; every call passes a clone, as the application does.
class DaemonRef {
public:
    DaemonRef(const std::string& statePath, const std::string& host, const std::string& certDir, std::uint32_t port) {
        CallStatus st = fresh_status();
        handle_ = corvane_ffi_fn_constructor_syncdaemon_new(text_buffer(statePath), text_buffer(host),
                                                            text_buffer(certDir), port, &st);
        EXPECT_EQ(st.code, 0);
    }
    explicit DaemonRef(CorvaneSyncDaemonHandle handle) : handle_(handle) {}
    DaemonRef(const DaemonRef&) = delete;
    DaemonRef& operator=(const DaemonRef&) = delete;
    ~DaemonRef() { release(); }

    void release() {
        if (!handle_) return;
        CallStatus st = fresh_status();
        corvane_ffi_fn_free_syncdaemon(handle_, &st);
        EXPECT_EQ(st.code, 0);
        handle_ = nullptr;
    }

    CorvaneSyncDaemonHandle clone() const {
        CallStatus st = fresh_status();
        CorvaneSyncDaemonHandle h = corvane_ffi_fn_clone_syncdaemon(handle_, &st);
        EXPECT_EQ(st.code, 0);
        return h;
    }

    Called start() const { return withStatus(corvane_ffi_fn_method_syncdaemon_start); }
    Called status() const { return withStatus(corvane_ffi_fn_method_syncdaemon_status); }
    Called refreshPin() const { return withStatus(corvane_ffi_fn_method_syncdaemon_refresh_pin); }
    Called shutdown() const { return withoutResult(corvane_ffi_fn_method_syncdaemon_shutdown); }
    Called regenerate() const { return withoutResult(corvane_ffi_fn_method_syncdaemon_regenerate); }

    void setAccount(const std::optional<std::string>& account) const {
        corvane_ffi::Writer w;
        corvane_ffi::write_value(w, account);
        CallStatus st = fresh_status();
        corvane_ffi_fn_method_syncdaemon_set_publisher_account_id(clone(), w.into_buffer(), &st);
        EXPECT_EQ(st.code, 0);
    }

    corvane_ffi::SyncDaemonStatus running() const {
        Called c = status();
        EXPECT_EQ(c.code, 0);
        return c.status.value_or(corvane_ffi::SyncDaemonStatus{});
    }

private:
    static Called finish(CallStatus& st) {
        Called c;
        c.code = st.code;
        if (st.code != 0) c.error = take_bytes(st.error_buf);
        return c;
    }
    Called withStatus(ByteBuffer (*fn)(CorvaneSyncDaemonHandle, CallStatus*)) const {
        CallStatus st = fresh_status();
        ByteBuffer result = fn(clone(), &st);
        Called c = finish(st);
        if (c.code == 0) c.status = decode_status(take_bytes(result));
        return c;
    }
    Called withoutResult(void (*fn)(CorvaneSyncDaemonHandle, CallStatus*)) const {
        CallStatus st = fresh_status();
        fn(clone(), &st);
        return finish(st);
    }

    CorvaneSyncDaemonHandle handle_ = nullptr;
};

inline corvane_ffi::SyncDaemonFfiError decode_error(const std::vector<std::uint8_t>& bytes) {
    return corvane_ffi::decode_exact<corvane_ffi::SyncDaemonFfiError>(bytes.data(), bytes.size());
}

}  // namespace corvane_syncd::testing
