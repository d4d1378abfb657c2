#pragma once

// The system's text of an error in English (the C locale's), whatever the
// user's LC_MESSAGES: messages that are matched by their words later ("address
// already in use" gives the kind "address_in_use") and log lines must read
// the same on every desktop.

#include <string>
#include <system_error>

namespace corvane::platform {

// strerror's text of an errno value in the C locale ("Address already in use").
std::string systemErrorText(int error);

// An error code's message: system and generic errors in the C locale, others
// as their category writes them.
std::string systemErrorText(const std::error_code& code);

}  // namespace corvane::platform
