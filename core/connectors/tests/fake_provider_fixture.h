// Set-up shared by the connector tests: a loopback HTTPS server the
// connectors trust, an in-memory vault, recorded retry waits, a vault that
// always fails.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <date/date.h>

#include "core/connectors/refresh_retry.h"
#include "core/connectors/secrets/vault.h"
#include "testing/https_test_server.h"

namespace corvane_connectors::test_support {

// Computed here rather than by the connectors' helper, so a fault there shows.
inline date::year_month_day today() {
    return date::year_month_day{std::chrono::floor<date::days>(std::chrono::system_clock::now())};
}

// Every read fails with an io error carrying `message`.
class FailingVault final : public corvane_secrets::VaultRef {
public:
    explicit FailingVault(std::string message = "keyring locked") : message_(std::move(message)) {}
    corvane_secrets::VaultResult<std::optional<corvane_secrets::Secret>> get(std::string_view) const override {
        return corvane_secrets::VaultError::io(message_);
    }
    corvane_secrets::VaultResult<corvane_secrets::VaultOk> set(std::string_view,
                                                               const corvane_secrets::Secret&) const override {
        return corvane_secrets::VaultOk{};
    }
    corvane_secrets::VaultResult<corvane_secrets::VaultOk> remove(std::string_view) const override {
        return corvane_secrets::VaultOk{};
    }
    corvane_secrets::VaultResult<std::vector<std::string>> list() const override { return std::vector<std::string>{}; }

private:
    std::string message_;
};

// The names of `request`'s headers that are among `names`, in the order sent.
inline std::vector<std::string> header_order(const corvane::testing::RecordedRequest& request,
                                             std::initializer_list<std::string_view> names) {
    std::vector<std::string> out;
    for (const auto& h : request.headers) {
        for (auto name : names) {
            if (h.name == name) {
                out.push_back(h.name);
                break;
            }
        }
    }
    return out;
}

// The server's throwaway CA is trusted by every connector built in the test.
class FakeProviderTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("CORVANE_TEST_CA_FILE", server.caFilePath().c_str(), 1); }

    // Records the waits between attempts instead of sleeping.
    refresh_retry::RetrySleeper recordingSleeper() {
        return [this](std::chrono::milliseconds d) { waits.push_back(d); };
    }

    corvane::testing::HttpsTestServer server;
    corvane_secrets::InMemoryVault vault;
    std::vector<std::chrono::milliseconds> waits;
};

}  // namespace corvane_connectors::test_support
