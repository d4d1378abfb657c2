// Isolated test storage roots.
