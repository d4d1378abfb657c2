// Serves /v1/snapshot from a generated committed carrier for the loopback load
// run in syncd-vs-nginx/: writes DIR/state.json, starts the daemon on
// 127.0.0.1:PORT with its certificate in DIR/certs, prints the pairing proof
// of the phone id "bench-phone", and serves until SIGINT or SIGTERM.
//
//     syncd_snapshot_server DIR PORT [PROVIDERS]
#include <signal.h>

#include <openssl/hmac.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/hostsync/carrier.h"
#include "core/hostsync/dates.h"
#include "core/syncd/credentials.h"
#include "core/syncd/syncd_daemon.h"
#include "platform/base/descriptor_limit.h"

namespace c = corvane_hostsync::carrier;
namespace m = corvane_hostsync::model;
namespace fs = std::filesystem;

namespace {

m::Instant at(std::string_view text) { return *corvane_hostsync::dates::parse_wire_string(text); }

m::PersistedState state_of(int providers) {
    // One provider per catalogue entry: the phone's snapshot keys providers by it.
    static const char* const kSlugs[] = {"claude-subscription", "chatgpt-subscription", "openai-api", "anthropic-api",
                                         "openrouter-api"};
    static const char* const kWindows[] = {"five_hour", "seven_day", "seven_day_opus"};
    m::PersistedState s;
    for (int k = 0; k < providers; ++k) {
        m::Provider p;
        p.id = "P-" + std::to_string(k);
        p.kind = m::ProviderKind::Subscription;
        p.displayName = "Provider " + std::to_string(k);
        p.slug = kSlugs[k % 5];
        m::UsageState u;
        u.lastReadAt = at("2026-04-01T11:00:00Z");
        u.confidence = m::Confidence::Official;
        u.windowKey = kWindows[k % 3];
        u.limitWindowSeconds = 18000;
        u.directPercent = 0.1 * (k % 10);
        u.resetAt = at("2026-04-01T16:00:00Z");
        p.usageState = u;
        for (const char* window : kWindows) {
            m::UsageState w = u;
            w.windowKey = window;
            w.directPercent = 0.07 * (k % 13);
            p.windowStates[window] = w;
        }
        p.windowStatesPresent = true;
        s.providers.push_back(std::move(p));
    }
    s.monthlyBudgetUSD = 120;
    s.budgetMonitoringEnabled = true;
    return s;
}

std::string hex_hmac(const corvane_syncd::Bytes& key, std::string_view message) {
    unsigned char mac[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
         message.size(), mac, &length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[mac[i] >> 4]);
        out.push_back(kHex[mac[i] & 0xF]);
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DIR PORT [PROVIDERS]\n", argv[0]);
        return 2;
    }
    // As the program does at its start.
    corvane::platform::raiseOpenFileLimit();
    const fs::path dir = argv[1];
    const auto port = static_cast<std::uint16_t>(std::atoi(argv[2]));
    const int providers = std::min(argc > 3 ? std::atoi(argv[3]) : 2, 5);
    fs::create_directories(dir / "certs");

    auto built = c::build_committed_carrier(state_of(providers),
                                            {at("2026-04-01T12:00:00Z"), at("2026-04-01T12:00:05Z")}, false, "0.8.0");
    if (!built.ok()) {
        std::fprintf(stderr, "cannot build the carrier: %s\n", built.error().display());
        return 1;
    }
    if (!built.value().state.mobileSnapshotV3) {
        std::fprintf(stderr, "the carrier has no mobile snapshot (narrowing");
        for (auto n : built.value().narrowing) std::fprintf(stderr, " %d", static_cast<int>(n));
        std::fprintf(stderr, ")\n");
        return 1;
    }
    std::ofstream(dir / "state.json", std::ios::binary) << built.value().state.to_json_text();

    // Block the stop signals before the daemon's threads start, so they all inherit the mask.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    auto config = corvane_syncd::SyncdConfig::forCertDir(dir / "state.json", "bench", dir / "certs", port);
    config.mdnsEnabled = false;
    auto handle = corvane_syncd::SyncdHandle::start(config);
    if (!handle) {
        std::fprintf(stderr, "cannot start: %s\n", handle.error().text().c_str());
        return 1;
    }
    auto secret = corvane_syncd::read_shared_secret(config);
    if (!secret) return 1;
    std::printf("port %u\nproof %s\n", static_cast<unsigned>(handle.value()->port()),
                hex_hmac(secret.value().bytes, "bench-phone").c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    handle.value()->shutdown();
    return 0;
}
