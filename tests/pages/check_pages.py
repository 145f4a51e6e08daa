#!/usr/bin/python3
"""Checks the user pages (README.md, docs/*.md) against a build.

  check_pages.py links SOURCE_DIR
      every relative link and image of every page resolves, anchors included.
  check_pages.py commands SOURCE_DIR BUILD_DIR PAGE
      runs every block of PAGE marked runnable (```sh runnable, ```python
      runnable) in a scratch copy of the checkout whose build/main (and
      build/gcc-release, build/NAME of BUILD_DIR) is BUILD_DIR, with
      build/main/bin first on PATH (bare tool names are the installed tools)
      and hosts/python on PYTHONPATH (the binding, as if installed).

A block's info string may add needs=A,B: Python modules (of /usr/bin/python3)
or programs the block needs; without one of them the block is skipped with a
message. Exit status 0: all passed; 1: a failure; 77: every block skipped.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unicodedata
from pathlib import Path

SKIPPED = 77
BLOCK_TIMEOUT_S = 120       # a user's ~30 s, with room for -O0 builds on a busy machine
                            # ($OSTREL_PAGES_BLOCK_TIMEOUT overrides it)
OUTPUT_LINES_SHOWN = 300
OUTPUT_LINE_WIDTH = 500
LANGUAGES = {"sh": ["bash", "-euo", "pipefail"], "python": ["/usr/bin/python3"]}
# Folders of the checkout a block may write to: the builds and the default output.
WRITABLE_FOLDERS = {"build", "out"}
# Not copied: at the top, these and every build*; below it, what Python and
# pip leave in a source folder (__pycache__, build, *.egg-info).
NOT_COPIED = {".git", "build", "out", "__pycache__"}


def pages(source):
    return [source / "README.md"] + sorted((source / "docs").glob("*.md"))


class Block:
    def __init__(self, page, line, info, body):
        self.page, self.line, self.info, self.body = page, line, info, body
        words = info.split()
        self.language = words[0] if words else ""
        self.runnable = "runnable" in words[1:] and self.language in LANGUAGES
        self.needs = [n for w in words if w.startswith("needs=") for n in w[len("needs="):].split(",") if n]


FENCE = re.compile(r"^( *)(`{3,}|~{3,})(.*)$")


def classified_lines(page):
    """(line number, line, kind, opening fence) for every line of a page; kind
    is "prose", "open", "body" or "close". A block closes at a fence of its
    opening's character, at least as long, with nothing after it."""
    opening = None
    for number, line in enumerate(page.read_text(encoding="utf-8").split("\n"), 1):
        m = FENCE.match(line)
        if opening is None:
            opening = m
            yield number, line, "open" if m else "prose", m
        elif m and m.group(2)[0] == opening.group(2)[0] and len(m.group(2)) >= len(opening.group(2)) \
                and not m.group(3).strip():
            yield number, line, "close", opening
            opening = None
        else:
            yield number, line, "body", opening


def blocks(page):
    """The fenced blocks of a page, with the line of their opening fence."""
    found, body = [], []
    for number, line, kind, opening in classified_lines(page):
        indent = len(opening.group(1)) if opening else 0
        if kind == "open":
            start, body = number, []
        elif kind == "body":
            body.append(line[indent:] if line[:indent].strip() == "" else line)
        elif kind == "close":
            found.append(Block(page, start, opening.group(3).strip(), "\n".join(body) + "\n"))
    return found


# --- links -----------------------------------------------------------------

LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
INLINE_CODE = re.compile(r"(`+).+?\1")


def prose_lines(page):
    """(line number, text) of a page outside fenced blocks, inline code blanked."""
    for number, line, kind, _ in classified_lines(page):
        if kind == "prose":
            yield number, INLINE_CODE.sub(lambda c: " " * len(c.group(0)), line)


def slug(heading):
    """The anchor a page renderer makes of a heading: lower case, punctuation
    dropped (hyphens and underscores kept), spaces as hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading).replace("`", "").strip().lower()
    kept = "".join(c for c in text if c in " -_" or unicodedata.category(c)[0] in "LN")
    return kept.replace(" ", "-")


def anchors(page):
    seen, result = {}, set()
    for _, line in heading_lines(page):
        base = slug(line)
        n = seen.get(base, 0)
        seen[base] = n + 1
        result.add(base if n == 0 else f"{base}-{n}")
    return result


def heading_lines(page):
    for number, line, kind, _ in classified_lines(page):
        h = kind == "prose" and re.match(r"^#{1,6}\s+(.*?)\s*#*\s*$", line)
        if h:
            yield number, h.group(1)


def check_links(source):
    broken, checked = [], 0
    for page in pages(source):
        prose = [""] * (1 + len(page.read_text(encoding="utf-8").split("\n")))
        for number, line in prose_lines(page):
            prose[number] = line
        text = "\n".join(prose)  # the text of line n follows the n-th newline
        for link in LINK.finditer(text):
            target = link.group(1)
            if re.match(r"^[a-z][a-z0-9+.-]*:", target, re.I):
                continue  # http:, mailto: and the like
            checked += 1
            number = text.count("\n", 0, link.start(1))
            path, _, anchor = target.partition("#")
            linked = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(source)}:{number}: {target}"
            if not linked.exists():
                broken.append(f"{where}: no file {linked}")
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                broken.append(f"{where}: no heading with anchor #{anchor} in {linked.relative_to(source)}")
        for block in blocks(page):
            words = block.info.split()
            if "runnable" in words and not block.runnable:
                broken.append(f"{page.relative_to(source)}:{block.line}: ```{block.info}: "
                              f"only {' and '.join(LANGUAGES)} blocks are run")
    for line in broken:
        print(line)
    print(f"{len(pages(source))} pages, {checked} relative links; {len(broken)} problems")
    return 1 if broken else 0


# --- commands --------------------------------------------------------------

def scratch_checkout(source, build, root):
    """A copy of the checkout's sources in root, its build folders pointing at build."""
    def ignore(folder, names):
        top = Path(folder) == source
        return [n for n in names if n in NOT_COPIED and (top or n in {"__pycache__", "build"})
                or (top and n.startswith("build")) or n.endswith(".egg-info")]
    shutil.copytree(source, root, symlinks=True, ignore=ignore, dirs_exist_ok=True)
    (root / "build").mkdir()
    for name in {"main", "gcc-release", build.name}:
        (root / "build" / name).symlink_to(build, target_is_directory=True)


