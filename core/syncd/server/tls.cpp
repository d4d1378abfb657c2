// TLS: the server's configuration from the daemon's files, and the
// transport of a served connection (TLS over TCP, made lazily).

#include <sys/ioctl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <sys/socket.h>

#include <cstring>
#include <vector>

#include <boost/asio/write.hpp>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include "core/syncd/private_files.h"
#include "core/syncd/server/server_parts.h"
#include "core/syncd/syncd_crypto.h"

namespace corvane_syncd {

namespace {

// Private-key PEM blocks of the accepted kinds (PKCS#8, PKCS#1, SEC1).
std::vector<std::string> private_key_blocks(const std::string& pem) {
    static const char* kinds[] = {"PRIVATE KEY", "RSA PRIVATE KEY", "EC PRIVATE KEY"};
    std::vector<std::string> out;
    std::size_t pos = 0;
    while ((pos = pem.find("-----BEGIN ", pos)) != std::string::npos) {
        const std::size_t labelStart = pos + 11;
        const std::size_t labelEnd = pem.find("-----", labelStart);
        if (labelEnd == std::string::npos) break;
        const std::string label = pem.substr(labelStart, labelEnd - labelStart);
        const std::string endMarker = "-----END " + label + "-----";
        const std::size_t end = pem.find(endMarker, labelEnd);
        if (end == std::string::npos) break;
        for (const char* kind : kinds) {
            if (label == kind) out.push_back(pem.substr(pos, end + endMarker.size() - pos) + "\n");
        }
        pos = end + endMarker.size();
    }
    return out;
}

int select_alpn(SSL*, const unsigned char** out, unsigned char* outlen, const unsigned char* in, unsigned inlen,
                void*) {
    // Ours in preference order: h2, then http/1.1.
    for (std::string_view wanted : {std::string_view("h2"), std::string_view("http/1.1")}) {
        for (unsigned i = 0; i < inlen;) {
            const unsigned len = in[i];
            if (i + 1 + len > inlen) break;
            if (std::string_view(reinterpret_cast<const char*>(in + i + 1), len) == wanted) {
                *out = in + i + 1;
                *outlen = static_cast<unsigned char>(len);
                return SSL_TLSEXT_ERR_OK;
            }
            i += 1 + len;
        }
    }
    return SSL_TLSEXT_ERR_NOACK;
}

// Where a connection's SSL finds its transport (Asio keeps the app data for itself).
int transport_index() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

// The socket under a connection's TLS. While `onWait` is set, it is told
// when the TLS stack must wait for the peer with nothing left to read.
class WatchedSocket {
public:
    using executor_type = tcp::socket::executor_type;
    using lowest_layer_type = tcp::socket::lowest_layer_type;

    explicit WatchedSocket(tcp::socket socket) : socket_(std::move(socket)) {}

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    lowest_layer_type& lowest_layer() { return socket_.lowest_layer(); }
    const lowest_layer_type& lowest_layer() const { return socket_.lowest_layer(); }
    tcp::socket& socket() { return socket_; }
    const tcp::socket& socket() const { return socket_; }

    template <typename Buffers, typename Token>
    auto async_read_some(const Buffers& into, Token&& token) {
        if (onWait) {
            int waiting = 0;
            if (::ioctl(socket_.native_handle(), FIONREAD, &waiting) == 0 && waiting == 0) std::exchange(onWait, nullptr)();
        }
        return socket_.async_read_some(into, std::forward<Token>(token));
    }
    template <typename Buffers, typename Token>
    auto async_write_some(const Buffers& bytes, Token&& token) {
        return socket_.async_write_some(bytes, std::forward<Token>(token));
    }

    std::function<void()> onWait;

private:
    tcp::socket socket_;
};

class TlsTransport final : public Transport {
public:
    TlsTransport(tcp::socket socket, ssl::context& tls, std::atomic<std::size_t>& states)
        : socket_(std::move(socket)), context_(tls), states_(states) {}
    ~TlsTransport() override {
        if (tls_) states_.fetch_sub(1);
    }

    void awaitFirstBytes(Handler done) override {
        socket_.async_wait(tcp::socket::wait_read, [done = std::move(done)](error_code ec) { done(ec, 0); });
    }

    void onHelloAnswered(std::function<void()> listener) override { helloAnswered_ = std::move(listener); }
    void onHandshakeWaits(std::function<void()> listener) override { handshakeWaits_ = std::move(listener); }
    int descriptor() const override { return const_cast<TlsTransport*>(this)->lowest().native_handle(); }

    void helloAnswered() {
        // Past the hello a wait for the peer is the handshake's own.
        if (tls_) tls_->next_layer().onWait = nullptr;
        if (auto listener = std::exchange(helloAnswered_, nullptr)) listener();
    }

