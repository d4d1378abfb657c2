#pragma once
// The C library of the test process under a real locale for one scope, as a
// QApplication leaves it when the user's LANG is pl_PL.UTF-8 or de_DE.UTF-8
// (decimal comma). The test fails when the locale is not installed:
// scripts/bootstrap generates both.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace corvane::testing {

class ScopedProcessLocale {
public:
    explicit ScopedProcessLocale(const char* name = "pl_PL.UTF-8") {
        if (const char* current = std::setlocale(LC_ALL, nullptr)) previous_ = current;
        active_ = std::setlocale(LC_ALL, name) != nullptr;
        if (!active_) ADD_FAILURE() << "the locale " << name << " is not installed (scripts/bootstrap generates it)";
    }
    ~ScopedProcessLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    ScopedProcessLocale(const ScopedProcessLocale&) = delete;
    ScopedProcessLocale& operator=(const ScopedProcessLocale&) = delete;

    bool active() const { return active_; }

private:
    std::string previous_ = "C";
    bool active_ = false;
};

}  // namespace corvane::testing