def snapshot(root):
    """Size and modification time of every source file of the copy."""
    state = {}
    for folder, dirs, files in os.walk(root):
        here = Path(folder)
        if here == root:
            dirs[:] = [d for d in dirs if d not in WRITABLE_FOLDERS]
        dirs[:] = [d for d in dirs if d != "__pycache__"]
        for f in files:
            s = (here / f).lstat()
            state[str((here / f).relative_to(root))] = (s.st_size, s.st_mtime_ns)
    return state


def missing(needs):
    absent = []
    for need in needs:
        if shutil.which(need):
            continue
        found = subprocess.run(["/usr/bin/python3", "-c", f"import {need}"], capture_output=True).returncode == 0
        if not found:
            absent.append(need)
    return absent


def shown(output):
    lines = [line if len(line) <= OUTPUT_LINE_WIDTH else line[:OUTPUT_LINE_WIDTH] + " ..."
             for line in output.splitlines()]
    if len(lines) <= OUTPUT_LINES_SHOWN:
        return "\n".join(lines)
    half = OUTPUT_LINES_SHOWN // 2
    return "\n".join(lines[:half] + [f"... ({len(lines) - 2 * half} lines cut) ..."] + lines[-half:])


def run_block(block, root, scripts, environment):
    """Exit status (or the timeout) and output of one block. The block runs in
    a session of its own, its output into a file, so that whatever it leaves
    running in the background is ended with it and holds nothing open."""
    script = scripts / f"block-{block.line}.{block.language}"
    script.write_text(block.body, encoding="utf-8")
    log = scripts / f"block-{block.line}.log"
    timeout = float(os.environ.get("OSTREL_PAGES_BLOCK_TIMEOUT", BLOCK_TIMEOUT_S))
    with open(log, "wb") as output:
        process = subprocess.Popen(LANGUAGES[block.language] + [str(script)], cwd=root, env=environment,
                                   stdin=subprocess.DEVNULL, stdout=output, stderr=subprocess.STDOUT,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            status = f"timeout after {timeout:g} s"
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait()
    return status, log.read_bytes().decode("utf-8", "replace")


def check_commands(source, build, page):
    marked = [b for b in blocks(page) if b.runnable]
    name = page.relative_to(source)
    if not marked:
        print(f"{name}: no runnable block")
        return SKIPPED
    failures, ran = 0, 0
    with tempfile.TemporaryDirectory(prefix="ostrel-pages-") as scratch:
        root, tmp, home, scripts = (Path(scratch) / folder for folder in ("checkout", "tmp", "home", "blocks"))
        scratch_checkout(source, build, root)
        for folder in (tmp, home, scripts):
            folder.mkdir()
        inherited = {k: v for k, v in os.environ.items() if not k.startswith("OSTREL_")}
        environment = dict(inherited, TMPDIR=str(tmp),
                           HOME=str(home), PYTHONDONTWRITEBYTECODE="1",
                           PYTHONPATH=str(root / "hosts" / "python"),
                           PATH=f"{root / 'build' / 'main' / 'bin'}{os.pathsep}{os.environ.get('PATH', '')}")
        for block in marked:
            where = f"{name}:{block.line}"
            absent = missing(block.needs)
            if absent:
                print(f"{where}: skipped, needs {', '.join(absent)}")
                continue
            before = snapshot(root)
            status, output = run_block(block, root, scripts, environment)
            ran += 1
            after = snapshot(root)
            changed = sorted(p for p in set(before) | set(after) if before.get(p) != after.get(p))
            if status == 0 and not changed:
                print(f"{where}: ok")
                continue
            failures += 1
            if isinstance(status, str):
                reason = status
            elif status != 0:
                reason = f"exit status {status}"
            else:
                reason = "changes the source tree: " + ", ".join(changed)
            print(f"{where}: FAILED ({reason})\n--- block ---\n{block.body}--- output ---\n{shown(output)}\n---")
    print(f"{name}: {len(marked)} runnable blocks, {ran} run, {failures} failed")
    if failures:
        return 1
    return SKIPPED if ran == 0 else 0


def main(argv):
    if len(argv) == 3 and argv[1] == "links":
        return check_links(Path(argv[2]).resolve())
    if len(argv) == 5 and argv[1] == "commands":
        source = Path(argv[2]).resolve()
        return check_commands(source, Path(argv[3]).resolve(), source / argv[4])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
