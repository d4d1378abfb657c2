// HTTP/1.1: one request at a time through Beast's parser, fed from the
// connection's buffer. A head past its limit and a body past its limit (told
// by its Content-Length before any of it is read) are answered, and the
// connection then ends at once: what the peer still sends is not read.

#include <cstdio>

#include "core/syncd/server/server_parts.h"

namespace corvane_syncd {

namespace {

constexpr std::chrono::milliseconds kRefusedLinger{250};
constexpr std::size_t kRefusedDropBytes = 2 * kMaxJsonBodyBytes;

std::string reason_phrase(int status) {
    return std::string(http::obsolete_reason(static_cast<http::status>(status)));
}

// Hands the parser what `buffer` holds until it is done with the part it is
// in (`done`) or needs more bytes; the error it stopped at, if any.
template <class Done>
error_code parse_from(http::request_parser<http::string_body>& parser, beast::flat_buffer& buffer, Done done) {
    error_code ec;
    while (buffer.size() > 0 && !done()) {
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == http::error::need_more) return {};
        if (ec) return ec;
        if (used == 0) break;
    }
    return {};
}

}  // namespace

void Connection::readH1Header() {
    parser_.emplace();
    parser_->header_limit(kMaxHeaderListBytes);
    // The length is judged after the route is known; the body limit is set then.
    parser_->body_limit(boost::none);
    h1Head_ = false;
    h1Refused_ = false;
    parseH1Head();
}

void Connection::parseH1Head() {
    const error_code ec = parse_from(*parser_, buffer_, [this] { return parser_->is_header_done(); });
    if (ec == http::error::header_limit) return refuseH1(HttpResponse::text(431, std::string(kHeadersTooLarge)));
    // Malformed HTTP ends the connection.
    if (ec) return close();
    if (parser_->is_header_done()) return onH1Header();
    readSome(buffer_.prepare(4096), [this](std::size_t n) {
        buffer_.commit(n);
        parseH1Head();
    });
}

void Connection::onH1Header() {
    progressed(Progress::Request, server_.now());
    const auto& msg = parser_->get();
    HttpRequestHead head;
    head.method = std::string(msg.method_string());
    head.target = std::string(msg.target());
    for (const auto& field : msg) head.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    head.peerIp = peer_.ip;
    head.peerPort = peer_.port;
    head.hasPeer = peer_.known;
    h1Head_ = head.method == "HEAD";
    h1KeepAlive_ = msg.keep_alive();
    const bool bodyPending = !parser_->is_done();

    if (auto early = server_.router.preflight(head)) {
        // The body is not read, so the connection cannot carry another request.
        if (bodyPending) return refuseH1(std::move(*early));
        return writeH1(std::move(*early), h1KeepAlive_);
    }
    HttpRequest request = toRequest(std::move(head));
    if (!bodyPending) return dispatchH1(std::move(request));
    if (const auto length = parser_->content_length(); length && *length > kMaxJsonBodyBytes) {
        request.bodyTooLarge = true;
        h1Refused_ = true;
        return dispatchH1(std::move(request));
    }

    const auto expect = header_value(request.headers, "expect");
    if (expect && beast::iequals(*expect, "100-continue")) enqueue("HTTP/1.1 100 Continue\r\n\r\n");
    parser_->body_limit(kMaxJsonBodyBytes);
    deadlineIn(Phase::Reading, server_.options.bodyLimit);
    parseH1Body(std::make_shared<HttpRequest>(std::move(request)));
}

void Connection::parseH1Body(std::shared_ptr<HttpRequest> pending) {
    const error_code ec = parse_from(*parser_, buffer_, [this] { return parser_->is_done(); });
    const auto tooLarge = [&] {
        releaseBody(h1Charge_);
        pending->bodyTooLarge = true;
        pending->body.clear();
        h1Refused_ = true;
        dispatchH1(std::move(*pending));
    };
    if (ec == http::error::body_limit) return tooLarge();
    if (ec) return refuseH1(HttpResponse::text(400, "Failed to read the request body"));
    // What the body holds in memory counts, not only its length.
    const std::size_t held = parser_->get().body().capacity();
    if (held > h1Charge_.total() && !chargeBody(h1Charge_, held - h1Charge_.total())) return tooLarge();
    if (parser_->is_done()) {
        pending->body = std::move(parser_->get().body());
        return dispatchH1(std::move(*pending));
    }
    readSome(buffer_.prepare(16384), [this, pending](std::size_t n) {
        buffer_.commit(n);
        parseH1Body(pending);
    });
}

