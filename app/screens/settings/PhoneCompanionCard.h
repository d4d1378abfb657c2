#pragma once
// The card that helps install the phone app: the download link as a QR code,
// "Send link by email" and "Copy link". The settings and the first-run sheet
// show the same card; it draws its own frame.

#include <QUrl>
#include <QWidget>

#include <functional>

class QPushButton;

namespace corvane {

class PhoneCompanionCard : public QWidget {
    Q_OBJECT
public:
    // Runs `done` after `ms` milliseconds; the card's confirmation timer.
    using Schedule = std::function<void(int ms, std::function<void()> done)>;
    // Hands a mail link to the user's mail client.
    using OpenUrl = std::function<void(const QUrl&)>;

    struct Options {
        QUrl link;          // empty: the built-in download link
        OpenUrl openUrl;    // empty: QDesktopServices
        Schedule schedule;  // empty: a single-shot timer on this card
    };

    explicit PhoneCompanionCard(QWidget* parent = nullptr);
    PhoneCompanionCard(Options options, QWidget* parent);

    void copyLink();
    void sendLinkByEmail();
    bool copied() const { return copied_; }
    QPushButton* copyButton() const { return copyButton_; }
    QPushButton* mailButton() const { return mailButton_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showCopied(bool copied);

    Options options_;
    bool copied_ = false;
    QPushButton* mailButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
};

}  // namespace corvane
