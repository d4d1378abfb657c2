#!/usr/bin/env python3
"""Independent content identifier of the committed usage-truth fixture.

The fixture holds every key as the plain writer writes it, is all ASCII and has
only integers, so the RFC 8785 bytes equal json.dumps with sorted keys and no
white space. Lists are put in their canonical order first; the content view
leaves out contentID and snapshotTransportAt.

    python3 content_id_reference.py fixtures/content_id_fixture.json > fixtures/content_id_fixture.sha256
"""
import hashlib
import json
import sys

ERROR_ORDER = ["auth", "network", "rateLimited", "schema", "parse", "provider", "unknown"]


def by_bytes(key):
    return lambda item: item[key].encode("utf-8")


def canonical_provider(p):
    p = dict(p)
    p["quotaWindows"] = sorted(p["quotaWindows"], key=by_bytes("stableWindowID"))
    p["spendRecords"] = sorted(p["spendRecords"], key=by_bytes("stableRecordId"))
    p["creditBalanceRecords"] = sorted(p["creditBalanceRecords"], key=by_bytes("stableRecordId"))
    status = dict(p["status"])
    if status["state"] == "partial":
        status["errors"] = sorted(status["errors"], key=ERROR_ORDER.index)
    p["status"] = status
    if "wallet" in p:
        wallet = dict(p["wallet"])
        wallet["creditPools"] = sorted(wallet["creditPools"], key=by_bytes("stablePoolId"))
        details = dict(wallet["resetDetails"])
        if details["state"] in ("known", "capped"):
            details["resets"] = sorted(details["resets"], key=by_bytes("stableResetId"))
        wallet["resetDetails"] = details
        p["wallet"] = wallet
    return p


def main(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    view = {
        "schemaVersion": doc["schemaVersion"],
        "snapshotContentAt": doc["snapshotContentAt"],
        "providers": sorted((canonical_provider(p) for p in doc["providers"]),
                            key=by_bytes("stableProviderId")),
    }
    text = json.dumps(view, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    print(hashlib.sha256(text.encode("utf-8")).hexdigest())


if __name__ == "__main__":
    main(sys.argv[1])
