/*
 * Sends one HTTPS GET through libcurl and turns the outcome into body text or a ConnectorError.
 * send_provider_request checks the headers, sets up an easy handle and runs it on a private multi
 * handle. Meanwhile on_header and on_body fill a Transfer and may stop it early; its flags are
 * then read in a fixed order to choose the result. Running transfers are registered in one
 * process-wide record, through which cancel_provider_requests wakes them from another thread. The
 * parsed system certificates are shared between requests too. The remaining functions build
 * clients, URLs and header sets.
 */
#include "core/connectors/provider_http.h"
#include "core/overrides/test_overrides.h"

#include <atomic>
#include <cctype>
#include <charconv>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <openssl/x509.h>

#ifndef CORVANE_PROJECT_PAGE_URL
// These macros take effect only where the build has not defined them. A replacement must expand to
// a C string, because it is joined to a std::string or held in a const char*.
#define CORVANE_PROJECT_PAGE_URL "https://fennory.dev/corvane"
#endif
#ifndef CORVANE_DEFAULT_CLAUDE_AI_BASE_URL
#define CORVANE_DEFAULT_CLAUDE_AI_BASE_URL "https://claude.ai"
#endif
#ifndef CORVANE_DEFAULT_CHATGPT_BASE_URL
#define CORVANE_DEFAULT_CHATGPT_BASE_URL "https://chatgpt.com/backend-api/wham"
#endif
#ifndef CORVANE_DEFAULT_OPENAI_BASE_URL
#define CORVANE_DEFAULT_OPENAI_BASE_URL "https://api.openai.com"
#endif
#ifndef CORVANE_DEFAULT_ANTHROPIC_BASE_URL
#define CORVANE_DEFAULT_ANTHROPIC_BASE_URL "https://api.anthropic.com"
#endif
#ifndef CORVANE_DEFAULT_OPENROUTER_BASE_URL
#define CORVANE_DEFAULT_OPENROUTER_BASE_URL "https://openrouter.ai"
#endif

namespace corvane_connectors {

namespace {


// Threads that race here wait until the single global initialisation is over.
// send_provider_request calls this as well, so a client not made by build_provider_client also
// works.
void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The transfers under way, so that the end of the process can wake each one
// and end it, and the waits between attempts.
struct RunningRequests {
    // Guards `transfers` and the moment `cancelled` is set. The flag is atomic so that the
    // transfer loop can read it without the lock.
    std::mutex mutex;
    std::condition_variable cancelledNow;
    std::set<CURLM*> transfers;
    std::atomic<bool> cancelled{false};
};

RunningRequests& running_requests() {
    // Never destroyed: requests may still end while statics go.
    static auto* requests = new RunningRequests;
    return *requests;
}

// A transfer that cannot outlive a cancellation: it runs on a multi handle of
// its own, whose wait the cancellation wakes.
class CancellableTransfer {
public:
    // Borrows the easy handle, which must outlive this object, and owns the multi handle. A failed
    // curl_multi_init surfaces in perform() as CURLE_FAILED_INIT.
    explicit CancellableTransfer(CURL* easy) : easy_(easy), multi_(curl_multi_init()) {}
    ~CancellableTransfer() {
        if (!multi_) return;
        // Unregistering comes first and under the lock: once the entry is gone,
        // cancel_provider_requests cannot wake a multi handle that is being freed.
        if (registered_) {
            std::lock_guard lock(running_requests().mutex);
            running_requests().transfers.erase(multi_);
        }
        // libcurl wants the easy handle detached before either handle is cleaned up.
        if (added_) curl_multi_remove_handle(multi_, easy_);
        curl_multi_cleanup(multi_);
    }
    CancellableTransfer(const CancellableTransfer&) = delete;
    CancellableTransfer& operator=(const CancellableTransfer&) = delete;

