#pragma once
// The advanced manual recovery of the ChatGPT connection: the user copies the
// sign-in token out of the coding tool's credentials file, the sheet picks it
// up from the clipboard, stores it with the optional account id and
// refreshes. The paste sheet with the token's steps and commands.

#include "app/screens/providers/connect/PasteCredentialSheet.h"
#include "shared/connect/PasteChatGptToken.h"

namespace corvane {

class PasteChatGptTokenSheet final : public PasteCredentialSheet {
public:
    explicit PasteChatGptTokenSheet(const ConnectSheetServices& services, QWidget* parent = nullptr);
};

}  // namespace corvane
