"""The binding's exceptions."""


class LibraryNotFoundError(FileNotFoundError):
    """No controller library where one was looked for; the message lists the places."""


class NotOstrelError(OSError):
    """A file was loaded (or could not be) that is not an Ostrel library:
    names missing, another API version, or answers that are not Ostrel's."""


class ControllerClosedError(ValueError):
    """A controller was used after close()."""


class InstanceError(RuntimeError):
    """The instance library refused a call; the message gives its reason."""

    def __init__(self, message, status):
        super().__init__(message)
        self.status = status


class SnapshotError(InstanceError, ValueError):
    """A restore was refused: the bytes are no intact snapshot of this format."""


class ParameterSetError(ValueError):
    """A parameter-set file was refused; the message names the file, the line and the key."""
