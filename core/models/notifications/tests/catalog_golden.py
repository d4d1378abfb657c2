#!/usr/bin/env python3
"""Computes the catalogue document and its digest independently of the C++ code.

Writes catalog_canonical.json and catalog_digest.txt beside this script; the
catalogue test compares the engine's bytes and digest with both.
Run: python3 catalog_golden.py   (or --check to only compare)
"""
import hashlib
import json
import pathlib
import sys

# id, category, scope, severity, cooldown, escalation, route,
# on by default, exempt from cap, level, stale or unknown, title, body
ROWS = [
    ("usage.threshold", "usage", "window", "warning", "hourly", "onLevelIncrease", "providerWindow", 1, 0, 1, 0, "windowName levelPercent", "windowName levelPercent resetAt"),
    ("usage.forecastRisk", "usage", "window", "warning", "sixHourly", "onLevelIncrease", "providerWindow", 1, 0, 1, 0, "windowName", "windowName levelPercent resetAt"),
    ("usage.limitReached", "usage", "window", "critical", "keyOnce", "none", "providerWindow", 1, 0, 0, 0, "windowName", "windowName resetAt"),
    ("usage.limitRenewed", "usage", "window", "info", "keyOnce", "none", "providerWindow", 1, 0, 0, 0, "windowName", "windowName"),
    ("usage.providerReset", "usage", "window", "info", "keyOnce", "none", "providerWindow", 1, 0, 0, 0, "windowName", "windowName"),
    ("wallet.resetGranted", "wallet", "provider", "info", "hourly", "onLevelIncrease", "providerWallet", 1, 0, 1, 0, "providerName count", "providerName count"),
    ("wallet.resetExpiring", "wallet", "provider", "warning", "keyOnce", "none", "providerWallet", 1, 0, 0, 0, "providerName", "providerName expiresAt"),
    ("wallet.resetExpired", "wallet", "provider", "info", "keyOnce", "none", "providerWallet", 1, 0, 0, 0, "providerName", "providerName expiresAt"),
    ("wallet.creditLow", "wallet", "provider", "warning", "daily", "none", "providerWallet", 1, 0, 0, 0, "providerName", "providerName amount"),
    ("wallet.creditDepleted", "wallet", "provider", "critical", "daily", "none", "providerWallet", 1, 0, 0, 0, "providerName", "providerName"),
    ("wallet.promoEnding", "wallet", "provider", "info", "keyOnce", "none", "providerWallet", 1, 0, 0, 0, "providerName", "providerName expiresAt amount"),
    ("connection.authExpired", "connection", "provider", "critical", "episode", "onEpisodeChange", "providerConnection", 1, 0, 0, 1, "providerName", "providerName"),
    ("connection.publisherStale", "connection", "account", "warning", "episode", "onEpisodeChange", "connectionHealth", 1, 0, 0, 1, "", "periodLabel"),
    ("connection.pairingRepair", "connection", "account", "warning", "episode", "onEpisodeChange", "connectionHealth", 1, 0, 0, 1, "", ""),
    ("connection.syncRecovered", "connection", "account", "info", "episode", "none", "connectionHealth", 1, 1, 0, 1, "", "periodLabel"),
    ("spend.budgetThreshold", "spend", "budget", "warning", "keyOnce", "onLevelIncrease", "spendBudget", 1, 0, 1, 0, "levelPercent", "levelPercent amount periodLabel"),
    ("digest.daily", "digest", "account", "info", "keyOnce", "none", "todayDigest", 1, 0, 0, 0, "periodLabel", "periodLabel count"),
    ("digest.weekly", "digest", "account", "info", "keyOnce", "none", "todayDigest", 0, 0, 0, 0, "periodLabel", "periodLabel count"),
]


def camel_event(event_id):
    head, tail = event_id.split(".")
    return head + tail[0].upper() + tail[1:]


def entry(row):
    (eid, category, scope, severity, cooldown, escalation, route,
     on, exempt, level, stale, title, body) = row
    return {
        "id": eid,
        "event": camel_event(eid),
        "category": category,
        "scope": scope,
        "severity": severity,
        "defaultEnabled": bool(on),
        "mayFireOnStaleOrUnknown": bool(stale),
        "exemptFromDailyCap": bool(exempt),
        "cooldown": cooldown,
        "escalation": escalation,
        "route": route,
        "levelParameterized": bool(level),
        "titleKey": "notifications.v2." + eid + ".title",
        "bodyKey": "notifications.v2." + eid + ".body",
        "titlePlaceholders": title.split(),
        "bodyPlaceholders": body.split(),
    }


def main():
    entries = sorted((entry(r) for r in ROWS), key=lambda e: e["id"].encode("utf-8"))
    document = {"schemaVersion": 2, "ruleVersion": 3, "entries": entries}
    # Every name and text is ASCII and every number a small integer, so sorted
    # keys without white space are exactly the RFC 8785 form of this document.
    canonical = json.dumps(document, sort_keys=True, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
    digest = hashlib.sha256(canonical).hexdigest()
    here = pathlib.Path(__file__).resolve().parent
    if "--check" in sys.argv:
        ok = (here / "catalog_canonical.json").read_bytes() == canonical and \
             (here / "catalog_digest.txt").read_text().strip() == digest
        print("ok" if ok else "MISMATCH")
        return 0 if ok else 1
    (here / "catalog_canonical.json").write_bytes(canonical)
    (here / "catalog_digest.txt").write_text(digest + "\n")
    print(digest)
    return 0


if __name__ == "__main__":
    sys.exit(main())