    CURLcode perform() {
        if (!multi_ || curl_multi_add_handle(multi_, easy_) != CURLM_OK) return CURLE_FAILED_INIT;
        added_ = true;
        {
            // cancel_provider_requests sets the flag and walks the set under this same lock. So
            // either this transfer sees the flag, or the cancellation sees the transfer; none
            // slips between the two.
            std::lock_guard lock(running_requests().mutex);
            if (running_requests().cancelled) return CURLE_ABORTED_BY_CALLBACK;
            running_requests().transfers.insert(multi_);
            registered_ = true;
        }
        for (;;) {
            int still = 0;
            if (curl_multi_perform(multi_, &still) != CURLM_OK) return CURLE_FAILED_INIT;
            // The multi handle carries a single transfer, so zero running means it has ended and
            // its result waits as a message.
            if (still == 0) {
                int left = 0;
                const CURLMsg* message = curl_multi_info_read(multi_, &left);
                return message && message->msg == CURLMSG_DONE ? message->data.result : CURLE_GOT_NOTHING;
            }
            // A wakeup sent just after this check is not lost: libcurl remembers it and the next
            // curl_multi_poll returns at once. The 1000 ms is only an upper limit on one wait.
            if (running_requests().cancelled) return CURLE_ABORTED_BY_CALLBACK;
            // The client's own time limit ends the transfer; the cancellation wakes it.
            if (curl_multi_poll(multi_, nullptr, 0, 1000, nullptr) != CURLM_OK) return CURLE_FAILED_INIT;
        }
    }

private:
    CURL* easy_;
    CURLM* multi_;
    bool added_ = false;
    bool registered_ = false;
};

// Owns the handle and the header list together. libcurl does not copy the list given to
// CURLOPT_HTTPHEADER, so it has to stay alive until the transfer is over.
struct CurlEasy {
    CURL* h = curl_easy_init();
    curl_slist* headers = nullptr;
    ~CurlEasy() {
        curl_slist_free_all(headers);
        if (h) curl_easy_cleanup(h);
    }
};

// What the callbacks collect for one request. `handle` is borrowed for curl_easy_getinfo, and
// `status` means something only once `headDone` is true.
struct Transfer {
    CURL* handle = nullptr;
    bool headDone = false;
    long status = 0;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    // Of the final response's head.
    bool botChallenge = false;
    bool htmlType = false;
    std::string body;
};

// The casts to unsigned char matter: std::tolower is undefined for negative values, which a plain
// char above 0x7f may be.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view v) {
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
    // Header lines arrive with their line ending still attached, so CR and LF are stripped at this
    // end.
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\r' || v.back() == '\n'))
        v.remove_suffix(1);
    return v;
}

// The few header fields the classification needs.
void note_header(Transfer& t, std::string_view line) {
    if (line.rfind("HTTP/", 0) == 0) {  // a new head (after an interim 1xx)
        t.botChallenge = false;
        t.htmlType = false;
        return;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view name = trimmed(line.substr(0, colon));
    const std::string_view value = trimmed(line.substr(colon + 1));
    if (equals_ignoring_case(name, "cf-mitigated")) {
        if (equals_ignoring_case(value, "challenge")) t.botChallenge = true;
    } else if (equals_ignoring_case(name, "content-type")) {
        // For "text/html; charset=utf-8" the semicolon is at index 9, so `media` is "text/html"
        // and the flag becomes true. Without a semicolon the whole value is compared. If the field
        // is repeated, the last one decides.
        const std::string_view media = trimmed(value.substr(0, value.find(';')));
        t.htmlType = equals_ignoring_case(media, "text/html") || equals_ignoring_case(media, "application/xhtml+xml");
    }
}

// libcurl calls this for each header line, including the blank one that closes a head. Returning
// anything but the given length stops the transfer with a write error.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    std::string_view line(data, len);
    if (line != "\r\n" && line != "\n") note_header(*t, line);
    if (line == "\r\n" || line == "\n") {
        long code = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &code);
        // An interim 1xx head falls through with `headDone` still false, and the transfer goes on
        // to the next head.
        if (code >= 200) {
            t->headDone = true;
            t->status = code;
            // A failure status or a browser check is classified without
            // reading its body, and so is a web page.
            if (code < 200 || code > 299 || t->botChallenge || t->htmlType) return 0;
            // An announced length past the bound is refused before any of the body.
            curl_off_t announced = -1;
            // The length is -1 when the server announces none; on_body then enforces the bound
            // alone. Testing for a positive value first keeps -1 from turning into a huge unsigned
            // number.
            if (curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced > 0 && static_cast<std::uint64_t>(announced) > t->maxBody) {
                t->tooLarge = true;
                return 0;
            }
        }
    }
    return len;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t len = size * n;
    // The body never grows past maxBody, so this subtraction cannot wrap. With a bound of 10 and 8
    // bytes held, a chunk of 2 is accepted and a chunk of 3 is refused whole.
    if (len > t->maxBody - t->body.size()) {
        t->tooLarge = true;
        return 0;  // stops the transfer
    }
    t->body.append(data, len);
    return len;
}

std::string body_too_large(std::size_t bound) {
    // The default bound, 16 << 20, is a whole number of MiB and prints as "16 MiB"; a bound of
    // 1500 prints as "1500 bytes".
    if (bound % (std::size_t{1} << 20) == 0)
        return "read body: response body larger than " + std::to_string(bound >> 20) + " MiB";
    return "read body: response body larger than " + std::to_string(bound) + " bytes";
}

