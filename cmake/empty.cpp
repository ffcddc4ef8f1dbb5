// A shared library needs at least one source of its own; everything else comes from its parts.
