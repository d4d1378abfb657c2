// The loopback listener's sockets. Everything after the constructor runs on
// the listener's one thread, so its state needs no lock.
#include "app/signin/CallbackListener.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <array>
#include <cerrno>
#include <cassert>
#include <list>
#include <thread>

namespace corvane {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

namespace {

std::error_code toStd(const error_code& ec) {
    // Asio reports socket errors as errno values.
    return std::error_code(ec.value(), std::system_category());
}

// One accepted browser connection. The list in Impl and the pending read or write handlers share
// ownership; the idle timer's handler holds only a weak pointer, so the timer does not keep a
// connection alive.
struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)), idle(socket.get_executor()) {}
    tcp::socket socket;
    asio::steady_timer idle;
    std::string head;
    std::array<char, 4096> chunk{};
};

}  // namespace

struct CallbackListener::Impl {
    // Declared first so it is destroyed last, after every socket.
    asio::io_context io;
    std::string expectedState;
    Options options;
    ResultHandler onResult;
    // A list, because pending accept handlers hold references to its elements and a list never
    // moves them. closeAll() closes the acceptors but leaves them in place, since the aborted
    // handlers still hold those references.
    std::list<tcp::acceptor> acceptors;
    std::list<std::shared_ptr<Connection>> connections;
    // Set once a result is settled. Handlers that wake later see it and return, so a second
    // request cannot change the outcome.
    bool decided = false;
    bool stopped = false;
    // Written by bind() before the thread starts and not changed after, so port() may read it from
    // another thread.
    std::uint16_t port = 0;
    std::thread thread;

    Impl(std::string state, Options o, ResultHandler handler)
        : expectedState(std::move(state)), options(o), onResult(std::move(handler)) {}

    void bind();
    void accept(tcp::acceptor& acceptor);
    void read(const std::shared_ptr<Connection>& connection);
    void drop(const std::shared_ptr<Connection>& connection);
    void closeAll();
    void decide(const std::shared_ptr<Connection>& connection, CallbackDecision decision);
    void fail(const OAuthError& error);
    void report(Result result);
};

