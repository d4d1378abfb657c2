// Replaced by the shell services.