    void handshake(Handler done) override {
        // No TLS state before the peer's whole hello: a silent connection costs a socket.
        tls_.emplace(WatchedSocket(std::move(socket_)), context_);
        states_.fetch_add(1);
        tls_->next_layer().onWait = std::exchange(handshakeWaits_, nullptr);
        SSL_set_ex_data(tls_->native_handle(), transport_index(), this);
        tls_->async_handshake(ssl::stream_base::server, [this, done = std::move(done)](error_code ec) {
            tls_->next_layer().onWait = nullptr;
            done(ec, 0);
        });
    }

    void acknowledgeNow() override {
        // The acknowledgement the kernel holds back goes at once.
        const int on = 1;
        ::setsockopt(lowest().native_handle(), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    }

    void readSome(asio::mutable_buffer into, Handler done) override { tls_->async_read_some(into, std::move(done)); }

    void write(asio::const_buffer bytes, Handler done) override { asio::async_write(*tls_, bytes, std::move(done)); }

    void shutdown(Handler done) override {
        tls_->async_shutdown([done = std::move(done)](error_code ec) { done(ec, 0); });
    }

    void cancel() override {
        error_code ignored;
        lowest().cancel(ignored);
    }

    void close() override {
        error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_both, ignored);
        lowest().close(ignored);
    }

    std::size_t unsent() const override {
        int n = 0;
        const tcp::socket& s = tls_ ? tls_->next_layer().socket() : socket_;
        if (!s.is_open() || ::ioctl(const_cast<tcp::socket&>(s).native_handle(), SIOCOUTQ, &n) != 0 || n < 0) return 0;
        return static_cast<std::size_t>(n);
    }

    void closeSending() override {
        error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_send, ignored);
    }

    void readRaw(asio::mutable_buffer into, Handler done) override { lowest().async_read_some(into, std::move(done)); }

    void issueTicket(std::uint64_t sessionTag) override {
        if (ticketEarned_ || !tls_ || sessionTag == 0) return;
        ticketEarned_ = true;
        ticketSession_ = sessionTag;
        SSL* ssl = tls_->native_handle();
        if (SSL_version(ssl) == TLS1_3_VERSION) SSL_new_session_ticket(ssl);
    }
    // Only a connection that earned one is sealed a ticket.
    bool ticketEarned() const { return ticketEarned_; }
    // The session its ticket names.
    std::uint64_t ticketSession() const { return ticketSession_; }

private:
    tcp::socket& lowest() { return tls_ ? tls_->next_layer().socket() : socket_; }

    std::function<void()> helloAnswered_;
    std::function<void()> handshakeWaits_;
    bool ticketEarned_ = false;
    std::uint64_t ticketSession_ = 0;
    tcp::socket socket_;  // until the TLS stream takes it
    ssl::context& context_;
    std::atomic<std::size_t>& states_;
    std::optional<ssl::stream<WatchedSocket>> tls_;
};

// The server is about to answer a whole ClientHello.
void tls_progress(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_ACCEPT_LOOP) || SSL_get_state(ssl) != TLS_ST_SW_SRVR_HELLO) return;
    if (auto* transport = static_cast<TlsTransport*>(SSL_get_ex_data(ssl, transport_index()))) transport->helloAnswered();
}

// Where the server's ticket keys are found from a connection's SSL.
int tickets_index() {
    static const int index = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

bool init_mac(EVP_MAC_CTX* mac, const TicketKeys::Key& key) {
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
                           OSSL_PARAM_construct_end()};
    return EVP_MAC_init(mac, key.hmac, sizeof key.hmac, params) == 1;
}

// Seals and opens session tickets (AES-256-CBC and HMAC-SHA-256, as the
// library's own format), with keys that never leave memory.
int ticket_key(SSL* ssl, unsigned char name[16], unsigned char* iv, EVP_CIPHER_CTX* cipher, EVP_MAC_CTX* mac, int enc) {
    auto* keys = static_cast<TicketKeys*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), tickets_index()));
    if (!keys) return 0;
    TicketKeys::Key key{};
    if (enc) {
        auto* transport = static_cast<TlsTransport*>(SSL_get_ex_data(ssl, transport_index()));
        // A stranger gets no ticket (TLS 1.2: an empty one).
        if (!transport || !transport->ticketEarned() || !keys->current(key)) return 0;
        std::memcpy(name, key.name, sizeof key.name);
        if (RAND_bytes(iv, 16) != 1) return -1;
        if (EVP_EncryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.aes, iv) != 1 || !init_mac(mac, key)) return -1;
        return 1;
    }
    // An unknown key, as after a restart: a full handshake.
    if (!keys->find(name, key)) return 0;
    if (!init_mac(mac, key) || EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.aes, iv) != 1) return -1;
    return 1;
}

