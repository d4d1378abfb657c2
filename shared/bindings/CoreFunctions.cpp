#include "shared/bindings/CoreFunctions.h"

#include "shared/bindings/BridgeConverters.h"

namespace corvane {

namespace {

// Every wrapper: run the call, lift the result; a bridge failure is fatal.
template <class Call>
auto wrapped(const char* name, Call&& call) {
    try {
        return call();
    } catch (const BridgeInternalError& error) {
        bridgeFatal(std::string(name) + ": " + error.what());
    }
}

std::string textQuery(const char* name, ByteBuffer (*entry)(CallStatus*)) {
    return wrapped(name, [&] { return FfiConverterString::lift(coreCall([&](CallStatus* s) { return entry(s); })); });
}

}  // namespace

std::string libraryVersion() { return textQuery("libraryVersion", &corvane_ffi_fn_func_library_version); }

std::string minimumV3DesktopVersion() {
    return textQuery("minimumV3DesktopVersion", &corvane_ffi_fn_func_minimum_v3_desktop_version);
}

DesktopVersionGate evaluateDesktopVersion(const std::optional<std::string>& reported) {
    return wrapped("evaluateDesktopVersion", [&] {
        return FfiConverter<DesktopVersionGate>::lift(coreCall([&](CallStatus* s) {
            ByteBuffer arg = FfiConverter<std::optional<std::string>>::lower(reported);
            return corvane_ffi_fn_func_evaluate_desktop_version(arg, s);
        }));
    });
}

}  // namespace corvane
