// Replaced as the shared code grows.
