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
set(CORVANE_WEBENGINE_TEST_PROPERTIES "")
if(CORVANE_SANITIZE MATCHES "address")
  # libsecret's searches (lsan.supp, secret_item_new_for_dbus_path), for
  # the tests run against a real keyring (corvane_add_test's KEYRING).
  set(CORVANE_LIBSECRET_TEST_PROPERTIES
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::fast_unwind_on_malloc=0")
  # The tests that load the web engine keep two frames of each allocation's
  # stack: the allocation and the code that made it. The engine's entry in
  # lsan.supp then matches only what the engine's own code allocated (and
  # what that holds); a leak made by the program's code, also one called
  # from inside the engine (a signal's slot, an overridden virtual), names
  # the program's function and is reported. (The whole stack of such a
  # report: the case again with malloc_context_size=30 and an lsan.supp
  # without the engine's entry, which would match the deeper frames.)
  # The engine also frees some of its own objects with a sized delete of
  # another size than they were made with, inside its library (Chromium's
  # code, built without the sanitizer): a new-delete-type-mismatch, which no
  # suppression file covers, so these tests turn that one check off.
  set(CORVANE_WEBENGINE_TEST_PROPERTIES
    ENVIRONMENT_MODIFICATION
    "ASAN_OPTIONS=string_append::malloc_context_size=2:new_delete_type_mismatch=0")
endif()
