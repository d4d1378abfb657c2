#include "platform/qt/keychain/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

#include "platform/base/background_work.h"

namespace corvane::platform {
namespace {

namespace ks = keychain_status;
using Clock = std::chrono::steady_clock;
using Limits = SecretServiceKeychain::TimeLimits;

thread_local std::string tlsLastError;
thread_local bool tlsNoUnlockPrompt = false;

// A request cancelled at its limit gives up at once; this long more is
// waited for that, after which it is left behind.
constexpr std::chrono::milliseconds kCancelGrace{2'000};

std::mutex& limitsMutex() {
    static auto* m = new std::mutex;
    return *m;
}
Limits& limitsValue() {
    static auto* l = new Limits;
    return *l;
}

// Calls waiting for the Secret Service, named for the end of the process,
// which cuts them short: reads at its start, as nothing is lost with them
// and a keyring that does not answer would only spend the time the end
// gives work to finish; writes once that time is up. Calls made after their
// cut fail at once (as cancelled).
enum class CallKind { read, write };

struct WaitingCalls {
    std::mutex mutex;
    std::multiset<std::string> reads;
    std::multiset<std::string> writes;
    std::multiset<std::string>& of(CallKind kind) { return kind == CallKind::read ? reads : writes; }
};

WaitingCalls& waitingCalls() {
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

class WaitingCall {
public:
    WaitingCall(const char* what, CallKind kind, const std::string& service, const std::optional<std::string>& account)
        : kind_(kind) {
        std::string text = std::string("keyring ") + what + " " + service;
        if (account) text += "/" + *account;
        std::lock_guard lock(waitingCalls().mutex);
        entry_ = waitingCalls().of(kind_).insert(std::move(text));
    }
    ~WaitingCall() {
        std::lock_guard lock(waitingCalls().mutex);
        waitingCalls().of(kind_).erase(entry_);
    }
    WaitingCall(const WaitingCall&) = delete;
    WaitingCall& operator=(const WaitingCall&) = delete;

private:
    CallKind kind_;
    std::multiset<std::string>::iterator entry_;
};

// What the keyring said lately, for every call: whether it stopped
// answering, and the answer to the one unlock request that may be out.
struct PendingPrompt;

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

void noteStall() {
    std::lock_guard lock(health().mutex);
    health().stalled = true;
}

// Items stored by other tools (secret-tool, older builds) carry other schema
// names; matching on attributes only keeps them visible.
const SecretSchema* schema() {
    static const SecretSchema s = {
        "dev.fennory.corvane.GenericPassword",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

struct HashTable {
    GHashTable* t;
    HashTable() : t(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free)) {}
    ~HashTable() { g_hash_table_unref(t); }
    HashTable(const HashTable&) = delete;
    HashTable& operator=(const HashTable&) = delete;
    void set(const char* k, const std::string& v) { g_hash_table_insert(t, g_strdup(k), g_strdup(v.c_str())); }
};

struct ItemList {
    GList* items = nullptr;
    ItemList() = default;
    ItemList(const ItemList&) = delete;
    ItemList& operator=(const ItemList&) = delete;
    ~ItemList() { reset(); }
    void reset() {
        g_list_free_full(items, g_object_unref);
        items = nullptr;
    }
};

std::optional<std::string> attribute(SecretItem* item, const char* name) {
    std::optional<std::string> out;
    if (GHashTable* attrs = secret_item_get_attributes(item)) {
        if (auto* v = static_cast<const char*>(g_hash_table_lookup(attrs, name))) out = v;
        g_hash_table_unref(attrs);
    }
    return out;
}

// Whether a Secret Service answered this process, or took a call of it, once:
// a service that then cannot be reached stopped, rather than was never there.
std::atomic<bool> serviceSeen{false};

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
    bool leftBehind = false;
    std::atomic<bool> ending{false};  // the end of the process came (prompts only)

    RequestState() : context(g_main_context_new()), cancellable(g_cancellable_new()) {}
    ~RequestState() {
        // What an answered request still has queued (a proxy's finished
        // set-up) frees its own data when it runs; dropped with the context,
        // that data would be lost. Bounded, should a source keep coming back.
        pump(kDrainLimit);
        if (result) g_object_unref(result);
        g_object_unref(cancellable);
        g_main_context_unref(context);
    }
    RequestState(const RequestState&) = delete;
    RequestState& operator=(const RequestState&) = delete;

    // Runs what is ready in the context, without waiting.
    void pump(int limit) {
        g_main_context_push_thread_default(context);
        for (int i = 0; i < limit && g_main_context_iteration(context, FALSE); ++i) {
        }
        g_main_context_pop_thread_default(context);
    }

    static void done(GObject*, GAsyncResult* res, gpointer data) {
        static_cast<RequestState*>(data)->result = G_ASYNC_RESULT(g_object_ref(res));
    }
};

// The requests of one call, each run in the call's own main context until
// its answer comes or the call's time is up. A request whose time is up is
// cancelled and answers at once that it gave up; one that does not is left
// behind with this call's context, which nothing runs any more.
//
// A prompt (`Mode::prompt`) is never cancelled, as libsecret withdraws a
// cancelled prompt from the keyring: at its limit, or at the end of the
// process, the call only stops waiting, and the request, still out, can be
// taken over with release().
class Requests {
public:
    enum class Mode { call, prompt };

    Requests(std::chrono::milliseconds limit, CallKind kind, Mode mode = Mode::call)
        : state_(new RequestState), mode_(mode) {
        state_->deadline = Clock::now() + limit;
        state_->end = endOfProcessCancellable(kind);
        // Already cancelled: runs at once, so a call after the end fails at once.
        state_->endHandler =
            mode_ == Mode::call
                ? g_cancellable_connect(state_->end, G_CALLBACK(cancelCall), state_->cancellable, nullptr)
                : g_cancellable_connect(state_->end, G_CALLBACK(stopWaiting), state_, nullptr);
    }
    ~Requests() {
        if (!state_) return;
        g_cancellable_disconnect(state_->end, state_->endHandler);
        if (state_->leftBehind) return;  // its request may still hold the state
        delete state_;
    }
    Requests(const Requests&) = delete;
    Requests& operator=(const Requests&) = delete;

    // Runs one request; its result (to be unreferenced), or null when it did
    // not even answer its cancellation, or, for a prompt, when the call
    // stopped waiting for it.
    template <class Start>
    GAsyncResult* run(Start start) {
        if (state_->leftBehind) return nullptr;
        if (mode_ == Mode::prompt && state_->ending) return nullptr;  // no prompt at the end
        state_->result = nullptr;
        g_main_context_push_thread_default(state_->context);
        start(state_->cancellable, &RequestState::done, state_);
        while (!state_->result) {
            // Set anew for every wait: a timer that fired a little before
            // its time is gone, and the next wait would otherwise last until
            // the bus's own time-out (25 s), or for ever for a prompt.
            GSource* timer = wakeAt(state_->timedOut ? state_->giveUpAt : state_->deadline);
            g_main_context_iteration(state_->context, TRUE);
            dropTimer(timer);
            if (state_->result) break;
            const auto now = Clock::now();
            if (mode_ == Mode::prompt) {
                if (state_->ending || now >= state_->deadline) {
                    state_->timedOut = now >= state_->deadline;
                    break;
                }
            } else if (!state_->timedOut && now >= state_->deadline) {
                state_->timedOut = true;
                state_->giveUpAt = now + kCancelGrace;
                g_cancellable_cancel(state_->cancellable);
            } else if (state_->timedOut && now >= state_->giveUpAt) {
                state_->leftBehind = true;
                break;
            }
        }
        g_main_context_pop_thread_default(state_->context);
        return std::exchange(state_->result, nullptr);
    }

    bool timedOut() const { return state_->timedOut; }
    bool ending() const { return state_->ending; }
    GMainContext* context() const { return state_->context; }

    // The prompt still out, for whoever asks after it; this call no longer
    // waits for it, nor is woken by the end of the process.
    std::unique_ptr<RequestState> release() {
        g_cancellable_disconnect(state_->end, std::exchange(state_->endHandler, 0));
        return std::unique_ptr<RequestState>(std::exchange(state_, nullptr));
    }

private:
    static void cancelCall(GCancellable*, gpointer call) { g_cancellable_cancel(G_CANCELLABLE(call)); }
    static void stopWaiting(GCancellable*, gpointer state) {
        auto* s = static_cast<RequestState*>(state);
        s->ending = true;
        g_main_context_wakeup(s->context);
    }
    static gboolean wake(gpointer) { return G_SOURCE_REMOVE; }

    GSource* wakeAt(Clock::time_point at) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
        GSource* timer = g_timeout_source_new(static_cast<guint>(std::max<long long>(left, 0)));
        g_source_set_callback(timer, wake, nullptr, nullptr);
        g_source_attach(timer, state_->context);
        return timer;
    }
    static void dropTimer(GSource* timer) {
        g_source_destroy(timer);
        g_source_unref(timer);
    }

    RequestState* state_;
    Mode mode_;
};

std::int32_t statusFrom(GError* error, bool timedOut) {
    tlsLastError = error->message ? error->message : "";
    std::int32_t status = ks::internalComponent;
    if (error->domain == SECRET_ERROR) {
        switch (error->code) {
        case SECRET_ERROR_IS_LOCKED: status = ks::interactionNotAllowed; break;
        case SECRET_ERROR_NO_SUCH_OBJECT: status = ks::itemNotFound; break;
        default: break;
        }
    } else if (error->domain == G_IO_ERROR) {
        if (error->code != G_IO_ERROR_CANCELLED) status = ks::notAvailable;
        else status = timedOut ? ks::notAnswering : ks::userCanceled;
    } else if (error->domain == G_DBUS_ERROR) {
        // No reply: the service left the bus with the call still out.
        if (error->code == G_DBUS_ERROR_NO_REPLY) {
            status = ks::serviceStopped;
            serviceSeen = true;
        }
        else if (error->code == G_DBUS_ERROR_TIMEOUT) status = ks::notAnswering;
        else status = ks::notAvailable;
    }
    g_error_free(error);
    // Gone after it answered: stopped, not missing from this desktop.
    if (status == ks::notAvailable && serviceSeen) status = ks::serviceStopped;
    return status;
}

// The prompt out at the limit, and how its answer reads, until someone asks
// after it. Only touched under the health mutex.
// The request holds the objects it unlocks, made in the context of the call
// that asked (`origin`): the last of them, dropped with it, leaves there
// the data its signal handlers free, so that context runs once more after.
// A service that leaves the bus never completes the prompt it showed: its
// name losing that owner, heard in the prompt's own context, is the answer.
struct PendingPrompt {
    std::unique_ptr<RequestState> state;
    std::function<std::int32_t(GAsyncResult*)> finish;
    GMainContext* origin;
    GDBusConnection* bus;
    guint ownerWatch = 0;
    std::atomic<bool>* ownerGone = new std::atomic<bool>(false);  // freed with the subscription

    PendingPrompt(std::unique_ptr<RequestState> s, std::function<std::int32_t(GAsyncResult*)> f, GMainContext* o,
                  SecretService* service)
        : state(std::move(s)),
          finish(std::move(f)),
          origin(g_main_context_ref(o)),
          bus(G_DBUS_CONNECTION(g_object_ref(g_dbus_proxy_get_connection(G_DBUS_PROXY(service))))) {
        g_main_context_push_thread_default(state->context);
        ownerWatch = g_dbus_connection_signal_subscribe(
            bus, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
            "org.freedesktop.secrets", G_DBUS_SIGNAL_FLAGS_NONE, ownerChanged, ownerGone,
            [](gpointer flag) { delete static_cast<std::atomic<bool>*>(flag); });
        g_main_context_pop_thread_default(state->context);
    }
    ~PendingPrompt() {
        g_dbus_connection_signal_unsubscribe(bus, ownerWatch);
        g_object_unref(bus);
        state.reset();
        finish = nullptr;
        g_main_context_push_thread_default(origin);
        for (int i = 0; i < RequestState::kDrainLimit && g_main_context_iteration(origin, FALSE); ++i) {
        }
        g_main_context_pop_thread_default(origin);
        g_main_context_unref(origin);
    }
    PendingPrompt(const PendingPrompt&) = delete;
    PendingPrompt& operator=(const PendingPrompt&) = delete;

    bool serviceGone() const { return ownerGone->load(); }

private:
    static void ownerChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                             GVariant* parameters, gpointer flag) {
        // Gone, or replaced by another daemon, which knows nothing of it.
        const gchar* oldOwner = nullptr;
        g_variant_get(parameters, "(&s&s&s)", nullptr, &oldOwner, nullptr);
        if (oldOwner && *oldOwner) static_cast<std::atomic<bool>*>(flag)->store(true);
    }
};

// A service that stopped: the next call starts afresh with the one that may
// take its place, and an unlock prompt of the one that went away waits for
// nobody any more. Dropped, never cancelled: a cancel would reach the new
// service, which may show a prompt of the same name.
void forgetStoppedService() {
    secret_service_disconnect();
    std::lock_guard lock(health().mutex);
    if (PendingPrompt* pending = std::exchange(health().pending, nullptr)) {
        delete pending;
        health().leftOutAnswer = ks::serviceStopped;
    }
}

// A prompt's answer, the way every caller takes it.
std::int32_t promptAnswer(std::int32_t status) {
    if (status == ks::success || status == ks::userCanceled || status == ks::serviceStopped ||
        status == ks::unlockWaiting)
        return status;
    // A prompt refused or failed is a request that did not happen.
    if (tlsLastError.empty()) tlsLastError = "the keyring was not unlocked";
    return ks::interactionNotAllowed;
}

// Records a prompt's answer for the calls waiting for it; under the mutex.
void answerLocked(Health& h, std::int32_t status) {
    ++h.answers;
    h.lastAnswer = status;
    if (status == ks::interactionNotAllowed || status == ks::userCanceled) h.refused = true;
    h.answered.notify_all();
}

// Takes the answer of the prompt left out, when it came; under the mutex.
void settlePendingLocked(Health& h) {
    if (!h.pending) return;
    RequestState& state = *h.pending->state;
    state.pump(RequestState::kDrainLimit);
    if (!state.result) {
        if (!h.pending->serviceGone()) return;
        // Dropped, never cancelled, as for any service that stopped; the
        // next call starts afresh with the one that may take its place.
        tlsLastError = "the keyring service went away with its prompt open";
        delete std::exchange(h.pending, nullptr);
        secret_service_disconnect();
        answerLocked(h, ks::serviceStopped);
        h.leftOutAnswer = ks::serviceStopped;
        return;
    }
    GAsyncResult* result = std::exchange(state.result, nullptr);
    const std::int32_t status = promptAnswer(h.pending->finish(result));
    g_object_unref(result);
    delete std::exchange(h.pending, nullptr);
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

void waitingForPerson() { tlsLastError = "the unlock prompt waits for the person"; }

// The one request out at a time that asks the person (an unlock, a new
// keyring): the first call that needs one asks; the others wait for its
// answer, which a refusal keeps for every later call until askAgain().
// `start` starts the request within the prompt limit; `finish` turns its
// result into a status. A prompt left past the limit stays out, and every
// call until its answer comes answers `unlockWaiting` at once.
template <class Start>
std::int32_t askOnce(GMainContext* origin, SecretService* service, Start start,
                     std::function<std::int32_t(GAsyncResult*)> finish) {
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
        if (h.refused || tlsNoUnlockPrompt) return ks::interactionNotAllowed;
        if (h.asking) {
            const std::uint64_t seen = h.answers;
            if (!h.answered.wait_for(lock, promptLimit + 2 * kCancelGrace, [&] { return h.answers != seen; }))
                return ks::interactionNotAllowed;
            if (h.lastAnswer == ks::unlockWaiting) waitingForPerson();
            return h.lastAnswer;
        }
        h.asking = true;
    }
    tellPromptChanged();
    // Stops waiting at once at the end of the process: the prompt stays
    // with the person, and nothing it answers is lost with this process.
    Requests requests(promptLimit, CallKind::read, Requests::Mode::prompt);
    GAsyncResult* result = requests.run(start);
    std::int32_t status;
    if (result) {
        status = promptAnswer(finish(result));
        g_object_unref(result);
    } else if (requests.ending()) {
        tlsLastError = "the process ends";
        status = ks::userCanceled;
    } else {
        waitingForPerson();
        status = ks::unlockWaiting;
    }
    if (status == ks::serviceStopped) secret_service_disconnect();
    {
        std::lock_guard lock(h.mutex);
        h.asking = false;
        if (status == ks::unlockWaiting) {
            h.pending = new PendingPrompt(requests.release(), std::move(finish), origin, service);
            h.leftOutAnswer.reset();
        }
        answerLocked(h, status);
    }
    tellPromptChanged();
    return status;
}

std::int32_t unlockOnce(GMainContext* origin, SecretService* service, GList* lockedObjects) {
    // The service and the objects stay with a prompt left out.
    g_object_ref(service);
    GList* copied = g_list_copy(lockedObjects);
    for (GList* l = copied; l; l = l->next) g_object_ref(l->data);
    std::shared_ptr<GList> objects(copied, [](GList* l) { g_list_free_full(l, g_object_unref); });
    return askOnce(
        origin, service, [&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_service_unlock(service, objects.get(), c, done, data);
        },
        [service = std::shared_ptr<SecretService>(service, g_object_unref), objects](GAsyncResult* result) {
            GError* error = nullptr;
            GList* unlocked = nullptr;
            const gint count = secret_service_unlock_finish(service.get(), result, &unlocked, &error);
            g_list_free_full(unlocked, g_object_unref);
            if (error) return statusFrom(error, false);
            return count > 0 ? ks::success : ks::interactionNotAllowed;
        });
}

// One public call: its own requests within the call limit, on the one
// Secret Service.
class Call {
public:
    // `everything`: the call lists every item of every keyring; of those, only
    // the locked ones in the default collection, where this program stores,
    // are worth an unlock, and the others are left out.
    Call(const char* what, CallKind kind, const std::string& service, const std::optional<std::string>& account,
         bool everything = false)
        : waiting_(what, kind, service, account),
          requests_(SecretServiceKeychain::timeLimits().call, kind),
          everything_(everything) {
        tlsLastError.clear();
    }
    ~Call() {
        if (service_) g_object_unref(service_);
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The service, unless a stall stands or it cannot be reached.
    std::int32_t open() {
        {
            std::lock_guard lock(health().mutex);
            // A prompt the person answered since: its answer counts now.
            settlePendingLocked(health());
            if (health().stalled) {
                tlsLastError = "the keyring did not answer earlier";
                return ks::notAnswering;
            }
        }
        noteServiceOwner();
        GAsyncResult* result = requests_.run([](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_service_get(SECRET_SERVICE_OPEN_SESSION, c, done, data);
        });
        if (!result) return leftBehind();
        GError* error = nullptr;
        service_ = secret_service_get_finish(result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        serviceSeen = true;
        return ks::success;
    }

    // Until a Secret Service was seen: whether one owns its name now, asked
    // of the bus alone. A service that took the name and then went away
    // with the call still out (its reply swallowed on the way) stopped; it
    // was there.
    void noteServiceOwner() {
        if (serviceSeen) return;
        GAsyncResult* result = requests_.run([](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            g_bus_get(G_BUS_TYPE_SESSION, c, done, data);
        });
        if (!result) return;
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_finish(result, &error);
        g_object_unref(result);
        if (!bus) {
            g_clear_error(&error);
            return;
        }
        result = requests_.run([bus](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            g_dbus_connection_call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", g_variant_new("(s)", "org.freedesktop.secrets"),
                                   G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, -1, c, done, data);
        });
        if (result) {
            if (GVariant* owned = g_dbus_connection_call_finish(bus, result, &error)) {
                gboolean has = FALSE;
                g_variant_get(owned, "(b)", &has);
                if (has) serviceSeen = true;
                g_variant_unref(owned);
            }
            g_clear_error(&error);
            g_object_unref(result);
        }
        g_object_unref(bus);
    }

    // The items that match, the locked ones unlocked first (a locked item
    // shows its attributes only once unlocked). With `loadData`, their
    // values too, where the keyring hands them with the search.
    std::int32_t unlockedItems(GHashTable* attributes, bool loadData, ItemList& out) {
        const auto flags =
            static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | (loadData ? SECRET_SEARCH_LOAD_SECRETS : 0));
        if (const std::int32_t s = search(attributes, flags, out); s != ks::success) return s;
        GList* locked = lockedToAsk(out.items);
        if (!locked) return ks::success;
        const std::int32_t s = unlockOnce(requests_.context(), service_, locked);
        g_list_free(locked);
        if (s != ks::success) return s;
        // Found anew: the items found before still show their locked state.
        if (const std::int32_t again = search(attributes, flags, out); again != ks::success) return again;
        if (GList* still = lockedToAsk(out.items)) {
            g_list_free(still);
            return lockedStatus();
        }
        return ks::success;
    }

