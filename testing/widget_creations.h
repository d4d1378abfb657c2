#pragma once
// Counts the widgets made while it lives, through the object hook Qt calls
// from every QObject's constructor (the one debugging tools use).

#include <QObject>
#include <QtGlobal>

QT_BEGIN_NAMESPACE
extern Q_CORE_EXPORT quintptr qtHookData[];
QT_END_NAMESPACE

namespace corvane::testing {

class WidgetCreations {
public:
    WidgetCreations() {
        previous_ = reinterpret_cast<Hook>(qtHookData[addHook]);
        state() = {0, previous_};
        qtHookData[addHook] = reinterpret_cast<quintptr>(&added);
    }
    ~WidgetCreations() {
        qtHookData[addHook] = reinterpret_cast<quintptr>(previous_);
        state() = {};
    }
    WidgetCreations(const WidgetCreations&) = delete;
    WidgetCreations& operator=(const WidgetCreations&) = delete;

    int count() const { return state().widgets; }
    void reset() { state().widgets = 0; }

private:
    using Hook = void (*)(QObject*);
    static constexpr int addHook = 3;  // QHooks::AddQObject
    struct State {
        int widgets = 0;
        Hook chained = nullptr;
    };
    static State& state() {
        static State s;
        return s;
    }
    // The object's shared data, where a widget in the making is marked already
    // (reached through a member pointer: the object is no Peek).
    struct Peek : QObject {
        static constexpr auto data = &Peek::d_ptr;
    };
    static void added(QObject* object) {
        const QObjectData* d = (object->*Peek::data).data();
        if (d->willBeWidget || d->isWidget) ++state().widgets;
        if (state().chained) state().chained(object);
    }

    Hook previous_ = nullptr;
};

}  // namespace corvane::testing
