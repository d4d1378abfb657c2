#pragma once
// The HKDF info labels of the two keys derived from the LAN pairing secret.
// Every component that seals, opens or signs for the relay uses these texts;
// changing one cuts off every paired phone and the relay service.

namespace corvane::relay {

inline constexpr const char* kEnvelopeKeyLabel = "corvane.relay.envelope.v1";
inline constexpr const char* kRelayAuthKeyLabel = "corvane.relay.auth.v1";

}  // namespace corvane::relay
