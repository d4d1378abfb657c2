# Sourced by the test scripts: the build's time scale, and a wait in its
# terms. ctest gives every test CORVANE_TEST_TIME_SCALE (corvane_test_limit
# in cmake/CorvaneTesting.cmake): a limit written in seconds of the plain
# build is that many times longer under the sanitizers.
time_scale=${CORVANE_TEST_TIME_SCALE:-1}
scaled() { echo $(( $1 * time_scale )); }  # scaled SECONDS
wait_for() {  # wait_for SECONDS CMD...: until CMD holds, at most SECONDS scaled
  local n=$(( $1 * 10 * time_scale )); shift
  for _ in $(seq 1 "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