// The system's bundle of trusted certificates, read once and again only
// when the file changes: parsing it took about 50 ms of CPU, and curl did
// so for every request.
class SystemCertificates {
public:
    // Adds the bundle's certificates and revocation lists to `store`; false
    // when the bundle cannot be read, as curl's own loading would fail.
    bool addTo(X509_STORE* store, const std::string& path) {
        // The stamp is taken before the file is read. If the file is replaced in between, the new
        // content is kept under the old stamp, and the next call sees the difference and parses
        // again.
        struct stat now {};
        if (::stat(path.c_str(), &now) != 0) return false;
        const Stamp stamp{now.st_dev, now.st_ino, now.st_size, now.st_mtim.tv_sec, now.st_mtim.tv_nsec};
        // Held through the copying below as well, so no other thread can free `parsed_` while its
        // objects are being walked.
        std::lock_guard lock(mutex_);
        if (!parsed_ || path != path_ || stamp != stamp_) {
            // Loading into a separate store means a failed load leaves the earlier copy and its
            // stamp as they were, though this call still returns false. X509_STORE_free accepts
            // null, which covers a failed allocation and the first load.
            X509_STORE* fresh = X509_STORE_new();
            if (!fresh || X509_STORE_load_file(fresh, path.c_str()) != 1) {
                X509_STORE_free(fresh);
                return false;
            }
            X509_STORE_free(parsed_);
            parsed_ = fresh;
            path_ = path;
            stamp_ = stamp;
        }
        // The objects are borrowed from `parsed_`, but adding one to `store` takes a reference of
        // its own. A request's store therefore stays valid when a later reload frees `parsed_`.
        STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(parsed_);
        for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
            const X509_OBJECT* object = sk_X509_OBJECT_value(objects, i);
            if (X509* cert = X509_OBJECT_get0_X509(object)) {
                if (X509_STORE_add_cert(store, cert) != 1) return false;
            } else if (X509_CRL* crl = X509_OBJECT_get0_X509_CRL(object)) {
                if (X509_STORE_add_crl(store, crl) != 1) return false;
            }
        }
        return true;
    }

private:
    // A difference in any field causes a reload. The inode catches a file swapped in by rename
    // even if its size and time are equal.
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t seconds;
        long nanoseconds;
        bool operator==(const Stamp&) const = default;
    };
    std::mutex mutex_;
    X509_STORE* parsed_ = nullptr;  // kept for the process's life
    std::string path_;
    Stamp stamp_{};
};

SystemCertificates& system_certificates() {
    static SystemCertificates* certificates = new SystemCertificates;
    return *certificates;
}

// What a request trusts beyond the system's certificate folder: the
// system's bundle (when curl has one) and the tests' own authority.
struct TrustedCertificates {
    std::string bundle;
    std::string extraCa;
};

// libcurl runs this while preparing the TLS context, before the handshake; any result but CURLE_OK
// fails the connection. `user` points into send_provider_request's stack frame, which lasts for
// the whole transfer.
CURLcode add_trusted_certificates(CURL*, void* sslCtx, void* user) {
    const auto* trusted = static_cast<const TrustedCertificates*>(user);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslCtx));
    if (!store) return CURLE_SSL_CACERT_BADFILE;
    if (!trusted->bundle.empty() && !system_certificates().addTo(store, trusted->bundle))
        return CURLE_SSL_CACERT_BADFILE;
    if (!trusted->extraCa.empty() && X509_STORE_load_file(store, trusted->extraCa.c_str()) != 1)
        return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}

// Tab is the one control character let through. Bytes from 0x80 up pass too, since the loop
// variable is unsigned.
bool has_control_character(std::string_view v) {
    for (unsigned char c : v) {
        if ((c < 0x20 && c != '\t') || c == 0x7f) return true;
    }
    return false;
}

// A colon inside a name would end it early on the wire, so it is refused along with spaces,
// control characters and non-ASCII bytes.
bool is_valid_header_name(std::string_view name) {
    if (name.empty()) return false;
    for (unsigned char c : name) {
        if (c <= 0x20 || c >= 0x7f || c == ':') return false;
    }
    return true;
}

// Prefers the detailed text libcurl wrote for this transfer. The buffer stays empty when libcurl
// wrote none, for instance when perform() itself made up the code, and the generic text is used.
std::string describe(CURLcode code, const char* errbuf) {
    if (errbuf && errbuf[0]) return errbuf;
    return curl_easy_strerror(code);
}

}  // namespace

