#pragma once
// The two files of the second-generation rules, beside the spend snapshot in
// the app-group container: the ledger document and the preferences document.
// Every read and write runs under the app-group state lock taken in their
// folder (the ledger's, else the preferences'); the lock is re-entrant on one
// thread, so a commit body may call loadPreferences(). A lock that another
// process holds gives no result at once: nothing waits.
//
// The store never throws and never logs; each operation answers with a value
// and the caller decides what a failure means. Reading never writes: an
// unusable ledger file stays on disk until a commit whose body returns a
// result replaces it, and a file from a future schema is never touched.
//
//   NotificationsV2Store store(NotificationsV2Store::defaultLedgerURL(),
//                              NotificationsV2Store::defaultPreferencesURL());
//   auto outcome = store.commit(identity.deviceDigest,
//       [&](NotificationsV2Document& document, bool restored) -> std::optional<Run> { ... });

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "shared/rules/NotificationsV2Document.h"
#include "shared/rules/NotificationsV2Preferences.h"
#include "shared/snapshot/AppGroupStateLock.h"

namespace corvane {

// Why a ledger document cannot be used.
struct NotificationsV2StoreRefusal {
    enum class Kind {
        futureSchema,   // the file declares a schemaVersion above 1 (payload: that version)
        foreignDevice,  // another device's document; this store replaces those instead
        unreadable,     // no usable ledger location
    };
    Kind kind = Kind::unreadable;
    std::int64_t version = 0;  // futureSchema only

    static NotificationsV2StoreRefusal futureSchema(std::int64_t version) { return {Kind::futureSchema, version}; }
    static NotificationsV2StoreRefusal foreignDevice() { return {Kind::foreignDevice, 0}; }
    static NotificationsV2StoreRefusal unreadable() { return {Kind::unreadable, 0}; }

    bool operator==(const NotificationsV2StoreRefusal&) const = default;
};

// What reading the ledger document gave.
class NotificationsV2StoreLoad {
public:
    struct Empty {
        NotificationsV2Document document;  // fresh, for this device
        bool replacedExisting = false;     // a file was read but was not usable
        bool operator==(const Empty&) const = default;
    };
    struct Restored {
        NotificationsV2Document document;
        bool operator==(const Restored&) const = default;
    };
    struct Refused {
        NotificationsV2StoreRefusal refusal;
        bool operator==(const Refused&) const = default;
    };
    using Value = std::variant<Empty, Restored, Refused>;

    static NotificationsV2StoreLoad empty(NotificationsV2Document document, bool replacedExisting) {
        return NotificationsV2StoreLoad(Empty{std::move(document), replacedExisting});
    }
    static NotificationsV2StoreLoad restored(NotificationsV2Document document) {
        return NotificationsV2StoreLoad(Restored{std::move(document)});
    }
    static NotificationsV2StoreLoad refused(NotificationsV2StoreRefusal refusal) {
        return NotificationsV2StoreLoad(Refused{refusal});
    }

    const Value& value() const { return value_; }
    bool isEmpty() const { return std::holds_alternative<Empty>(value_); }
    bool isRestored() const { return std::holds_alternative<Restored>(value_); }
    bool isRefused() const { return std::holds_alternative<Refused>(value_); }
    // The replacedExisting flag of an empty load; false otherwise.
    bool replacedExisting() const;
    std::optional<NotificationsV2StoreRefusal> refusal() const;
    // The document of an empty or restored load; none when refused.
    std::optional<NotificationsV2Document> document() const;
    const NotificationsV2Document* documentPointer() const;

    bool operator==(const NotificationsV2StoreLoad&) const = default;

private:
    explicit NotificationsV2StoreLoad(Value value) : value_(std::move(value)) {}
    Value value_;
};

// How one commit ended; Result is what the caller's body produced.
template <class Result>
class NotificationsV2StoreOutcome {
public:
    struct Committed {
        Result result;
        bool operator==(const Committed&) const = default;
    };
    struct Refused {
        NotificationsV2StoreRefusal refusal;
        bool operator==(const Refused&) const = default;
    };
    struct Abandoned {  // the body produced nothing; nothing was written
        bool operator==(const Abandoned&) const = default;
    };
    struct WriteFailed {  // the write failed, or no location, or no lock
        bool operator==(const WriteFailed&) const = default;
    };
    using Value = std::variant<Committed, Refused, Abandoned, WriteFailed>;

    static NotificationsV2StoreOutcome committed(Result result) {
        return NotificationsV2StoreOutcome(Committed{std::move(result)});
    }
    static NotificationsV2StoreOutcome refused(NotificationsV2StoreRefusal refusal) {
        return NotificationsV2StoreOutcome(Refused{refusal});
    }
    static NotificationsV2StoreOutcome abandoned() { return NotificationsV2StoreOutcome(Abandoned{}); }
    static NotificationsV2StoreOutcome writeFailed() { return NotificationsV2StoreOutcome(WriteFailed{}); }

