#!/usr/bin/env python3
"""Writes a tree of coding-assistant session logs in the shape the assistant
writes them: one line per content block of a response (thinking, text, tool
use) sharing message.id, requestId and usage; user turns with tool output of
varied length; sub-agent files of sidechain lines; resumed sessions that copy
earlier lines under new uuids; summary lines.

    make_tree.py ROOT MEGABYTES [SEED]

ROOT/projects/<project>/<session>.jsonl is written; ROOT is emptied first.
"""
import json
import os
import random
import shutil
import sys

MODELS = ["claude-sonnet-4-5-20250929", "claude-opus-4-1-20250805", "claude-haiku-4-5-20251001"]
WORDS = ("the build fails because the linker cannot find the symbol so we add the library to the target "
         "and run the tests again then check the output of the compiler for warnings about unused values").split()


def text(rng, n):
    out = []
    size = 0
    while size < n:
        w = rng.choice(WORDS)
        out.append(w)
        size += len(w) + 1
    return " ".join(out)


def stamp(day, second):
    return "2025-%02d-%02dT%02d:%02d:%02d.%03dZ" % (
        3 + day // 28, 1 + day % 28, second // 3600 % 24, second // 60 % 60, second % 60, second * 7 % 1000)


class Session:
    def __init__(self, rng, project, sid, sidechain=False):
        self.rng = rng
        self.project = project
        self.sid = sid
        self.sidechain = sidechain
        self.parent = None
        self.n = 0

    def base(self, kind, ts):
        self.n += 1
        uuid = "%08x-%04x-4%03x-8%03x-%012x" % (self.rng.getrandbits(32), self.rng.getrandbits(16),
                                                 self.rng.getrandbits(12), self.rng.getrandbits(12),
                                                 self.rng.getrandbits(48))
        line = {"parentUuid": self.parent, "isSidechain": self.sidechain, "userType": "external",
                "cwd": "/home/dev/" + self.project, "sessionId": self.sid, "version": "2.0.14",
                "gitBranch": "main", "type": kind}
        self.parent = uuid
        return line, uuid

    def user(self, ts, tool_output):
        line, uuid = self.base("user", ts)
        if tool_output:
            content = [{"tool_use_id": "toolu_%016x" % self.rng.getrandbits(64), "type": "tool_result",
                        "content": text(self.rng, tool_output)}]
        else:
            content = text(self.rng, 40 + self.rng.randrange(300))
        line["message"] = {"role": "user", "content": content}
        line["uuid"] = uuid
        line["timestamp"] = ts
        return json.dumps(line, separators=(",", ":"))

    def response(self, ts, model, index):
        rng = self.rng
        mid = "msg_%s_%d" % (self.sid[:8], index)
        rid = "req_%s_%d" % (self.sid[:8], index)
        created = rng.randrange(0, 9000)
        usage = {"input_tokens": rng.randrange(1, 40),
                 "cache_creation_input_tokens": created,
                 "cache_read_input_tokens": rng.randrange(0, 120000),
                 "cache_creation": {"ephemeral_5m_input_tokens": created, "ephemeral_1h_input_tokens": 0},
                 "output_tokens": rng.randrange(1, 3000), "service_tier": "standard"}
        blocks = []
        if rng.random() < 0.5:
            blocks.append({"type": "thinking", "thinking": text(rng, 200 + rng.randrange(1500)),
                           "signature": "%064x" % rng.getrandbits(256)})
        blocks.append({"type": "text", "text": text(rng, 50 + rng.randrange(800))})
        if rng.random() < 0.6:
            blocks.append({"type": "tool_use", "id": "toolu_%016x" % rng.getrandbits(64), "name": "Bash",
                           "input": {"command": "make -j4 && ctest", "description": text(rng, 40)}})
        lines = []
        for block in blocks:
            line, uuid = self.base("assistant", ts)
            line["message"] = {"id": mid, "type": "message", "role": "assistant", "model": model,
                               "content": [block], "stop_reason": None, "stop_sequence": None, "usage": usage}
            line["requestId"] = rid
            line["uuid"] = uuid
            line["timestamp"] = ts
            lines.append(json.dumps(line, separators=(",", ":")))
        return lines


def main():
    root = sys.argv[1]
    target = int(float(sys.argv[2]) * 1_000_000)
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
    shutil.rmtree(root, ignore_errors=True)
    projects = os.path.join(root, "projects")
    written = 0
    index = 0
    earlier = []  # lines a resumed session may copy
    while written < target:
        project = "-home-dev-app-%d" % rng.randrange(24)
        sid = "%032x" % rng.getrandbits(128)
        folder = os.path.join(projects, project)
        os.makedirs(folder, exist_ok=True)
        session = Session(rng, project, sid)
        out = []
        if earlier and rng.random() < 0.15:
            # A resumed session starts with copies of lines it already logged.
            copied = rng.sample(earlier, min(len(earlier), rng.randrange(5, 60)))
            for line in copied:
                record = json.loads(line)
                record["uuid"] = "resumed-%x" % rng.getrandbits(64)
                out.append(json.dumps(record, separators=(",", ":")))
        day = rng.randrange(150)
        second = rng.randrange(80000)
        model = rng.choice(MODELS)
        turns = rng.choice([3, 6, 12, 25, 50, 100, 200])
        for turn in range(turns):
            second += rng.randrange(5, 90)
            ts = stamp(day, second)
            tool = rng.choice([0, 200, 800, 3000, 3000, 12000]) if turn else 0
            out.append(session.user(ts, tool))
            index += 1
            lines = session.response(ts, model, index)
            out.extend(lines)
            if rng.random() < 0.05:
                earlier.extend(lines)
        out.append(json.dumps({"type": "summary", "summary": text(rng, 30), "leafUuid": session.parent}))
        body = "\n".join(out) + "\n"
        with open(os.path.join(folder, sid + ".jsonl"), "w", encoding="utf-8") as f:
            f.write(body)
        written += len(body)
        if rng.random() < 0.3:
            # A sub-agent of the session: sidechain lines in their own file.
            agent = Session(rng, project, sid, sidechain=True)
            sub = []
            for turn in range(rng.randrange(3, 30)):
                second += rng.randrange(5, 60)
                ts = stamp(day, second)
                sub.append(agent.user(ts, rng.choice([0, 400, 2000])))
                index += 1
                sub.extend(agent.response(ts, "claude-haiku-4-5-20251001", index))
            sub_dir = os.path.join(folder, sid, "subagents")
            os.makedirs(sub_dir, exist_ok=True)
            body = "\n".join(sub) + "\n"
            with open(os.path.join(sub_dir, "agent-%08x.jsonl" % rng.getrandbits(32)), "w", encoding="utf-8") as f:
                f.write(body)
            written += len(body)
    print(written)


if __name__ == "__main__":
    main()
