/*
 * Shows a link as a QR code and offers it by email or through the clipboard. The constructor first
 * replaces missing options with defaults, so the code after it uses the link and both callbacks
 * without testing them, then builds the layout and connects the buttons to sendLinkByEmail and
 * copyLink. A copy switches the copy button to its confirmed look and schedules the switch back;
 * both changes go through showCopied, which keeps the flag and the button in step.
 */
#include "app/screens/settings/PhoneCompanionCard.h"

#include "app/DeepLinks.h"
#include "platform/qt/kit/qr_code.h"
#include "platform/qt/kit/symbols.h"
#include "shared/kitwidgets/KitPalette.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace corvane {

namespace {

constexpr int kConfirmationMs = 2000;

// The QR code drawn at 144 × 144 without smoothing, on white with 14 of inset.
class QrTile : public QWidget {
public:
    QrTile(QImage image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
        // 144 for the code plus 14 on both sides gives 172 each way. paintEvent draws at constant
        // coordinates, so the size must not follow the layout.
        setFixedSize(144 + 28, 144 + 28);
        // The class has no Q_OBJECT, so its own tr() would search under QWidget; the card's
        // context is named instead.
        setAccessibleName(QCoreApplication::translate("corvane::PhoneCompanionCard", "QR code — link to download Corvane"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 10, 10);
        // The white ground stays white in a dark theme as well, because scanners need a light
        // margin around the code. The image starts 14 in, clear of the corners of radius 10, so no
        // clipping is set.
        painter.fillPath(clip, Qt::white);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(QRect(14, 14, 144, 144), image_);
    }

private:
    QImage image_;
};

}  // namespace

PhoneCompanionCard::PhoneCompanionCard(QWidget* parent) : PhoneCompanionCard(Options{}, parent) {}

PhoneCompanionCard::PhoneCompanionCard(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    if (options_.link.isEmpty()) options_.link = CorvaneLinks::downloadLanding();
    if (!options_.openUrl) options_.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!options_.schedule) {
        // With the card as the timer's context, Qt drops the callback if the card is destroyed
        // first.
        options_.schedule = [this](int ms, std::function<void()> done) { QTimer::singleShot(ms, this, std::move(done)); };
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);

    auto* header = new QLabel(tr("Get Corvane for your phone"), this);
    QFont headline = header->font();
    headline.setBold(true);
    header->setFont(headline);
    column->addWidget(header);

    // When no image can be made the tile is left out, and the buttons still offer the link.
    if (auto image = platform::CorvaneQRCodeGenerator::image(options_.link, 10)) {
        column->addWidget(new QrTile(*image, this), 0, Qt::AlignHCenter);
    }

    auto* caption = new QLabel(tr("Scan with your phone's camera."), this);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    QPalette secondary = caption->palette();
    secondary.setColor(QPalette::WindowText, kit::color(KitColor::secondary, secondary));
    caption->setPalette(secondary);
    caption->setAlignment(Qt::AlignHCenter);
    column->addWidget(caption);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch();
    mailButton_ = new QPushButton(platform::Symbols::icon(QStringLiteral("envelope")), tr("Send link by email"), this);
    mailButton_->setAccessibleName(tr("Send link by email to get Corvane on your phone"));
    mailButton_->setDefault(false);
    // Inside a dialog Qt makes push buttons auto-default, and Enter could then press this one.
    mailButton_->setAutoDefault(false);
    {
        QPalette accent = mailButton_->palette();
        accent.setColor(QPalette::Button, kit::color(KitColor::accent, accent));
        accent.setColor(QPalette::ButtonText, Qt::white);
        mailButton_->setPalette(accent);
    }
    // Has no text or icon until showCopied(false) at the end of the constructor supplies them.
    copyButton_ = new QPushButton(this);
    copyButton_->setAutoDefault(false);
    buttons->addWidget(mailButton_);
    buttons->addWidget(copyButton_);
    buttons->addStretch();
    column->addLayout(buttons);

    // No download link: nothing to send, copying still works.
    mailButton_->setEnabled(options_.link.isValid() && !options_.link.isEmpty());
    connect(mailButton_, &QPushButton::clicked, this, &PhoneCompanionCard::sendLinkByEmail);
    connect(copyButton_, &QPushButton::clicked, this, &PhoneCompanionCard::copyLink);
    showCopied(false);
}

void PhoneCompanionCard::copyLink() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // Full encoding turns a space into %20, for example, so the pasted text holds no raw spaces or
    // non-ASCII characters.
    clipboard->setText(options_.link.toString(QUrl::FullyEncoded), QClipboard::Clipboard);
    showCopied(true);
    // Each copy ends the confirmation on its own; a later copy does not extend it.
    QPointer<PhoneCompanionCard> self(this);
    // A schedule passed in through the options may outlive the card, hence the guarded pointer.
    // With copies at 0 and 1.5 s, the first callback ends the confirmation at 2 s and the second,
    // at 3.5 s, merely sets the normal look again.
    options_.schedule(kConfirmationMs, [self] {
        if (self) self->showCopied(false);
    });
}

void PhoneCompanionCard::sendLinkByEmail() {
    if (auto url = CorvaneLinks::emailURL(tr("Corvane for your phone"))) options_.openUrl(*url);
}

void PhoneCompanionCard::showCopied(bool copied) {
    copied_ = copied;
    if (copied) {
        copyButton_->setIcon(platform::Symbols::icon(QStringLiteral("checkmark")));
        copyButton_->setText(tr("Copied"));
        copyButton_->setAccessibleName(tr("Copied link to download Corvane"));
    } else {
        copyButton_->setIcon(platform::Symbols::icon(QStringLiteral("doc.on.doc")));
        copyButton_->setText(tr("Copy link"));
        copyButton_->setAccessibleName(tr("Copy link to download Corvane"));
    }
}

void PhoneCompanionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    // The pen is 1 wide and centred on the path, so half a unit of inset keeps it inside the
    // widget: at width 300 the path runs from 0.5 to 299.5 and the line covers 0 to 1 and 299 to
    // 300.
    card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    painter.fillPath(card, kit::cardFill(palette()));
    painter.setPen(QPen(kit::hairline(palette()), 1));
    painter.drawPath(card);
}

}  // namespace corvane

#include "moc_PhoneCompanionCard.cpp"
