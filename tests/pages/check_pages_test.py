#!/usr/bin/python3
"""The page checker on small fixture checkouts: each fault it exists to catch
is caught, and what is right passes."""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parent / "check_pages.py"
FENCE = "```"


def page(text):
    return textwrap.dedent(text).replace("'''", FENCE)


class Fixture:
    """A checkout with README.md and docs/ pages, and an empty build folder."""

    def __init__(self, pages):
        self.folder = tempfile.TemporaryDirectory()
        self.source = Path(self.folder.name) / "checkout"
        self.build = Path(self.folder.name) / "build-under-test"
        (self.source / "docs").mkdir(parents=True)
        self.build.mkdir()
        (self.source / "README.md").write_text("# Readme\n")
        for name, text in pages.items():
            (self.source / name).write_text(page(text))

    def run(self, *arguments, environment=None):
        done = subprocess.run([sys.executable, str(CHECKER), *arguments], capture_output=True, text=True,
                              env=dict(os.environ, **(environment or {})), timeout=60)
        return done.returncode, done.stdout

    def links(self):
        return self.run("links", str(self.source))

    def commands(self, name):
        return self.run("commands", str(self.source), str(self.build), name)


class FixtureTest(unittest.TestCase):
    def fixture(self, pages):
        made = Fixture(pages)
        self.addCleanup(made.folder.cleanup)
        return made


class Links(FixtureTest):
    TARGET = """\
        # Target page

        ## Load-case wind: `--wind-condition` and `--write-wind`

        ## Outputs

        ## Outputs
        """

    CASES = [
        # (what, link text on docs/a.md, problem expected in the output or None)
        ("a page and a heading", "[t](b.md#outputs)", None),
        ("a repeated heading's second anchor", "[t](b.md#outputs-1)", None),
        ("a heading with code and punctuation", "[t](b.md#load-case-wind---wind-condition-and---write-wind)", None),
        ("the page's own heading", "[t](#page-a)", None),
        ("a page from the top folder", "[t](../README.md#readme)", None),
        ("a link broken over two lines", "[two\nlines](b.md#outputs)", None),
        ("a web address", "[t](https://example.org/none.md)", None),
        ("a missing page", "[t](c.md)", "no file"),
        ("a missing image", "![plot](missing.png)", "no file"),
        ("a missing anchor", "[t](b.md#nowhere)", "no heading with anchor #nowhere"),
        ("a third repeated heading that is not there", "[t](b.md#outputs-2)", "no heading with anchor"),
        ("a missing anchor over two lines", "[two\nlines](b.md#no-such)", "no heading with anchor #no-such"),
    ]

    def test_links(self):
        for what, link, problem in self.CASES:
            with self.subTest(what):
                fixture = self.fixture({"docs/a.md": f"# Page A\n\nSee {link}.\n", "docs/b.md": self.TARGET})
                status, output = fixture.links()
                if problem is None:
                    self.assertEqual(status, 0, output)
                else:
                    self.assertEqual(status, 1, output)
                    self.assertIn(problem, output)
                    self.assertIn(f"docs/a.md:{3 + link.count(chr(10))}:", output)  # the target's line

    def test_links_in_code_are_not_links(self):
        fixture = self.fixture({"docs/a.md": """\
            # A

            '''sh
            echo "[t](missing.md)"
            '''

            Inline `[t](missing.md)` too.
            """})
        status, output = fixture.links()
        self.assertEqual(status, 0, output)

    def test_a_runnable_marker_on_a_language_that_is_not_run(self):
        fixture = self.fixture({"docs/a.md": "# A\n\n```bash runnable\necho\n```\n"})
        status, output = fixture.links()
        self.assertEqual(status, 1, output)
        self.assertIn("docs/a.md:3:", output)


class Commands(FixtureTest):
    def check(self, text):
        fixture = self.fixture({"docs/a.md": text})
        return fixture, *fixture.commands("docs/a.md")

    def test_blocks_that_work(self):
        fixture, status, output = self.check("""\
            # A

            '''sh runnable
            mkdir -p out && echo hello > out/greeting
            '''

            1. In a list:

               '''sh runnable
               grep -q hello out/greeting
               '''

            '''python runnable
            import os, pathlib
            print(pathlib.Path("out/greeting").read_text())
            '''

            '''sh
            this block is not marked and never runs
            '''
            """)
        self.assertEqual(status, 0, output)
        self.assertEqual(output.count(": ok"), 3, output)
        self.assertIn("3 runnable blocks, 3 run, 0 failed", output)
        self.assertFalse((fixture.source / "out").exists(), "the checkout was written")

    def test_build_main_is_the_build_under_test(self):
        fixture, status, output = self.check("""\
            # A

            '''sh runnable
            touch build/main/made-by-a-page build/gcc-release/too
            '''
            """)
        self.assertEqual(status, 0, output)
        self.assertTrue((fixture.build / "made-by-a-page").exists())
        self.assertTrue((fixture.build / "too").exists())

    def test_a_failing_block(self):
        _, status, output = self.check("""\
            # A

            '''sh runnable
            echo before
            false
            echo after
            '''
            """)
        self.assertEqual(status, 1, output)
        self.assertIn("docs/a.md:3: FAILED (exit status 1)", output)
        self.assertIn("before", output)
        self.assertNotIn("after\n", output.split("--- output ---")[1])

    def test_a_failing_command_inside_a_pipe(self):
        _, status, output = self.check("# A\n\n```sh runnable\nfalse | cat\n```\n")
        self.assertEqual(status, 1, output)

    def test_a_block_that_changes_the_source_tree(self):
        fixture, status, output = self.check("""\
            # A

            '''sh runnable
            echo changed >> README.md
            touch docs/new.md
            '''
            """)
        self.assertEqual(status, 1, output)
        self.assertIn("changes the source tree: README.md, docs/new.md", output)
        self.assertEqual((fixture.source / "README.md").read_text(), "# Readme\n")

    def test_a_block_whose_need_is_missing_is_skipped(self):
        _, status, output = self.check("# A\n\n```sh runnable needs=no_such_module_here\nfalse\n```\n")
        self.assertEqual(status, 77, output)
        self.assertIn("docs/a.md:3: skipped, needs no_such_module_here", output)

    def test_a_page_without_runnable_blocks_is_skipped(self):
        _, status, output = self.check("# A\n\n```sh\nfalse\n```\n")
        self.assertEqual(status, 77, output)

    def test_a_block_past_its_timeout_is_ended_with_what_it_started(self):
        fixture = self.fixture({"docs/a.md": "# A\n\n```sh runnable\necho started\nsleep 60 &\nsleep 60\n```\n"})
        status, output = fixture.run("commands", str(fixture.source), str(fixture.build), "docs/a.md",
                                     environment={"OSTREL_PAGES_BLOCK_TIMEOUT": "1"})
        self.assertEqual(status, 1, output)
        self.assertIn("docs/a.md:3: FAILED (timeout after 1 s)", output)
        self.assertIn("started", output)

    def test_long_output_is_cut(self):
        _, status, output = self.check("# A\n\n```sh runnable\nseq 1 5000\nfalse\n```\n")
        self.assertEqual(status, 1)
        self.assertIn("lines cut", output)
        self.assertIn("\n5000\n", output)
        self.assertLess(len(output.splitlines()), 400)


if __name__ == "__main__":
    unittest.main()
