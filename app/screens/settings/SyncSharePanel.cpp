/*
 * Builds a card with two stacked faces, one for pairing and one for a stopped daemon, and keeps it
 * in step with the controller. Controller signals, the one-second ticker and showing the panel all
 * end in refresh(), which takes a snapshot through state(), has SyncSharePresentation turn it into
 * texts and flags, and copies those onto the widgets. Buttons only send requests to the
 * controller; their results come back through its signals. askForStatus() and confirmReset()
 * record what they are waiting for before they call the controller, and state() passes that on to
 * the presentation. The QR code takes a separate path through showQr() and a cache shared by all
 * panels, because encoding is too costly for every redraw.
 */
#include "app/screens/settings/SyncSharePanel.h"

#include "app/sync/SyncDaemonController.h"
#include "app/sync/SyncHostNames.h"
#include "platform/qt/kit/qr_code.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KitPalette.h"

#include <QCache>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimeZone>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

namespace SP = SyncSharePresentation;

// Redraws once a second must not encode the link again; a new PIN or host
// gives a new link and so a new entry.
QCache<QString, QImage>& pairQrImageCache() {
    // Entries are inserted at the default cost of 1, so the limit is a number of images and the
    // least recently used one is dropped first.
    static QCache<QString, QImage> cache(SP::kQrCacheLimit);
    return cache;
}

// Returns the unframed code, or nothing when the link cannot be encoded. Failures are not cached,
// so a later call with the same link tries again.
std::optional<QImage> pairQrImage(const QString& pairUrl) {
    // The cache keeps ownership of the pointer and may delete it on a later insert, so a copy is
    // returned; QImage shares its pixels, which makes that cheap.
    if (QImage* cached = pairQrImageCache().object(pairUrl)) return *cached;
    // The link is already percent-encoded and is parsed as such. StrictMode makes a malformed link
    // an invalid URL instead of quietly repairing it into a different one.
    auto image = platform::CorvaneQRCodeGenerator::image(QUrl::fromEncoded(pairUrl.toUtf8(), QUrl::StrictMode),
                                                         SP::kQrScale);
    if (!image) return std::nullopt;
    // The cache takes ownership of the new QImage and may delete it even during insert, so the
    // function returns its own copy and not the cached pointer.
    pairQrImageCache().insert(pairUrl, new QImage(*image));
    return image;
}

// The scale multiplies the label's inherited point size: 10 pt at 0.9 gives 9 pt. Pass secondary
// as false when the caller sets its own text colour.
QLabel* captionLabel(const QString& text, QWidget* parent, bool secondary = true, double scale = 0.9) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kit::color(KitColor::secondary, palette));
        label->setPalette(palette);
    }
    label->setWordWrap(true);
    return label;
}

QFont monospaced(QFont font, double scale, QFont::Weight weight = QFont::Normal) {
    font.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt fall back to another fixed-pitch font where no family of that name is
    // installed.
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setWeight(weight);
    return font;
}

QLabel* symbolLabel(const QString& symbol, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(platform::Symbols::tintedIcon(symbol, colour).pixmap(16, 16));
    label->setFixedSize(16, 16);
    return label;
}

QColor orange(const QPalette& palette) { return kit::isDark(palette) ? QColor(255, 159, 10) : QColor(230, 126, 0); }

}  // namespace