// Like the other with... methods, changes a copy and leaves this client alone, so calls can be
// chained.
ProviderHttpClient ProviderHttpClient::withTotalTimeout(std::chrono::milliseconds timeout) const {
    ProviderHttpClient c = *this;
    c.totalTimeout_ = timeout;
    return c;
}

ProviderHttpClient ProviderHttpClient::withExtraCaFile(std::string path) const {
    ProviderHttpClient c = *this;
    c.extraCaFile_ = std::move(path);
    return c;
}

ProviderHttpClient ProviderHttpClient::withMaxBodyBytes(std::size_t bytes) const {
    ProviderHttpClient c = *this;
    c.maxBodyBytes_ = bytes;
    return c;
}

ProviderHttpClient build_provider_client() {
    init_curl_once();
    ProviderHttpClient c;
    c.extraCaFile_ = corvane_core::test_override("CORVANE_TEST_CA_FILE").value_or("");
    // Tests of a provider that never answers wait this long instead.
    if (const auto ms = corvane_core::test_override("CORVANE_TEST_HTTP_TIMEOUT_MS")) {
        long value = 0;
        const auto [end, error] = std::from_chars(ms->data(), ms->data() + ms->size(), value);
        // The whole text must be a positive number: "1500" is taken, while "1500ms" is ignored
        // because parsing stops before its end. So is "0", which libcurl would read as no limit.
        // The default then stays in force.
        if (error == std::errc() && end == ms->data() + ms->size() && value > 0)
            c.totalTimeout_ = std::chrono::milliseconds(value);
    }
    return c;
}

ConnectorResult<std::string> send_provider_request(const ProviderHttpClient& client, const ProviderRequest& request) {
    // Checked here because libcurl passes header values through unchecked: a
    // line break would let a token inject further headers.
    for (const auto& h : request.headers) {
        if (!is_valid_header_name(h.name)) return ConnectorError::network("invalid header name");
        // The message quotes the name only, since the value may be a credential.
        if (has_control_character(h.value))
            return ConnectorError::network("header `" + h.name + "` contains a control character");
    }

    init_curl_once();
    CurlEasy easy;
    if (!easy.h) return ConnectorError::network("cannot create HTTP handle");
    char errbuf[CURL_ERROR_SIZE] = {0};
    Transfer t;
    t.handle = easy.h;
    t.maxBody = client.maxBodyBytes();

    TrustedCertificates trusted{{}, client.extraCaFile()};
    for (const auto& h : request.headers) {
        // libcurl's own syntax: "Name;" sends the field with an empty value, whereas "Name:" would
        // remove the field.
        std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        // On failure curl_slist_append returns null and leaves the old list intact, so
        // `easy.headers` keeps the old pointer until success and the destructor can free it.
        curl_slist* next = curl_slist_append(easy.headers, line.c_str());
        if (!next) return ConnectorError::network("cannot build request headers");
        easy.headers = next;
    }
    // Suppress the default "Expect:"-style extras only by what we set; libcurl
    // adds Host and, unless given, Accept: */*.
    CURL* h = easy.h;
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    // Signals belong to the whole process and requests may run on several threads, so libcurl must
    // not use them for time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(client.totalTimeout().count()));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    // curl's own bundle is added from the parsed copy instead of being read by curl.
    char* bundle = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_CAINFO, &bundle) == CURLE_OK && bundle && *bundle) {
        trusted.bundle = bundle;
        curl_easy_setopt(h, CURLOPT_CAINFO, nullptr);
    }
    // Once CURLOPT_CAINFO is cleared, this callback is the only way the bundle reaches the
    // connection; the two steps belong together.
    if (!trusted.bundle.empty() || !trusted.extraCa.empty()) {
        curl_easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, add_trusted_certificates);
        curl_easy_setopt(h, CURLOPT_SSL_CTX_DATA, &trusted);
    }

    if (provider_requests_cancelled()) return request_cancelled_error();
    // The temporary is destroyed at the end of this statement, so the easy handle is detached and
    // unregistered before CurlEasy cleans it up.
    CURLcode rc = CancellableTransfer(h).perform();
    // A transfer that finished before noticing the cancellation keeps its own outcome.
    if (rc == CURLE_ABORTED_BY_CALLBACK && provider_requests_cancelled()) return request_cancelled_error();
    if (!t.headDone) {
        if (rc == CURLE_OK) return ConnectorError::network("no response received");
        return ConnectorError::network(describe(rc, errbuf));
    }
    // These checks must precede the one on `rc`, because the callbacks stop a transfer by causing
    // a write error. A 404, for example, leaves `rc` failed but `status` at 404, and must reach
    // map_http_status instead of being reported as a body read failure.
    if (t.botChallenge) return bot_challenge_error();
    if (t.status < 200 || t.status > 299) return map_http_status(static_cast<int>(t.status));
    if (t.htmlType) return html_body_error();
    if (t.tooLarge) return ConnectorError::network(body_too_large(t.maxBody));
    if (rc != CURLE_OK) return ConnectorError::network("read body: " + describe(rc, errbuf));
    // Catches a page sent under another content type, which on_header could not recognise.
    if (looks_like_markup(t.body)) return html_body_error();
    return utf8_lossy(t.body);
}