// A ticket names the session whose request earned it, sealed inside it.
int ticket_made(SSL* ssl, void*) {
    auto* transport = static_cast<TlsTransport*>(SSL_get_ex_data(ssl, transport_index()));
    SSL_SESSION* session = SSL_get0_session(ssl);
    // Nothing to name (a stranger's TLS 1.2 handshake, whose ticket ticket_key leaves empty).
    if (!transport || !session || transport->ticketSession() == 0) return 1;
    const std::uint64_t tag = transport->ticketSession();
    return SSL_SESSION_set1_ticket_appdata(session, &tag, sizeof tag);
}

// The session a ticket's state names, 0 when it names none.
std::uint64_t named_session(SSL_SESSION* session) {
    void* data = nullptr;
    std::size_t size = 0;
    std::uint64_t tag = 0;
    if (!session || SSL_SESSION_get0_ticket_appdata(session, &data, &size) != 1 || size != sizeof tag) return 0;
    std::memcpy(&tag, data, sizeof tag);
    return tag;
}

// A ticket resumes only while its session is valid: one revoked or expired
// since gets a full handshake (and, before it, no place ahead of strangers).
SSL_TICKET_RETURN ticket_opened(SSL*, SSL_SESSION* session, const unsigned char*, std::size_t, SSL_TICKET_STATUS status,
                                void* arg) {
    switch (status) {
        case SSL_TICKET_SUCCESS:
        case SSL_TICKET_SUCCESS_RENEW:
            if (!static_cast<TicketKeys*>(arg)->live(named_session(session))) return SSL_TICKET_RETURN_IGNORE;
            return status == SSL_TICKET_SUCCESS ? SSL_TICKET_RETURN_USE : SSL_TICKET_RETURN_USE_RENEW;
        case SSL_TICKET_EMPTY:
        case SSL_TICKET_NO_DECRYPT: return SSL_TICKET_RETURN_IGNORE_RENEW;
        default: return SSL_TICKET_RETURN_ABORT;
    }
}

// A ticket as ticket_key seals it (key name, IV, ciphertext, HMAC over the
// rest) whose session is still valid.
bool ours(const unsigned char* ticket, std::size_t size, TicketKeys& keys) {
    if (size < 16 + 16 + 16 + 32) return false;
    TicketKeys::Key key{};
    if (!keys.find(ticket, key)) return false;
    const Bytes mac = hmac_sha256(Bytes(key.hmac, key.hmac + sizeof key.hmac),
                                  std::string_view(reinterpret_cast<const char*>(ticket), size - 32));
    if (mac.size() != 32 || CRYPTO_memcmp(mac.data(), ticket + size - 32, 32) != 0) return false;
    // Opened as the library opens it, to read the session it names.
    const unsigned char* sealed = ticket + 32;
    const int sealedSize = static_cast<int>(size - 32 - 32);
    std::vector<unsigned char> plain(static_cast<std::size_t>(sealedSize) + 32);
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    int n = 0, last = 0;
    const bool opened = cipher && EVP_DecryptInit_ex(cipher, EVP_aes_256_cbc(), nullptr, key.aes, ticket + 16) == 1 &&
                        EVP_DecryptUpdate(cipher, plain.data(), &n, sealed, sealedSize) == 1 &&
                        EVP_DecryptFinal_ex(cipher, plain.data() + n, &last) == 1;
    EVP_CIPHER_CTX_free(cipher);
    if (!opened) return false;
    const unsigned char* p = plain.data();
    SSL_SESSION* session = d2i_SSL_SESSION(nullptr, &p, n + last);
    const bool live = session && keys.live(named_session(session));
    SSL_SESSION_free(session);
    return live;
}

}  // namespace

bool TicketKeys::current(Key& out) {
    std::lock_guard lock(mutex_);
    const auto now = Steady::now();
    if (!current_ || now - current_->born >= lifetime_) {
        Key fresh{};
        fresh.born = now;
        if (RAND_bytes(fresh.name, sizeof fresh.name) != 1 || RAND_bytes(fresh.aes, sizeof fresh.aes) != 1 ||
            RAND_bytes(fresh.hmac, sizeof fresh.hmac) != 1) {
            return false;
        }
        previous_ = std::exchange(current_, fresh);
    }
    out = *current_;
    return true;
}

bool TicketKeys::find(const unsigned char* name, Key& out) {
    std::lock_guard lock(mutex_);
    for (const auto* key : {&current_, &previous_}) {
        // The one before opens tickets for a lifetime after it was replaced, no longer.
        if (*key && std::memcmp((*key)->name, name, sizeof (*key)->name) == 0 &&
            Steady::now() - (*key)->born < 2 * lifetime_) {
            out = **key;
            return true;
        }
    }
    return false;
}