// The controller is held by reference and must outlive the panel. The clock may be empty, in which
// case now() reads the system time.
SyncSharePanel::SyncSharePanel(sync::SyncDaemonController& controller, QWidget* parent, Clock clock)
    : QWidget(parent), controller_(controller), clock_(std::move(clock)) {
    setObjectName(QStringLiteral("sync-share-panel"));
    setAccessibleName(SP::title());
    setAttribute(Qt::WA_StyledBackground, false);
    // A vertical Maximum policy makes the size hint the upper limit, so spare height in the
    // surrounding layout does not stretch the card.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    auto* title = new QLabel(SP::title(), this);
    title->setObjectName(QStringLiteral("sync-share-title"));
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    headline.setPointSizeF(headline.pointSizeF() * 1.1);
    title->setFont(headline);
    layout->addWidget(title);

    // ---- pairing face ----
    pairingFace_ = new QWidget(this);
    // Both faces are built once and stay in the same layout. refresh() shows exactly one, and a
    // hidden widget takes no room, so the card shrinks to the visible face.
    auto* pairing = new QVBoxLayout(pairingFace_);
    pairing->setContentsMargins(0, 0, 0, 0);
    pairing->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    qr_ = new QLabel(pairingFace_);
    qr_->setObjectName(QStringLiteral("sync-pair-qr"));
    // Named by what it holds: the link a phone scans to pair.
    qr_->setAccessibleName(tr("QR code — pairing link for Corvane on your phone"));
    // Fixed to the side that showQr() draws, so the texts beside it do not move when the smaller
    // warning symbol replaces the code.
    qr_->setFixedSize(SP::kQrSide, SP::kQrSide);
    qr_->setAlignment(Qt::AlignCenter);
    top->addWidget(qr_, 0, Qt::AlignTop);

    auto* details = new QVBoxLayout;
    details->setSpacing(6);
    auto* hostRow = new QHBoxLayout;
    hostRow->setSpacing(6);
    hostRow->addWidget(symbolLabel(QStringLiteral("wifi"), palette().color(QPalette::WindowText), pairingFace_));
    host_ = new QLabel(pairingFace_);
    host_->setObjectName(QStringLiteral("sync-share-host"));
    host_->setFont(monospaced(host_->font(), 1.0));
    hostRow->addWidget(host_, 1);
    details->addLayout(hostRow);
    details->addWidget(captionLabel(SP::fingerprintLabel(), pairingFace_));
    fingerprint_ = new QLabel(pairingFace_);
    fingerprint_->setObjectName(QStringLiteral("sync-share-fingerprint"));
    fingerprint_->setFont(monospaced(fingerprint_->font(), 0.9));
    fingerprint_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    details->addWidget(fingerprint_);
    details->addSpacing(8);
    details->addWidget(captionLabel(SP::scanInstructions(), pairingFace_));
    // Icon and text sit in a widget of their own so that refresh() can hide the whole row with one
    // call.
    discovery_ = new QWidget(pairingFace_);
    auto* discoveryRow = new QHBoxLayout(discovery_);
    discoveryRow->setContentsMargins(0, 0, 0, 0);
    discoveryRow->setSpacing(6);
    discoveryIcon_ = new QLabel(discovery_);
    discoveryIcon_->setFixedSize(16, 16);
    discoveryText_ = captionLabel(QString(), discovery_);
    discoveryText_->setObjectName(QStringLiteral("sync-share-discovery"));
    discoveryRow->addWidget(discoveryIcon_, 0, Qt::AlignTop);
    discoveryRow->addWidget(discoveryText_, 1);
    details->addWidget(discovery_);
    details->addStretch(1);
    top->addLayout(details, 1);
    pairing->addLayout(top);

    auto* resetRow = new QHBoxLayout;
    reset_ = new QPushButton(SP::resetButton(), pairingFace_);
    reset_->setObjectName(QStringLiteral("sync-regenerate-credentials"));
    QFont small = reset_->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    reset_->setFont(small);
    resetRow->addWidget(reset_);
    resetRow->addStretch(1);
    pairing->addLayout(resetRow);

    auto* pinBlock = new QVBoxLayout;
    pinBlock->setSpacing(4);
    pinBlock->setContentsMargins(0, 8, 0, 0);
    auto* pinTitle = new QLabel(SP::manualPinLabel(), pairingFace_);
    pinTitle->setFont(headline);
    pinBlock->addWidget(pinTitle);
    auto* pinRow = new QHBoxLayout;
    pinRow->setSpacing(12);
    pin_ = new QLabel(pairingFace_);
    pin_->setObjectName(QStringLiteral("sync-share-pin"));
    pin_->setFont(monospaced(pin_->font(), 1.8, QFont::DemiBold));
    pin_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    refreshPin_ = new QPushButton(SP::refreshPinButton(), pairingFace_);
    refreshPin_->setObjectName(QStringLiteral("sync-refresh-pin"));
    pinRow->addWidget(pin_);
    pinRow->addWidget(refreshPin_);
    pinRow->addStretch(1);
    pinBlock->addLayout(pinRow);
    expiry_ = captionLabel(QString(), pairingFace_);
    expiry_->setObjectName(QStringLiteral("sync-share-expiry"));
    pinBlock->addWidget(expiry_);
    // The loop runs over the addresses of the two members, so each pass creates a label and stores
    // it in the field. The secondary colour is skipped because orange is set straight after.
    for (QLabel** warning : {&pinPause_, &pairingFailure_}) {
        *warning = captionLabel(QString(), pairingFace_, false);
        QPalette warningPalette = (*warning)->palette();
        warningPalette.setColor(QPalette::WindowText, orange(warningPalette));
        (*warning)->setPalette(warningPalette);
        pinBlock->addWidget(*warning);
    }
    pinPause_->setObjectName(QStringLiteral("sync-share-pin-paused"));
    pairingFailure_->setObjectName(QStringLiteral("sync-share-pairing-failure"));
    pairing->addLayout(pinBlock);
    layout->addWidget(pairingFace_);

    // ---- not-running face ----
    notRunningFace_ = new QWidget(this);
    auto* stopped = new QVBoxLayout(notRunningFace_);
    stopped->setContentsMargins(0, 0, 0, 0);
    stopped->setSpacing(8);
    auto* stoppedTitleRow = new QHBoxLayout;
    stoppedTitleRow->setSpacing(6);
    stoppedTitleRow->addWidget(
        symbolLabel(QStringLiteral("wifi.slash"), palette().color(QPalette::WindowText), notRunningFace_));
    auto* stoppedTitle = new QLabel(SP::notRunningTitle(), notRunningFace_);
    QFont callout = stoppedTitle->font();
    callout.setWeight(QFont::DemiBold);
    stoppedTitle->setFont(callout);
    stoppedTitleRow->addWidget(stoppedTitle, 1);
    stopped->addLayout(stoppedTitleRow);
    // The text given here is only a start value; refresh() replaces it whenever this face is
    // shown.
    notRunningDetail_ = captionLabel(SP::notRunningDetail(), notRunningFace_);
    notRunningDetail_->setObjectName(QStringLiteral("sync-share-not-running-detail"));
    notRunningDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    stopped->addWidget(notRunningDetail_);
    hint_ = captionLabel(SP::diagnosticsHint(), notRunningFace_, true, 0.8);
    hint_->setObjectName(QStringLiteral("sync-share-diagnostics-hint"));
    stopped->addWidget(hint_);
    auto* restartRow = new QHBoxLayout;
    restart_ = new QPushButton(SP::restartButton(), notRunningFace_);
    restart_->setObjectName(QStringLiteral("sync-restart-sharing"));
    restart_->setDefault(true);
    restartRow->addWidget(restart_);
    restartRow->addStretch(1);
    stopped->addLayout(restartRow);
    layout->addWidget(notRunningFace_);

    // Only configured here; showEvent() starts it and hideEvent() stops it.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    // A coarse timer may drift by about 5 percent, enough for a countdown in seconds to skip or
    // repeat a number now and then.
    ticker_->setTimerType(Qt::PreciseTimer);
    connect(ticker_, &QTimer::timeout, this, &SyncSharePanel::tick);

    connect(reset_, &QPushButton::clicked, this, &SyncSharePanel::confirmReset);
    connect(refreshPin_, &QPushButton::clicked, this, [this] { controller_.refreshPairingPin(); });
    connect(restart_, &QPushButton::clicked, this, [this] { controller_.start(); });

    auto* c = &controller_;
    // A reset counts as finished once the daemon has stopped or reports a fingerprint other than
    // the one noted in confirmReset(). A status that is still running with the old fingerprint
    // leaves it in flight. The flag must be cleared before refresh(), which reads it through
    // state().
    connect(c, &sync::SyncDaemonController::statusChanged, this, [this] {
        const auto& status = controller_.status();
        if (resetInFlight_ && (!status.running || QString::fromStdString(status.fingerprintHex) != fingerprintAtReset_))
            resetInFlight_ = false;
        refresh();
    });
    // A new error ends a pending reset, since the awaited fingerprint may never come. The signal
    // also fires when the error is cleared, and that must not end it.
    connect(c, &sync::SyncDaemonController::lastErrorChanged, this, [this] {
        if (!controller_.lastError().isNull()) resetInFlight_ = false;
        refresh();
    });
    // These signals share one signature, so a single loop can connect them; none of them affects a
    // pending reset.
    for (auto signal : {&sync::SyncDaemonController::pairPinChanged, &sync::SyncDaemonController::pairPinExpiresAtChanged,
                        &sync::SyncDaemonController::nativeBonjourActiveChanged,
                        &sync::SyncDaemonController::nativeBonjourErrorChanged,
                        &sync::SyncDaemonController::setUpFailureChanged})
        connect(c, signal, this, &SyncSharePanel::refresh);

    // Picks the face and fills the texts before the panel is first shown.
    refresh();
}

