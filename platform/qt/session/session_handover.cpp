/*
 * The two ends of the hand-over meet on one bus name. The receiving end exports its slots, claims
 * the name and turns accepted Open and Reopen calls into Qt signals. The sending end looks up the
 * name's owner, makes one blocking call and folds the outcome into a HandoverResult. An error
 * reply sent by a slot reaches the sender as refused.
 */
#include "platform/qt/session/session_handover.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace corvane::platform {

const char* toString(HandoverResult result) {
    switch (result) {
        case HandoverResult::delivered: return "delivered";
        case HandoverResult::noInstance: return "noInstance";
        case HandoverResult::busUnavailable: return "busUnavailable";
        case HandoverResult::refused: return "refused";
    }
    return "refused";
}

SessionHandoverService::SessionHandoverService(QObject* parent)
    : SessionHandoverService(QDBusConnection::sessionBus(), parent) {}

SessionHandoverService::SessionHandoverService(QDBusConnection connection, QObject* parent)
    : QObject(parent), connection_(std::move(connection)) {}

SessionHandoverService::~SessionHandoverService() {
    // Only a completed registration is undone; a failed registerOnBus has already withdrawn its
    // object.
    if (registered_) {
        connection_.unregisterObject(QString::fromLatin1(kHandoverObjectPath));
        connection_.unregisterService(QString::fromLatin1(kHandoverServiceName));
    }
}

bool SessionHandoverService::registerOnBus(bool allowReplacement, bool replaceExisting) {
    if (!connection_.isConnected()) return false;
    // The object goes up before the name is claimed, so a sender that finds the owner also finds
    // the object.
    if (!connection_.registerObject(QString::fromLatin1(kHandoverObjectPath), this,
                                    QDBusConnection::ExportAllSlots)) {
        return false;
    }
    auto* bus = connection_.interface();
    // Neither option queues, so a taken name fails at once instead of arriving later, when nothing
    // would set registered_.
    const auto serviceOption = replaceExisting ? QDBusConnectionInterface::ReplaceExistingService
                                               : QDBusConnectionInterface::DontQueueService;
    const auto replaceOption = allowReplacement ? QDBusConnectionInterface::AllowReplacement
                                                : QDBusConnectionInterface::DontAllowReplacement;
    const auto reply = bus->registerService(QString::fromLatin1(kHandoverServiceName), serviceOption, replaceOption);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        connection_.unregisterObject(QString::fromLatin1(kHandoverObjectPath));
        return false;
    }
    registered_ = true;
    return true;
}

bool SessionHandoverService::callerIsSameUser() {
    // A direct call inside the process has no D-Bus message to check and no peer to answer.
    if (!calledFromDBus()) return true;
    // The bus daemon supplies the uid behind the sender's unique name; a failed lookup counts as
    // another user.
    const auto uid = connection().interface()->serviceUid(message().service());
    if (uid.isValid() && uid.value() == ::getuid()) return true;
    sendErrorReply(QDBusError::AccessDenied, QStringLiteral("caller is not this user"));
    return false;
}

void SessionHandoverService::Open(const QString& url) {
    if (!callerIsSameUser()) return;
    // size() counts UTF-16 units: 4096 pass, 4097 are refused with no signal emitted.
    if (url.size() > kMaximumHandoverUrlLength) {
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("link too long"));
        return;
    }
    emit openRequested(url);
}

void SessionHandoverService::Reopen() {
    if (!callerIsSameUser()) return;
    emit reopenRequested();
}

HandoverResult sendHandover(const std::optional<QString>& url, int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return HandoverResult::busUnavailable;
    const auto owner = bus.interface()->serviceOwner(QString::fromLatin1(kHandoverServiceName));
    if (!owner.isValid() || owner.value().isEmpty()) return HandoverResult::noInstance;
    // Talk to the unique name we checked, so a name that changes hands
    // meanwhile cannot receive the link.
    QDBusMessage call = QDBusMessage::createMethodCall(owner.value(), QString::fromLatin1(kHandoverObjectPath),
                                                       QString::fromLatin1(kHandoverInterface),
                                                       url ? QStringLiteral("Open") : QStringLiteral("Reopen"));
    if (url) call << *url;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // The owner can exit between the lookup and the call; that counts as no instance, while a
        // timeout and other errors count as refused.
        return reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
                   ? HandoverResult::noInstance
                   : HandoverResult::refused;
    }
    return HandoverResult::delivered;
}

}  // namespace corvane::platform

#include "moc_session_handover.cpp"