// Opens the IPv4 acceptor first and then asks for the same port on ::1. With options.port 0 the
// system picks the number, say 50123, and local_endpoint() gives it back for the second bind.
void CallbackListener::Impl::bind() {
    auto open = [&](const tcp::endpoint& endpoint, bool optional) -> error_code {
        tcp::acceptor acceptor(io);
        error_code ec;
        acceptor.open(endpoint.protocol(), ec);
        if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec && endpoint.address().is_v6()) acceptor.set_option(asio::ip::v6_only(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
        // A machine without IPv6 loopback still signs in over 127.0.0.1.
        if (optional && (ec == asio::error::address_family_not_supported || ec.value() == EADDRNOTAVAIL))
            return {};
        if (!ec) acceptors.push_back(std::move(acceptor));
        return ec;
    };
    const auto v4 = asio::ip::make_address_v4("127.0.0.1");
    const auto v6 = asio::ip::address_v6::loopback();
    for (int attempt = 0;; ++attempt) {
        // A retry starts empty, which closes the IPv4 acceptor of the failed pair and frees its
        // port.
        acceptors.clear();
        if (auto ec = open(tcp::endpoint(v4, options.port), false)) throw listenerError(toStd(ec));
        port = acceptors.front().local_endpoint().port();
        auto ec = open(tcp::endpoint(v6, port), true);
        if (!ec) return;
        // A chosen free port may already be taken on ::1; pick again.
        if (options.port == 0 && ec == asio::error::address_in_use && attempt < 8) continue;
        // Reached at once for a fixed port or another error; a clash on a free port gets here only
        // on the ninth try, with attempt at 8.
        acceptors.clear();
        throw listenerError(toStd(ec));
    }
}

void CallbackListener::Impl::accept(tcp::acceptor& acceptor) {
    acceptor.async_accept([this, &acceptor](error_code ec, tcp::socket socket) {
        if (stopped || decided || ec == asio::error::operation_aborted) return;
        if (ec == asio::error::connection_aborted) return accept(acceptor);
        if (ec) return fail(listenerError(toStd(ec)));
        auto connection = std::make_shared<Connection>(std::move(socket));
        connections.push_back(connection);
        read(connection);
        // Accepting goes on beside the read, so an idle connection does not hold up the one that
        // carries the callback.
        accept(acceptor);
    });
}

void CallbackListener::Impl::read(const std::shared_ptr<Connection>& connection) {
    // Each read sets the limit anew and thereby cancels the previous wait, whose handler then gets
    // an error and returns. The limit counts silence between reads, not the connection's total
    // life.
    connection->idle.expires_after(options.idleLimit);
    connection->idle.async_wait([this, weak = std::weak_ptr<Connection>(connection)](error_code ec) {
        if (ec || stopped || decided) return;
        if (auto c = weak.lock()) drop(c);
    });
    // Asks for no more than the head may still grow. With 16,384 allowed and 14,000 held, room is
    // 2,384 instead of 4,096. For a limit above zero it stays above zero, because a full head is
    // decided rather than read further.
    const std::size_t room = std::min(connection->chunk.size(), options.maximumHeadBytes - connection->head.size());
    connection->socket.async_read_some(
        asio::buffer(connection->chunk.data(), room), [this, connection](error_code ec, std::size_t n) {
            if (stopped || decided || ec == asio::error::operation_aborted || !connection->socket.is_open()) return;
            if (!ec) {
                connection->head.append(connection->chunk.data(), n);
                // A head that reaches the limit counts as complete and is judged as it stands.
                const bool complete = connection->head.find("\r\n\r\n") != std::string::npos ||
                                      connection->head.size() >= options.maximumHeadBytes;
                if (complete) return decide(connection, handleRequest(connection->head, expectedState));
                return read(connection);
            }
            // Nothing sent at all: an idle connection going away, not a request.
            if (connection->head.empty()) return drop(connection);
            // The sender closed its side after some bytes, so what came is judged even without the
            // blank line.
            if (ec == asio::error::eof) return decide(connection, handleRequest(connection->head, expectedState));
            decide(connection, {"500 Internal Server Error", "Sign-in error", "Failed to receive OAuth callback.",
                                listenerError(toStd(ec))});
        });
}

void CallbackListener::Impl::drop(const std::shared_ptr<Connection>& connection) {
    error_code ignored;
    connection->idle.cancel();
    connection->socket.close(ignored);
    connections.remove(connection);
}

void CallbackListener::Impl::closeAll() {
    error_code ignored;
    for (auto& a : acceptors) a.close(ignored);
    for (auto& c : connections) {
        c->idle.cancel();
        c->socket.close(ignored);
    }
    connections.clear();
}

void CallbackListener::Impl::decide(const std::shared_ptr<Connection>& connection, CallbackDecision decision) {
    decided = true;
    // The deciding connection is answered; every other one closes unanswered.
    connections.remove(connection);
    closeAll();
    connection->idle.cancel();
    // Shared, since the write outlives this call and the buffer does not own the text; the
    // completion handler holds page and connection until it is done.
    auto page = std::make_shared<std::string>(sendPage(decision.status, decision.title, decision.message));
    Result result = std::holds_alternative<OAuthCallback>(decision.result)
                        ? Result(std::get<OAuthCallback>(decision.result))
                        : Result(std::make_exception_ptr(std::get<OAuthError>(decision.result)));
    asio::async_write(connection->socket, asio::buffer(*page),
                      [this, connection, page, result = std::move(result)](error_code, std::size_t) mutable {
                          error_code ignored;
                          connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                          connection->socket.close(ignored);
                          // A failed send does not change the result.
                          if (!stopped) report(std::move(result));
                      });
}

void CallbackListener::Impl::fail(const OAuthError& error) {
    decided = true;
    closeAll();
    report(std::make_exception_ptr(error));
}

void CallbackListener::Impl::report(Result result) {
    // Moved out and cleared before the call, so the handler runs at most once.
    if (auto handler = std::move(onResult)) {
        onResult = nullptr;
        handler(std::move(result));
    }
}

CallbackListener::CallbackListener(std::string expectedState, Options options, ResultHandler onResult)
    : impl_(std::make_shared<Impl>(std::move(expectedState), options, std::move(onResult))) {
    impl_->bind();
    // The first accepts are queued before the thread starts; run() would return at once with no
    // work.
    for (auto& a : impl_->acceptors) impl_->accept(a);
    // Holds a bare pointer: the destructor joins before Impl goes. run() ends by itself once
    // everything is closed and the handlers are through.
    impl_->thread = std::thread([impl = impl_.get()] { impl->io.run(); });
}

CallbackListener::~CallbackListener() {
    assert(std::this_thread::get_id() != impl_->thread.get_id());
    impl_->io.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
    // Close on this thread and let the aborted handlers run out.
    impl_->stopped = true;
    impl_->closeAll();
    impl_->io.restart();
    impl_->io.run();
}

std::uint16_t CallbackListener::port() const { return impl_->port; }

}  // namespace corvane
