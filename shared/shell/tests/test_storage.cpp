/*
 * Prepares the test storage root once per process and throws unless the storage context then
 * reports test mode. The setup runs inside the initialiser of a static, so later calls just return
 * the same root.
 */
#include "shared/shell/tests/test_storage.h"

#include "shared/storage/CorvaneStorageContext.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace corvane::shell_test {

std::string useIsolatedStorage() {
    static const std::string root = [] {
        // The test main() normally provides the root; make one otherwise.
        std::string tmpl;
        if (const char* given = std::getenv("CORVANE_TEST_ROOT"); given && *given) {
            tmpl = given;
        } else {
            tmpl = (std::filesystem::temp_directory_path() / "corvane-shell-test.XXXXXX").string();
            // mkdtemp replaces the six X characters in place, so tmpl holds the real folder name
            // when it goes into the environment, ahead of bootstrap().
            if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
            setenv("CORVANE_TEST_ROOT", tmpl.c_str(), 1);
        }
        CorvaneStorageContext::bootstrap();
        if (CorvaneStorageContext::current().mode() != CorvaneStorageContext::Mode::test) {
            throw std::runtime_error("isolated storage did not take effect");
        }
        return tmpl;
    }();
    return root;
}

}  // namespace corvane::shell_test
