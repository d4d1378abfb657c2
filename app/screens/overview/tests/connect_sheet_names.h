#pragma once
// The sheet an Overview connect action opens, by what it is, as the tests
// write down what a click asked for.

#include <string>

#include "shared/overview/OverviewConnectorPresentation.h"

namespace corvane::testing {

inline std::string connectSheetName(OverviewConnectAction a) {
    switch (a) {
        case OverviewConnectAction::connectClaudeAi: return "browser sign-in claude";
        case OverviewConnectAction::pasteClaudeAi: return "paste cookie claude";
        case OverviewConnectAction::connectChatGpt: return "browser sign-in chatgpt";
        case OverviewConnectAction::pasteChatGpt: return "paste token chatgpt";
    }
    return "?";
}

}  // namespace corvane::testing
