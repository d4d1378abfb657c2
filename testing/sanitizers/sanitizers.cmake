# Per-test run-time options of the whole-tree sanitizer build that a
# suppression file cannot express (included before the tests are added).

# The address sanitizer walks an allocation's stack by frame pointers, which
# the system libraries do not keep: a stack stops at the first library frame.
# That is fast, and enough for the library noise of lsan.supp that names a
# library; the noise that can only be told apart by a function deeper in the
# stack needs the full walk through the libraries' unwind tables, which is
# slow (TLS handshakes take seconds), so only the tests that meet that noise
# have it.
set(CORVANE_LIBSECRET_TEST_PROPERTIES "")
if(CORVANE_SANITIZE MATCHES "address")
  # libsecret's searches (lsan.supp, secret_item_new_for_dbus_path), for
  # the tests run against a real keyring (corvane_add_test's KEYRING).
  set(CORVANE_LIBSECRET_TEST_PROPERTIES
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
endif()
