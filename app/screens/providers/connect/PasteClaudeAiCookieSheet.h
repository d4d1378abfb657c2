#pragma once
// "Connect Claude.ai — walkthrough": the user copies the session cookie out
// of a desktop browser's developer tools; the sheet picks it up from the
// clipboard, takes the organisation id, stores both, refreshes and closes.
// The paste sheet with the cookie's steps.

#include "app/screens/providers/connect/PasteCredentialSheet.h"
#include "shared/connect/PasteClaudeAiCookie.h"

namespace corvane {

class PasteClaudeAiCookieSheet final : public PasteCredentialSheet {
public:
    explicit PasteClaudeAiCookieSheet(const ConnectSheetServices& services, QWidget* parent = nullptr);
};

}  // namespace corvane
