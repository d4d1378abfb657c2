#pragma once
// The application object of a test that loads the real web engine. Making it
// sets up the engine's shared OpenGL context, and the GL driver (Mesa, loaded
// and unloaded at run time) keeps some of what it allocates then until the
// process ends; by the time leaks are checked its frames belong to no module,
// so no suppression could name them. The leak checker therefore looks away
// while the object is made (nothing of the program runs then), and only then.

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace corvane::testing {

namespace engine_application_detail {
struct LeakCheckPause {
    LeakCheckPause() {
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

}  // namespace corvane::testing
