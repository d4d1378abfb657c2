#pragma once
// The request pump of the keyring layer: each call runs its requests in a
// main context of its own, until each answer comes, its time is up, the
// Secret Service it talks to leaves the bus, or the end of the process cuts
// it short. Internal to platform/qt/keychain.
#include <gio/gio.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/qt/keychain/keyring_name_watch.h"
#include "platform/qt/keychain/secret_service_keychain.h"

namespace corvane::platform::keyring {

namespace ks = keychain_status;
using Clock = std::chrono::steady_clock;

// The text of the last failure on this thread, for logs.
std::string& lastError();
// Whether calls on this thread may ask for an unlock (see NoUnlockPrompt).
bool& unlockPromptForbidden();

// A request given up on at its limit gets this long more to answer that,
// after which it is left behind.
inline constexpr std::chrono::milliseconds kCancelGrace{2'000};
// One whose service left the bus gets this long for the library's own
// answer to that loss (it hears the same news in the same context).
inline constexpr std::chrono::milliseconds kGoneGrace{250};

// Calls waiting for the Secret Service, named for the end of the process,
// which cuts them short: reads at its start, as nothing is lost with them
// and a keyring that does not answer would only spend the time the end
// gives work to finish; writes once that time is up. Calls made after their
// cut fail at once (as cancelled).
enum class CallKind { read, write };

class WaitingCall {
public:
    WaitingCall(const char* what, CallKind kind, const std::string& service,
                const std::optional<std::string>& account);
    ~WaitingCall();
    WaitingCall(const WaitingCall&) = delete;
    WaitingCall& operator=(const WaitingCall&) = delete;

private:
    CallKind kind_;
    std::multiset<std::string>::iterator entry_;
};

// How one wait ended, for the status its error reads as.
enum class WaitEnd { answered, timedOut, serviceGone };

// The state of one call's requests: their own main context, run by the call
// until each answer comes or its time is up.
struct RequestState {
    static constexpr int kDrainLimit = 64;

    GMainContext* context = nullptr;
    GCancellable* cancellable = nullptr;
    GCancellable* end = nullptr;  // the end of the process's, for this kind of call
    gulong endHandler = 0;
    Clock::time_point deadline;
    Clock::time_point giveUpAt;
    GAsyncResult* result = nullptr;
    bool timedOut = false;
    bool serviceGone = false;
    bool leftBehind = false;
    std::atomic<bool> ending{false};  // the end of the process came (prompts only)
    // Who owns the service's name, heard in `context`.
    std::unique_ptr<ServiceNameWatch> watch;

    RequestState();
    ~RequestState();
    RequestState(const RequestState&) = delete;
    RequestState& operator=(const RequestState&) = delete;

    // Runs what is ready in the context, without waiting.
    void pump(int limit);
    static void done(GObject*, GAsyncResult* res, gpointer data);
};

// Runs `context`'s ready sources as the thread's default, without waiting.
void pumpContext(GMainContext* context, int limit);

// The requests of one call, each run in the call's own main context until
// its answer comes or the call's time is up. A request whose time is up is
// cancelled and answers at once that it gave up; one that does not is left
// behind with this call's context, which nothing runs any more.
//
// A prompt (`Mode::prompt`) is never cancelled, as libsecret withdraws a
// cancelled prompt from the keyring: at its limit, or at the end of the
// process, the call only stops waiting, and the request, still out, can be
// taken over with release().
//
// Once told which owner of the Secret Service's name its requests go to,
// the wait ends within a moment of that owner leaving the name (or another
// taking it): a request of a call is then cancelled, which reaches only this
// process; a prompt is not, as its withdrawal would reach the new owner.
class Requests {
public:
    enum class Mode { call, prompt };

    Requests(std::chrono::milliseconds limit, CallKind kind, Mode mode = Mode::call);
    ~Requests();
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Runs one request; its result (to be unreferenced), or null when it did
    // not even answer its cancellation, or, for a prompt, when the call
    // stopped waiting for it.
    template <class Start>
    GAsyncResult* run(Start start) {
        if (!begin()) return nullptr;
        start(state_->cancellable, &RequestState::done, state_);
        return wait();
    }

    // Hears who owns the service's name on `bus` from now on (before the
    // owner is asked, so that no change is missed), and follows `owner`
    // once it is known.
    void watchService(GDBusConnection* bus);
    void followOwner(const std::string& owner);

    bool timedOut() const { return state_->timedOut; }
    bool serviceGone() const { return state_->serviceGone; }
    bool ending() const { return state_->ending; }
    WaitEnd end() const {
        return state_->serviceGone ? WaitEnd::serviceGone : state_->timedOut ? WaitEnd::timedOut : WaitEnd::answered;
    }
    GMainContext* context() const { return state_->context; }

    // The prompt still out, for whoever asks after it; this call no longer
    // waits for it, nor is woken by the end of the process. The name watch
    // goes with it.
    std::unique_ptr<RequestState> release();

private:
    bool begin();
    GAsyncResult* wait();

    RequestState* state_;
    Mode mode_;
};

}  // namespace corvane::platform::keyring
