#!/usr/bin/env python3
"""Checks broker messages against what docs/mqtt.md and docs/mqtt-sample.schema.json promise.

Usage: check_payloads.py DOCS_DIR MESSAGES_FILE
MESSAGES_FILE holds one JSON object per line: {"topic": ..., "payload": ..., "retained": ...}.

1. Every sample, meta and discovery payload is valid against the schema.
2. The Telegraf configuration in docs/mqtt.md (the ```toml block) is applied to the sample
   messages as Telegraf's mqtt_consumer with the json_v2 parser does: topic filters, topic
   parsing into tags, the timestamp path and Go layout, fields and tags by path and type. Each
   message must give one metric with a float field and every tag; the metrics are printed in
   line protocol.
Exits 1 with the reason on stderr at the first message that fails.
"""
import datetime
import json
import re
import sys
import tomllib

import jsonschema


def fail(why):
    print(why, file=sys.stderr)
    sys.exit(1)


def topic_matches(pattern, topic):
    p, t = pattern.split("/"), topic.split("/")
    for i, level in enumerate(p):
        if level == "#":
            return True
        if i >= len(t) or (level != "+" and level != t[i]):
            return False
    return len(p) == len(t)


# The Go reference time's elements that the documented layouts use, as strptime directives.
GO_LAYOUT = [("2006", "%Y"), ("01", "%m"), ("02", "%d"), ("15", "%H"), ("04", "%M"),
             ("05", "%S"), (".000", ".%f"), ("Z07:00", "%z")]


def go_layout_to_strptime(layout):
    out, i = "", 0
    while i < len(layout):
        for go, py in GO_LAYOUT:
            if layout.startswith(go, i):
                out += py
                i += len(go)
                break
        else:
            if layout[i].isdigit():
                fail(f"timestamp_format {layout!r}: no reading for {layout[i:]!r}")
            out += layout[i]
            i += 1
    return out


def typed(value, kind, what):
    if kind == "float":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            fail(f"{what}: {value!r} is no number")
        return float(value)
    if kind in ("string", ""):
        return value if isinstance(value, str) else json.dumps(value)
    if kind == "bool":
        if not isinstance(value, bool):
            fail(f"{what}: {value!r} is no boolean")
        return value
    fail(f"{what}: type {kind!r} is not known to this check")


def main():
    docs, messages_file = sys.argv[1], sys.argv[2]
    schema = json.load(open(f"{docs}/mqtt-sample.schema.json", encoding="utf-8"))
    sample_v = jsonschema.Draft202012Validator(schema)
    meta_v = jsonschema.Draft202012Validator({"$defs": schema["$defs"], "$ref": "#/$defs/meta"})
    discovery_v = jsonschema.Draft202012Validator({"$defs": schema["$defs"], "$ref": "#/$defs/discovery"})
    text = open(f"{docs}/mqtt.md", encoding="utf-8").read()
    blocks = re.findall(r"```toml\n(.*?)```", text, re.S)
    if len(blocks) != 1:
        fail(f"docs/mqtt.md has {len(blocks)} toml blocks, not one")
    consumer = tomllib.loads(blocks[0])["inputs"]["mqtt_consumer"][0]
    if consumer["data_format"] != "json_v2":
        fail("the Telegraf configuration does not use json_v2")
    parser = consumer["json_v2"][0]
    layout = go_layout_to_strptime(parser["timestamp_format"])

    counts = {"sample": 0, "meta": 0, "discovery": 0}
    for line in open(messages_file, encoding="utf-8"):
        m = json.loads(line)
        topic, payload = m["topic"], m["payload"]
        if topic.endswith("/config"):
            if payload == "":
                continue  # a removal
            for e in discovery_v.iter_errors(json.loads(payload)):
                fail(f"{topic}: {e.message}")
            counts["discovery"] += 1
            continue
        if topic.endswith("/meta"):
            for e in meta_v.iter_errors(json.loads(payload)):
                fail(f"{topic}: {e.message}")
            counts["meta"] += 1
            continue
        if not any(topic_matches(t, topic) for t in consumer["topics"]):
            continue
        doc = json.loads(payload)
        for e in sample_v.iter_errors(doc):
            fail(f"{topic}: {e.message}")
        counts["sample"] += 1
        tags = {}
        for rule in consumer.get("topic_parsing", []):
            if topic_matches(rule["topic"], topic):
                for name, level in zip(rule["tags"].split("/"), topic.split("/")):
                    if name != "_":
                        tags[name] = level
        try:
            stamp = datetime.datetime.strptime(doc[parser["timestamp_path"]], layout)
        except (KeyError, ValueError) as e:
            fail(f"{topic}: timestamp: {e}")
        fields = {}
        for f in parser.get("field", []):
            if f["path"] not in doc:
                fail(f"{topic}: no field {f['path']}")
            fields[f.get("rename", f["path"])] = typed(doc[f["path"]], f.get("type", ""), topic)
        for t in parser.get("tag", []):
            if t["path"] not in doc:
                fail(f"{topic}: no tag {t['path']}")
            tags[t.get("rename", t["path"])] = str(typed(doc[t["path"]], "string", topic))
        if not fields:
            fail(f"{topic}: no field taken")
        tag_text = "".join(f",{k}={v}" for k, v in sorted(tags.items()))
        field_text = ",".join(f"{k}={v}" for k, v in fields.items())
        ns = int(stamp.timestamp()) * 10**9 + stamp.microsecond * 1000
        print(f"{parser['measurement_name']}{tag_text} {field_text} {ns}")
    for kind, n in counts.items():
        if n == 0:
            fail(f"no {kind} message to check")


if __name__ == "__main__":
    main()
