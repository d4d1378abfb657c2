#pragma once
// What the keyring said lately, for every call (whether it stopped
// answering), and the one request out at a time that asks the person (an
// unlock, a new keyring): its answer for the calls that wait for it, and the
// prompt left to the person past its limit. Internal to platform/qt/keychain.
#include <gio/gio.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/qt/keychain/keyring_service.h"

namespace corvane::platform::keyring {

using StartRequest = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;
using FinishPrompt = std::function<std::int32_t(GAsyncResult*)>;

// Before a call's first request: a prompt left out that was answered since
// counts now; `notAnswering` while a stall stands.
std::int32_t beforeCall();
// A call found no answer in time: later calls fail at once until askAgain().
void noteStall();

// The first call that needs the person asks; the others wait for its
// answer, which a refusal keeps for every later call until askAgain().
// `start` starts the request within the prompt limit, on `link`'s service,
// whose name it follows for the whole wait; `finish` turns its result into
// a status. A prompt left past the limit stays out, and every call until its
// answer comes answers `unlockWaiting` at once. `origin` is the context of
// the asking call, where the objects the request holds were made.
std::int32_t askOnce(GMainContext* origin, const ServiceLink& link, const StartRequest& start, FinishPrompt finish);
std::int32_t unlockOnce(GMainContext* origin, const ServiceLink& link, GList* lockedObjects);

// A service that stopped: the next call starts afresh with the one that may
// take its place, and the prompt left out with the one that went away waits
// for nobody any more.
void forgetStoppedService();

void askAgain();
bool promptOut();  // being asked, or left out
bool promptLeftOut();
std::optional<std::int32_t> takeLeftOutAnswer();
void setPromptListener(std::function<void()> listener);

}  // namespace corvane::platform::keyring
