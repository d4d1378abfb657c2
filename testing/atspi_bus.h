#pragma once
// What a screen reader gets of this process over the desktop's accessibility
// bus (AT-SPI): the objects Qt's bridge serves, read through D-Bus as a
// reader reads them: role, name, description, states, text, value, actions,
// the labels that label them and their children. The calls go out from a
// thread of their own while the GUI thread goes on serving them. Header
// only, for the tests that run on a display with that bus
// (app/tests/with-accessibility-bus).

#include <QAccessible>
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <QWidget>

#include <functional>
#include <future>
#include <optional>
#include <vector>

namespace corvane::testing {

// One object as the bus gives it.
struct BusNode {
    QString path;  // where it is: "frame Corvane / push button Done"
    QString objectPath;
    QString role;  // AT-SPI's role name: "push button", "combo box"
    QString name, description, text;
    std::optional<double> value;
    QStringList states;  // "focusable", "focused", "checked", "selected", "showing", ...
    QStringList actions;
    QStringList labelledBy;  // names of the objects that label it
    int childCount = 0;
    QStringList interfaces;
    bool has(const char* state) const { return states.contains(QLatin1String(state)); }
    // What a reader says for it: its labels and name, its role, its text or value.
    QString heard() const {
        QStringList words = labelledBy;
        words << name << role;
        if (!text.isEmpty() && text != name) words << text;
        return words.join(QLatin1Char(' ')).simplified();
    }
};

struct BusRef {
    QString service;
    QDBusObjectPath path;
};

}  // namespace corvane::testing

Q_DECLARE_METATYPE(corvane::testing::BusRef)

namespace corvane::testing {

inline QDBusArgument& operator<<(QDBusArgument& a, const BusRef& r) {
    a.beginStructure();
    a << r.service << r.path;
    a.endStructure();
    return a;
}
inline const QDBusArgument& operator>>(const QDBusArgument& a, BusRef& r) {
    a.beginStructure();
    a >> r.service >> r.path;
    a.endStructure();
    return a;
}

class AtSpiBus {
public:
    // Connects to the accessibility bus of this session and finds this
    // process's application on it; empty when there is none.
    static std::optional<AtSpiBus> open() {
        qDBusRegisterMetaType<BusRef>();
        qDBusRegisterMetaType<QList<BusRef>>();
        QDBusInterface launcher(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                QStringLiteral("org.a11y.Bus"), QDBusConnection::sessionBus());
        const QDBusReply<QString> address = launcher.call(QStringLiteral("GetAddress"));
        if (!address.isValid() || address.value().isEmpty()) return std::nullopt;
        AtSpiBus bus;
        bus.address_ = address.value();
        // The bridge registers with the bus's registry a moment after the
        // application object starts; its service is the one of this process.
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 10000) {
            bus.service_ = bus.run([pid = QCoreApplication::applicationPid()](QDBusConnection& c) {
                const auto apps = BusNodeReader(c).children(
                    {QStringLiteral("org.a11y.atspi.Registry"), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))});
                for (const BusRef& app : apps) {
                    QDBusMessage m = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                                    QStringLiteral("org.freedesktop.DBus"),
                                                                    QStringLiteral("GetConnectionUnixProcessID"));
                    m << app.service;
                    const QDBusMessage reply = c.call(m, QDBus::Block, 2000);
                    if (!reply.arguments().isEmpty() && reply.arguments().front().toLongLong() == pid) return app.service;
                }
                return QString();
            });
            if (!bus.service_.isEmpty()) return bus;
            spin(50);
        }
        return std::nullopt;
    }

    // Every showing object under `root` (this process's application when
    // none), depth first, `root` first.
    std::vector<BusNode> walk(QWidget* root = nullptr) {
        const QString start = root ? pathOf(root) : QStringLiteral("/org/a11y/atspi/accessible/root");
        return run([service = service_, start](QDBusConnection& c) {
            std::vector<BusNode> out;
            BusNodeReader reader(c);
            // A choice box's choices are read though its list is closed.
            std::function<void(const BusRef&, const QString&, int, bool)> visit = [&](const BusRef& ref,
                                                                                       const QString& parent, int depth,
                                                                                       bool listed) {
                if (depth > 60) return;
                BusNode n = reader.read(ref);
                if (depth > 0 && !listed && !n.has("showing")) return;
                QStringList steps = parent.isEmpty() ? QStringList() : parent.split(QStringLiteral(" / "));
                steps << n.role + QStringLiteral(" \"") + n.name.left(60) + QStringLiteral("\"");
                while (steps.size() > 3) steps.removeFirst();
                n.path = steps.join(QStringLiteral(" / "));
                out.push_back(n);
                const QString here = n.path;
                const bool choices = n.role == QLatin1String("combo box");
                for (const BusRef& child : reader.children(ref)) visit(child, here, depth + 1, choices);
            };
            visit({service, QDBusObjectPath(start)}, QString(), 0, false);
            return out;
        });
    }

    // The object of one widget (or a part Qt made for it) as the bus gives it.
    BusNode read(QWidget* widget) { return readPath(pathOf(widget)); }
    BusNode readPath(const QString& objectPath) {
        return run([service = service_, objectPath](QDBusConnection& c) {
            return BusNodeReader(c).read({service, QDBusObjectPath(objectPath)});
        });
    }

    // Where the bridge serves a widget's object.
    static QString pathOf(QWidget* widget) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
        return QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    }

    // Lets the GUI thread serve for a while.
    static void spin(int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
    }

