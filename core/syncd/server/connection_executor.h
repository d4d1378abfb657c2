#pragma once

// A served connection's executor, apart so it can be tested without the server.

#include <atomic>
#include <memory>
#include <utility>

#include <boost/asio/execution.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/require.hpp>

namespace corvane_syncd {

namespace asio = boost::asio;

// Where a connection's handlers run. Its I/O stays with its home loop; its
// work runs there too, except while a full handshake's key exchange runs on
// the handshake threads, so a trusted connection's turn on a loop never
// waits behind a stranger's handshake. The strand over it keeps the
// handlers one at a time, wherever each runs.
struct ConnectionPlace {
    ConnectionPlace(asio::io_context& home, asio::io_context* handshakes) : home(home), handshakes(handshakes) {}
    asio::io_context& home;
    asio::io_context* const handshakes;  // null: always at home
    std::atomic<bool> away{false};
};

class ConnectionExecutor {
public:
    explicit ConnectionExecutor(std::shared_ptr<ConnectionPlace> place) noexcept : place_(std::move(place)) {}

    // Its sockets and timers belong to the home loop.
    asio::execution_context& query(asio::execution::context_t) const noexcept { return place_->home; }
    asio::execution::blocking_t query(asio::execution::blocking_t) const noexcept {
        return possibly_ ? asio::execution::blocking_t(asio::execution::blocking.possibly)
                         : asio::execution::blocking_t(asio::execution::blocking.never);
    }
    ConnectionExecutor require(asio::execution::blocking_t::never_t) const noexcept { return with(false); }
    // As a loop's own executor: a completion on the loop where the work runs
    // runs at once, not after another turn of the loop.
    ConnectionExecutor require(asio::execution::blocking_t::possibly_t) const noexcept { return with(true); }

    template <typename Function>
    void execute(Function&& f) const {
        asio::io_context& loop =
            place_->handshakes && place_->away.load(std::memory_order_acquire) ? *place_->handshakes : place_->home;
        if (possibly_) loop.get_executor().execute(std::forward<Function>(f));
        else asio::require(loop.get_executor(), asio::execution::blocking.never).execute(std::forward<Function>(f));
    }

    friend bool operator==(const ConnectionExecutor& a, const ConnectionExecutor& b) noexcept {
        return a.place_ == b.place_ && a.possibly_ == b.possibly_;
    }
    friend bool operator!=(const ConnectionExecutor& a, const ConnectionExecutor& b) noexcept { return !(a == b); }

private:
    ConnectionExecutor with(bool possibly) const noexcept {
        ConnectionExecutor out(*this);
        out.possibly_ = possibly;
        return out;
    }

    std::shared_ptr<ConnectionPlace> place_;
    bool possibly_ = false;
};

}  // namespace corvane_syncd
