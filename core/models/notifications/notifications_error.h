#pragma once
// The one failure type of the notification rules engine.
//
// Deliberately payload-free: these values cross the bridge and may reach the
// phone, so no account, device, key text or position ever travels with them.

#include <cassert>
#include <utility>
#include <variant>

namespace corvane_notifications {

enum class NotificationsV2Error {
    InvalidAccountScope,
    InvalidEventKey,
    InvalidLedger,
    InvalidSettings,
    Canonicalization,
};

// Fixed English text of each variant, nothing appended.
const char* to_string(NotificationsV2Error error);

// A value or one NotificationsV2Error. Nothing partial: a failed operation
// holds only the variant.
template <class T>
class NotificationsV2Result {
public:
    NotificationsV2Result(T value) : data_(std::in_place_index<0>, std::move(value)) {}
    NotificationsV2Result(NotificationsV2Error error) : data_(std::in_place_index<1>, error) {}

    bool ok() const noexcept { return data_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(data_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(data_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(data_));
    }
    NotificationsV2Error error() const {
        assert(!ok());
        return std::get<1>(data_);
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

private:
    std::variant<T, NotificationsV2Error> data_;
};

// Outcome of an operation that only validates.
template <>
class NotificationsV2Result<void> {
public:
    NotificationsV2Result() = default;
    NotificationsV2Result(NotificationsV2Error error) : error_(error), failed_(true) {}

    bool ok() const noexcept { return !failed_; }
    explicit operator bool() const noexcept { return ok(); }
    NotificationsV2Error error() const {
        assert(failed_);
        return error_;
    }

private:
    NotificationsV2Error error_ = NotificationsV2Error::InvalidSettings;
    bool failed_ = false;
};

}  // namespace corvane_notifications
