#pragma once
// The bar a beta provider's connection sheet shows: why the provider is
// beta, "Report issue" (a prefilled mail, only when this build has the
// maker's feedback address) and "Copy diagnostic". The report is rebuilt
// from the sheet's current snapshot on every action.

#include "shared/onboarding/ProviderFeedback.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace corvane {

class BetaFeedbackBar : public QWidget {
    Q_OBJECT
public:
    using Snapshot = std::function<ProviderFeedback::ConnectionSnapshot()>;
    struct Options {
        QString feedbackAddress;  // empty: no mail button
        ProviderFeedback::Versions versions = ProviderFeedback::currentVersions();
        std::function<void(const QUrl&)> openUrl;  // empty: QDesktopServices
    };

    BetaFeedbackBar(Snapshot snapshot, Options options, QWidget* parent = nullptr);

    // Null without a feedback address.
    QPushButton* mailButton() const { return mail_; }
    QPushButton* copyButton() const { return copy_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Snapshot snapshot_;
    Options options_;
    QPushButton* mail_ = nullptr;
    QPushButton* copy_ = nullptr;
};

}  // namespace corvane
