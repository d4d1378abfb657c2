#include "platform/qt/zeroconf/zeroconf_service.h"

#include "platform/qt/zeroconf/avahi_client_api.h"
#include "platform/qt/zeroconf/qt_avahi_poll.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>

#include <QMetaObject>

namespace corvane::platform {
namespace {

// Avahi wants names without the root dot, and no domain for the default one.
std::string withoutRootDot(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

const AvahiClientApi* api() { return AvahiClientApi::get(); }

}  // namespace

struct ZeroconfService::Avahi {
    ZeroconfService* owner;
    AvahiClient* client = nullptr;
    AvahiEntryGroup* group = nullptr;
    bool established = false;
    bool finished = false;  // failed or stopped: callbacks are ignored

    explicit Avahi(ZeroconfService* o) : owner(o) {}
    ~Avahi() { release(); }

    void release() {
        if (group) api()->entry_group_free(group);
        group = nullptr;
        if (client) api()->client_free(client);
        client = nullptr;
    }

    // Signals leave Avahi's call stack first, since a receiver may delete the
    // owner; they are dropped when this attempt was stopped or replaced.
    template <class F>
    void post(F f) {
        QMetaObject::invokeMethod(
            owner,
            [o = owner, self = this, f = std::move(f)] {
                if (o->avahi_.get() == self) f(o);
            },
            Qt::QueuedConnection);
    }

    void fail(int domain, int code) {
        if (finished) return;
        finished = true;
        const bool wasEstablished = established;
        established = false;
        post([domain, code, wasEstablished](ZeroconfService* o) {
            o->avahi_->release();  // not from inside Avahi's own callback
            if (wasEstablished) {
                emit o->stopped();
            } else {
                emit o->didNotPublish(Error{domain, code});
            }
        });
    }

    AvahiStringList* txtList() const {
        AvahiStringList* list = nullptr;
        // Each addition goes to the front: add the last entry first.
        for (auto it = owner->txt_.rbegin(); it != owner->txt_.rend(); ++it) {
            list = avahi_string_list_add_pair_arbitrary(list, it->first.c_str(),
                                                        reinterpret_cast<const std::uint8_t*>(it->second.data()),
                                                        it->second.size());
        }
        return list;
    }

    void rename() {
        char* alternative = avahi_alternative_service_name(owner->name_.c_str());
        owner->name_ = alternative;
        avahi_free(alternative);
        post([name = QString::fromStdString(owner->name_)](ZeroconfService* o) { emit o->renamed(name); });
    }

    void registerService(AvahiClient* c) {
        if (finished) return;
        if (!group) {
            group = api()->entry_group_new(c, &Avahi::onGroup, this);
            if (!group) return fail(kRegistrationErrorDomain, api()->client_errno(c));
        }
        if (!api()->entry_group_is_empty(group)) return;
        const std::string type = withoutRootDot(owner->type_);
        const std::string domain = withoutRootDot(owner->domain_);
        for (;;) {
            AvahiStringList* txt = txtList();
            const int added = api()->entry_group_add_service_strlst(
                group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), owner->name_.c_str(),
                type.c_str(), domain.empty() || domain == "local" ? nullptr : domain.c_str(), nullptr, owner->port_,
                txt);
            avahi_string_list_free(txt);
            if (added == AVAHI_ERR_COLLISION) {
                rename();
                continue;
            }
            if (added < 0) return fail(kRegistrationErrorDomain, added);
            break;
        }
        if (const int committed = api()->entry_group_commit(group); committed < 0) {
            fail(kRegistrationErrorDomain, committed);
        }
    }

    static void onClient(AvahiClient* c, AvahiClientState state, void* userdata) {
        auto* self = static_cast<Avahi*>(userdata);
        if (self->finished) return;
        switch (state) {
        case AVAHI_CLIENT_S_RUNNING: self->registerService(c); break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
            // The daemon's own host name is changing: register again once it runs.
            if (self->group) api()->entry_group_reset(self->group);
            break;
        case AVAHI_CLIENT_FAILURE: self->fail(kDaemonErrorDomain, api()->client_errno(c)); break;
        case AVAHI_CLIENT_CONNECTING: break;
        }
    }

    static void onGroup(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<Avahi*>(userdata);
        if (self->finished) return;
        switch (state) {
        case AVAHI_ENTRY_GROUP_ESTABLISHED:
            self->established = true;
            self->post([](ZeroconfService* o) {
                if (!o->avahi_->finished) emit o->published();
            });
            break;
        case AVAHI_ENTRY_GROUP_COLLISION:
            self->rename();
            api()->entry_group_reset(g);
            self->registerService(api()->entry_group_get_client(g));
            break;
        case AVAHI_ENTRY_GROUP_FAILURE:
            self->fail(kRegistrationErrorDomain, api()->client_errno(api()->entry_group_get_client(g)));
            break;
        case AVAHI_ENTRY_GROUP_UNCOMMITED:
        case AVAHI_ENTRY_GROUP_REGISTERING: break;
        }
    }
};

ZeroconfService::ZeroconfService(std::string domain, std::string type, std::string name, std::uint16_t port,
                                 QObject* parent)
    : QObject(parent), domain_(std::move(domain)), type_(std::move(type)), name_(std::move(name)), port_(port) {}

ZeroconfService::~ZeroconfService() = default;

void ZeroconfService::publish() {
    if (avahi_ && !avahi_->finished) return;
    avahi_ = std::make_unique<Avahi>(this);
    if (!api()) {
        avahi_->fail(kDaemonErrorDomain, AVAHI_ERR_NOT_SUPPORTED);
        return;
    }
    int error = 0;
    // Without AVAHI_CLIENT_NO_FAIL a missing daemon fails here at once. The
    // running-state callback may come before this returns.
    AvahiClient* client = api()->client_new(qtAvahiPoll(), static_cast<AvahiClientFlags>(0), &Avahi::onClient,
                                           avahi_.get(), &error);
    if (!client) {
        avahi_->fail(kDaemonErrorDomain, error);
        return;
    }
    avahi_->client = client;
}

void ZeroconfService::stop() {
    if (!avahi_) return;
    const bool wasActive = !avahi_->finished;
    avahi_.reset();
    if (wasActive) QMetaObject::invokeMethod(this, [this] { emit stopped(); }, Qt::QueuedConnection);
}

}  // namespace corvane::platform

#include "moc_zeroconf_service.cpp"
