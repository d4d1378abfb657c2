// HTTP/2 through nghttp2's in-memory session. Heads are counted as they are
// decoded, against the stream's list limit and the connection's (and the
// daemon's) header budget: past one of them the connection ends with
// GOAWAY(ENHANCE_YOUR_CALM) before the rest of the block is decoded. Answers
// are prepared only while the connection's output has room, and nghttp2's
// output is taken only while the queue has room, so its own flood limits act.

#include <nghttp2/nghttp2.h>

#include <charconv>
#include <cstring>

#include "core/syncd/server/server_parts.h"

namespace corvane_syncd {

class Connection::H2 {
public:
    struct Stream {
        HttpRequestHead head;
        std::string body;
        BodyCharge charge;
        std::size_t headerBytes = 0;  // decoded so far
        std::size_t heldHeaders = 0;  // charged to the connection until handed on
        std::int64_t begunAt = 0;
        std::int64_t headersDoneAt = 0;
        std::int64_t lastPulledAt = 0;  // when nghttp2 last took answer bytes
        bool headersDone = false;
        bool requestDone = false;
        bool tooLarge = false;
        bool skipBody = false;
        bool waitingGet = false;
        bool headOnly = false;
        bool handedOn = false;
        bool responded = false;
        bool pooled = false;  // its state drawn on the daemon's stream pool
        std::string out;  // answer bytes not yet taken by nghttp2
        bool endWhenDrained = true;
        std::shared_ptr<EventStreamRunner> runner;
    };

    explicit H2(Connection& c);
    ~H2() {
        if (session) nghttp2_session_del(session);
    }

    // A complete request (or one refused by its head) is handed on when the output has room.
    void ready(std::int32_t id);
    void handOnWaiting();
    void respond(std::int32_t id, HttpResponse response);
    // Ends the connection at once for a peer that sent too much to decode.
    int calm();

