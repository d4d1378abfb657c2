#!/usr/bin/env python3
"""Independent ledgerContentID of the committed change-ledger fixtures.

The identifier is SHA-256 of the RFC 8785 bytes of {"usageTruthContentId",
"entries"}; ledgerContentID itself is not part of it. The fixtures are all
ASCII with integers only, so those bytes equal json.dumps with sorted keys and
no white space. Entries are hashed as they stand (the fixtures are in
canonical order already).

    python3 ledger_id_reference.py fixtures/empty_ledger.json > fixtures/empty_ledger.sha256
    python3 ledger_id_reference.py fixtures/two_entry_ledger.json > fixtures/two_entry_ledger.sha256
"""
import hashlib
import json
import sys


def main(path):
    with open(path, encoding="utf-8") as f:
        ledger = json.load(f)
    view = {"usageTruthContentId": ledger["usageTruthContentID"], "entries": ledger["entries"]}
    text = json.dumps(view, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    print(hashlib.sha256(text.encode("utf-8")).hexdigest())


if __name__ == "__main__":
    main(sys.argv[1])