    // A listing of everything leaves out what stays locked.
    bool leftOut(SecretItem* item) const { return everything_ && secret_item_get_locked(item); }

    std::int32_t loadSecret(SecretItem* item, std::vector<std::uint8_t>& out) {
        SecretValue* value = secret_item_get_secret(item);
        if (!value) {
            GAsyncResult* result = requests_.run([item](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
                secret_item_load_secret(item, c, done, data);
            });
            if (!result) return leftBehind();
            GError* error = nullptr;
            secret_item_load_secret_finish(item, result, &error);
            g_object_unref(result);
            if (error) return fail(error);
            value = secret_item_get_secret(item);
        }
        if (!value) return ks::itemNotFound;
        gsize len = 0;
        const gchar* bytes = secret_value_get(value, &len);
        out.assign(bytes, bytes + len);
        secret_value_unref(value);
        return ks::success;
    }

    std::int32_t deleteItem(SecretItem* item) {
        return finish(
            [item](GCancellable* c, GAsyncReadyCallback done, gpointer data) { secret_item_delete(item, c, done, data); },
            [item](GAsyncResult* r, GError** e) { return secret_item_delete_finish(item, r, e); });
    }

    std::int32_t replaceSecret(SecretItem* item, const std::string& label, const std::vector<std::uint8_t>& data) {
        SecretValue* value = textValue(data);
        std::int32_t s = finish(
            [&](GCancellable* c, GAsyncReadyCallback done, gpointer d) { secret_item_set_secret(item, value, c, done, d); },
            [item](GAsyncResult* r, GError** e) { return secret_item_set_secret_finish(item, r, e); });
        secret_value_unref(value);
        if (s != ks::success) return s;
        return finish(
            [&](GCancellable* c, GAsyncReadyCallback done, gpointer d) {
                secret_item_set_label(item, label.c_str(), c, done, d);
            },
            [item](GAsyncResult* r, GError** e) { return secret_item_set_label_finish(item, r, e); });
    }

