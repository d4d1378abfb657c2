#pragma once

// The daemon's host label: the remembered label in chosen_hostname.txt, the
// collision-free choice among the daemons seen on the network, the embedded
// mDNS responder that advertises it, and the pairing link phones scan.
// Avahi headers stay in the .cpp file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

inline constexpr std::string_view kMdnsServiceType = "_halvorin._tcp.local.";
inline constexpr std::uint32_t kMaxHostnameNumber = 100;
inline constexpr std::chrono::milliseconds kMdnsDiscoveryWindow{1500};
// The wire version the daemon serves, carried as "wv" in the TXT record.
inline constexpr int kDaemonWireVersion = 3;

// RFC 3986 percent-encoding of the UTF-8 bytes; only A-Z a-z 0-9 - . _ ~ stay.
std::string percent_encode(std::string_view text);

// Removes leading and trailing Unicode White_Space from UTF-8 text.
std::string_view trim_unicode_whitespace(std::string_view text);

// "halvorin://pair?host=..&port=..&fp=..&secret=..&v=1[&account=..]"; an
// account that is blank after trimming adds nothing, any other is encoded whole.
std::string build_pair_url(std::string_view host, std::uint16_t port, std::string_view fingerprintHex,
                           std::string_view secretBase64, const std::optional<std::string>& account);

// The remembered label, trimmed and never empty; nullopt for a missing or
// blank file; Io for any other read failure, non-UTF-8 content included.
SyncdResult<std::optional<std::string>> read_persisted_hostname(const std::filesystem::path& path);

// Writes the label as the whole content of chosen_hostname.txt (atomically).
SyncdResult<void> persist_chosen_hostname(const SyncdConfig& config, std::string_view label);

// The remembered label, else the configured host name; a read failure is
// logged and gives the configured host name.
std::string fallback_hostname_without_mdns(const SyncdConfig& config);

// ASCII-only lower-casing (A-Z), as the collision comparison needs.
std::string ascii_lower(std::string_view text);

// True when the candidate's ASCII lower-case form is among the seen names,
// which are already ASCII lower case.
bool mdns_name_taken(const std::set<std::string>& seenLower, std::string_view candidate);

// A found service's full instance name without ".<service type>".
std::string instance_label_from_full_name(std::string_view fullName);

// The label choice: the remembered label when free, else the configured name
// or its numbered forms, continuing after the remembered number.
SyncdResult<std::string> choose_mdns_label(std::string_view configured, const std::optional<std::string>& remembered,
                                           const std::set<std::string>& seenLower);

// A live registration on the embedded responder. Shutting it down (or
// destroying it) withdraws the service and stops the responder's thread.
class MdnsRegistration {
public:
    struct Impl;
    explicit MdnsRegistration(std::unique_ptr<Impl> impl);
    ~MdnsRegistration();
    MdnsRegistration(const MdnsRegistration&) = delete;
    MdnsRegistration& operator=(const MdnsRegistration&) = delete;

    void shutdown() noexcept;

private:
    std::unique_ptr<Impl> impl_;
};

struct MdnsAdvertisement {
    std::unique_ptr<MdnsRegistration> registration;
    std::string label;
};

// Browses the service type for the discovery window, picks a free label and
// registers the service under it (TXT v, fp, h, wv). Sends multicast: only
// ever call it where the daemon is meant to be visible on the network.
SyncdResult<MdnsAdvertisement> advertise_mdns(const SyncdConfig& config, std::string_view fingerprintHex,
                                              std::chrono::milliseconds window = kMdnsDiscoveryWindow);

}  // namespace corvane_syncd