// Gathers controller values and the panel's own reset and asking state into one plain value. It
// changes nothing, so it can be called as often as needed.
SyncSharePanelState SyncSharePanel::state() const {
    const SyncDaemonStatus& status = controller_.status();
    SyncSharePanelState s;
    s.running = status.running;
    s.mdnsActive = status.mdnsActive;
    s.port = status.port;
    s.fingerprintHex = QString::fromStdString(status.fingerprintHex);
    s.hasLastError = !controller_.lastError().isNull();
    s.pairPin = controller_.pairPin();
    s.pairPinExpiresAt = controller_.pairPinExpiresAt();
    s.nativeBonjourActive = controller_.nativeBonjourActive();
    s.nativeBonjourError = controller_.nativeBonjourError();
    s.displayHostName = QString::fromStdString(sync::displayHostName(controller_.advertisedHostname()));
    s.pairUrl = QString::fromStdString(controller_.advertisedPairURL());
    s.resetInFlight = resetInFlight_;
    // Zero means no pause and leaves the field at its default. Other values are seconds since the
    // epoch in UTC: 1700000000 becomes 2023-11-14 22:13:20.
    if (status.pairPinPausedUntil != 0) {
        s.pinPausedUntil = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(status.pairPinPausedUntil), QTimeZone::utc());
    }
    s.pairingSaveFailure = QString::fromStdString(status.pairingSaveFailure);
    s.setUpFailure = controller_.setUpFailure();
    // The time is passed on only while the controller still publishes the expiry that was asked
    // past; a PIN with a new expiry drops it without any reset. The validity check matters because
    // two invalid QDateTimes compare equal.
    if (askedPastExpiry_.isValid() && askedPastExpiry_ == s.pairPinExpiresAt) s.currentPinAskedSince = currentPinAskedSince_;
    return s;
}

