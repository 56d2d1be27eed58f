// Filled in by the row builders.
