#pragma once
// The browser process's application object. The engine draws through an
// OpenGL context shared with the application's, which QGuiApplication makes
// only when told so before it is built.
//
// Under the address sanitizer: the GL driver (Mesa) is loaded when a context
// is first made and unloaded when the last goes, and what it allocated
// meanwhile stays behind in blocks that only its own data pointed to; once
// it is unmapped the leak checker finds them unreachable, with frames of no
// module, so no suppression could name them. The driver is therefore kept
// mapped, so its blocks stay reachable from its data as they are while it
// runs: nothing is left out of the check, ours or the engine's.

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>

#include <string>
#endif

namespace corvane::browser {

namespace engine_application_detail {
struct Setup {
    Setup() {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if defined(__SANITIZE_ADDRESS__)
        // The GLX vendor library, and the software driver beside it that a
        // display without a GPU (Xvfb) uses.
        if (void* glx = ::dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE)) {
            Dl_info info{};
            void* symbol = ::dlsym(glx, "__glx_Main");
            if (symbol && ::dladdr(symbol, &info) && info.dli_fname) {
                std::string folder = info.dli_fname;
                folder.erase(folder.find_last_of('/') + 1);
                ::dlopen((folder + "dri/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE);
            }
        }
#endif
    }
};
}  // namespace engine_application_detail

// Set up before the application's own base is made.
class EngineApplication : private engine_application_detail::Setup, public QApplication {
public:
    EngineApplication(int& argc, char** argv) : Setup(), QApplication(argc, argv) {}
};

}  // namespace corvane::browser