    const Value& value() const { return value_; }
    bool isCommitted() const { return std::holds_alternative<Committed>(value_); }
    bool isRefused() const { return std::holds_alternative<Refused>(value_); }
    bool isAbandoned() const { return std::holds_alternative<Abandoned>(value_); }
    bool isWriteFailed() const { return std::holds_alternative<WriteFailed>(value_); }
    std::optional<Result> committedResult() const {
        if (const auto* c = std::get_if<Committed>(&value_)) return c->result;
        return std::nullopt;
    }
    std::optional<NotificationsV2StoreRefusal> refusal() const {
        if (const auto* r = std::get_if<Refused>(&value_)) return r->refusal;
        return std::nullopt;
    }

    bool operator==(const NotificationsV2StoreOutcome&) const = default;

private:
    explicit NotificationsV2StoreOutcome(Value value) : value_(std::move(value)) {}
    Value value_;
};

class NotificationsV2Store {
public:
    using Path = std::filesystem::path;

    static constexpr const char* ledgerFileName = "notifications-v2-ledger.json";
    static constexpr const char* preferencesFileName = "notifications-v2-settings.json";
    // A ledger file larger than this counts as unreadable.
    static constexpr std::size_t maximumFileBytes = 32 * 1024 * 1024;

    // Beside the spend snapshot file; none when that location is unavailable.
    static std::optional<Path> defaultLedgerURL();
    static std::optional<Path> defaultPreferencesURL();

    // Each location passes the storage context's check; a rejected one is
    // kept as none.
    NotificationsV2Store(const std::optional<Path>& fileURL, const std::optional<Path>& preferencesURL);

    const std::optional<Path>& fileURL() const { return fileURL_; }
    const std::optional<Path>& preferencesURL() const { return preferencesURL_; }
    // The ledger's folder, else the preferences' folder, else none.
    std::optional<Path> lockDirectoryURL() const;

    // ---- under the lock ----
    // None without a lock directory or when the lock did not run the body.
    // `patience`: while another process holds the lock, try again for this
    // long (off the GUI thread only); zero answers at once.
    std::optional<NotificationsV2Preferences> loadPreferences(std::chrono::milliseconds patience = {}) const;
    NotificationsV2Preferences loadPreferencesOrDefault() const;
    bool savePreferences(const NotificationsV2Preferences& preferences, std::chrono::milliseconds patience = {}) const;
    // Read, transform, set schemaVersion to 1, write; the saved record or none.
    std::optional<NotificationsV2Preferences> updatePreferences(
        const std::function<void(NotificationsV2Preferences&)>& transform,
        std::chrono::milliseconds patience = {}) const;
    std::optional<NotificationsV2StoreLoad> load(const std::string& deviceDigest) const;
    NotificationsV2StoreLoad loadOrRefuse(const std::string& deviceDigest) const;
    // Deletes the ledger file (an absent one too); false without a ledger location.
    std::optional<bool> removeLedger() const;

    // The body gets the loaded document to change in place and whether it
    // was restored (false: fresh), and returns a result or nothing (nothing:
    // abandon, write nothing). It runs on the calling thread inside the lock.
    template <class Body>
    auto commit(const std::string& deviceDigest, Body&& body) const
        -> NotificationsV2StoreOutcome<typename std::invoke_result_t<Body&, NotificationsV2Document&, bool>::value_type> {
        using Outcome =
            NotificationsV2StoreOutcome<typename std::invoke_result_t<Body&, NotificationsV2Document&, bool>::value_type>;
        const auto directory = lockDirectoryURL();
        if (!directory) return Outcome::writeFailed();
        auto outcome = withAppGroupStateLock(*directory, [&] { return commitHoldingLock(deviceDigest, body); });
        if (!outcome) return Outcome::writeFailed();
        return std::move(*outcome);
    }

    // ---- for a caller already holding the lock in the same folder, on this thread ----
    NotificationsV2StoreLoad readDocument(const std::string& deviceDigest) const;
    bool writeDocument(const NotificationsV2Document& document) const;
    NotificationsV2Preferences readPreferences() const;
    bool writePreferences(const NotificationsV2Preferences& preferences) const;

    template <class Body>
    auto commitHoldingLock(const std::string& deviceDigest, Body&& body) const
        -> NotificationsV2StoreOutcome<typename std::invoke_result_t<Body&, NotificationsV2Document&, bool>::value_type> {
        using Outcome =
            NotificationsV2StoreOutcome<typename std::invoke_result_t<Body&, NotificationsV2Document&, bool>::value_type>;
        NotificationsV2StoreLoad loaded = readDocument(deviceDigest);
        if (auto refusal = loaded.refusal()) return Outcome::refused(*refusal);
        const bool restored = loaded.isRestored();
        NotificationsV2Document document = *loaded.documentPointer();
        auto result = body(document, restored);
        if (!result) return Outcome::abandoned();
        if (!writeDocument(document)) return Outcome::writeFailed();
        return Outcome::committed(std::move(*result));
    }

    // A fresh document for a device: version 1, the core's empty ledger
    // (or no ledger when the core refuses), no audit rows or shadow records.
    static NotificationsV2Document freshDocument(const std::string& deviceDigest);

private:
    std::optional<Path> fileURL_;
    std::optional<Path> preferencesURL_;
};

}  // namespace corvane
