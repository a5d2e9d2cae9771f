// Placeholder translation unit until the core's sources land.