QDateTime SyncSharePanel::now() const { return clock_ ? clock_() : QDateTime::currentDateTimeUtc(); }

// Callers check that the daemon is running first; this method does not.
void SyncSharePanel::askForStatus(const QDateTime& now) {
    const QDateTime expiry = controller_.pairPinExpiresAt();
    // Only the first ask past a given expiry sets the time. With an expiry of 12:00:00 and asks at
    // 12:00:01 and 12:00:04, it stays 12:00:01, so the wait is measured from its start.
    if (SP::pinExpired(expiry, now) && askedPastExpiry_ != expiry) {
        askedPastExpiry_ = expiry;
        currentPinAskedSince_ = now;
    }
    // All notes are made before the request, so a signal arriving during the call already finds
    // them up to date.
    lastStatusAsk_ = now;
    ticksSincePoll_ = 0;
    controller_.refreshStatus();
}

// Rewrites every visible value from the current state, so it is safe to call at any time and in
// any order. One reading of the clock serves the whole pass.
void SyncSharePanel::refresh() {
    const QDateTime now = this->now();
    const auto p = SP::make(state(), now);
    const bool pairing = p.face == SyncSharePanelPresentation::Face::pairing;
    pairingFace_->setVisible(pairing);
    notRunningFace_->setVisible(!pairing);
    // The early return leaves the hidden pairing widgets untouched. Clearing the key makes the
    // code be drawn again when that face returns, and the null image keeps qrImage() truthful
    // meanwhile.
    if (!pairing) {
        notRunningDetail_->setText(p.detail);
        restart_->setText(p.restartLabel);
        hint_->setVisible(p.showDiagnosticsHint);
        restart_->setEnabled(p.restartEnabled);
        qrKey_.clear();
        qrShown_ = QImage();
        return;
    }
    host_->setText(p.hostLine);
    fingerprint_->setText(p.fingerprint);
    pin_->setText(p.pin);
    pin_->setVisible(!p.pin.isEmpty());
    expiry_->setVisible(p.expiry.has_value());
    expiry_->setText(p.expiry.value_or(QString()));
    pinPause_->setVisible(p.pinPause.has_value());
    pinPause_->setText(p.pinPause.value_or(QString()));
    pairingFailure_->setVisible(p.pairingSaveFailure.has_value());
    pairingFailure_->setText(p.pairingSaveFailure.value_or(QString()));
    discovery_->setVisible(p.discovery.has_value());
    if (p.discovery) {
        const QColor colour = p.discovery->warning ? orange(palette()) : kit::color(KitColor::secondary, palette());
        // Drawn again only when it looks different: the panel ticks every second.
        const QString look = p.discovery->symbol + colour.name(QColor::HexArgb);
        // The look is symbol plus colour, so a theme change that alters the colour also gets
        // through. The text is set outside this check because it can change while the look stays
        // the same.
        if (look != discoveryLook_) {
            discoveryLook_ = look;
            discoveryIcon_->setPixmap(platform::Symbols::tintedIcon(p.discovery->symbol, colour).pixmap(16, 16));
            QPalette textPalette = discoveryText_->palette();
            textPalette.setColor(QPalette::WindowText, colour);
            discoveryText_->setPalette(textPalette);
        }
        discoveryText_->setText(p.discovery->text);
    }
    reset_->setEnabled(p.resetEnabled);
    refreshPin_->setEnabled(p.refreshPinEnabled);
    // The key doubles as the link to encode. While it is unchanged, the ticks leave the pixmap
    // alone.
    if (p.qrCacheKey != qrKey_) showQr(p.qrCacheKey);
}