bool offers_our_ticket(int fd, TicketKeys& keys) {
    // One record holds a client's hello; nothing is taken from the socket.
    unsigned char buf[5 + 16384];
    const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_PEEK | MSG_DONTWAIT);
    if (n < 5 + 4 || buf[0] != 0x16) return false;
    const std::size_t record = (std::size_t(buf[3]) << 8) | buf[4];
    // A record too short for the handshake's own header (a hello sent in
    // one-byte records) offers no ticket that can be read here.
    if (record < 4 || static_cast<std::size_t>(n) < 5 + record) return false;
    const unsigned char* p = buf + 5;
    const unsigned char* end = p + record;
    if (p[0] != 1) return false;  // ClientHello
    const std::size_t body = (std::size_t(p[1]) << 16) | (std::size_t(p[2]) << 8) | p[3];
    p += 4;
    if (body < std::size_t(end - p)) end = p + body;
    const auto skip = [&](std::size_t lengthBytes) {
        if (std::size_t(end - p) < lengthBytes) return false;
        std::size_t len = 0;
        for (std::size_t i = 0; i < lengthBytes; ++i) len = (len << 8) | p[i];
        p += lengthBytes;
        if (std::size_t(end - p) < len) return false;
        p += len;
        return true;
    };
    if (end - p < 34) return false;
    p += 34;  // version, random
    if (!skip(1) || !skip(2) || !skip(1) || end - p < 2) return false;  // session id, suites, compression
    const std::size_t extensions = (std::size_t(p[0]) << 8) | p[1];
    p += 2;
    if (extensions < std::size_t(end - p)) end = p + extensions;
    while (end - p >= 4) {
        const unsigned type = (unsigned(p[0]) << 8) | p[1];
        const std::size_t len = (std::size_t(p[2]) << 8) | p[3];
        p += 4;
        if (std::size_t(end - p) < len) return false;
        if (type == 35 && len > 0) return ours(p, len, keys);  // session_ticket (TLS 1.2)
        if (type == 41 && len >= 4) {                          // pre_shared_key: its first identity
            const std::size_t identity = (std::size_t(p[2]) << 8) | p[3];
            return len >= 4 + identity && ours(p + 4, identity, keys);
        }
        p += len;
    }
    return false;
}

std::unique_ptr<Transport> tls_transport(tcp::socket socket, ssl::context& tls, std::atomic<std::size_t>& states) {
    return std::make_unique<TlsTransport>(std::move(socket), tls, states);
}

SyncdResult<void> configure_tls(ssl::context& ctx, const SyncdConfig& config, TicketKeys& tickets) {
    SyncdResult<std::string> cert = read_daemon_file(config.certPath);
    if (!cert) return SyncdError::io(config.certPath.string() + ": " + cert.error().detail());
    SyncdResult<std::string> key = read_daemon_file(config.keyPath);
    if (!key) return SyncdError::io(config.keyPath.string() + ": " + key.error().detail());
    if (cert.value().find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return SyncdError::io("no certificate in " + config.certPath.string());
    }
    const std::vector<std::string> keys = private_key_blocks(key.value());
    if (keys.size() != 1) return SyncdError::io("private key format is not supported");
    SSL_CTX* native = ctx.native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
    SSL_CTX_set_verify(native, SSL_VERIFY_NONE, nullptr);
    error_code ec;
    ctx.use_certificate_chain(asio::buffer(cert.value()), ec);
    if (!ec) ctx.use_private_key(asio::buffer(keys.front()), ssl::context::pem, ec);
    if (ec) return SyncdError::io(ec.message());
    if (SSL_CTX_check_private_key(native) != 1) return SyncdError::io("private key does not match the certificate");
    SSL_CTX_set_alpn_select_cb(native, select_alpn, nullptr);
    SSL_CTX_set_info_callback(native, tls_progress);
    // An idle connection keeps no TLS buffers, and a flood of handshakes no more sessions than this.
    SSL_CTX_set_mode(native, SSL_MODE_RELEASE_BUFFERS);
    SSL_CTX_sess_set_cache_size(native, 1024);
    // Resumption by ticket only for connections that earned one (issueTicket):
    // none is sent by itself after a handshake.
    SSL_CTX_set_ex_data(native, tickets_index(), &tickets);
    SSL_CTX_set_num_tickets(native, 0);
    SSL_CTX_set_tlsext_ticket_key_evp_cb(native, ticket_key);
    SSL_CTX_set_session_ticket_cb(native, ticket_made, ticket_opened, &tickets);
    // A ticket is worth two key lifetimes at most.
    SSL_CTX_set_timeout(native, 2 * 3600);
    return {};
}

}  // namespace corvane_syncd
