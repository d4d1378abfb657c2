#pragma once
// One DNS-SD service offered on the local network through the system's mDNS
// daemon (Avahi, over the system bus). The daemon's D-Bus interface is used
// directly rather than through its client library: that library shares a
// function name with the core's embedded responder, and keeping the two apart
// in one process took a private symbol scope that sanitizer runtimes refuse.
// Created, published and stopped on a
// thread with a Qt event loop; its signals arrive there, always queued, so a
// receiver may delete the service from its slot.
//
// A name already taken on the network is replaced by Avahi's alternative
// name and registered again; `renamed` reports the new one.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane::platform {

class ZeroconfService : public QObject {
    Q_OBJECT

public:
    // Where a failure came from; `code` is the Avahi error number.
    static constexpr int kDaemonErrorDomain = 1;        // reaching the mDNS daemon
    static constexpr int kRegistrationErrorDomain = 2;  // registering the service
    struct Error {
        std::optional<int> domain;
        std::optional<int> code;
    };
    using TxtRecord = std::vector<std::pair<std::string, std::string>>;

    // `domain` "local." or "" is the default domain; `type` e.g. "_x._tcp.".
    ZeroconfService(std::string domain, std::string type, std::string name, std::uint16_t port,
                    QObject* parent = nullptr);
    ~ZeroconfService() override;

    const std::string& domain() const { return domain_; }
    const std::string& type() const { return type_; }
    const std::string& name() const { return name_; }  // the current name, after any rename
    std::uint16_t port() const { return port_; }

    // Entries in the order they go on the wire; values are bytes.
    void setTxtRecord(TxtRecord entries) { txt_ = std::move(entries); }
    const TxtRecord& txtRecord() const { return txt_; }
    // Avahi has no peer-to-peer links; the flag is kept for the caller.
    void setIncludesPeerToPeer(bool include) { peerToPeer_ = include; }
    bool includesPeerToPeer() const { return peerToPeer_; }

    virtual void publish();
    // Withdraws the service; `stopped` follows when it was published or publishing.
    virtual void stop();

signals:
    void published();
    void didNotPublish(corvane::platform::ZeroconfService::Error error);
    void stopped();
    void renamed(const QString& name);

protected:
    // Stand-ins replace publish() and stop(); the name may change under them too.
    void setName(std::string name) { name_ = std::move(name); }

private slots:
    // The daemon's state signals, for the attempt in progress.
    void avahiServerStateChanged(int state, const QString& error);
    void avahiGroupStateChanged(int state, const QString& error);

private:
    struct Avahi;
    friend struct Avahi;

    std::string domain_;
    std::string type_;
    std::string name_;
    std::uint16_t port_;
    TxtRecord txt_;
    bool peerToPeer_ = false;
    std::unique_ptr<Avahi> avahi_;
};

}  // namespace corvane::platform