// The key is stored before encoding, so a link that fails is not tried again on every tick, only
// after the key changes.
void SyncSharePanel::showQr(const QString& pairUrl) {
    qrKey_ = pairUrl;
    const auto image = pairQrImage(pairUrl);
    if (!image) {
        qrShown_ = QImage();
        qr_->setPixmap(platform::Symbols::icon(QStringLiteral("exclamationmark.triangle")).pixmap(48, 48));
        return;
    }
    // White, rounded by 8, modules drawn without smoothing.
    const qreal ratio = devicePixelRatioF();
    // Allocated in device pixels: a side of 100 at a ratio of 1.5 needs 150. With the ratio set on
    // the image, the painting below can use logical units and still come out sharp.
    QImage framed(QSize(SP::kQrSide, SP::kQrSide) * ratio, QImage::Format_ARGB32_Premultiplied);
    framed.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory, and the corners outside the rounded clip are never
    // painted.
    framed.fill(Qt::transparent);
    {
        QPainter painter(&framed);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, SP::kQrSide, SP::kQrSide), 8, 8);
        painter.setClipPath(rounded);
        painter.fillRect(QRectF(0, 0, SP::kQrSide, SP::kQrSide), Qt::white);
        // Nearest-neighbour scaling keeps module edges hard; smoothing would blur them into grey
        // and make the code harder to scan.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRectF(0, 0, SP::kQrSide, SP::kQrSide), *image);
    }
    // The painter has ended with the block above, so the image can be shared here without a
    // painter still active on it.
    qrShown_ = framed;
    qr_->setPixmap(QPixmap::fromImage(framed));
}

