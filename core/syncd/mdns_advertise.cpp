#include "core/syncd/mdns_advertise.h"

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-core/core.h>
#include <avahi-core/lookup.h>
#include <avahi-core/publish.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/syncd/private_files.h"
#include "core/syncd/syncd_crypto.h"
#include "platform/base/atomic_file.h"

namespace corvane_syncd {

namespace {

// Decodes one UTF-8 sequence starting at text[i]; 0 length for invalid input.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) return {b, 1};
    std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (len == 0 || i + len > text.size()) return {0, 0};
    char32_t cp = b & (0x7F >> len);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    return {cp, len};
}

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Start of the UTF-8 sequence that ends at text[end - 1].
std::size_t sequence_start(std::string_view text, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
    return i;
}

std::string avahi_text(int error) { return avahi_strerror(error); }

}  // namespace

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string_view trim_unicode_whitespace(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto [cp, len] = decode_at(text, begin);
        if (len == 0 || !is_white_space(cp)) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        const std::size_t start = sequence_start(text, end);
        const auto [cp, len] = decode_at(text, start);
        if (len == 0 || start + len != end || !is_white_space(cp)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string build_pair_url(std::string_view host, std::uint16_t port, std::string_view fingerprintHex,
                           std::string_view secretBase64, const std::optional<std::string>& account) {
    std::string url = "halvorin://pair?host=";
    url += percent_encode(host);
    url += "&port=" + std::to_string(port);
    url += "&fp=";
    url += fingerprintHex;
    url += "&secret=";
    url += percent_encode(secretBase64);
    url += "&v=1";
    if (account && !trim_unicode_whitespace(*account).empty()) {
        url += "&account=";
        url += percent_encode(*account);
    }
    return url;
}

SyncdResult<std::optional<std::string>> read_persisted_hostname(const std::filesystem::path& path) {
    corvane::platform::ReadResult read = corvane::platform::readFile(path, 64 * 1024);
    if (!read) {
        if (read.error().code == corvane::platform::FileErrorCode::NotFound) return std::optional<std::string>();
        return SyncdError::io(read.error().message);
    }
    const std::string& text = read.value();
    if (!is_valid_utf8(text)) return SyncdError::io("stream did not contain valid UTF-8: " + path.native());
    const std::string_view trimmed = trim_unicode_whitespace(text);
    if (trimmed.empty()) return std::optional<std::string>();
    return std::optional<std::string>(std::string(trimmed));
}

SyncdResult<void> persist_chosen_hostname(const SyncdConfig& config, std::string_view label) {
    return write_daemon_file(config.hostnamePath, label, kPublicFileMode);
}

std::string fallback_hostname_without_mdns(const SyncdConfig& config) {
    auto remembered = read_persisted_hostname(config.hostnamePath);
    if (!remembered) {
        log_line("failed to read persisted mDNS hostname; using configured hostname without collision check: " +
                 remembered.error().text());
        return config.hostname;
    }
    return remembered.value() ? *remembered.value() : config.hostname;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool mdns_name_taken(const std::set<std::string>& seenLower, std::string_view candidate) {
    return seenLower.count(ascii_lower(candidate)) != 0;
}

std::string instance_label_from_full_name(std::string_view fullName) {
    std::string suffix = ".";
    suffix += kMdnsServiceType;
    if (fullName.size() >= suffix.size() && fullName.substr(fullName.size() - suffix.size()) == suffix) {
        return std::string(fullName.substr(0, fullName.size() - suffix.size()));
    }
    return std::string(fullName);
}

namespace {

// Digits with at most one leading '+', within 32 bits.
std::optional<std::uint32_t> parse_label_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string numbered(std::string_view host, std::uint64_t n) { return std::string(host) + "-" + std::to_string(n); }

}  // namespace

SyncdResult<std::string> choose_mdns_label(std::string_view configured, const std::optional<std::string>& remembered,
                                           const std::set<std::string>& seenLower) {
    std::optional<std::string> p;
    if (remembered) {
        const std::string_view trimmed = trim_unicode_whitespace(*remembered);
        if (!trimmed.empty()) p = std::string(trimmed);
    }
    if (p && !mdns_name_taken(seenLower, *p)) return *p;

    std::uint64_t n = 1;
    if (p) {
        const std::string prefix = std::string(configured) + "-";
        if (ascii_lower(*p) == ascii_lower(configured)) {
            n = 2;
        } else if (p->size() > prefix.size() && p->compare(0, prefix.size(), prefix) == 0) {
            const auto number = parse_label_number(std::string_view(*p).substr(prefix.size()));
            if (number && *number > 1) n = static_cast<std::uint64_t>(*number) + 1;
        }
    }
    if (n > kMaxHostnameNumber) return SyncdError::noFreeHostname();
    std::string candidate = n < 2 ? std::string(configured) : numbered(configured, n);
    while (mdns_name_taken(seenLower, candidate)) {
        if (++n > kMaxHostnameNumber) return SyncdError::noFreeHostname();
        candidate = numbered(configured, n);
    }
    return candidate;
}

// ---- the embedded responder ----

struct MdnsRegistration::Impl {
    AvahiThreadedPoll* poll = nullptr;
    AvahiServer* server = nullptr;
    AvahiSEntryGroup* group = nullptr;
    bool threadRunning = false;

    // What the registration publishes, kept for a re-registration after a
    // host-name collision.
    std::string label;
    std::uint16_t port = 0;
    std::string fingerprint;

    // Browse events, read by the advertising thread only.
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::string> found;
    bool channelClosed = false;

    ~Impl() { close(); }

    void close() noexcept {
        if (poll && threadRunning) avahi_threaded_poll_stop(poll);
        threadRunning = false;
        // Freeing the server withdraws every record it published.
        if (server) avahi_server_free(server);
        server = nullptr;
        group = nullptr;
        if (poll) avahi_threaded_poll_free(poll);
        poll = nullptr;
    }

    // Runs with the poll lock held (or on the poll thread).
    int registerService() {
        if (!group) {
            group = avahi_s_entry_group_new(server, nullptr, this);
            if (!group) return avahi_server_errno(server);
        }
        AvahiStringList* txt = avahi_string_list_new("v=1", ("fp=" + fingerprint).c_str(), ("h=" + label).c_str(),
                                                     ("wv=" + std::to_string(kDaemonWireVersion)).c_str(), nullptr);
        const std::string type(kMdnsServiceType.substr(0, kMdnsServiceType.size() - std::string_view(".local.").size()));
        int rc = avahi_server_add_service_strlst(server, group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                 static_cast<AvahiPublishFlags>(0), label.c_str(), type.c_str(),
                                                 nullptr, nullptr, port, txt);
        avahi_string_list_free(txt);
        if (rc == AVAHI_OK) rc = avahi_s_entry_group_commit(group);
        return rc;
    }

    static void onServerState(AvahiServer* s, AvahiServerState state, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (state != AVAHI_SERVER_COLLISION || !self->group) return;
        // Another host owns our host name: move to an alternative one and
        // publish the service again so its SRV record names the new host.
        avahi_s_entry_group_reset(self->group);
        char* alternative = avahi_alternative_host_name(avahi_server_get_host_name(s));
        const int rc = avahi_server_set_host_name(s, alternative);
        avahi_free(alternative);
        if (rc == AVAHI_OK && self->registerService() == AVAHI_OK) return;
        log_line("mDNS host name collision could not be resolved; the service may be unreachable");
    }

    static void onBrowse(AvahiSServiceBrowser*, AvahiIfIndex, AvahiProtocol, AvahiBrowserEvent event,
                         const char* name, const char* type, const char* domain, AvahiLookupResultFlags,
                         void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        std::lock_guard lock(self->mutex);
        if (event == AVAHI_BROWSER_NEW && name && type && domain) {
            self->found.push_back(std::string(name) + "." + type + "." + domain + ".");
        } else if (event == AVAHI_BROWSER_FAILURE) {
            self->channelClosed = true;
        } else {
            return;
        }
        self->cv.notify_all();
    }
};

MdnsRegistration::MdnsRegistration(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MdnsRegistration::~MdnsRegistration() { shutdown(); }

void MdnsRegistration::shutdown() noexcept {
    if (impl_) impl_->close();
    impl_.reset();
}

SyncdResult<MdnsAdvertisement> advertise_mdns(const SyncdConfig& config, std::string_view fingerprintHex,
                                              std::chrono::milliseconds window) {
    auto impl = std::make_unique<MdnsRegistration::Impl>();
    impl->poll = avahi_threaded_poll_new();
    if (!impl->poll) return SyncdError::mdns("could not create the responder's event loop");

    AvahiServerConfig serverConfig;
    avahi_server_config_init(&serverConfig);
    serverConfig.host_name = avahi_strdup(config.hostname.c_str());
    serverConfig.publish_workstation = 0;
    serverConfig.publish_hinfo = 0;
    serverConfig.publish_domain = 0;
    int error = 0;
    impl->server = avahi_server_new(avahi_threaded_poll_get(impl->poll), &serverConfig,
                                    &MdnsRegistration::Impl::onServerState, impl.get(), &error);
    avahi_server_config_free(&serverConfig);
    if (!impl->server) return SyncdError::mdns(avahi_text(error));

    auto remembered = read_persisted_hostname(config.hostnamePath);
    if (!remembered) return remembered.error();

    if (avahi_threaded_poll_start(impl->poll) < 0) return SyncdError::mdns("could not start the responder's thread");
    impl->threadRunning = true;

    const std::string type(kMdnsServiceType.substr(0, kMdnsServiceType.size() - std::string_view(".local.").size()));
    avahi_threaded_poll_lock(impl->poll);
    AvahiSServiceBrowser* browser =
        avahi_s_service_browser_new(impl->server, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(), "local",
                                    static_cast<AvahiLookupFlags>(0), &MdnsRegistration::Impl::onBrowse, impl.get());
    avahi_threaded_poll_unlock(impl->poll);

    std::vector<std::string> names;
    if (browser) {
        const auto deadline = std::chrono::steady_clock::now() + window;
        std::unique_lock lock(impl->mutex);
        while (true) {
            if (impl->found.empty()) {
                if (impl->channelClosed || std::chrono::steady_clock::now() >= deadline) break;
                if (!impl->cv.wait_until(lock, deadline, [&] { return !impl->found.empty() || impl->channelClosed; })) {
                    break;
                }
                continue;
            }
            std::string label = instance_label_from_full_name(impl->found.front());
            impl->found.pop_front();
            if (!label.empty()) names.push_back(std::move(label));
        }
        lock.unlock();
        avahi_threaded_poll_lock(impl->poll);
        avahi_s_service_browser_free(browser);
        avahi_threaded_poll_unlock(impl->poll);
    }

    std::set<std::string> seen;
    for (const auto& n : names) seen.insert(ascii_lower(n));
    auto label = choose_mdns_label(config.hostname, remembered.value(), seen);
    if (!label) return label.error();

    impl->label = label.value();
    impl->port = config.port;
    impl->fingerprint = std::string(fingerprintHex);
    avahi_threaded_poll_lock(impl->poll);
    int rc = AVAHI_OK;
    // The service's host is the responder's own host name, whose addresses
    // the responder publishes itself: make that name the label.
    if (impl->label != avahi_server_get_host_name(impl->server)) {
        rc = avahi_server_set_host_name(impl->server, impl->label.c_str());
    }
    if (rc == AVAHI_OK) rc = impl->registerService();
    avahi_threaded_poll_unlock(impl->poll);
    if (rc != AVAHI_OK) return SyncdError::mdns(avahi_text(rc));

    MdnsAdvertisement out;
    out.label = impl->label;
    out.registration = std::make_unique<MdnsRegistration>(std::move(impl));
    return out;
}

}  // namespace corvane_syncd
