/*
 * Turns GLib's asynchronous requests into blocking calls. Requests::run() makes the call's private
 * context the thread's default in begin(), starts the request, and wait() iterates that context
 * until RequestState::done stores a result or time runs out. A call has two limits, cancellation
 * at `deadline` and abandonment at `giveUpAt`, while a prompt just stops being waited for at the
 * first. One process-wide cancellable per CallKind cuts into running waits, and the set of waiting
 * names supplies what each cut reports.
 */
#include "platform/qt/keychain/keyring_requests.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/background_work.h"

namespace corvane::platform::keyring {
namespace {

struct WaitingCalls {
    std::mutex mutex;
    // A multiset, as two calls may carry the same text at once and each must remove only its own
    // entry.
    std::multiset<std::string> reads;
    std::multiset<std::string> writes;
    std::multiset<std::string>& of(CallKind kind) { return kind == CallKind::read ? reads : writes; }
};

WaitingCalls& waitingCalls() {
    // Never freed, so calls still ending while the process's statics are destroyed find a live
    // mutex.
    static auto* calls = new WaitingCalls;
    return *calls;
}

GCancellable* endOfProcessCancellable(CallKind kind) {
    static GCancellable* const reads = g_cancellable_new();
    static GCancellable* const writes = g_cancellable_new();
    static const bool registered = [] {
        const auto cutter = [](CallKind k, GCancellable* c) {
            return [k, c] {
                std::vector<std::string> cut;
                {
                    // The names are copied before the cancel, since a call cut short removes its
                    // entry as it returns. The lock ends first too, because g_cancellable_cancel
                    // runs the connected handlers synchronously.
                    std::lock_guard lock(waitingCalls().mutex);
                    const auto& calls = waitingCalls().of(k);
                    cut.assign(calls.begin(), calls.end());
                }
                g_cancellable_cancel(c);
                return cut;
            };
        };
        addBackgroundCanceller(cutter(CallKind::read, reads), CancelAt::atOnce);
        addBackgroundCanceller(cutter(CallKind::write, writes));
        return true;
    }();
    (void)registered;
    return kind == CallKind::read ? reads : writes;
}

void cancelCall(GCancellable*, gpointer call) { g_cancellable_cancel(G_CANCELLABLE(call)); }

void stopWaiting(GCancellable*, gpointer state) {
    auto* s = static_cast<RequestState*>(state);
    // Set before the wakeup, so that the wait() it rouses from a blocking iteration already sees
    // the flag.
    s->ending = true;
    g_main_context_wakeup(s->context);
}

// Does nothing itself: its dispatch is what makes the blocking iteration in wait() return.
gboolean wake(gpointer) { return G_SOURCE_REMOVE; }

GSource* wakeAt(GMainContext* context, Clock::time_point at) {
    // Rounded up, so 0.4 ms left gives a 1 ms timer; truncated to 0, it would have wait() spin
    // until the deadline. A time already past is clamped to 0 and fires at once.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
    GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long long>(left, 0)));
    g_source_set_callback(timer, wake, nullptr, nullptr);
    g_source_attach(timer, context);
    return timer;
}

void dropTimer(GSource* timer) {
    g_source_destroy(timer);
    g_source_unref(timer);
}

}  // namespace

std::string& lastError() {
    thread_local std::string text;
    return text;
}

bool& unlockPromptForbidden() {
    thread_local bool forbidden = false;
    return forbidden;
}

WaitingCall::WaitingCall(const char* what, CallKind kind, const std::string& service,
                         const std::optional<std::string>& account)
    : kind_(kind) {
    std::string text = std::string("keyring ") + what + " " + service;
    if (account) text += "/" + *account;
    std::lock_guard lock(waitingCalls().mutex);
    entry_ = waitingCalls().of(kind_).insert(std::move(text));
}

WaitingCall::~WaitingCall() {
    std::lock_guard lock(waitingCalls().mutex);
    // Erases by iterator, which stays valid while other calls insert and erase; erasing by text
    // would drop their equal entries as well.
    waitingCalls().of(kind_).erase(entry_);
}

void pumpContext(GMainContext* context, int limit) {
    g_main_context_push_thread_default(context);
    for (int i = 0; i < limit && g_main_context_iteration(context, FALSE); ++i) {
    }
    g_main_context_pop_thread_default(context);
}

RequestState::RequestState() : context(g_main_context_new()), cancellable(g_cancellable_new()) {}

RequestState::~RequestState() {
    // The watch's subscription frees its data in the context; what an
    // answered request still has queued (a proxy's finished set-up) frees
    // its own data when it runs: dropped with the context, that data would
    // be lost. Bounded, should a source keep coming back.
    watch.reset();
    pump(kDrainLimit);
    if (result) g_object_unref(result);
    g_object_unref(cancellable);
    g_main_context_unref(context);
}