void SyncSharePanel::tick() {
    const QDateTime now = this->now();
    const QDateTime expiry = controller_.pairPinExpiresAt();
    // Counts ticks since the last ask, whatever caused that ask, since askForStatus() sets it to
    // zero. With a stopped daemon it keeps growing, so once the limit is reached, the first tick
    // after the daemon runs again asks at once.
    const bool polled = ++ticksSincePoll_ >= SP::kStatusPollSecs;
    if (controller_.status().running && (polled || SP::shouldAskForFreshStatus(expiry, now, lastStatusAsk_)))
        askForStatus(now);
    // Runs even when nothing was asked, because the expiry text depends on the time alone.
    refresh();
}

void SyncSharePanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opened over a PIN that expired while nobody looked: the daemon's
    // current one is asked for at once.
    const QDateTime now = this->now();
    if (controller_.status().running && SP::pinExpired(controller_.pairPinExpiresAt(), now)) askForStatus(now);
    refresh();
    // Started last, so the first tick comes a full second after the refresh above.
    ticker_->start();
}

void SyncSharePanel::hideEvent(QHideEvent* event) {
    // A hidden panel neither polls nor counts down, but controller signals still refresh it.
    ticker_->stop();
    QWidget::hideEvent(event);
}

// exec() runs a nested event loop, so ticks and controller signals go on updating the panel behind
// the box.
void SyncSharePanel::confirmReset() {
    QMessageBox box(QMessageBox::Warning, SP::resetConfirmationTitle(), SP::resetConfirmationTitle(),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("sync-reset-confirmation"));
    box.setInformativeText(SP::resetConfirmationMessage());
    QPushButton* cancel = box.addButton(SP::resetConfirmationCancel(), QMessageBox::RejectRole);
    cancel->setAccessibleName(SP::resetConfirmationCancel());
    QPushButton* reset = box.addButton(SP::resetConfirmationReset(), QMessageBox::DestructiveRole);
    reset->setAccessibleName(SP::resetConfirmationReset());
    // Enter therefore cancels; the reset needs a deliberate choice.
    box.setDefaultButton(cancel);
    box.exec();
    if (box.clickedButton() != reset) return;
    // The flag and the old fingerprint are set before the request, so a status arriving during the
    // call is already compared with the right value. The fingerprint is read after the box closes
    // because it may have changed while the box was open.
    resetInFlight_ = true;
    fingerprintAtReset_ = QString::fromStdString(controller_.status().fingerprintHex);
    // Lets the presentation show the reset as pending before the request goes out.
    refresh();
    controller_.regenerateCredentials();
}

// Draws only the rounded card; the child widgets paint themselves on top, and the corners keep the
// parent's background.
void SyncSharePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 10, 10);
    painter.fillPath(card, kit::cardFill(palette()));
}

}  // namespace corvane

#include "moc_SyncSharePanel.cpp"
