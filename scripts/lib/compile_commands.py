"""The build's compile_commands.json as the build's own scripts read it: the
build folder their command line names, its entries, and each entry's
arguments and object file."""
import json
import os
import shlex
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def build_dir():
    """The build folder that the command line names (default build/normal)."""
    return os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "normal"))


def read(folder, tool):
    """(path, entries) of the folder's compile_commands.json; a tool that
    cannot read it ends with status 2."""
    path = os.path.join(folder, "compile_commands.json")
    try:
        with open(path, encoding="utf-8") as f:
            return path, json.load(f)
    except OSError as e:
        print(f"{tool}: cannot read {path}: {e.strerror} (configure the build first)", file=sys.stderr)
        sys.exit(2)


def arguments(entry):
    return entry.get("arguments") or shlex.split(entry.get("command", ""))


def output(entry, args=None):
    """The object file the entry's command writes ("" if it names none)."""
    if "output" in entry:
        return entry["output"]
    args = arguments(entry) if args is None else args
    return args[args.index("-o") + 1] if "-o" in args[:-1] else ""
