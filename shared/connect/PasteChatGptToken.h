#pragma once
// The ChatGPT token paste sheet's service: the sign-in token and the optional
// account id, their texts and the save's keyring steps (token, account id,
// refresh-token removal), and the recovery commands the sheet shows.

#include <QString>

#include "shared/connect/PasteCredential.h"

namespace corvane {

// The account names the paste sheet touches.
namespace chatgpt_keys {
inline constexpr const char* accessToken = "chatgpt_access_token";
inline constexpr const char* accountId = "chatgpt_account_id";
inline constexpr const char* refreshToken = "chatgpt_refresh_token";
}  // namespace chatgpt_keys

const PasteCredentialService& chatGptTokenPaste();

// Recovery commands; on Wayland they pipe into wl-copy instead of xclip.
struct RecoveryCommands {
    QString newCodex;
    QString newCodexWithoutJq;
    QString olderCodex;
};
RecoveryCommands recoveryCommands(bool wayland);
// True when the session is a Wayland one (WAYLAND_DISPLAY set).
bool sessionIsWayland();

}  // namespace corvane
