// Replaced by the storage context.