// Answered without reading the rest of the request.
void Connection::refuseH1(HttpResponse response) {
    h1Refused_ = true;
    writeH1(std::move(response), false);
}

void Connection::dispatchH1(HttpRequest request) {
    noDeadline(Phase::Busy);
    if (h1Refused_) parser_.reset();
    handle(std::move(request), [self = shared_from_this()](HttpResponse response) {
        self->writeH1(std::move(response), self->h1KeepAlive_ && !self->h1Refused_);
    });
}

void Connection::writeH1(HttpResponse response, bool keepAlive) {
    if (closed_ || closing_) return;
    releaseBody(h1Charge_);
    answered(response);
    noDeadline(Phase::Busy);
    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + reason_phrase(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) out.append(name).append(": ").append(value).append("\r\n");
    if (response.stream && !h1Head_) {
        out.append("transfer-encoding: chunked\r\n\r\n");
        auto self = shared_from_this();
        enqueue(std::move(out));
        h1Runner_ = std::make_shared<EventStreamRunner>(server_, strand_, std::move(*response.stream),
                                                       [self](std::string bytes) {
                                                           // A stream nobody reads is not kept up.
                                                           if (self->queued_ > 4 * self->server_.options.outputQueueLimit) {
                                                               return self->close();
                                                           }
                                                           char size[32];
                                                           std::snprintf(size, sizeof size, "%zx\r\n", bytes.size());
                                                           self->enqueue(std::string(size) + bytes + "\r\n");
                                                       });
        h1Runner_->start();
        watchH1Close();
        return;
    }
    if (!response.stream) out.append("content-length: ").append(std::to_string(response.body.size())).append("\r\n");
    if (!keepAlive) out.append("connection: close\r\n");
    out.append("\r\n");
    if (!h1Head_) out.append(response.body);
    auto self = shared_from_this();
    enqueue(std::move(out), [self, keepAlive] {
        if (keepAlive) self->awaitNextRequest();
        else if (self->h1Refused_) self->dropRefused(0);
        else self->closeGracefully();
    });
}

// The answer is out; what the peer still sends of the refused request is
// read raw, never decrypted, and dropped, briefly and up to a bound, so its
// kernel does not reset the connection before the answer is read.
void Connection::dropRefused(std::size_t dropped) {
    if (closed_) return;
    if (!closing_) {
        closing_ = true;
        ending();
        stopStreams();
        transport_->closeSending();
        deadlineIn(Phase::Closing, std::min(server_.options.closeLimit, kRefusedLinger));
    }
    if (dropped > kRefusedDropBytes) return close();
    transport_->readRaw(scratch_.prepare(16384), [self = shared_from_this(), dropped](error_code ec, std::size_t n) {
        if (ec) return self->close();
        self->dropRefused(dropped + n);
    });
}

// Between requests only a small buffer waits for the next one.
void Connection::awaitNextRequest() {
    if (closed_ || closing_) return;
    parser_.reset();
    if (buffer_.size() > 0) {
        deadlineIn(Phase::Reading, server_.options.headerLimit);
        return readH1Header();
    }
    buffer_.shrink_to_fit();
    scratch_.shrink_to_fit();
    deadlineIn(Phase::Idle, server_.options.idleLimit);
    readSome(buffer_.prepare(1024), [this](std::size_t n) {
        buffer_.commit(n);
        deadlineIn(Phase::Reading, server_.options.headerLimit);
        readH1Header();
    });
}

// Keeps a read open under an event stream so a client that goes away ends it.
void Connection::watchH1Close() {
    readSome(scratch_.prepare(1024), [this](std::size_t n) {
        scratch_.consume(n);
        watchH1Close();
    });
}

}  // namespace corvane_syncd