    // A new item in the default collection, unlocked first when locked.
    std::int32_t create(GHashTable* attributes, const std::string& label, const std::vector<std::uint8_t>& data) {
        SecretCollection* collection = nullptr;
        if (const std::int32_t s = defaultCollection(collection); s != ks::success) return s;
        if (!collection) {
            // No default keyring yet: the keyring asks the person for one.
            if (const std::int32_t s = createDefaultCollection(); s != ks::success)
                return s;
            if (const std::int32_t s = defaultCollection(collection); s != ks::success) return s;
            if (!collection) return lockedStatus();
        }
        std::int32_t status = createItem(collection, attributes, label, data);
        if (status == ks::interactionNotAllowed) {
            GList* objects = g_list_append(nullptr, collection);
            status = unlockOnce(requests_.context(), service_, objects);
            g_list_free(objects);
            if (status == ks::success) status = createItem(collection, attributes, label, data);
        }
        g_object_unref(collection);
        return status;
    }

private:
    static SecretValue* textValue(const std::vector<std::uint8_t>& data) {
        return secret_value_new(reinterpret_cast<const gchar*>(data.data()), static_cast<gssize>(data.size()),
                                "text/plain");
    }

    static std::int32_t lockedStatus() {
        tlsLastError = "the keyring is locked";
        return ks::interactionNotAllowed;
    }

