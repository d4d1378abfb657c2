// Failure classification, signal sources, the diagnostics chain, ages and
// the identifier screen.

#include "shared/sync/DiagnosticsChain.h"
#include "shared/sync/RecoveryCopy.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Signal = PairingSignal;
using V = RecoveryRedactionViolation;

// One table runs each status through both mappers, because the same number means different things
// on the two requests. A 401 while pairing is a rejected proof, while on a snapshot read it is a
// rejected session token. 200 and 404 have no entry of their own and get each mapper's fallback:
// pairingResponseUnreadable for pairing, networkDropped for snapshots.
TEST(PairingFailureTest, StatusesErrorsAndRelayReadsGiveTheirSignals) {
    struct Row { int status; Signal pair; Signal snapshot; };
    for (const auto& r : std::vector<Row>{{200, Signal::pairingResponseUnreadable, Signal::networkDropped},
                                          {401, Signal::pairingProofRejected, Signal::sessionTokenRejected},
                                          {404, Signal::pairingResponseUnreadable, Signal::networkDropped},
                                          {410, Signal::pairingPinExpired, Signal::networkDropped},
                                          {426, Signal::pairingResponseUnreadable, Signal::desktopWireTooOld},
                                          {429, Signal::pairingRateLimited, Signal::networkDropped},
                                          {599, Signal::desktopUnreachable, Signal::desktopUnreachable},
                                          {600, Signal::pairingResponseUnreadable, Signal::networkDropped}}) {
        // 599 and 600 mark the upper edge of the server errors: 599 still gives desktopUnreachable
        // on both sides, and 600 drops to the two fallbacks.
        EXPECT_EQ(PairingSignalSource::signalForPairStatus(r.status), r.pair) << r.status;
        EXPECT_EQ(PairingSignalSource::signalForSnapshotStatus(r.status), r.snapshot) << r.status;
    }
    // Classification keeps the signal and adds a failure class and a call to action. Comparing the
    // whole value pins all three at once.
    EXPECT_EQ(PairingFailureClassifier::classify(Signal::desktopWireTooOld),
              (PairingClassification{Signal::desktopWireTooOld, PairingFailureClass::desktopUpgradeRequired,
                                     PairingCta::updateDesktopApp}));

    // Both stacks' host-not-found, unreachable and certificate groups, and the fallback.
    struct Err { TransportErrorCode code; Signal signal; };
    // Each code has to keep its enum type inside TransportErrorCode, since the numbers of the two
    // libraries overlap: 6 is host-not-found for curl and a failed TLS handshake for Qt. A plain
    // int could not tell these rows apart.
    for (const auto& e : std::vector<Err>{{CURLE_COULDNT_RESOLVE_HOST, Signal::desktopNotFoundOnNetwork},
                                          {CURLE_RECV_ERROR, Signal::desktopUnreachable},
                                          {CURLE_PEER_FAILED_VERIFICATION, Signal::certificateIdentityRejected},
                                          {CURLE_WRITE_ERROR, Signal::networkDropped},
                                          {QNetworkReply::HostNotFoundError, Signal::desktopNotFoundOnNetwork},
                                          {QNetworkReply::RemoteHostClosedError, Signal::desktopUnreachable},
                                          {QNetworkReply::SslHandshakeFailedError, Signal::certificateIdentityRejected},
                                          {QNetworkReply::ContentNotFoundError, Signal::networkDropped}})
        EXPECT_EQ(PairingSignalSource::signal(TransportError(e.code)), e.signal);
    // A bare runtime_error carries neither a transport code nor a signal, so it takes the same
    // fallback as an unlisted code.
    EXPECT_EQ(PairingSignalSource::signal(std::runtime_error("x")), Signal::networkDropped);
    // A PairingSignalError already holds its signal, which comes out unchanged and goes straight
    // into the classifier. This is the path from a thrown error to the button that is offered.
    const auto pin = PairingSignalSource::signal(PairingSignalError(Signal::pairingPinWrong));
    EXPECT_EQ(PairingFailureClassifier::classify(pin),
              (PairingClassification{Signal::pairingPinWrong, PairingFailureClass::auth, PairingCta::refreshPairCodeOnDesktop}));
    // A successful relay read gives no signal at all, so callers have to expect an empty optional
    // here.
    EXPECT_EQ(PairingSignalSource::signalForRelayRead(RelayReadOutcome::success), std::nullopt);
    EXPECT_EQ(PairingSignalSource::signalForRelayRead(RelayReadOutcome::unauthorized), Signal::relayIdentityRefused);

    using R = PairingRepairSignal;
    // The four rows fix the precedence. A false first flag ends the matter whatever else is set,
    // then the second flag wins over the signal, and only after that does the signal decide. A
    // rate limit passes with time, so it asks for no repair.
    EXPECT_EQ(PairingRepairSignalSource::signal({false, true, Signal::sessionTokenRejected}), R::notNeeded);
    EXPECT_EQ(PairingRepairSignalSource::signal({true, true, Signal::sessionTokenRejected}), R::credentialsIncomplete);
    EXPECT_EQ(PairingRepairSignalSource::signal({true, false, Signal::relayIdentityRefused}), R::identityRejected);
    EXPECT_EQ(PairingRepairSignalSource::signal({true, false, Signal::relayRateLimited}), R::notNeeded);
}

