// Loopback HTTPS server for tests.
