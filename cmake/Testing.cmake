# Unity builds: the libraries and test programs compile their files in batches, so the
# inline and template code they share (GoogleTest, Qt, the stand-ins) is generated once
# per batch instead of once per file. Every file still compiles on its own (M63_UNITY=OFF).
option(M63_UNITY "Compile the libraries and test programs in batches" OFF)
# Extra compile flags of the test programs' own code (the libraries they test keep the
# build type's flags): the sanitizer configuration compiles test code without optimisation,
# which takes a third less time and leaves the code under test as it is.
set(M63_TEST_CODE_FLAGS "" CACHE STRING "Extra compile flags of the test programs' own code")
set(M63_UNITY_BATCH 8 CACHE STRING "Files per unity batch")
# Test programs' files are smaller and share more: larger batches pay off.
set(M63_TEST_UNITY_BATCH 16 CACHE STRING "Files per unity batch of a test program")

# m63_use_unity(<target> [BATCH])
function(m63_use_unity target)
  if(M63_UNITY)
    set(batch ${M63_UNITY_BATCH})
    if(ARGC GREATER 1)
      set(batch ${ARGV1})
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
    # GCC takes the batched files for headers and would warn about every fixture
    # in an anonymous namespace.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# m63_add_test(NAME <target> LABEL <labels...> SOURCES <files...> LIBS <targets...> [SHARDS <n>]
#              [XSERVER [WM] [SCREEN WxHxD]])
# One GoogleTest program, registered with CTest as one test per shard (a process
# per test case costs more than the cases themselves under the sanitizers). Every
# test carries the LABEL labels and runs offscreen with a private configuration folder;
# with XSERVER it runs on a fresh X server of its own (tests/support/with-xserver, no
# clipboard owner), with WM also under a window manager, with SCREEN on a screen of
# that size.
function(m63_add_test)
  cmake_parse_arguments(T "XSERVER;WM" "NAME;SHARDS;SCREEN" "LABEL;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest)
  target_compile_definitions(${T_NAME} PRIVATE M63_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               M63_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_compile_options(${T_NAME} PRIVATE ${M63_TEST_CODE_FLAGS})
  m63_use_pch(${T_NAME} TEST)
  m63_use_unity(${T_NAME} ${M63_TEST_UNITY_BATCH})
  if(NOT T_SHARDS)
    set(T_SHARDS 1)
  endif()
  set(options)
  if(T_XSERVER)
    list(APPEND options XSERVER)
  endif()
  if(T_WM)
    list(APPEND options WM)
  endif()
  if(T_SCREEN)
    list(APPEND options SCREEN ${T_SCREEN})
  endif()
  math(EXPR last "${T_SHARDS} - 1")
  foreach(shard RANGE ${last})
    if(T_SHARDS EQUAL 1)
      m63_add_test_run(NAME ${T_NAME} PROGRAM ${T_NAME} LABEL ${T_LABEL} ${options})
    else()
      m63_add_test_run(NAME ${T_NAME}.${shard} PROGRAM ${T_NAME} LABEL ${T_LABEL} ${options}
                       ENV "GTEST_TOTAL_SHARDS=${T_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
    endif()
  endforeach()
endfunction()

# m63_add_test_run(NAME <test> PROGRAM <target> LABEL <labels...> [XSERVER [WM]]
#                  [SCREEN WxHxD] [ENV <VAR=value...>])
# One CTest run of a test program of m63_add_test, in the tests' environment and
# the one given (a monkey's seeds, a shard), offscreen or on an X server of its own.
function(m63_add_test_run)
  cmake_parse_arguments(R "XSERVER;WM" "NAME;PROGRAM;SCREEN" "LABEL;ENV" ${ARGN})
  set(env "QT_QPA_PLATFORM=offscreen"
          "ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0"
          "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0"
          "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
          ${R_ENV})
  if(R_XSERVER)
    set(wm)
    if(R_WM)
      set(wm --wm)
    endif()
    if(R_SCREEN)
      list(APPEND wm --screen ${R_SCREEN})
    endif()
    add_test(NAME ${R_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with-xserver ${wm}
                                    $<TARGET_FILE:${R_PROGRAM}> --gtest_brief=1)
  else()
    add_test(NAME ${R_NAME} COMMAND ${R_PROGRAM} --gtest_brief=1)
  endif()
  set_tests_properties(${R_NAME} PROPERTIES LABELS "${R_LABEL}" ENVIRONMENT "${env}")
endfunction()

# m63_add_library(<name> DIRS <folders...> [EXCLUDE <regex>] [LIBS <targets...>])
# A static library of every .cpp below the folders; nothing when there is none yet.
function(m63_add_library name)
  cmake_parse_arguments(L "" "EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(L_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${L_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${L_DIRS})
  target_link_libraries(${name} PUBLIC ${L_LIBS})
  m63_use_pch(${name} LIB)
  m63_use_unity(${name})
endfunction()