    std::int32_t fail(GError* error) {
        const std::int32_t status = statusFrom(error, requests_.timedOut());
        if (status == ks::serviceStopped) forgetStoppedService();
        return stalledIf(status);
    }
    std::int32_t leftBehind() {
        tlsLastError = "the keyring did not answer in time";
        return stalledIf(ks::notAnswering);
    }
    static std::int32_t stalledIf(std::int32_t status) {
        if (status == ks::notAnswering) noteStall();
        return status;
    }

    // A request whose finish answers only success or an error.
    template <class Start, class Finish>
    std::int32_t finish(Start start, Finish finishWith) {
        GAsyncResult* result = requests_.run(start);
        if (!result) return leftBehind();
        GError* error = nullptr;
        const gboolean ok = finishWith(result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        return ok ? ks::success : ks::internalComponent;
    }

    std::int32_t search(GHashTable* attributes, SecretSearchFlags flags, ItemList& out) {
        out.reset();
        // An empty attribute set lists every item; a schema would refuse it.
        const SecretSchema* match = g_hash_table_size(attributes) ? schema() : nullptr;
        GAsyncResult* result = requests_.run([&](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_service_search(service_, match, attributes, flags, c, done, data);
        });
        if (!result) return leftBehind();
        GError* error = nullptr;
        out.items = secret_service_search_finish(service_, result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        return ks::success;
    }

    // The locked items worth an unlock (a list of borrowed pointers).
    GList* lockedToAsk(GList* items) {
        GList* locked = nullptr;
        for (GList* l = items; l; l = l->next) {
            auto* item = SECRET_ITEM(l->data);
            if (!secret_item_get_locked(item)) continue;
            if (everything_ && !inDefaultCollection(item)) continue;
            locked = g_list_append(locked, item);
        }
        return locked;
    }

    bool inDefaultCollection(SecretItem* item) {
        if (!defaultPath_) {
            defaultPath_ = std::string();
            SecretCollection* collection = nullptr;
            if (defaultCollection(collection) == ks::success && collection) {
                defaultPath_ = std::string(g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection))) + "/";
                g_object_unref(collection);
            }
        }
        const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(item));
        return !defaultPath_->empty() && path.rfind(*defaultPath_, 0) == 0;
    }

