// Replaced by the usage model.
