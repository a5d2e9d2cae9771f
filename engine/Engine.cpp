// Placeholder translation unit until the engine's sources land.