    Connection& c;
    nghttp2_session* session = nullptr;
    std::map<std::int32_t, Stream> streams;
    std::deque<std::int32_t> waiting;  // complete requests not yet handed on
    std::size_t waitingGets = 0;
    std::size_t inFlight = 0;
    bool inRecv = false;
    bool calmed = false;
    std::int64_t idleSince = 0;

private:
    bool mayPrepare() const;
    void handOn(std::int32_t id);
    static H2& of(void* user) { return *static_cast<Connection*>(user)->h2_; }
    static ssize_t readBody(nghttp2_session*, std::int32_t id, std::uint8_t* buf, std::size_t length,
                            std::uint32_t* flags, nghttp2_data_source*, void* user);
};

namespace {

std::optional<std::uint64_t> content_length(const HeaderList& headers) {
    const auto value = header_value(headers, "content-length");
    if (!value) return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
    if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
    return n;
}

}  // namespace

Connection::H2::H2(Connection& connection) : c(connection) {
    nghttp2_session_callbacks* cbs = nullptr;
    nghttp2_session_callbacks_new(&cbs);
    nghttp2_session_callbacks_set_on_begin_headers_callback(cbs, [](nghttp2_session* s, const nghttp2_frame* f, void* u) {
        if (f->hd.type != NGHTTP2_HEADERS || f->headers.cat != NGHTTP2_HCAT_REQUEST) return 0;
        H2& h = of(u);
        // Past its free few a stream's state comes from the daemon's pool,
        // whether it then waits for its answer or for the peer's window.
        bool pooled = false;
        if (h.streams.size() >= (h.c.trusted() ? kTrustedFreeStreams : kFreeStreams)) {
            if (!h.c.server_.streamPool.take(kStreamState)) {
                // Unknown to us: its head is decoded, not kept.
                nghttp2_submit_rst_stream(s, NGHTTP2_FLAG_NONE, f->hd.stream_id, NGHTTP2_REFUSED_STREAM);
                return 0;
            }
            pooled = true;
        }
        Stream& st = h.streams[f->hd.stream_id];
        st.begunAt = h.c.server_.now();
        st.pooled = pooled;
        return 0;
    });
    nghttp2_session_callbacks_set_on_header_callback(
        cbs, [](nghttp2_session*, const nghttp2_frame* f, const uint8_t* name, size_t namelen, const uint8_t* value,
                size_t valuelen, uint8_t, void* u) {
            H2& h = of(u);
            auto it = h.streams.find(f->hd.stream_id);
            if (it == h.streams.end()) return 0;
            Stream& st = it->second;
            // Counted as decoded, as the limit announced in SETTINGS reckons
            // them: a small block can name one large table entry many times.
            const std::size_t cost = namelen + valuelen + 32;
            st.headerBytes += cost;
            if (st.headerBytes > kMaxHeaderListBytes || !h.c.chargeHeaders(cost)) return h.calm();
            st.heldHeaders += cost;
            const std::string n(reinterpret_cast<const char*>(name), namelen);
            std::string v(reinterpret_cast<const char*>(value), valuelen);
            HttpRequestHead& head = st.head;
            if (n == ":method") head.method = std::move(v);
            else if (n == ":path") head.target = std::move(v);
            else if (n == ":authority") head.headers.emplace_back("host", std::move(v));
            else if (!n.empty() && n[0] != ':') head.headers.emplace_back(n, std::move(v));
            return 0;
        });
    nghttp2_session_callbacks_set_on_data_chunk_recv_callback(
        cbs, [](nghttp2_session*, uint8_t, int32_t id, const uint8_t* data, size_t len, void* u) {
            H2& h = of(u);
            auto it = h.streams.find(id);
            if (it == h.streams.end()) return 0;
            Stream& st = it->second;
            if (st.skipBody || st.tooLarge) return 0;
            const std::size_t needed = st.body.size() + len;
            const auto refuse = [&] {
                st.tooLarge = true;
                st.body.clear();
                st.body.shrink_to_fit();
                h.c.releaseBody(st.charge);
                return 0;
            };
            if (needed > kMaxJsonBodyBytes) return refuse();
            if (needed > st.body.capacity()) {
                // Grown here, by doubling, and charged for what it holds.
                const std::size_t grown = std::min(kMaxJsonBodyBytes, std::max(needed, 2 * st.body.capacity()));
                if (!h.c.chargeBody(st.charge, grown - std::min(grown, st.charge.total()))) return refuse();
                st.body.reserve(grown);
            }
            st.body.append(reinterpret_cast<const char*>(data), len);
            return 0;
        });
    nghttp2_session_callbacks_set_on_frame_recv_callback(cbs, [](nghttp2_session* s, const nghttp2_frame* f, void* u) {
        H2& h = of(u);
        if (f->hd.type != NGHTTP2_HEADERS && f->hd.type != NGHTTP2_DATA) return 0;
        auto it = h.streams.find(f->hd.stream_id);
        if (it == h.streams.end()) return 0;
        Stream& st = it->second;
        const bool ends = f->hd.flags & NGHTTP2_FLAG_END_STREAM;
        if (f->hd.type == NGHTTP2_HEADERS && f->headers.cat == NGHTTP2_HCAT_REQUEST) {
            st.headersDone = true;
            st.headersDoneAt = h.c.server_.now();
            h.c.progressed(Progress::Request, st.headersDoneAt);
            st.head.peerIp = h.c.peer_.ip;
            st.head.peerPort = h.c.peer_.port;
            st.head.hasPeer = h.c.peer_.known;
            st.headOnly = st.head.method == "HEAD";
            // Only the pairing routes read a body, and only one within the limit.
            if (h.c.server_.router.preflight(st.head) || st.head.method != "POST") {
                st.skipBody = true;
            } else if (const auto length = content_length(st.head.headers); length && *length > kMaxJsonBodyBytes) {
                st.skipBody = true;
                st.tooLarge = true;
                h.ready(f->hd.stream_id);
                return 0;
            }
            if (st.skipBody && !ends) {
                // Waits for END_STREAM with its head held: a few at a time.
                if (h.waitingGets >= kMaxWaitingGets) {
                    nghttp2_submit_rst_stream(s, NGHTTP2_FLAG_NONE, f->hd.stream_id, NGHTTP2_REFUSED_STREAM);
                    return 0;
                }
                st.waitingGet = true;
                ++h.waitingGets;
            }
        }
        if (ends) {
            st.requestDone = true;
            if (st.waitingGet) {
                st.waitingGet = false;
                --h.waitingGets;
            }
            if (!st.handedOn) h.ready(f->hd.stream_id);
        }
        return 0;
    });
    nghttp2_session_callbacks_set_on_frame_send_callback(cbs, [](nghttp2_session* s, const nghttp2_frame* f, void* u) {
        // Answered before the request ended (a refused head): the rest of it is not wanted.
        if ((f->hd.type != NGHTTP2_HEADERS && f->hd.type != NGHTTP2_DATA) || !(f->hd.flags & NGHTTP2_FLAG_END_STREAM)) {
            return 0;
        }
        H2& h = of(u);
        auto it = h.streams.find(f->hd.stream_id);
        // A refused body is let run out (dropped, not kept): some clients
        // lose the answer to a reset that comes while they still upload.
        if (it != h.streams.end() && !it->second.requestDone && !it->second.tooLarge) {
            nghttp2_submit_rst_stream(s, NGHTTP2_FLAG_NONE, f->hd.stream_id, NGHTTP2_NO_ERROR);
        }
        return 0;
    });
    nghttp2_session_callbacks_set_on_stream_close_callback(cbs, [](nghttp2_session*, int32_t id, uint32_t, void* u) {
        H2& h = of(u);
        auto it = h.streams.find(id);
        if (it == h.streams.end() || h.c.closed_) return 0;
        Stream& st = it->second;
        if (st.runner) st.runner->stop();
        h.c.releaseBody(st.charge);
        h.c.releaseHeaders(st.heldHeaders);
        h.c.outputTaken(st.out.size(), false);
        if (st.waitingGet) --h.waitingGets;
        if (st.pooled) h.c.server_.streamPool.give(kStreamState);
        h.streams.erase(it);
        if (h.streams.empty()) h.idleSince = h.c.server_.now();
        return 0;
    });
    nghttp2_session_server_new(&session, cbs, &c);
    nghttp2_session_callbacks_del(cbs);
    // The server's SETTINGS go first; the library's flood limits stay in force.
    const nghttp2_settings_entry settings[] = {
        {NGHTTP2_SETTINGS_MAX_CONCURRENT_STREAMS, kMaxConcurrentStreams},
        {NGHTTP2_SETTINGS_MAX_HEADER_LIST_SIZE, static_cast<std::uint32_t>(kMaxHeaderListBytes)},
    };
    nghttp2_submit_settings(session, NGHTTP2_FLAG_NONE, settings, std::size(settings));
    idleSince = c.server_.now();
}

int Connection::H2::calm() {
    if (!calmed) {
        calmed = true;
        nghttp2_session_terminate_session(session, NGHTTP2_ENHANCE_YOUR_CALM);
    }
    // mem_recv returns at once; the rest of the input is never decoded.
    return NGHTTP2_ERR_PAUSE;
}

// One answer is always prepared for a connection with nothing waiting;
// more only while its queue and the daemon's have room, answers still being
// prepared counted at kAnswerReserve each.
bool Connection::H2::mayPrepare() const {
    const std::size_t held = c.pending_ + inFlight * kAnswerReserve;
    if (held == 0) return true;
    return held < c.server_.options.outputQueueLimit && !c.server_.output.full();
}

void Connection::H2::ready(std::int32_t id) {
    waiting.push_back(id);
    handOnWaiting();
}

void Connection::H2::handOnWaiting() {
    // Called wherever this connection's output may have shrunk: a write, an
    // answer, a frame read (a stream the peer reset gives its body back).
    while (!waiting.empty() && !c.closed_ && mayPrepare()) {
        const std::int32_t id = waiting.front();
        waiting.pop_front();
        handOn(id);
    }
}

void Connection::H2::handOn(std::int32_t id) {
    auto it = streams.find(id);
    if (it == streams.end() || it->second.handedOn) return;
    Stream& st = it->second;
    st.handedOn = true;
    HttpRequest request = c.toRequest(std::move(st.head));
    c.releaseHeaders(st.heldHeaders);
    st.heldHeaders = 0;
    request.body = std::move(st.body);
    request.bodyTooLarge = st.tooLarge;
    ++inFlight;
    c.server_.output.add(kAnswerReserve);
    c.handle(std::move(request), [self = c.shared_from_this(), id](HttpResponse response) {
        H2& h = *self->h2_;
        --h.inFlight;
        self->server_.output.give(kAnswerReserve);
        h.respond(id, std::move(response));
        h.handOnWaiting();
    });
}

ssize_t Connection::H2::readBody(nghttp2_session*, int32_t id, uint8_t* buf, size_t length, uint32_t* flags,
                                 nghttp2_data_source*, void* u) {
    H2& h = of(u);
    auto it = h.streams.find(id);
    if (it == h.streams.end()) {
        *flags |= NGHTTP2_DATA_FLAG_EOF;
        return 0;
    }
    Stream& st = it->second;
    const std::size_t n = std::min(length, st.out.size());
    st.lastPulledAt = h.c.server_.now();
    std::memcpy(buf, st.out.data(), n);
    st.out.erase(0, n);
    h.c.outputTaken(n, false);
    if (st.out.empty()) {
        if (st.endWhenDrained) *flags |= NGHTTP2_DATA_FLAG_EOF;
        else if (n == 0) return NGHTTP2_ERR_DEFERRED;
    }
    return static_cast<ssize_t>(n);
}

void Connection::H2::respond(std::int32_t id, HttpResponse response) {
    auto it = streams.find(id);
    if (it == streams.end() || c.closed_) return;
    Stream& st = it->second;
    st.responded = true;
    c.releaseBody(st.charge);
    c.answered(response);
    const std::string status = std::to_string(response.status);
    const bool streaming = response.stream.has_value() && !st.headOnly;
    if (!response.stream) response.headers.emplace_back("content-length", std::to_string(response.body.size()));
    std::vector<nghttp2_nv> nva;
    const auto add = [&nva](const std::string& name, const std::string& value) {
        nva.push_back({reinterpret_cast<uint8_t*>(const_cast<char*>(name.data())),
                       reinterpret_cast<uint8_t*>(const_cast<char*>(value.data())), name.size(), value.size(),
                       NGHTTP2_NV_FLAG_NONE});
    };
    static const std::string kStatus = ":status";
    add(kStatus, status);
    std::vector<std::pair<std::string, std::string>> lowered;
    for (auto& [name, value] : response.headers) {
        std::string n = name;
        for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        lowered.emplace_back(std::move(n), value);
    }
    for (const auto& [name, value] : lowered) add(name, value);
    const bool hasBody = streaming || (!st.headOnly && !response.body.empty());
    st.lastPulledAt = c.server_.now();
    if (hasBody) {
        st.out = streaming ? std::string() : std::move(response.body);
        c.outputAdded(st.out.size());
        st.endWhenDrained = !streaming;
        nghttp2_data_provider provider{};
        provider.read_callback = &H2::readBody;
        nghttp2_submit_response(session, id, nva.data(), nva.size(), &provider);
    } else {
        nghttp2_submit_response(session, id, nva.data(), nva.size(), nullptr);
    }
    if (streaming) {
        st.runner = std::make_shared<EventStreamRunner>(
            c.server_, c.strand_, std::move(*response.stream), [self = c.shared_from_this(), id](std::string bytes) {
                H2& h = *self->h2_;
                auto found = h.streams.find(id);
                if (found == h.streams.end()) return;
                Stream& s = found->second;
                // A stream nobody reads is not kept up.
                if (s.out.size() > self->server_.options.outputQueueLimit) {
                    s.runner->stop();
                    nghttp2_submit_rst_stream(h.session, NGHTTP2_FLAG_NONE, id, NGHTTP2_CANCEL);
                } else {
                    if (s.out.empty()) s.lastPulledAt = self->server_.now();
                    s.out.append(bytes);
                    self->outputAdded(bytes.size());
                    nghttp2_session_resume_data(h.session, id);
                }
                self->pumpH2();
            });
        st.runner->start();
    }
    c.pumpH2();
    c.updateH2Deadline();
}

// ---- the connection's side ----

// A connection that nothing holds any more (no operation pending) still
// gives back what it drew on.
Connection::~Connection() { close(); }

void Connection::H2Deleter::operator()(H2* h2) const { delete h2; }

void Connection::startH2() {
    h2_.reset(new H2(*this));
    // The preface and whatever came with it.
    feedH2();
}

// Hands what the buffer holds to nghttp2, sends what it answers, reads on.
void Connection::feedH2() {
    const auto data = buffer_.data();
    h2_->inRecv = true;
    const auto rv = nghttp2_session_mem_recv(h2_->session, static_cast<const uint8_t*>(data.data()), data.size());
    h2_->inRecv = false;
    buffer_.consume(buffer_.size());
    if (h2_->calmed) {
        pumpH2();
        return closeGracefully();
    }
    // A protocol error or one of the library's flood limits.
    if (rv < 0) return close();
    h2_->handOnWaiting();
    pumpH2();
    updateH2Deadline();
    readH2();
}

void Connection::readH2() {
    if (closed_ || closing_ || readPending_ || !h2_) return;
    // Back-pressure: nothing more is read while the queue is full. Bodies
    // that wait for the peer's window do not stop it: its WINDOW_UPDATE
    // must be read (they stop new answers instead).
    if (queued_ >= server_.options.outputQueueLimit) return;
    readSome(buffer_.prepare(16384), [this](std::size_t n) {
        buffer_.commit(n);
        feedH2();
    });
}

void Connection::pumpH2() {
    // Not from nghttp2's own callbacks; the reader pumps once the input is taken.
    if (closed_ || !h2_ || h2_->inRecv) return;
    // Output is taken only while the queue has room: what waits stays with
    // nghttp2, whose own limits then apply to it.
    std::string out;
    while (queued_ + out.size() < server_.options.outputQueueLimit) {
        const uint8_t* data = nullptr;
        const auto n = nghttp2_session_mem_send(h2_->session, &data);
        if (n < 0) return close();
        if (n == 0) break;
        out.append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(n));
    }
    if (!out.empty()) enqueue(std::move(out));
    if (!nghttp2_session_want_read(h2_->session) && !nghttp2_session_want_write(h2_->session) && outq_.empty() &&
        !writing_) {
        return closeGracefully();
    }
    updateH2Deadline();
}