    std::int32_t defaultCollection(SecretCollection*& out) {
        GAsyncResult* result = requests_.run([this](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
            secret_collection_for_alias(service_, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, done, data);
        });
        if (!result) return leftBehind();
        GError* error = nullptr;
        out = secret_collection_for_alias_finish(result, &error);
        g_object_unref(result);
        if (error) return fail(error);
        return ks::success;
    }

    std::int32_t createDefaultCollection() {
        return askOnce(
            requests_.context(), service_, [this](GCancellable* c, GAsyncReadyCallback done, gpointer data) {
                secret_collection_create(service_, "Login", SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_CREATE_NONE,
                                         c, done, data);
            },
            [](GAsyncResult* result) {
                GError* error = nullptr;
                SecretCollection* created = secret_collection_create_finish(result, &error);
                if (error) return statusFrom(error, false);
                if (!created) return ks::interactionNotAllowed;
                g_object_unref(created);
                return ks::success;
            });
    }

    std::int32_t createItem(SecretCollection* collection, GHashTable* attributes, const std::string& label,
                            const std::vector<std::uint8_t>& data) {
        SecretValue* value = textValue(data);
        // No schema: the item carries exactly the attributes given.
        GAsyncResult* result = requests_.run([&](GCancellable* c, GAsyncReadyCallback done, gpointer d) {
            secret_item_create(collection, nullptr, attributes, label.c_str(), value, SECRET_ITEM_CREATE_NONE, c,
                               done, d);
        });
        secret_value_unref(value);
        if (!result) return leftBehind();
        GError* error = nullptr;
        SecretItem* item = secret_item_create_finish(result, &error);
        g_object_unref(result);
        if (item) g_object_unref(item);
        if (error) return fail(error);
        return item ? ks::success : ks::internalComponent;
    }

