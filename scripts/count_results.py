#!/usr/bin/python3
"""count_results.py JUNIT [NAME|REASON ...]: the outcome of one ctest run (its JUnit file).

Each ctest entry is one case: it passed when it ran and succeeded, and failed otherwise, with
three refinements that keep a run from passing on what did not run:
  - an entry that did not run (missing program, failed fixture, a skip code) is a failure unless
    its name is among the expected skips (NAME|REASON arguments), when it is counted as skipped;
  - an entry whose GoogleTest filter selected no test is a failure;
  - a GoogleTest case that skipped inside an entry that passed is counted as skipped when it is
    an expected skip, and makes the entry a failure when it is not.
Prints one line per failure ("FAILED: ...") and per skip ("skipped: ..."), then the counts as
its last line: "PASSED FAILED SKIPPED".
"""
import re
import sys
import xml.etree.ElementTree as ET

NO_TEST = re.compile(r"^\[==========\] Running 0 tests? from", re.M)
SKIPPED_CASE = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)", re.M)


def main():
    path = sys.argv[1]
    expected = {}
    for item in sys.argv[2:]:
        name, _, reason = item.partition("|")
        expected[name] = reason
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (OSError, ET.ParseError) as e:
        print(f"FAILED: the results {path} cannot be read ({e})")
        print(0, 1, 0)
        return
    passed = failed = skipped = 0
    for c in cases:
        name = c.get("name", "?")
        status = c.get("status", "")
        out = c.findtext("system-out") or ""
        failure = c.find("failure")
        skip = c.find("skipped")
        if status == "fail" or failure is not None or c.find("error") is not None:
            why = failure.get("message", "") if failure is not None else status
            print(f"FAILED: {name} ({why})")
            failed += 1
        elif status in ("notrun", "disabled") or skip is not None:
            why = (skip.get("message", "") if skip is not None else "") or status
            if name in expected:
                print(f"skipped: {name} ({expected[name]})")
                skipped += 1
            else:
                print(f"FAILED: {name} did not run ({why})")
                failed += 1
        elif NO_TEST.search(out):
            print(f"FAILED: {name} ran no test (its filter matches none)")
            failed += 1
        else:
            inner = SKIPPED_CASE.findall(out)
            unexpected = [s for s in inner if s not in expected]
            for s in inner:
                if s in expected:
                    print(f"skipped: {name}: {s} ({expected[s]})")
                    skipped += 1
            if unexpected:
                print(f"FAILED: {name}: cases skipped: {' '.join(unexpected)}")
                failed += 1
            else:
                passed += 1
    print(passed, failed, skipped)


if __name__ == "__main__":
    main()
