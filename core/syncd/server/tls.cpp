// TLS: the server's configuration from the daemon's files, and the
// transport of a served connection (TLS over TCP, made lazily).

#include <sys/ioctl.h>
#include <linux/sockios.h>

#include <boost/asio/write.hpp>
#include <openssl/ssl.h>

#include "core/syncd/private_files.h"
#include "core/syncd/server/server_parts.h"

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

class TlsTransport final : public Transport {
public:
    TlsTransport(tcp::socket socket, ssl::context& tls) : socket_(std::move(socket)), context_(tls) {}

    void awaitFirstBytes(Handler done) override {
        socket_.async_wait(tcp::socket::wait_read, [done = std::move(done)](error_code ec) { done(ec, 0); });
    }

    void onHelloAnswered(std::function<void()> listener) override { helloAnswered_ = std::move(listener); }
    Admitted::Progress waiting() const override { return waiting_on(descriptor()); }
    int descriptor() const override { return const_cast<TlsTransport*>(this)->lowest().native_handle(); }

    void helloAnswered() {
        if (auto listener = std::exchange(helloAnswered_, nullptr)) listener();
    }

    void handshake(Handler done) override {
        // No TLS state before the peer's first bytes: a silent connection costs a socket.
        tls_.emplace(std::move(socket_), context_);
        SSL_set_ex_data(tls_->native_handle(), transport_index(), this);
        tls_->async_handshake(ssl::stream_base::server, [done = std::move(done)](error_code ec) { done(ec, 0); });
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
        const tcp::socket& s = tls_ ? tls_->next_layer() : socket_;
        if (!s.is_open() || ::ioctl(const_cast<tcp::socket&>(s).native_handle(), SIOCOUTQ, &n) != 0 || n < 0) return 0;
        return static_cast<std::size_t>(n);
    }

    void closeSending() override {
        error_code ignored;
        lowest().shutdown(tcp::socket::shutdown_send, ignored);
    }

    void readRaw(asio::mutable_buffer into, Handler done) override { lowest().async_read_some(into, std::move(done)); }

private:
    tcp::socket& lowest() { return tls_ ? tls_->next_layer() : socket_; }

    std::function<void()> helloAnswered_;
    tcp::socket socket_;  // until the TLS stream takes it
    ssl::context& context_;
    std::optional<ssl::stream<tcp::socket>> tls_;
};

// The server is about to answer a whole ClientHello.
void tls_progress(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_ACCEPT_LOOP) || SSL_get_state(ssl) != TLS_ST_SW_SRVR_HELLO) return;
    if (auto* transport = static_cast<TlsTransport*>(SSL_get_ex_data(ssl, transport_index()))) transport->helloAnswered();
}

}  // namespace

std::unique_ptr<Transport> tls_transport(tcp::socket socket, ssl::context& tls) {
    return std::make_unique<TlsTransport>(std::move(socket), tls);
}

SyncdResult<void> configure_tls(ssl::context& ctx, const SyncdConfig& config) {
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
    return {};
}

}  // namespace corvane_syncd
