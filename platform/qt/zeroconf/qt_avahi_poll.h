#pragma once
// Avahi's main-loop interface over the Qt event loop: watches become socket
// notifiers and timeouts single-shot timers of the thread that creates them,
// so every Avahi callback runs on that thread's event loop.

struct AvahiPoll;

namespace corvane::platform {

const AvahiPoll* qtAvahiPoll();

}  // namespace corvane::platform