// Head and body deadlines of unfinished requests, the write limit of answers
// the peer grants no window for, and the idle limit when no stream is open.
void Connection::updateH2Deadline() {
    if (closing_ || !h2_) return;
    const auto& o = server_.options;
    std::int64_t due = h2_->streams.empty() ? SyncdServer::Impl::after(h2_->idleSince, o.idleLimit) : kNoDeadline;
    for (const auto& [id, st] : h2_->streams) {
        if (!st.headersDone) {
            due = std::min(due, SyncdServer::Impl::after(st.begunAt, o.headerLimit));
        } else if (!st.requestDone) {
            due = std::min(due, SyncdServer::Impl::after(st.headersDoneAt, o.bodyLimit));
        } else if (st.responded && !st.out.empty()) {
            due = std::min(due, SyncdServer::Impl::after(st.lastPulledAt, o.writeStallLimit));
        }
    }
    phase_ = Phase::H2;
    phaseDeadline_ = due;
}

void Connection::endH2() {
    if (closed_ || closing_) return;
    nghttp2_session_terminate_session(h2_->session, NGHTTP2_NO_ERROR);
    pumpH2();
    closeGracefully();
}

void Connection::resumeH2() {
    pumpH2();
    readH2();
    h2_->handOnWaiting();
}

void Connection::stopH2Streams() {
    for (auto& [id, st] : h2_->streams) {
        if (st.runner) st.runner->stop();
        st.runner.reset();
    }
}

void Connection::releaseH2Charges() {
    for (auto& [id, st] : h2_->streams) {
        releaseBody(st.charge);
        if (st.pooled) server_.streamPool.give(kStreamState);
        st.pooled = false;
    }
}

}  // namespace corvane_syncd