// Baseline with a pairing, ages of 60 s, no transport attempt yet and nothing wrong; tests copy it
// and change single fields. The values are positional, so a new or moved field in
// DiagnosticsInputs must be matched here. Swapping two of the ages would still compile.
DiagnosticsInputs paired() {
    return {true, 60, 60, {}, 60, false, PairingRepairSignal::notNeeded, false, false, DiagnosticsInputs::defaultStaleAfter};
}

// The steps on one set of inputs build on each other: the success recorded at 1000 s is what the
// later failure is measured against, so they cannot be reordered freely.
TEST(DiagnosticsChainTest, BuildsTheFourRowsAndTheImpliedFailure) {
    auto unpaired = paired();
    // Without a pairing the other inputs must not leak through. The upgrade flag, the repair
    // signal and the ages of 60 s are set, yet the rows only wait, no failure is implied and the
    // repair signal comes back as notNeeded.
    unpaired.hasPairing = false;
    unpaired.desktopUpgradeRequired = true;
    unpaired.repairSignal = PairingRepairSignal::identityRejected;
    const auto none = DiagnosticsChainBuilder::build(unpaired);
    ASSERT_EQ(none.stages.size(), 4u);
    for (const auto& r : none.stages) {
        EXPECT_EQ(r.status, DiagnosticsStatus::waiting);
        EXPECT_EQ(r.detail, DiagnosticsDetail::noDesktopPaired);
    }
    // A waiting row counts as a problem too, so the first stage is named although nothing has
    // failed.
    EXPECT_EQ(none.firstProblem, DiagnosticsStage::providerContent);
    EXPECT_EQ(none.impliedFailure, std::nullopt);
    EXPECT_EQ(none.repairSignal, PairingRepairSignal::notNeeded);

    auto in = paired();
    // The observation is replaced by the value that observing returns, so the result must be
    // assigned back. The channel is none here, and an ok outcome still reads as the LAN detail
    // below.
    in.transport = in.transport.observing(TransportChannel::none, TransportOutcome::ok, HttpStatusClass::success,
                                          std::nullopt, QDateTime::fromSecsSinceEpoch(1000));
    in.providerContentAge = 1800;
    auto chain = DiagnosticsChainBuilder::build(in);
    EXPECT_EQ(chain.stages[0].detail, DiagnosticsDetail::providerContentFresh);
    EXPECT_EQ(chain.stages[2].detail, DiagnosticsDetail::transportLanGetOk);
    EXPECT_EQ(chain.firstProblem, std::nullopt);
    // The stale limit is inclusive: 1800 s was still fresh above, and half a second more makes the
    // row stale. Stale alone is enough to become the first problem.
    in.providerContentAge = 1800.5;
    chain = DiagnosticsChainBuilder::build(in);
    EXPECT_EQ(chain.stages[0].status, DiagnosticsStatus::stale);
    EXPECT_EQ(chain.firstProblem, DiagnosticsStage::providerContent);

    // A failed attempt keeps the success time, so the transport age grows.
    in.transport = in.transport.observing(TransportChannel::lanGet, TransportOutcome::failed, HttpStatusClass::serverError,
                                          Signal::desktopUnreachable, QDateTime::fromSecsSinceEpoch(1090));
    chain = DiagnosticsChainBuilder::build(in);
    // The age is 1090 - 1000 = 90 s, from the last success to the latest attempt.
    EXPECT_EQ(chain.stages[2].age, 90.0);
    EXPECT_EQ(chain.stages[2].status, DiagnosticsStatus::error);
    // With no upgrade needed, the implied failure comes from the signal of the failed attempt.
    EXPECT_EQ(chain.impliedFailure->signal, Signal::desktopUnreachable);

    // Three causes now compete: the failed attempt from before, the denied local network and the
    // needed upgrade. The upgrade wins the implied failure, so the user is told to update the
    // desktop app.
    in.desktopUpgradeRequired = true;
    in.localNetworkDenied = true;
    chain = DiagnosticsChainBuilder::build(in);
    EXPECT_EQ(chain.stages[1].status, DiagnosticsStatus::blocked);
    EXPECT_EQ(chain.impliedFailure, (PairingClassification{Signal::desktopWireTooOld, PairingFailureClass::desktopUpgradeRequired,
                                                          PairingCta::updateDesktopApp}));

    // A new baseline is needed because the earlier inputs now carry a failure and both flags.
    auto creds = paired();
    creds.repairSignal = PairingRepairSignal::credentialsIncomplete;
    chain = DiagnosticsChainBuilder::build(creds);
    // Incomplete credentials turn the last row into an error even though its data is only 60 s
    // old. The age is kept beside the error.
    EXPECT_EQ(chain.stages[3].status, DiagnosticsStatus::error);
    EXPECT_EQ(chain.stages[3].age, 60.0);
}

