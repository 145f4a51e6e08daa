"""Progress of a campaign: on a terminal one bar line redrawn in place (done,
failed, running, left and the remaining time); elsewhere one line a case."""

import time


def clock_text(seconds):
    seconds = int(round(seconds))
    return f"{seconds // 3600}:{seconds // 60 % 60:02d}:{seconds % 60:02d}"


class Progress:
    def __init__(self, total, stream, skipped=0):
        self.total = total
        self.stream = stream
        self.terminal = stream.isatty()
        self.done = 0
        self.failed = 0
        self.running = 0
        self.started = time.monotonic()
        if skipped:
            self._line(f"{skipped} case(s) already done, kept")

    def _line(self, text):
        if self.terminal:
            self.stream.write("\r\033[K")
        self.stream.write(text + "\n")
        self.stream.flush()
        self.draw()

    def finished(self, case, seconds, worker):
        self.done += 1
        if not self.terminal:
            self._line(f"done   {case['id']} ({seconds:.1f} s on {worker}) [{self.done + self.failed}/{self.total}]")
        self.draw()

    def failed_case(self, case, error):
        self.failed += 1
        first = error.strip().splitlines()[0] if error.strip() else "?"
        self._line(f"FAILED {case['id']}: {first}")

    def remaining_seconds(self):
        finished = self.done + self.failed
        if finished == 0:
            return None
        return (time.monotonic() - self.started) / finished * (self.total - finished)

    def draw(self, running=None):
        if running is not None:
            self.running = running
        if not self.terminal:
            return
        finished = self.done + self.failed
        width = 30
        filled = int(width * finished / self.total) if self.total else width
        left = self.remaining_seconds()
        eta = "?" if left is None else clock_text(left)
        self.stream.write(f"\r\033[K[{'#' * filled}{'-' * (width - filled)}] {self.done} done, {self.failed} failed, "
                          f"{self.running} running, {self.total - finished} left, {eta} to go")
        self.stream.flush()

    def close(self, summary=True):
        """Ends the bar; with summary, one line of what was done."""
        if self.terminal:
            self.stream.write("\n")
        if summary:
            self.stream.write(f"{self.done} done, {self.failed} failed in "
                              f"{clock_text(time.monotonic() - self.started)}\n")
        self.stream.flush()
