#pragma once
// The one-shot loopback HTTP listener that receives the browser's sign-in
// callback. It listens on 127.0.0.1 and ::1, reads request heads until the
// first complete one, answers it with a small page, then closes everything and
// reports one result. Connections that never finish a head (a browser's idle
// speculative connection) do not take the slot.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "app/signin/OAuthError.h"

namespace corvane {

struct OAuthCallback {
    std::string code;
    bool operator==(const OAuthCallback&) const = default;
};

// What one request leads to: the page sent back and the result recorded.
struct CallbackDecision {
    std::string status;  // "200 OK", "400 Bad Request", "500 Internal Server Error"
    std::string title;
    std::string message;
    std::variant<OAuthCallback, OAuthError> result;
};

// The request table, for a complete request head (the receive-error row is
// the listener's). Logs the callback's path and parameter names, never values.
CallbackDecision handleRequest(std::string_view bytes, const std::string& expectedState);

// The answer: head with Content-Length and "Connection: close", then the page.
std::string sendPage(const std::string& status, const std::string& title, const std::string& message);
std::string htmlEscaped(std::string_view text);

// EADDRINUSE gives portBusy; anything else network("Local OAuth server error: …").
OAuthError listenerError(const std::error_code& error);

class CallbackListener {
public:
    using Result = std::variant<OAuthCallback, std::exception_ptr>;
    // Runs once, on the listener's own thread, after everything is closed.
    using ResultHandler = std::function<void(Result)>;

    struct Options {
        std::uint16_t port = 1455;  // 0: any free port (the same on both addresses)
        std::chrono::milliseconds idleLimit{10'000};
        std::size_t maximumHeadBytes = 16'384;
    };

    // Binds and starts listening; throws OAuthError (portBusy, network) when
    // the port cannot be had.
    CallbackListener(std::string expectedState, Options options, ResultHandler onResult);
    // Closes everything without a result and joins the thread. Never call it
    // from the result handler.
    ~CallbackListener();
    CallbackListener(const CallbackListener&) = delete;
    CallbackListener& operator=(const CallbackListener&) = delete;

    std::uint16_t port() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace corvane
