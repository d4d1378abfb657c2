#pragma once
// Where code that opens an outside connection reports it: the host it reached,
// why and how it ended, never a credential or any content. PrivacyAuditLog is
// the recorder the program hands out; tests pass their own or the no-op one.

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
    // Before the process ends: what was recorded reaches its store.
    virtual void flush() {}
};

class NoConnectionAudit final : public ConnectionAuditRecorder {
public:
    void record(const std::string&, const std::string&, const std::string&, std::optional<int>) override {}
};

inline std::shared_ptr<ConnectionAuditRecorder> noConnectionAudit() { return std::make_shared<NoConnectionAudit>(); }

}  // namespace corvane