void cancel_provider_requests() {
    RunningRequests& requests = running_requests();
    std::lock_guard lock(requests.mutex);
    // Set before the wakeups, so a woken loop finds it true. Nothing resets it, so cancellation is
    // final for the process.
    requests.cancelled = true;
    for (CURLM* transfer : requests.transfers) curl_multi_wakeup(transfer);
    requests.cancelledNow.notify_all();
}

bool provider_requests_cancelled() { return running_requests().cancelled; }

ConnectorError request_cancelled_error() { return ConnectorError::network("request cancelled: Corvane is quitting"); }

void wait_unless_cancelled(std::chrono::milliseconds delay) {
    RunningRequests& requests = running_requests();
    std::unique_lock lock(requests.mutex);
    // The predicate is tested before waiting, so a call made after the cancellation returns at
    // once. A spurious wakeup resumes the wait for what is left of the delay.
    requests.cancelledNow.wait_for(lock, delay, [&] { return requests.cancelled.load(); });
}

std::string percent_encode_path_segment(std::string_view value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    // Works byte by byte: "a/b" becomes "a%2Fb", as '/' is 0x2F with halves 2 and 15, and the
    // UTF-8 pair C3 A9 becomes "%C3%A9". Being unsigned keeps `c >> 4` within the 16 hex digits.
    for (unsigned char c : value) {
        bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xf]);
        }
    }
    return out;
}

std::string url_host(std::string_view url) {
    auto scheme = url.find("://");
    std::string_view rest = scheme == std::string_view::npos ? url : url.substr(scheme + 3);
    // Cutting to the authority first keeps an '@' or ':' in the path or query from being taken for
    // user info or a port. "user@host:8443/x" shrinks to "user@host:8443", then "host:8443", then
    // "host".
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
    // An IPv6 address contains colons itself, so it has to be handled before the port is cut off.
    // Without a closing bracket, everything after the opening one is returned.
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    return std::string(rest.substr(0, rest.find(':')));
}

std::string default_base_url(ProviderEndpoint endpoint) {
    const char* builtIn = "";
    [[maybe_unused]] const char* overrideVar = "";
    switch (endpoint) {
    case ProviderEndpoint::ClaudeAi:
        builtIn = CORVANE_DEFAULT_CLAUDE_AI_BASE_URL;
        overrideVar = "CORVANE_TEST_CLAUDE_AI_BASE_URL";
        break;
    case ProviderEndpoint::ChatGpt:
        builtIn = CORVANE_DEFAULT_CHATGPT_BASE_URL;
        overrideVar = "CORVANE_TEST_CHATGPT_BASE_URL";
        break;
    case ProviderEndpoint::OpenAi:
        builtIn = CORVANE_DEFAULT_OPENAI_BASE_URL;
        overrideVar = "CORVANE_TEST_OPENAI_BASE_URL";
        break;
    case ProviderEndpoint::Anthropic:
        builtIn = CORVANE_DEFAULT_ANTHROPIC_BASE_URL;
        overrideVar = "CORVANE_TEST_ANTHROPIC_BASE_URL";
        break;
    case ProviderEndpoint::OpenRouter:
        builtIn = CORVANE_DEFAULT_OPENROUTER_BASE_URL;
        overrideVar = "CORVANE_TEST_OPENROUTER_BASE_URL";
        break;
    }
    // An override, when there is one, wins over the built-in address.
    if (auto fromTest = corvane_core::test_override(overrideVar)) return *fromTest;
    return builtIn;
}

std::string product_user_agent() {
    return std::string("Corvane/0.1 (+") + CORVANE_PROJECT_PAGE_URL + ")";
}

// The credential is moved in whole, so its `sensitive` flag is kept; the two fixed headers leave
// theirs false.
ProviderRequest subscription_json_get(std::string url, ProviderHeader credential) {
    return ProviderRequest{std::move(url),
                           {std::move(credential), {"Accept", "application/json"}, {"User-Agent", product_user_agent()}}};
}

}  // namespace corvane_connectors
