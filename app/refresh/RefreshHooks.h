#pragma once
// Plugs the usage refresh and the menu-bar settings into the shell's launch
// hooks. Call once on the main thread, before the shell starts.

namespace corvane {

void installRefreshHooks();

}  // namespace corvane
