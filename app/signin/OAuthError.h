#pragma once
// Errors of the OpenAI browser sign-in and of the refresh grant. The
// description is the text the user sees; logs use logDescription(), which
// carries only the kind and presence flags.

#include <exception>
#include <stdexcept>
#include <string>

namespace corvane {

class OAuthError : public std::exception {
public:
    enum class Kind { exchangeFailed, network, portBusy, timedOut, stateMismatch, jwtDecodeFailed };

    static OAuthError exchangeFailed(std::string reason) { return OAuthError(Kind::exchangeFailed, std::move(reason)); }
    static OAuthError network(std::string message) { return OAuthError(Kind::network, std::move(message)); }
    static OAuthError portBusy() { return OAuthError(Kind::portBusy, {}); }
    static OAuthError timedOut() { return OAuthError(Kind::timedOut, {}); }
    static OAuthError stateMismatch() { return OAuthError(Kind::stateMismatch, {}); }
    static OAuthError jwtDecodeFailed() { return OAuthError(Kind::jwtDecodeFailed, {}); }

    Kind kind() const { return kind_; }
    // The reason of exchangeFailed, the message of network; empty otherwise.
    const std::string& payload() const { return payload_; }
    const std::string& description() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const OAuthError& o) const { return kind_ == o.kind_ && payload_ == o.payload_; }

private:
    OAuthError(Kind kind, std::string payload);
    Kind kind_;
    std::string payload_;
    std::string description_;
};

// The sign-in was cancelled (cancel(), a newer sign-in, or the owner going
// away). Callers treat it as "nothing happened", never as an error to show.
class OAuthCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "The sign-in was cancelled."; }
};

// The JSON reader's own failure on an identity token whose payload is not JSON.
class OAuthJsonError : public std::runtime_error {
public:
    OAuthJsonError(int code, const std::string& text) : std::runtime_error(text), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

// Kind and presence flags only: "exchangeFailed reason_present=true",
// "portBusy", or "<domain> code=<n>" for other errors. Never message texts.
std::string logDescription(const std::exception& error);
std::string logDescription(const std::exception_ptr& error);

}  // namespace corvane
