#include "platform/qt/keychain/keyring_prompts.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace corvane::platform::keyring {
namespace {

// The prompt out at the limit, and how its answer reads, until someone asks
// after it. Only touched under the health mutex. It keeps the name watch
// its call began with: a service that leaves the bus never completes the
// prompt it showed, and a watch begun only now would not hear it go.
// The request holds the objects it unlocks, made in the context of the call
// that asked (`origin`): the last of them, dropped with it, leaves there
// the data its signal handlers free, so that context runs once more after.
struct PendingPrompt {
    std::unique_ptr<RequestState> state;
    FinishPrompt finish;
    GMainContext* origin;

    PendingPrompt(std::unique_ptr<RequestState> s, FinishPrompt f, GMainContext* o)
        : state(std::move(s)), finish(std::move(f)), origin(g_main_context_ref(o)) {}
    ~PendingPrompt() {
        state.reset();
        finish = nullptr;
        pumpContext(origin, RequestState::kDrainLimit);
        g_main_context_unref(origin);
    }
    PendingPrompt(const PendingPrompt&) = delete;
    PendingPrompt& operator=(const PendingPrompt&) = delete;

    bool serviceGone() const { return state->watch && state->watch->gone(); }
};

struct Health {
    std::mutex mutex;
    std::condition_variable answered;
    bool stalled = false;  // a call found no answer in time
    bool refused = false;  // the last unlock was refused, failed or not answered
    bool asking = false;   // an unlock request is out
    std::uint64_t answers = 0;
    std::int32_t lastAnswer = ks::success;
    PendingPrompt* pending = nullptr;  // an unlock prompt left to the person
    // The answer that prompt got, kept for takeLeftOutAnswer() until taken.
    std::optional<std::int32_t> leftOutAnswer;
};

Health& health() {
    static auto* h = new Health;
    return *h;
}

// A prompt's answer, the way every caller takes it.
std::int32_t promptAnswer(std::int32_t status) {
    if (status == ks::success || status == ks::userCanceled || status == ks::serviceStopped ||
        status == ks::unlockWaiting)
        return status;
    // A prompt refused or failed is a request that did not happen.
    if (lastError().empty()) lastError() = "the keyring was not unlocked";
    return ks::interactionNotAllowed;
}

// Records a prompt's answer for the calls waiting for it; under the mutex.
void answerLocked(Health& h, std::int32_t status) {
    ++h.answers;
    h.lastAnswer = status;
    if (status == ks::interactionNotAllowed || status == ks::userCanceled) h.refused = true;
    h.answered.notify_all();
}

void wentAwayWithPrompt() { lastError() = "the keyring service went away with its prompt open"; }

// Takes the answer of the prompt left out, when it came; under the mutex.
void settlePendingLocked(Health& h) {
    if (!h.pending) return;
    RequestState& state = *h.pending->state;
    state.pump(RequestState::kDrainLimit);
    std::int32_t status;
    if (GAsyncResult* result = std::exchange(state.result, nullptr)) {
        status = promptAnswer(h.pending->finish(result));
        g_object_unref(result);
        if (status != ks::success && h.pending->serviceGone()) {
            wentAwayWithPrompt();
            status = ks::serviceStopped;
        }
    } else if (h.pending->serviceGone()) {
        wentAwayWithPrompt();
        status = ks::serviceStopped;
    } else {
        return;
    }
    // Dropped, never cancelled, as for any service that stopped; the next
    // call starts afresh with the one that may take its place.
    delete std::exchange(h.pending, nullptr);
    if (status == ks::serviceStopped) dropStoppedService();
    answerLocked(h, status);
    h.leftOutAnswer = status;
}

// Told when a prompt opens, and when the call that asked stops waiting for
// it (answered or left out); called outside the health mutex, so that what
// it does may ask the keychain again.
struct PromptListener {
    std::mutex mutex;
    std::function<void()> listener;
};

PromptListener& promptListener() {
    static auto* l = new PromptListener;
    return *l;
}

void tellPromptChanged() {
    PromptListener& l = promptListener();
    std::lock_guard lock(l.mutex);
    if (l.listener) l.listener();
}

void waitingForPerson() { lastError() = "the unlock prompt waits for the person"; }

}  // namespace

std::int32_t beforeCall() {
    std::lock_guard lock(health().mutex);
    // A prompt the person answered since: its answer counts now.
    settlePendingLocked(health());
    if (health().stalled) {
        lastError() = "the keyring did not answer earlier";
        return ks::notAnswering;
    }
    return ks::success;
}

