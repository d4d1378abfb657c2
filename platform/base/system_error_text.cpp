#include "platform/base/system_error_text.h"

#include <locale.h>
#include <string.h>

namespace corvane::platform {

std::string systemErrorText(int error) {
    // Made once and kept: strerror_l with it is safe on any thread.
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr)) return std::system_category().message(error);
    return ::strerror_l(error, c);
}

std::string systemErrorText(const std::error_code& code) {
    if (code.category() == std::system_category() || code.category() == std::generic_category())
        return systemErrorText(code.value());
    return code.message();
}

}  // namespace corvane::platform
