# m63_add_test(NAME <target> LABEL <label> SOURCES <files...> LIBS <targets...>)
# One GoogleTest program; every test in it carries LABEL and runs offscreen
# with a private configuration folder.
function(m63_add_test)
  cmake_parse_arguments(T "" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE M63_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                               M63_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${T_NAME}
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS ${T_LABEL}
               ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1:detect_odr_violation=0;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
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
endfunction()
