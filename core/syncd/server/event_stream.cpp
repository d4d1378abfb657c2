// The event stream shared by HTTP/1.1 and HTTP/2: a tick reads the state
// file's time off the network thread and delivers when it changed; a
// keep-alive comment goes out when nothing else did.

#include <sys/stat.h>

#include <boost/asio/post.hpp>

#include "core/syncd/server/server_parts.h"

namespace corvane_syncd {

// Both timers are built on the strand, so their handlers and the posted results run one at a time
// and share the fields without a lock.
EventStreamRunner::EventStreamRunner(SyncdServer::Impl& server, asio::any_io_executor strand, EventStreamPlan plan,
                                     Emit emit)
    : server_(server), strand_(strand), tick_(strand), keepAlive_(strand), plan_(std::move(plan)), emit_(std::move(emit)) {}

void EventStreamRunner::start() {
    armKeepAlive();
    tick();
}

// Cancelling can't recall a handler already queued or a file check under way, so those look at
// `stopped_` themselves.
void EventStreamRunner::stop() {
    stopped_ = true;
    tick_.cancel();
    keepAlive_.cancel();
}

void EventStreamRunner::tick() {
    // `emit_` may call stop() during send(), and the wait is still armed after it; this check ends
    // the chain.
    if (stopped_) return;
    auto self = shared_from_this();
    server_.offload([self] {
        std::optional<std::string> event;
        struct stat st {};
        // No metadata: nothing to deliver this time.
        if (::stat(self->plan_.state.config.statePath.c_str(), &st) == 0) {
            const FileTime time{static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec};
            if (!self->remembered_ || !(*self->remembered_ == time)) {
                // Touched only in the offloaded job. The next tick is armed only after this one's
                // result is posted, so two jobs never overlap.
                self->remembered_ = time;
                Delivery d = deliver_snapshot(self->plan_.state, self->plan_.version, self->server_.router.carriers());
                if (d.outcome == DeliveryOutcome::Delivered) event = snapshot_event(d.body);
            }
        }
        asio::post(self->strand_, [self, event = std::move(event)]() mutable {
            if (self->stopped_) return;
            if (event) self->send(std::move(*event));
            self->tick_.expires_after(self->server_.options.streamTick);
            self->tick_.async_wait([self](error_code ec) {
                if (!ec) self->tick();
            });
        });
    });
}

void EventStreamRunner::send(std::string bytes) {
    emit_(std::move(bytes));
    armKeepAlive();
}

void EventStreamRunner::armKeepAlive() {
    // A wait that has already expired can't be cancelled by re-arming. If handler 1 is queued when
    // an event raises the count to 2, it sees 1 != 2 and sends nothing.
    const std::uint64_t generation = ++keepAliveGeneration_;
    keepAlive_.expires_after(server_.options.keepAlive);
    auto self = shared_from_this();
    keepAlive_.async_wait([self, generation](error_code ec) {
        if (ec || self->stopped_ || generation != self->keepAliveGeneration_) return;
        // send() arms the next wait, so keep-alives repeat.
        self->send(std::string(kKeepAliveComment));
    });
}

}  // namespace corvane_syncd
