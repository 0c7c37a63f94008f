// Replaced by the fake host.
