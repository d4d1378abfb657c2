#pragma once
// Generic-password items in the desktop's Secret Service (libsecret).
//
// Every call answers a status in the keychain vocabulary the vault uses
// (0 success, -25300 not found, -25299 duplicate, ...) so that the vault's
// status handling reads the same on every platform. Items carry the
// attributes "service" and "account", and optionally "scope" (which plays
// the keychain's access groups); values are raw bytes. Nothing here ever
// falls back to a file: when no Secret Service answers, the call fails.
//
// No call waits without a limit. A keyring that does not answer within the
// call limit answers `notAnswering`; a locked collection is unlocked by one
// request at a time (the keyring's own prompt), which the other calls that
// need it wait for, and whose refusal they all answer as
// `interactionNotAllowed`. A refusal, and a keyring that did not answer,
// stand for every later call (which then fails at once instead of asking or
// waiting again) until askAgain().
//
// The prompt itself is never withdrawn: gnome-keyring 42 aborts when a prompt
// it shows is dismissed by its caller, taking every program's keyring with
// it. A prompt the person leaves past the prompt limit stays on screen; the
// call answers `unlockWaiting`, as does every call that would need an unlock
// until the person answers it, and the calls after that answer find the
// keyring as the person left it. A Secret Service that goes away during a
// call, or after it answered this process once, answers `serviceStopped`.
//
// Every call, and a prompt left to the person, follows the owner of the
// service's name: when that owner leaves the name, or another takes it, the
// wait ends at once as `serviceStopped` (the prompt with it), and later
// calls say so at once, starting no service, until askAgain() or another
// owner holds the name; then the next call asks the owner there now, for an
// unlock as of any keyring.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::platform {

namespace keychain_status {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t userCanceled = -128;             // the end of the process cut the call short
inline constexpr std::int32_t param = -50;
inline constexpr std::int32_t notAvailable = -25291;           // no Secret Service on the bus
inline constexpr std::int32_t duplicateItem = -25299;
inline constexpr std::int32_t itemNotFound = -25300;
inline constexpr std::int32_t interactionNotAllowed = -25308;  // locked; the unlock was refused or failed
inline constexpr std::int32_t notAnswering = -1001;            // no answer within the time limit
inline constexpr std::int32_t serviceStopped = -1002;          // the Secret Service went away
inline constexpr std::int32_t unlockWaiting = -25315;          // the unlock prompt waits for the person
inline constexpr std::int32_t internalComponent = -2070;
}  // namespace keychain_status

// Which items of a service and account a call addresses.
struct KeychainScope {
    // Absent: every item, whatever its "scope" attribute; items added this
    // way carry none.
    std::optional<std::string> value;
    // Items without a "scope" attribute count as `value` too (reads prefer
    // the item that carries the attribute).
    bool includeUnscoped = false;
};

struct KeychainFoundItem {
    std::string service;
    std::optional<std::string> account;            // absent when the item has no account attribute
    std::optional<std::vector<std::uint8_t>> data;  // only filled when asked for
    std::string label;
};

class SecretServiceKeychain {
public:
    // Adds a new item; -25299 when one with this service, account and scope exists.
    static std::int32_t add(const std::string& service, const std::string& account,
                            const std::string& label, const std::vector<std::uint8_t>& data,
                            const KeychainScope& scope = {});
    // Replaces value and label of an existing item; -25300 when there is none.
    static std::int32_t update(const std::string& service, const std::string& account,
                               const std::string& label, const std::vector<std::uint8_t>& data);
    // Reads one item's value.
    static std::int32_t copyData(const std::string& service, const std::string& account,
                                 std::vector<std::uint8_t>& out, const KeychainScope& scope = {});
    // Removes every item with this service, account and scope; -25300 when none existed.
    static std::int32_t remove(const std::string& service, const std::string& account,
                               const KeychainScope& scope = {});
    // Every item, or those of one service; -25300 when nothing matched.
    static std::int32_t search(const std::optional<std::string>& service, bool loadData,
                               std::vector<KeychainFoundItem>& out);
    // Text of the last failure on this thread (for logs; never holds a secret).
    static std::string lastErrorDetail();

    struct TimeLimits {
        // For the keyring's answer to one call, all its steps together.
        std::chrono::milliseconds call{10'000};
        // For the person's answer to the keyring's prompt (an unlock).
        std::chrono::milliseconds prompt{120'000};
    };
    static TimeLimits timeLimits();
    static void setTimeLimits(TimeLimits limits);

    // The next call that needs an unlock asks for one again, a keyring that
    // did not answer is asked again, and one that stopped is looked for
    // again (a bus that starts services on demand then starts it): for the
    // person's next refresh, save or Retry.
    static void askAgain();

    // Whether an unlock prompt is out now, waiting for the person (an answer
    // that came since is taken first). Never waits on the keyring.
    static bool unlockPromptOpen();

    // The prompt a call stopped waiting for: whether one is out now, and
    // the answer it got since (success, `interactionNotAllowed` for a
    // refusal, `serviceStopped`), each answer given once. Both take an
    // answer that came and never wait on the keyring: cheap enough to be
    // asked every second while a prompt is out.
    static bool promptLeftOut();
    static std::optional<std::int32_t> takeLeftOutAnswer();
    // Called, on the thread of the call that asks, each time a prompt opens
    // and each time that call stops waiting for it (answered or left out);
    // empty: nobody is told. Never called while the listener is being
    // replaced, so a listener set empty is not called after this returns.
    static void setPromptListener(std::function<void()> listener);

    // While one lives, calls on this thread never ask for an unlock, nor
    // wait for one that is asked: a locked item answers
    // `interactionNotAllowed` at once. For copies kept in the background.
    class NoUnlockPrompt {
    public:
        NoUnlockPrompt();
        ~NoUnlockPrompt();
        NoUnlockPrompt(const NoUnlockPrompt&) = delete;
        NoUnlockPrompt& operator=(const NoUnlockPrompt&) = delete;

    private:
        bool previous_;
    };
};

}  // namespace corvane::platform
