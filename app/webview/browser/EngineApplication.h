#pragma once
// The browser process's application object. Making it sets up the engine's
// shared OpenGL context, and the GL driver (Mesa, loaded and unloaded at run
// time) keeps some of what it allocates then until the process ends; by the
// time leaks are checked its frames belong to no module, so no suppression
// could name them. The leak checker therefore looks away while the object is
// made (nothing of ours runs then), and only then.

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace corvane::browser {

namespace engine_application_detail {
struct LeakCheckPause {
    LeakCheckPause() {
        // The engine draws through a context shared with the application's,
        // which QGuiApplication makes only when told so before it is built.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#if defined(__SANITIZE_ADDRESS__)
        __lsan_disable();
#endif
    }
    void resume() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
};
}  // namespace engine_application_detail

// Made before the application's own base, so the pause spans its making.
class EngineApplication : private engine_application_detail::LeakCheckPause, public QApplication {
public:
    EngineApplication(int& argc, char** argv) : LeakCheckPause(), QApplication(argc, argv) { resume(); }
};

}  // namespace corvane::browser
