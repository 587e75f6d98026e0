// Replaced as soon as the application frame has sources of its own.
