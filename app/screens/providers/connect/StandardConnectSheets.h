#pragma once
// The connection sheets' services as the program builds them: the keychain,
// the one refresh gate, the system clipboard, and OpenAI sign-ins that open
// the desktop's browser. The references must outlive every sheet.

#include "app/screens/providers/connect/ConnectSheetServices.h"

namespace corvane {

class StandardRefresh;

ConnectSheetServices standardConnectSheetServices(ProviderStore& store, StandardRefresh& refresh,
                                                  std::shared_ptr<ConnectionAuditRecorder> audit);
// The persistent browser profile's folder under the storage context.
QString standardWebProfilePath();

}  // namespace corvane
