#pragma once
// The OpenAI sign-in as the ChatGPT connection sheet drives it, and as the
// usage refresh renews tokens with it.

#include <QString>

#include <memory>
#include <mutex>

#include "app/signin/OpenAiOAuth.h"
#include "shared/connect/ConnectChatGpt.h"

namespace corvane {

class OpenAiSignIn final : public ChatGptSignIn {
public:
    // `options.openBrowser` opens the page; the sheet is shown the address too.
    OpenAiSignIn(OpenAiOAuth::Environment environment, OpenAiOAuth::Options options);

    Job begin() override;
    void cancel() override;

private:
    struct Shared {
        std::mutex lock;
        AddressSink showAddress;
    };
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<OpenAiOAuth> oauth_;
};

// Asks the desktop to open the address, on the main thread; true once the
// opener has started (not a promise that a browser showed the page).
OpenAiOAuth::BrowserOpener desktopBrowserOpener();

// The user text of a sign-in failure, through the translation tables.
QString oauthErrorText(const OAuthError& error);

}  // namespace corvane
