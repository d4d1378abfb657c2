#pragma once
// Helpers shared by the storage context tests.

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace corvane::storage_tests {

// Escapes a literal text for a gtest death-test pattern.
inline std::string literal(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// Sets or unsets environment entries for one scope and restores them after.
class ScopedEnv {
public:
    ScopedEnv& set(const std::string& key, const std::optional<std::string>& value) {
        if (!saved_.count(key)) {
            const char* old = std::getenv(key.c_str());
            saved_[key] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(key.c_str(), value->c_str(), 1);
        else
            ::unsetenv(key.c_str());
        return *this;
    }
    ~ScopedEnv() {
        for (const auto& [key, value] : saved_) {
            if (value)
                ::setenv(key.c_str(), value->c_str(), 1);
            else
                ::unsetenv(key.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace corvane::storage_tests
