# The fuzz targets in `make test`: a test builds them with clang in
# build/fuzz (the `fuzz` preset), then each runs for the seconds
# fuzz/targets.cmake gives it. A finding fails its test; fuzz/run.sh prints
# what libFuzzer and the sanitizers said and keeps the input.
add_test(NAME fuzz_build
  COMMAND sh -c "cmake --preset fuzz >/dev/null && cmake --build --preset fuzz"
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
# A high cost makes ctest start the build first on a fresh checkout (no
# timings kept yet), so the fuzz runs that need it are not left for the end;
# it compiles on every core, alone. The limit is for a hang: the build takes
# about five minutes of processor time.
set_tests_properties(fuzz_build PROPERTIES FIXTURES_SETUP fuzz_build TIMEOUT 2400 COST 100000
  PROCESSORS ${KESTO_CORES})

function(kesto_fuzz_target name source seconds)
  add_test(NAME ${name}
    COMMAND bash ${CMAKE_SOURCE_DIR}/fuzz/run.sh ${CMAKE_SOURCE_DIR}/build/fuzz ${seconds} ${name})
  # libFuzzer stops itself at the time given; the limit only catches a run
  # that cannot stop (a hang inside the first inputs, before its timer).
  math(EXPR limit "${seconds} * 3 + 120")
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED fuzz_build TIMEOUT ${limit})
endfunction()

include(${CMAKE_SOURCE_DIR}/fuzz/targets.cmake)

# Every fuzzed command with every kind of bad input at every key, and every
# value inside the seeds' records likewise, once, with the fuzzer's checks
# (fuzz/dispatcher/hostile_sweep.cpp); the two passes run side by side, about
# a minute each.
foreach(pass keys fields)
  add_test(NAME fuzz_hostile_${pass}
    COMMAND ${CMAKE_SOURCE_DIR}/build/fuzz/kesto-hostile-sweep ${pass})
  set_tests_properties(fuzz_hostile_${pass} PROPERTIES FIXTURES_REQUIRED fuzz_build TIMEOUT 900
    ENVIRONMENT "ASAN_OPTIONS=quarantine_size_mb=32:detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
endforeach()
