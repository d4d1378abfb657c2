#pragma once
// Where sign-in and connection code reports each outside contact: the host it
// reached and why, never a credential. The settings screen's audit log is the
// real recorder; until it is wired, the no-op recorder stands in.

#include <memory>
#include <optional>
#include <string>

namespace corvane {

class ConnectionAuditRecorder {
public:
    virtual ~ConnectionAuditRecorder() = default;
    // Callable from any thread; returns at once and never fails.
    virtual void record(const std::string& host, const std::string& purpose, const std::string& outcome,
                        std::optional<int> statusCode) = 0;
};

class NoConnectionAudit final : public ConnectionAuditRecorder {
public:
    void record(const std::string&, const std::string&, const std::string&, std::optional<int>) override {}
};

inline std::shared_ptr<ConnectionAuditRecorder> noConnectionAudit() { return std::make_shared<NoConnectionAudit>(); }

}  // namespace corvane
