/*
 * Asks a feed for an update offer and passes it to an opener once its Ed25519 signature verifies
 * against the configured key. Scheduled and user-started checks share checkForUpdates(), so both
 * go through the same verification.
 */
#include "app/UpdaterController.h"

#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <openssl/evp.h>

#include <memory>

#ifndef CORVANE_UPDATE_SIGNING_KEY
#define CORVANE_UPDATE_SIGNING_KEY ""
#endif

namespace corvane {

bool verifyUpdateSignature(const QString& publicKeyBase64, const QByteArray& payload, const QByteArray& signature) {
    // Surrounding whitespace is dropped, but a stray character inside the key fails the decoding
    // instead of being skipped, as Qt's default would do.
    const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(decoded.decoded.constData()), 32),
        &EVP_PKEY_free);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing and OpenSSL accepts no
    // separate digest for it.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // OpenSSL may return 0 or a negative value on failure, so only exactly 1 counts as verified.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            static_cast<size_t>(signature.size()),
                            reinterpret_cast<const unsigned char*>(payload.constData()),
                            static_cast<size_t>(payload.size())) == 1;
}

QString UpdaterController::buildSigningKey() { return QStringLiteral(CORVANE_UPDATE_SIGNING_KEY); }

UpdaterController::UpdaterController(QObject* parent)
    : UpdaterController(buildSigningKey(), isRunningUnderTestHost(), parent) {}

// key_ is declared before canCheck_, so the emptiness test sees the key already moved in.
UpdaterController::UpdaterController(QString signingKey, bool underTestHost, QObject* parent)
    : QObject(parent), key_(std::move(signingKey)), canCheck_(!key_.isEmpty()) {
    // Under a test host no timer runs, yet checkForUpdates() can still be called directly.
    if (canCheck_ && !underTestHost) {
        // The started updater looks once a day on its own.
        started_ = true;
        scheduled_ = new QTimer(this);
        scheduled_->setInterval(24 * 60 * 60 * 1000);
        connect(scheduled_, &QTimer::timeout, this, [this] { checkForUpdates(); });
        scheduled_->start();
    }
}

bool UpdaterController::checkForUpdates() {
    if (!canCheck_ || !feed_) return false;
    const auto offer = feed_();
    if (!offer) return false;
    // Verified before the opener is looked at, so a bad signature is reported even when no opener
    // is set.
    if (!verifyUpdateSignature(key_, offer->payload, offer->signature)) {
        AppLog::error("update offer refused: bad signature", "app");
        emit offerRejected(offer->version);
        return false;
    }
    if (!opener_) return false;
    opener_(*offer);
    return true;
}

}  // namespace corvane

#include "moc_UpdaterController.cpp"