TEST(DiagnosticsChainTest, AgesAndTheIdentifierScreen) {
    // Ages are cut down to whole units, not rounded: 3599 s is 59 min, 5400 s (1.5 h) is 1 h and
    // 86399 s is 23 h. A negative age, as after a clock change, reads as just now.
    struct Row { double seconds; const char* text; };
    for (const auto& r : std::vector<Row>{{0, "just now"}, {-5, "just now"}, {59, "just now"}, {60, "1 min ago"},
                                          {3599, "59 min ago"}, {5400, "1 h ago"}, {86399, "23 h ago"},
                                          {172800, "2 d ago"}})
        EXPECT_EQ(RecoveryAgeFormatter::text(*RecoveryAgeFormatter::age(r.seconds)), QString::fromUtf8(r.text)) << r.seconds;
    // An unknown age stays unknown instead of becoming zero, which would read as just now. The
    // table above can dereference because its rows all have a value.
    EXPECT_EQ(RecoveryAgeFormatter::age(std::nullopt), std::nullopt);

    // The result has the order of the screen's own checks, not of the text: the bearer word comes
    // first in the string but second in the list. The vectors are compared in order, so moving a
    // check breaks this line.
    EXPECT_EQ(DiagnosticsChainRenderer::redactionViolations(QStringLiteral("Bearer ://x.local")),
              (std::vector<V>{V::urlScheme, V::bearerToken, V::mdnsHostname}));
    // Sixteen hex digits in a row are the shortest run reported; the next line has fifteen and
    // passes.
    EXPECT_EQ(DiagnosticsChainRenderer::redactionViolations(QStringLiteral("id 0123456789abcdef")), std::vector<V>{V::longHexRun});
    EXPECT_TRUE(DiagnosticsChainRenderer::redactionViolations(QStringLiteral("id 0123456789abcde")).empty());
    // The list names kinds of violation, not places, so a text with two paths gives one filePath
    // entry.
    EXPECT_EQ(DiagnosticsChainRenderer::redactionViolations(QStringLiteral("/HOME/ann and /Users/bob")),
              std::vector<V>{V::filePath});
    EXPECT_EQ(DiagnosticsChainRenderer::redactionViolations(QStringLiteral("sk-x pk_y")), std::vector<V>{V::apiKeyPrefix});

    // A status class of none leaves no part in the line, so the channel is followed directly by
    // the age. 90 s is cut down to 1 min.
    const DiagnosticsStageRow relay{DiagnosticsStage::transport, DiagnosticsStatus::ok, 90,
                                    DiagnosticsDetail::transportRelayOk, HttpStatusClass::none, TransportChannel::relay};
    EXPECT_EQ(DiagnosticsChainRenderer::line(relay),
              QStringLiteral("Transport · Working · Reached your desktop through the encrypted relay. · Encrypted relay · 1 min ago"));
}

}  // namespace
}  // namespace corvane
