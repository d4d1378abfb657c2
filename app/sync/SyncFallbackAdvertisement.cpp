// The fallback advertisement: while the daemon runs without its own mDNS
// responder, the controller offers the same service type itself. All of it
// runs on the controller's thread, where the service reports back.

#include "app/sync/SyncDaemonController.h"
#include "app/sync/SyncHostNames.h"

#include <QCoreApplication>

namespace corvane::sync {

void SyncDaemonController::updateNativeBonjour(const SyncDaemonStatus& status) {
    if (!status.running || status.mdnsActive) {
        stopNativeBonjour();
        return;
    }
    const std::string name = localHostLabel(services_.hostName());
    // Compared with the name it was asked for: a service renamed after a
    // collision is still the same advertisement.
    if (nativeBonjourService_ && nativeBonjourName_ == name && nativeBonjourService_->port() == status.port &&
        nativeBonjourFingerprint_ == status.fingerprintHex) {
        return;
    }
    stopNativeBonjour();
    setNativeBonjourError(QString());

    const auto port = static_cast<std::uint16_t>(status.port);
    auto service = services_.makeAdvertisement("local.", "_halvorin._tcp.", name, port);
    service->setTxtRecord({{"v", "1"},
                           {"fp", QString::fromStdString(status.fingerprintHex).toLower().toStdString()},
                           {"h", name}});
    service->setIncludesPeerToPeer(true);
    platform::ZeroconfService* current = service.get();
    // Reports of a service replaced since are ignored.
    auto isCurrent = [this, current] { return nativeBonjourService_.get() == current; };
    connect(current, &platform::ZeroconfService::published, this, [this, current, isCurrent] {
        if (!isCurrent()) return;
        setNativeBonjourActive(true);
        setNativeBonjourError(QString());
        log(AppLogLevel::info, "native Bonjour fallback published port=" + std::to_string(current->port()), "syncd");
    });
    connect(current, &platform::ZeroconfService::didNotPublish, this,
            [this, isCurrent](const platform::ZeroconfService::Error& error) {
                if (!isCurrent()) return;
                setNativeBonjourActive(false);
                setNativeBonjourError(
                    QCoreApplication::translate("SyncDaemonController", "Local discovery could not start."));
                log(AppLogLevel::error,
                    "native Bonjour fallback failed domain=" + std::to_string(error.domain.value_or(0)) +
                        " code=" + std::to_string(error.code.value_or(0)),
                    "syncd");
            });
    connect(current, &platform::ZeroconfService::stopped, this, [this, isCurrent] {
        if (!isCurrent()) return;
        log(AppLogLevel::notice, "native Bonjour publisher stopped", "syncd");
        setNativeBonjourActive(false);
    });
    connect(current, &platform::ZeroconfService::renamed, this, [this, isCurrent](const QString& renamed) {
        if (!isCurrent()) return;
        log(AppLogLevel::notice, "native Bonjour fallback renamed name=" + renamed.toStdString(), "syncd");
    });

    nativeBonjourFingerprint_ = status.fingerprintHex;
    nativeBonjourName_ = name;
    nativeBonjourService_ = std::move(service);
    nativeBonjourService_->publish();
    log(AppLogLevel::notice, "native Bonjour fallback starting port=" + std::to_string(status.port), "syncd");
}

void SyncDaemonController::stopNativeBonjour() {
    if (nativeBonjourService_) {
        disconnect(nativeBonjourService_.get(), nullptr, this, nullptr);
        nativeBonjourService_->stop();
        nativeBonjourService_.reset();
    }
    nativeBonjourName_.reset();
    nativeBonjourFingerprint_.reset();
    setNativeBonjourActive(false);
}

void SyncDaemonController::setNativeBonjourActive(bool active) {
    if (active == nativeBonjourActive_) return;
    nativeBonjourActive_ = active;
    emit nativeBonjourActiveChanged();
}

void SyncDaemonController::setNativeBonjourError(const QString& text) {
    if (text.isNull() == nativeBonjourError_.isNull() && text == nativeBonjourError_) return;
    nativeBonjourError_ = text;
    emit nativeBonjourErrorChanged();
}

}  // namespace corvane::sync