private:
    class BusNodeReader {
    public:
        explicit BusNodeReader(QDBusConnection& c) : c_(c) {}
        QDBusMessage call(const BusRef& r, const char* interface, const char* method, const QVariantList& args = {}) {
            QDBusMessage m = QDBusMessage::createMethodCall(r.service, r.path.path(), QLatin1String(interface),
                                                            QLatin1String(method));
            m.setArguments(args);
            return c_.call(m, QDBus::Block, 5000);
        }
        QVariant property(const BusRef& r, const char* interface, const char* name) {
            const QDBusMessage reply = call(r, "org.freedesktop.DBus.Properties", "Get",
                                            {QLatin1String(interface), QLatin1String(name)});
            if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
            return reply.arguments().front().value<QDBusVariant>().variant();
        }
        QList<BusRef> children(const BusRef& r) {
            const QDBusMessage reply = call(r, "org.a11y.atspi.Accessible", "GetChildren");
            QList<BusRef> out;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                reply.arguments().front().value<QDBusArgument>() >> out;
            return out;
        }
        BusNode read(const BusRef& r) {
            BusNode n;
            n.objectPath = r.path.path();
            auto first = [](const QDBusMessage& m) {
                return m.type() == QDBusMessage::ReplyMessage && !m.arguments().isEmpty() ? m.arguments().front() : QVariant();
            };
            n.role = first(call(r, "org.a11y.atspi.Accessible", "GetRoleName")).toString();
            n.name = property(r, "org.a11y.atspi.Accessible", "Name").toString();
            n.description = property(r, "org.a11y.atspi.Accessible", "Description").toString();
            n.childCount = property(r, "org.a11y.atspi.Accessible", "ChildCount").toInt();
            n.interfaces = first(call(r, "org.a11y.atspi.Accessible", "GetInterfaces")).toStringList();
            QList<uint> words;
            if (const QVariant s = first(call(r, "org.a11y.atspi.Accessible", "GetState")); s.isValid())
                s.value<QDBusArgument>() >> words;
            static const std::vector<std::pair<int, const char*>> names = {
                {4, "checked"}, {7, "editable"}, {8, "enabled"}, {9, "expandable"}, {11, "focusable"},
                {12, "focused"}, {22, "selectable"}, {23, "selected"}, {24, "sensitive"}, {25, "showing"},
                {30, "visible"}, {41, "checkable"}, {43, "read only"}};
            for (const auto& [bit, name] : names)
                if (words.size() > bit / 32 && (words[bit / 32] & (1u << (bit % 32)))) n.states << QLatin1String(name);
            if (n.interfaces.contains(QStringLiteral("org.a11y.atspi.Text"))) {
                const int count = property(r, "org.a11y.atspi.Text", "CharacterCount").toInt();
                n.text = first(call(r, "org.a11y.atspi.Text", "GetText", {0, count})).toString();
            }
            if (n.interfaces.contains(QStringLiteral("org.a11y.atspi.Value")))
                if (const QVariant v = property(r, "org.a11y.atspi.Value", "CurrentValue"); v.isValid()) n.value = v.toDouble();
            if (n.interfaces.contains(QStringLiteral("org.a11y.atspi.Action"))) {
                const int count = property(r, "org.a11y.atspi.Action", "NActions").toInt();
                for (int i = 0; i < count; ++i)
                    n.actions << first(call(r, "org.a11y.atspi.Action", "GetName", {i})).toString();
            }
            // a(ua(so)): the relations and the objects they point at; 2 is "labelled by".
            const QDBusMessage relations = call(r, "org.a11y.atspi.Accessible", "GetRelationSet");
            if (relations.type() == QDBusMessage::ReplyMessage && !relations.arguments().isEmpty()) {
                const QDBusArgument a = relations.arguments().front().value<QDBusArgument>();
                a.beginArray();
                while (!a.atEnd()) {
                    uint type = 0;
                    QList<BusRef> targets;
                    a.beginStructure();
                    a >> type >> targets;
                    a.endStructure();
                    if (type == 2)
                        for (const BusRef& t : targets) n.labelledBy << property(t, "org.a11y.atspi.Accessible", "Name").toString();
                }
                a.endArray();
            }
            return n;
        }

    private:
        QDBusConnection& c_;
    };

    // Runs `f` with a connection of its own on another thread while this
    // one serves the bridge; what it returns.
    template <class F>
    auto run(F f) -> decltype(f(std::declval<QDBusConnection&>())) {
        using R = decltype(f(std::declval<QDBusConnection&>()));
        std::promise<R> promise;
        std::future<R> result = promise.get_future();
        std::thread worker([&, address = address_] {
            const QString name = QStringLiteral("corvane-atspi-reader-%1").arg(reinterpret_cast<quintptr>(&promise));
            {
                QDBusConnection c = QDBusConnection::connectToBus(address, name);
                promise.set_value(f(c));
            }
            QDBusConnection::disconnectFromBus(name);
        });
        while (result.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        worker.join();
        return result.get();
    }

    QString address_;
    QString service_;
};

}  // namespace corvane::testing
