#include "app/webview/StoredProfileCookies.h"

#include <sqlite3.h>

#include <memory>
#include <system_error>

namespace corvane {

namespace {
// The engine's times count microseconds from 1601-01-01 UTC.
constexpr long long kEpochDeltaMicroseconds = 11'644'473'600LL * 1'000'000LL;

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}
}  // namespace

StoredProfileCookies readStoredProfileCookies(const std::filesystem::path& profileFolder,
                                              std::chrono::system_clock::time_point now) {
    StoredProfileCookies out;
    const std::filesystem::path file = profileFolder / "Cookies";
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        out.problem = "no stored profile";
        return out;
    }
    sqlite3* raw = nullptr;
    const int opened = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, DatabaseCloser> db(raw);
    if (opened != SQLITE_OK) {
        out.problem = std::string("cannot open: ") + (db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(opened));
        return out;
    }
    // The engine writes in short transactions; a read waits for one briefly.
    sqlite3_busy_timeout(db.get(), 250);
    sqlite3_stmt* rawStatement = nullptr;
    const char* query =
        "SELECT name, value, host_key, expires_utc, has_expires, length(encrypted_value), path, is_secure FROM cookies";
    if (sqlite3_prepare_v2(db.get(), query, -1, &rawStatement, nullptr) != SQLITE_OK) {
        out.problem = std::string("unknown cookie store: ") + sqlite3_errmsg(db.get());
        return out;
    }
    std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    const long long nowMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() + kEpochDeltaMicroseconds;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
        ProfileCookie cookie{columnText(statement.get(), 0), columnText(statement.get(), 1),
                             columnText(statement.get(), 2), columnText(statement.get(), 6),
                             sqlite3_column_int(statement.get(), 7) != 0};
        const long long expires = sqlite3_column_int64(statement.get(), 3);
        const bool hasExpiry = sqlite3_column_int(statement.get(), 4) != 0;
        const bool encrypted = sqlite3_column_int64(statement.get(), 5) > 0;
        if (hasExpiry && expires != 0 && expires <= nowMicroseconds) continue;
        if (cookie.value.empty() && encrypted) continue;
        out.cookies.push_back(std::move(cookie));
    }
    if (step != SQLITE_DONE) {
        out.cookies.clear();
        out.problem = std::string("read failed: ") + sqlite3_errmsg(db.get());
    }
    return out;
}

}  // namespace corvane