void noteStall() {
    std::lock_guard lock(health().mutex);
    health().stalled = true;
}

std::int32_t askOnce(GMainContext* origin, const ServiceLink& link, const StartRequest& start, FinishPrompt finish) {
    Health& h = health();
    const std::chrono::milliseconds promptLimit = SecretServiceKeychain::timeLimits().prompt;
    {
        std::unique_lock lock(h.mutex);
        settlePendingLocked(h);
        if (h.stalled) return ks::notAnswering;
        if (h.pending) {
            waitingForPerson();
            return ks::unlockWaiting;
        }
        if (h.refused || unlockPromptForbidden()) return ks::interactionNotAllowed;
        if (h.asking) {
            const std::uint64_t seen = h.answers;
            if (!h.answered.wait_for(lock, promptLimit + 2 * kCancelGrace, [&] { return h.answers != seen; }))
                return ks::interactionNotAllowed;
            if (h.lastAnswer == ks::unlockWaiting) waitingForPerson();
            if (h.lastAnswer == ks::serviceStopped) wentAwayWithPrompt();
            return h.lastAnswer;
        }
        h.asking = true;
    }
    tellPromptChanged();
    // Stops waiting at once at the end of the process: the prompt stays
    // with the person, and nothing it answers is lost with this process.
    // Follows the service's name for the whole wait, from before the
    // request goes out.
    Requests requests(promptLimit, CallKind::read, Requests::Mode::prompt);
    requests.watchService(link.bus);
    requests.followOwner(link.owner);
    GAsyncResult* result = requests.run(start);
    std::int32_t status;
    if (result) {
        status = promptAnswer(finish(result));
        g_object_unref(result);
        if (status != ks::success && requests.serviceGone()) {
            wentAwayWithPrompt();
            status = ks::serviceStopped;
        }
    } else if (requests.ending()) {
        lastError() = "the process ends";
        status = ks::userCanceled;
    } else if (requests.serviceGone()) {
        wentAwayWithPrompt();
        status = ks::serviceStopped;
    } else {
        waitingForPerson();
        status = ks::unlockWaiting;
    }
    if (status == ks::serviceStopped) dropStoppedService();
    {
        std::lock_guard lock(h.mutex);
        h.asking = false;
        if (status == ks::unlockWaiting) {
            h.pending = new PendingPrompt(requests.release(), std::move(finish), origin);
            h.leftOutAnswer.reset();
        }
        answerLocked(h, status);
    }
    tellPromptChanged();
    return status;
}

std::int32_t unlockOnce(GMainContext* origin, const ServiceLink& link, GList* lockedObjects) {
    // The service and the objects stay with a prompt left out.
    SecretService* service = SECRET_SERVICE(g_object_ref(link.service));
    GList* copied = g_list_copy(lockedObjects);
    for (GList* l = copied; l; l = l->next) g_object_ref(l->data);
    std::shared_ptr<GList> objects(copied, [](GList* l) { g_list_free_full(l, g_object_unref); });
    return askOnce(
        origin, link,
        [service, objects](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_service_unlock(service, objects.get(), c, done, data);
        },
        [service = std::shared_ptr<SecretService>(service, g_object_unref), objects](GAsyncResult* result) {
            GError* error = nullptr;
            GList* unlocked = nullptr;
            const gint count = secret_service_unlock_finish(service.get(), result, &unlocked, &error);
            g_list_free_full(unlocked, g_object_unref);
            if (error) return statusFrom(error, WaitEnd::answered);
            return count > 0 ? ks::success : ks::interactionNotAllowed;
        });
}

void forgetStoppedService() {
    dropStoppedService();
    std::lock_guard lock(health().mutex);
    Health& h = health();
    settlePendingLocked(h);
    if (!h.pending) return;
    delete std::exchange(h.pending, nullptr);
    h.leftOutAnswer = ks::serviceStopped;
}

void askAgain() {
    askStoppedServiceAgain();
    std::lock_guard lock(health().mutex);
    // A prompt answered before counts before: a refusal then is asked again.
    settlePendingLocked(health());
    health().stalled = false;
    health().refused = false;
}

bool promptOut() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return health().asking || health().pending;
}

bool promptLeftOut() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return health().pending != nullptr;
}

std::optional<std::int32_t> takeLeftOutAnswer() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return std::exchange(health().leftOutAnswer, std::nullopt);
}

void setPromptListener(std::function<void()> listener) {
    PromptListener& l = promptListener();
    std::lock_guard lock(l.mutex);
    l.listener = std::move(listener);
}

}  // namespace corvane::platform::keyring
