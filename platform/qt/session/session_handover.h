#pragma once
// Hand-over between launches over the session bus: the window instance owns
// the bus name, and a later launch passes it a `corvane://` link or a plain
// reopen instead of starting a second window.

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <optional>

namespace corvane::platform {

inline constexpr const char* kHandoverServiceName = "dev.fennory.corvane";
inline constexpr const char* kHandoverObjectPath = "/dev/fennory/corvane";
inline constexpr const char* kHandoverInterface = "dev.fennory.corvane.Shell";

// Links longer than this are refused before they reach the parser.
inline constexpr int kMaximumHandoverUrlLength = 4096;

enum class HandoverResult {
    delivered,       // the running instance accepted the request
    noInstance,      // nobody owns the bus name
    busUnavailable,  // no session bus
    refused,         // the instance answered with an error
};
const char* toString(HandoverResult result);

// Owned by the instance that receives requests. Only callers running as the
// same Unix user are accepted.
class SessionHandoverService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "dev.fennory.corvane.Shell")
public:
    explicit SessionHandoverService(QObject* parent = nullptr);
    SessionHandoverService(QDBusConnection connection, QObject* parent = nullptr);
    ~SessionHandoverService() override;

    // Takes the bus name. `allowReplacement`: a later registration with
    // `replaceExisting` takes the name over (the background instance yields
    // to a window instance). False when the bus or the name is unavailable.
    bool registerOnBus(bool allowReplacement, bool replaceExisting);
    bool isRegistered() const { return registered_; }

public slots:
    // D-Bus methods.
    void Open(const QString& url);
    void Reopen();

signals:
    void openRequested(const QString& url);
    void reopenRequested();

private:
    bool callerIsSameUser();

    QDBusConnection connection_;
    bool registered_ = false;
};

// Sends a link (or a reopen when `url` is absent) to the owner of the bus name.
HandoverResult sendHandover(const std::optional<QString>& url, int timeoutMs = 5000);

}  // namespace corvane::platform