    WaitingCall waiting_;
    Requests requests_;
    bool everything_;
    SecretService* service_ = nullptr;
    std::optional<std::string> defaultPath_;
};

void setServiceAndAccount(HashTable& attrs, const std::string& service, const std::string& account) {
    attrs.set("service", service);
    attrs.set("account", account);
}

// The items a scope addresses, the ones carrying the scope's value first.
std::vector<SecretItem*> inScope(GList* items, const KeychainScope& scope) {
    std::vector<SecretItem*> out, unscoped;
    for (GList* l = items; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        const auto itemScope = attribute(item, "scope");
        if (!scope.value || itemScope == scope.value) out.push_back(item);
        else if (!itemScope && scope.includeUnscoped) unscoped.push_back(item);
    }
    out.insert(out.end(), unscoped.begin(), unscoped.end());
    return out;
}

KeychainFoundItem foundItem(SecretItem* item) {
    KeychainFoundItem entry;
    entry.service = attribute(item, "service").value_or(std::string());
    entry.account = attribute(item, "account");
    if (gchar* label = secret_item_get_label(item)) {
        entry.label = label;
        g_free(label);
    }
    return entry;
}

}  // namespace

std::int32_t SecretServiceKeychain::add(const std::string& service, const std::string& account,
                                        const std::string& label, const std::vector<std::uint8_t>& data,
                                        const KeychainScope& scope) {
    Call call("add", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    if (!inScope(items.items, scope).empty()) return ks::duplicateItem;
    if (scope.value) attrs.set("scope", *scope.value);
    return call.create(attrs.t, label, data);
}

std::int32_t SecretServiceKeychain::update(const std::string& service, const std::string& account,
                                           const std::string& label, const std::vector<std::uint8_t>& data) {
    Call call("update", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    if (!items.items) return ks::itemNotFound;
    for (GList* l = items.items; l; l = l->next) {
        if (const std::int32_t s = call.replaceSecret(SECRET_ITEM(l->data), label, data); s != ks::success) return s;
    }
    return ks::success;
}

std::int32_t SecretServiceKeychain::copyData(const std::string& service, const std::string& account,
                                             std::vector<std::uint8_t>& out, const KeychainScope& scope) {
    Call call("read", CallKind::read, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, true, items); s != ks::success) return s;
    const auto chosen = inScope(items.items, scope);
    if (chosen.empty()) return ks::itemNotFound;
    return call.loadSecret(chosen.front(), out);
}

std::int32_t SecretServiceKeychain::remove(const std::string& service, const std::string& account,
                                           const KeychainScope& scope) {
    Call call("remove", CallKind::write, service, account);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    setServiceAndAccount(attrs, service, account);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, false, items); s != ks::success) return s;
    const auto chosen = inScope(items.items, scope);
    if (chosen.empty()) return ks::itemNotFound;
    for (SecretItem* item : chosen) {
        if (const std::int32_t s = call.deleteItem(item); s != ks::success) return s;
    }
    return ks::success;
}

