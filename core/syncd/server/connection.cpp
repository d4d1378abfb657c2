// A connection's life: the handshake, the protocol choice, deadlines, the
// budgets it draws on, its output queue and how it ends.

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "core/syncd/server/server_parts.h"

namespace corvane_syncd {

Connection::Connection(SyncdServer::Impl& server, asio::any_io_executor strand, std::unique_ptr<Transport> transport,
                       Peer peer, std::shared_ptr<ConnectionPlace> place)
    : Admitted(peer.ip), server_(server), strand_(std::move(strand)), place_(std::move(place)),
      transport_(std::move(transport)), peer_(std::move(peer)) {
    descriptor_ = transport_->descriptor();
    deadlineIn(Phase::Handshake, server_.options.handshakeLimit);
}

void Connection::evict() {
    asio::post(strand_, [self = shared_from_this()] { self->close(); });
}

void Connection::sweep(std::int64_t now) {
    const std::int64_t due = std::min(phaseDeadline_.load(), shareDeadline_.load());
    if (due > now || deadlinePosted_.exchange(true)) return;
    asio::post(strand_, [self = shared_from_this()] {
        self->deadlinePosted_ = false;
        self->onDeadline();
    });
}

namespace {

bool running_in(const asio::any_io_executor& strand) {
    if (const auto* s = strand.target<asio::strand<ConnectionExecutor>>()) return s->running_in_this_thread();
    if (const auto* s = strand.target<asio::strand<asio::io_context::executor_type>>()) return s->running_in_this_thread();
    return false;
}

}  // namespace

void Connection::start() {
    // Its first turn on its strand: an eviction or a deadline of another
    // thread runs on the strand after it, never beside it or before.
    if (!running_in(strand_) || closed_) server_.startsOutOfTurn.fetch_add(1);
    if (closed_) return;
    transport_->onHelloAnswered([this] {
        progressed(Progress::Answered, server_.now());
        // The costly part of the first flight is done within this turn.
        leaveGate();
    });
    awaitHello();
}

// No TLS state until the peer's whole hello is in: part of one waits, as a
// silent connection does, for the rest (woken once its next record is
// whole), and then the hello waits for a handshake slot like any other. A
// hello sent in many small records takes no slot while it comes.
void Connection::awaitHello() {
    auto self = shared_from_this();
    transport_->awaitFirstBytes([self](error_code ec, std::size_t) {
        if (ec || self->closed_) return self->close();
        const int fd = self->descriptor_;
        // Without a socket (transcripts) the peer's bytes are all there.
        const HelloLook look = fd >= 0 ? look_at_hello(fd) : HelloLook{Start::Hello};
        switch (look.start) {
            case Start::Gone: return self->close();
            case Start::Nothing: return self->awaitHello();
            case Start::PartOfAHello:
                if (!self->spoke(Progress::Spoke)) return;
                wake_once_waiting(fd, look.wakeAt);
                self->waitsForRecord_ = true;
                return self->awaitHello();
            case Start::NotTls:  // the library refuses it at once
            case Start::Hello: break;
        }
        const Progress first = progress_of(look.start);
        if (!self->spoke(first)) return;
        if (std::exchange(self->waitsForRecord_, false)) wake_for_any_byte(fd);
        // A peer resuming with a ticket of a session still valid goes at
        // once; a whole hello without one waits for a slot.
        if (first != Progress::Hello || fd < 0 || offers_our_ticket(fd, self->server_.tickets)) {
            return self->beginHandshake();
        }
        const bool now = self->server_.handshakes.enter(self, [self] {
            asio::post(self->strand_, [c = self] {
                c->holdsSlot_ = true;
                // Closed while it waited: the slot goes on to the next.
                if (c->closed_) return c->leaveGate();
                c->beginHandshake(true);
            });
        });
        if (now) {
            self->holdsSlot_ = true;
            self->beginHandshake(true);
        }
    });
}

bool Connection::spoke(Progress first) {
    if (progress() < first) progressed(first, server_.now());
    if (std::exchange(spoke_, true)) return true;
    if (server_.admission.spoke(*this, server_.now())) return true;
    close();
    return false;
}

void Connection::beginHandshake(bool full) {
    // Its next handler, the one that reads the hello into TLS, runs there already.
    if (full && place_) place_->away.store(true, std::memory_order_release);
    if (holdsSlot_) {
        transport_->onHandshakeWaits([this] {
            // A hello larger than was looked at, not all in yet: its peer's
            // turn, and the slot the next one's at once.
            waitsForPeer();
            leaveGate();
        });
    }
    transport_->handshake([self = shared_from_this()](error_code ec, std::size_t) {
        if (self->place_) self->place_->away.store(false, std::memory_order_release);
        self->leaveGate();
        if (ec || self->closed_) return self->close();
        self->handshakeDone_ = true;
        // The client's last handshake flight is acknowledged now: with
        // Nagle's algorithm its request waits for that, and nothing of ours
        // would carry it before the kernel's delayed acknowledgement.
        self->transport_->acknowledgeNow();
        self->progressed(Progress::Handshake, self->server_.now());
        self->deadlineIn(Phase::Reading, self->server_.options.headerLimit);
        self->detectProtocol();
    });
}

void Connection::leaveGate() {
    if (!std::exchange(holdsSlot_, false)) return;
    server_.handshakes.leave(*this);
}

// ---- deadlines and closing ----

void Connection::deadlineIn(Phase phase, std::chrono::milliseconds limit) {
    phase_ = phase;
    phaseDeadline_ = SyncdServer::Impl::after(server_.now(), limit);
}

void Connection::noDeadline(Phase phase) {
    phase_ = phase;
    phaseDeadline_ = kNoDeadline;
}

void Connection::onDeadline() {
    if (closed_) return;
    const std::int64_t now = server_.now();
    if (shareDeadline_ <= now && !tookItsShare()) return close();
    if (phaseDeadline_ > now) return;
    switch (phase_) {
        case Phase::Handshake:
        case Phase::Closing: return close();
        case Phase::H2: return endH2();
        case Phase::Reading:
        case Phase::Idle:
        case Phase::Busy: return closeGracefully();
    }
}

void Connection::stopStreams() {
    if (h1Runner_) h1Runner_->stop();
    // The runners' sinks hold this connection; letting them go ends it.
    h1Runner_.reset();
    if (h2_) stopH2Streams();
}

// At once: no close_notify, whatever is still queued dropped, every budget given back.
void Connection::close() {
    if (closed_) return;
    closed_ = true;
    closing_ = true;
    ending();
    phaseDeadline_ = kNoDeadline;
    shareDeadline_ = kNoDeadline;
    leaveGate();
    stopStreams();
    releaseBody(h1Charge_);
    if (h2_) releaseH2Charges();
    releaseHeaders(headerBytes_);
    server_.output.give(pending_);
    pending_ = 0;
    // What follows a write holds this connection; the bytes stay, a write in flight may still read them.
    for (Pending& pending : outq_) pending.after = nullptr;
    {
        // Admission looks at the socket under this lock.
        std::lock_guard lock(socketMutex_);
        descriptor_ = -1;
        transport_->close();
    }
    gone();
    server_.connectionClosed(*this);
}

// What is queued goes out, then TLS ends with close_notify, under the
// close deadline.
void Connection::closeGracefully() {
    if (closed_ || closing_) return;
    if (!handshakeDone_) return close();
    closing_ = true;
    ending();
    stopStreams();
    deadlineIn(Phase::Closing, server_.options.closeLimit);
    maybeShutdown();
}

void Connection::maybeShutdown() {
    if (closed_ || shutdownStarted_ || writing_ || !outq_.empty()) return;
    if (readPending_) {
        // Its handler comes back here once the read has ended.
        transport_->cancel();
        return;
    }
    shutdownStarted_ = true;
    transport_->shutdown([self = shared_from_this()](error_code, std::size_t) { self->close(); });
}

// A read ended in `ec`, or brought bytes while closing.
void Connection::readEnded(error_code ec) {
    if (closed_) return;
    if (closing_) return maybeShutdown();
    // The peer's close_notify is answered with ours.
    if (ec == asio::error::eof) return closeGracefully();
    close();
}

void Connection::readSome(asio::mutable_buffer into, std::function<void(std::size_t)> onBytes) {
    readPending_ = true;
    transport_->readSome(into, [self = shared_from_this(), onBytes = std::move(onBytes)](error_code ec, std::size_t n) {
        self->readPending_ = false;
        if (ec || self->closing_) return self->readEnded(ec);
        onBytes(n);
    });
}

void Connection::detectProtocol() {
    readSome(buffer_.prepare(4096), [this](std::size_t n) {
        buffer_.commit(n);
        const std::string_view seen(static_cast<const char*>(buffer_.data().data()), buffer_.size());
        const std::size_t cmp = std::min(seen.size(), kH2Preface.size());
        if (seen.substr(0, cmp) != kH2Preface.substr(0, cmp)) return readH1Header();
        if (seen.size() < kH2Preface.size()) return detectProtocol();
        startH2();
    });
}

HttpRequest Connection::toRequest(HttpRequestHead head) const {
    HttpRequest request;
    static_cast<HttpRequestHead&>(request) = std::move(head);
    request.peerIp = peer_.ip;
    request.peerPort = peer_.port;
    request.hasPeer = peer_.known;
    return request;
}

void Connection::handle(HttpRequest request, std::function<void(HttpResponse)> answer) {
    // A prepared snapshot is answered here: two thread hand-offs cost more than the answer.
    if (auto early = server_.router.answerAtOnce(request)) return answer(std::move(*early));
    auto self = shared_from_this();
    auto shared = std::make_shared<HttpRequest>(std::move(request));
    server_.offload([self, shared, answer = std::move(answer)]() mutable {
        HttpResponse response = self->server_.router.handle(*shared);
        asio::post(self->strand_, [answer = std::move(answer), response = std::move(response)]() mutable {
            answer(std::move(response));
        });
    });
}

void Connection::answered(const HttpResponse& response) {
    progressed(Progress::Replied, server_.now());
    if (response.status == 401 && trusted()) {
        // A session revoked or expired meanwhile: the connection is a stranger's again.
        invalidRequest();
        server_.admission.distrusted(*this);
        return;
    }
    if (!response.authenticated || response.sessionTag == 0) return;
    const bool was = trusted();
    validRequest(server_.now(), response.sessionTag);
    if (!was) {
        server_.admission.trusted(*this);
        // Its next connection resumes by this ticket, ahead of strangers' handshakes.
        transport_->issueTicket(response.sessionTag);
    }
    // A trusted connection's heads are bounded by its own budget alone.
    server_.headerPool.give(headerPoolBytes_);
    headerPoolBytes_ = 0;
}

// ---- budgets ----

bool Connection::chargeBody(BodyCharge& charge, std::size_t n) {
    if (bodyAllowanceUsed_ + n <= kBodyAllowance) {
        bodyAllowanceUsed_ += n;
        charge.allowance += n;
        return true;
    }
    if (!server_.bodyPool.take(n)) return false;
    charge.pool += n;
    return true;
}

void Connection::releaseBody(BodyCharge& charge) {
    bodyAllowanceUsed_ -= charge.allowance;
    server_.bodyPool.give(charge.pool);
    charge = {};
}

bool Connection::chargeHeaders(std::size_t n) {
    if (headerBytes_ + n > kConnectionHeaderBytes) return false;
    if (!trusted()) {
        if (!server_.headerPool.take(n)) return false;
        headerPoolBytes_ += n;
    }
    headerBytes_ += n;
    return true;
}

void Connection::releaseHeaders(std::size_t n) {
    n = std::min(n, headerBytes_);
    headerBytes_ -= n;
    // Given back from the pool's share last: what remains is within it.
    if (headerPoolBytes_ > headerBytes_) {
        server_.headerPool.give(headerPoolBytes_ - headerBytes_);
        headerPoolBytes_ = headerBytes_;
    }
}

// ---- output ----

void Connection::enqueue(std::string bytes, std::function<void()> after) {
    if (closed_ || shutdownStarted_) return;
    queued_ += bytes.size();
    outputAdded(bytes.size());
    outq_.push_back({std::move(bytes), 0, std::move(after)});
    if (!writing_) writeNext();
}

void Connection::outputAdded(std::size_t n) {
    if (n == 0 || closed_) return;
    pending_ += n;
    server_.output.add(n);
    // A peer that has taken its share so far owes the new bytes from now;
    // bytes that come in a window's first half are owed by its end.
    if (shareDeadline_ == kNoDeadline || takenInWindow() >= static_cast<std::int64_t>(owed_)) return restartShareWindow();
    const auto half = std::chrono::duration_cast<Steady::duration>(server_.options.writeStallLimit).count() / 2;
    if (shareDeadline_ - server_.now() > half) {
        owed_ = std::max(owed_, std::min(pending_ + transport_->unsent(), server_.options.outputQueueLimit));
    }
}

void Connection::outputTaken(std::size_t n, bool bySocket) {
    if (closed_) return;
    n = std::min(n, pending_);
    pending_ -= n;
    server_.output.give(n);
    if (bySocket) written_ += n;
}

// Within the write limit from now the peer takes what waits for it, here
// and in the kernel, up to the queue's size. Taken: what went into the
// kernel less what the kernel still holds unacknowledged (its bytes are TLS
// records, so the reckoning is close, not exact).
void Connection::restartShareWindow() {
    unsentAtStart_ = transport_->unsent();
    writtenAtStart_ = written_;
    owed_ = std::min(pending_ + unsentAtStart_, server_.options.outputQueueLimit);
    shareDeadline_ = SyncdServer::Impl::after(server_.now(), server_.options.writeStallLimit);
}

std::int64_t Connection::takenInWindow() const {
    return static_cast<std::int64_t>(written_ - writtenAtStart_) + static_cast<std::int64_t>(unsentAtStart_) -
           static_cast<std::int64_t>(transport_->unsent());
}

// False when the peer took less than its share since the window began.
bool Connection::tookItsShare() {
    if (takenInWindow() < static_cast<std::int64_t>(owed_)) return false;
    if (pending_ == 0 && transport_->unsent() == 0) shareDeadline_ = kNoDeadline;
    else restartShareWindow();
    return true;
}

void Connection::writeNext() {
    if (closed_) return;
    if (outq_.empty()) {
        writing_ = false;
        if (closing_) maybeShutdown();
        return;
    }
    writing_ = true;
    Pending& front = outq_.front();
    const std::size_t n = std::min(kWriteChunk, front.bytes.size() - front.sent);
    auto self = shared_from_this();
    transport_->write(asio::buffer(front.bytes.data() + front.sent, n), [self](error_code ec, std::size_t written) {
        if (ec || self->closed_) return self->close();
        Pending& done = self->outq_.front();
        done.sent += written;
        self->queued_ -= written;
        self->outputTaken(written, true);
        if (done.sent == done.bytes.size()) {
            auto after = std::move(done.after);
            self->outq_.pop_front();
            if (after) after();
        }
        if (self->h2_ && !self->closed_) self->resumeH2();
        self->writeNext();
    });
}

}  // namespace corvane_syncd
