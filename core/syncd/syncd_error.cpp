#include "core/syncd/syncd_error.h"

#include <cstdio>

#include "platform/base/log_redaction.h"

namespace corvane_syncd {

std::string SyncdError::text() const {
    switch (kind_) {
        case SyncdErrorKind::Io: return "I/O error: " + detail_;
        case SyncdErrorKind::Certificate: return "certificate generation failed: " + detail_;
        case SyncdErrorKind::Mdns: return "mDNS error: " + detail_;
        case SyncdErrorKind::PemWithoutCertificate:
            return "certificate PEM does not contain a certificate";
        case SyncdErrorKind::NotListening: return "server did not start listening";
        case SyncdErrorKind::NoFreeHostname:
            return "could not find a free mDNS hostname after 100 attempts";
    }
    return "I/O error: " + detail_;
}

void log_line(std::string_view message) {
    // The same sanitising as the application's log: error texts carry paths,
    // and nothing here may write a token or a secret into the log.
    const std::string redacted = corvane::platform::log_redaction::redactLine(message);
    // One fwrite per line so concurrent lines do not interleave.
    std::string line;
    line.reserve(redacted.size() + 17);
    line.append("corvane-syncd: ").append(redacted).push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void log_continuing(std::string_view context, const SyncdError& error) {
    std::string message(context);
    message.append("; continuing: ").append(error.text());
    log_line(message);
}

}  // namespace corvane_syncd