std::int32_t SecretServiceKeychain::search(const std::optional<std::string>& service, bool loadData,
                                           std::vector<KeychainFoundItem>& out) {
    out.clear();
    // Without a service: every item of every keyring, as no attribute is
    // common to them all.
    Call call("search", CallKind::read, service ? *service : std::string("(every service)"), std::nullopt, !service);
    if (const std::int32_t s = call.open(); s != ks::success) return s;
    HashTable attrs;
    if (service) attrs.set("service", *service);
    ItemList items;
    if (const std::int32_t s = call.unlockedItems(attrs.t, loadData, items); s != ks::success) return s;
    for (GList* l = items.items; l; l = l->next) {
        auto* item = SECRET_ITEM(l->data);
        if (call.leftOut(item)) continue;
        KeychainFoundItem entry = foundItem(item);
        if (loadData) {
            std::vector<std::uint8_t> data;
            const std::int32_t s = call.loadSecret(item, data);
            if (s == ks::success) {
                entry.data = std::move(data);
            } else if (s != ks::itemNotFound) {
                out.clear();
                return s;
            }
        }
        out.push_back(std::move(entry));
    }
    return out.empty() ? ks::itemNotFound : ks::success;
}

std::string SecretServiceKeychain::lastErrorDetail() { return tlsLastError; }