void RequestState::pump(int limit) { pumpContext(context, limit); }

void RequestState::done(GObject*, GAsyncResult* res, gpointer data) {
    // Runs inside the iteration in wait(). The extra reference keeps the result alive after the
    // callback returns, and passes to the caller of run().
    static_cast<RequestState*>(data)->result = G_ASYNC_RESULT(g_object_ref(res));
}

Requests::Requests(std::chrono::milliseconds limit, CallKind kind, Mode mode) : state_(new RequestState), mode_(mode) {
    state_->deadline = Clock::now() + limit;
    state_->end = endOfProcessCancellable(kind);
    // Already cancelled: runs at once, so a call after the end fails at once.
    state_->endHandler = mode_ == Mode::call
                             ? g_cancellable_connect(state_->end, G_CALLBACK(cancelCall), state_->cancellable, nullptr)
                             : g_cancellable_connect(state_->end, G_CALLBACK(stopWaiting), state_, nullptr);
}

Requests::~Requests() {
    if (!state_) return;
    // Waits for a handler running on another thread to finish, so none can touch the state once it
    // is deleted below.
    g_cancellable_disconnect(state_->end, state_->endHandler);
    if (state_->leftBehind) return;  // its request may still hold the state
    delete state_;
}

void Requests::watchService(GDBusConnection* bus) {
    // GDBus delivers signals to the context that is the thread's default at subscription, so it
    // must be this one, which wait() iterates.
    g_main_context_push_thread_default(state_->context);
    state_->watch = std::make_unique<ServiceNameWatch>(bus);
    g_main_context_pop_thread_default(state_->context);
}

void Requests::followOwner(const std::string& owner) {
    if (state_->watch) state_->watch->follow(owner);
}

// On true the context stays pushed until wait() pops it; on false nothing was pushed, and wait()
// must not be called.
bool Requests::begin() {
    if (state_->leftBehind || state_->serviceGone) return false;
    if (mode_ == Mode::prompt && state_->ending) return false;  // no prompt at the end
    state_->result = nullptr;
    g_main_context_push_thread_default(state_->context);
    return true;
}

GAsyncResult* Requests::wait() {
    RequestState& s = *state_;
    while (!s.result) {
        // Set anew for every wait: a timer that fired a little before its
        // time is gone, and the next wait would otherwise last until the
        // bus's own time-out (25 s), or for ever for a prompt.
        GSource* timer = wakeAt(s.context, s.timedOut || s.serviceGone ? s.giveUpAt : s.deadline);
        g_main_context_iteration(s.context, TRUE);
        dropTimer(timer);
        // Checked before any limit, so an answer arriving in the same turn as the deadline still
        // counts.
        if (s.result) break;
        const auto now = Clock::now();
        if (mode_ == Mode::prompt && s.ending) break;
        if (!s.serviceGone && s.watch && s.watch->gone()) {
            // The owner it asked is gone: its answer can only be the
            // library's own to that loss, given a moment more.
            s.serviceGone = true;
            // Replaces any earlier limit: an owner lost 3 s into a call ends the wait by about
            // 3.25 s, even if the deadline was 10 s.
            s.giveUpAt = now + kGoneGrace;
            if (mode_ == Mode::call && !s.timedOut) g_cancellable_cancel(s.cancellable);
            continue;
        }
        if (s.serviceGone) {
            if (now < s.giveUpAt) continue;
            s.leftBehind = true;
            break;
        }
        if (mode_ == Mode::prompt) {
            if (now >= s.deadline) {
                s.timedOut = true;
                break;
            }
        } else if (!s.timedOut && now >= s.deadline) {
            // First of two steps: with a 10 s limit, the request is cancelled at 10 s and, if
            // still silent, left behind at about 12 s.
            s.timedOut = true;
            s.giveUpAt = now + kCancelGrace;
            g_cancellable_cancel(s.cancellable);
        } else if (s.timedOut && now >= s.giveUpAt) {
            s.leftBehind = true;
            break;
        }
    }
    g_main_context_pop_thread_default(s.context);
    // Clears the field as ownership moves out, or ~RequestState would release the same result
    // again.
    return std::exchange(s.result, nullptr);
}

std::unique_ptr<RequestState> Requests::release() {
    g_cancellable_disconnect(state_->end, std::exchange(state_->endHandler, 0));
    // Leaves `state_` null, which the destructor accepts but the accessors do not: read
    // timedOut(), end() or context() before releasing.
    return std::unique_ptr<RequestState>(std::exchange(state_, nullptr));
}

}  // namespace corvane::platform::keyring
