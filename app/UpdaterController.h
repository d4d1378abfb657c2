#pragma once
// Software updates: enabled only when the build carries an update signing
// key; an offered update is opened only after its Ed25519 signature checks.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace corvane {

struct UpdateOffer {
    QString version;
    QByteArray payload;    // the downloaded update
    QByteArray signature;  // raw 64-byte Ed25519 signature over `payload`
};

// True only for a valid signature by `publicKeyBase64` (a raw 32-byte
// Ed25519 key in base64).
bool verifyUpdateSignature(const QString& publicKeyBase64, const QByteArray& payload, const QByteArray& signature);

class UpdaterController : public QObject {
    Q_OBJECT
public:
    // Where an offer comes from and what opens a verified one. Both empty
    // until an update channel exists; a check then finds nothing.
    using Feed = std::function<std::optional<UpdateOffer>()>;
    using Opener = std::function<void(const UpdateOffer&)>;

    // The key of this build (empty unless configured at build time).
    static QString buildSigningKey();

    explicit UpdaterController(QObject* parent = nullptr);
    UpdaterController(QString signingKey, bool underTestHost, QObject* parent = nullptr);

    bool canCheckForUpdates() const { return canCheck_; }
    bool updaterStarted() const { return started_; }
    void setFeed(Feed feed) { feed_ = std::move(feed); }
    void setOpener(Opener opener) { opener_ = std::move(opener); }

    // A user-initiated check. Returns whether a verified offer was opened.
    bool checkForUpdates();

signals:
    void offerRejected(const QString& version);

private:
    QString key_;
    bool canCheck_ = false;
    bool started_ = false;
    Feed feed_;
    Opener opener_;
    QTimer* scheduled_ = nullptr;
};

}  // namespace corvane