SecretServiceKeychain::TimeLimits SecretServiceKeychain::timeLimits() {
    std::lock_guard lock(limitsMutex());
    return limitsValue();
}

void SecretServiceKeychain::setTimeLimits(TimeLimits limits) {
    std::lock_guard lock(limitsMutex());
    limitsValue() = limits;
}

void SecretServiceKeychain::askAgain() {
    std::lock_guard lock(health().mutex);
    // A prompt answered before counts before: a refusal then is asked again.
    settlePendingLocked(health());
    health().stalled = false;
    health().refused = false;
}

bool SecretServiceKeychain::unlockPromptOpen() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return health().asking || health().pending;
}

bool SecretServiceKeychain::promptLeftOut() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return health().pending != nullptr;
}

std::optional<std::int32_t> SecretServiceKeychain::takeLeftOutAnswer() {
    std::lock_guard lock(health().mutex);
    settlePendingLocked(health());
    return std::exchange(health().leftOutAnswer, std::nullopt);
}

void SecretServiceKeychain::setPromptListener(std::function<void()> listener) {
    PromptListener& l = promptListener();
    std::lock_guard lock(l.mutex);
    l.listener = std::move(listener);
}

SecretServiceKeychain::NoUnlockPrompt::NoUnlockPrompt() : previous_(tlsNoUnlockPrompt) { tlsNoUnlockPrompt = true; }
SecretServiceKeychain::NoUnlockPrompt::~NoUnlockPrompt() { tlsNoUnlockPrompt = previous_; }

}  // namespace corvane::platform
