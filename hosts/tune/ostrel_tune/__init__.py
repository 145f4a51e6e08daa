"""ostrel-tune: the law's parameter set for a turbine, from the turbine's own data."""


class TuneError(Exception):
    """Bad input or a design the law cannot run; the message says where."""
