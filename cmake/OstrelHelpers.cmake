# Helpers that keep each library's CMakeLists a few lines long.
#
#   ostrel_add_library(<name> SOURCES ... [DEPS ...])   static library ostrel_<name>
#   brask_add_library(<name> SOURCES ... [DEPS ...])    static library brask_<name>
#   ostrel_add_test(<target> SOURCES ... [DEPS ...])     GoogleTest binary registered with CTest
#   ostrel_add_bench(<name> SOURCES ... [DEPS ...])      Google Benchmark binary in bench/
#   ostrel_add_fuzz(<name> SOURCES ... [DEPS ...])       libFuzzer target in fuzz/

include(GoogleTest)

set(OSTREL_WARNINGS -Wall -Wextra -Wpedantic)
if(OSTREL_WERROR)
  list(APPEND OSTREL_WARNINGS -Werror)
endif()

add_library(ostrel_options INTERFACE)
# Reproducible floating point: no fused multiply-add, no fast-math.
target_compile_options(ostrel_options INTERFACE ${OSTREL_WARNINGS} -ffp-contract=off -fno-fast-math)
target_include_directories(ostrel_options INTERFACE ${PROJECT_SOURCE_DIR}/libs)
target_include_directories(ostrel_options INTERFACE $<$<BOOL:${OSTREL_BENCH}>:${PROJECT_SOURCE_DIR}/bench>)
if(OSTREL_SANITIZE)
  target_compile_options(ostrel_options INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=undefined
                                                  -fno-omit-frame-pointer)
  target_link_options(ostrel_options INTERFACE -fsanitize=address,undefined)
endif()
if(OSTREL_FUZZ)
  target_compile_options(ostrel_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  target_link_options(ostrel_options INTERFACE -fsanitize=address,undefined)
endif()

function(_ostrel_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${target} STATIC ${ARG_SOURCES})
  target_link_libraries(${target} PUBLIC ostrel_options ${ARG_DEPS})
endfunction()

function(ostrel_add_library name)
  _ostrel_library(ostrel_${name} ${ARGN})
endfunction()

function(brask_add_library name)
  _ostrel_library(brask_${name} ${ARGN})
endfunction()

function(ostrel_add_test target)
  if(NOT OSTREL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ostrel_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

function(ostrel_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ostrel_options ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY OSTREL_BENCHES bench_${name})
endfunction()

function(ostrel_add_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ostrel_options ${ARG_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
endfunction()
