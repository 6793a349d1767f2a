# Precompiled headers: one for the libraries (built by the first library that asks,
# reused by the rest) and one for the test programs (built by test_pch, reused by
# every test). A reusing target must be compiled with the same flags as the host,
# so the library header is built position-independent and the test header as for
# executables (-fPIE).
option(M63_PCH "Precompile the common headers" ON)

set(M63_PCH_DIR ${CMAKE_SOURCE_DIR}/cmake/pch)

# m63_use_pch(<target> LIB|TEST)
function(m63_use_pch target kind)
  if(NOT M63_PCH)
    return()
  endif()
  if(kind STREQUAL "LIB")
    get_property(host GLOBAL PROPERTY M63_PCH_LIB_HOST)
    if(host)
      target_precompile_headers(${target} REUSE_FROM ${host})
    else()
      target_precompile_headers(${target} PRIVATE ${M63_PCH_DIR}/Common.h)
      set_property(GLOBAL PROPERTY M63_PCH_LIB_HOST ${target})
    endif()
  else()
    if(NOT TARGET test_pch)
      add_library(test_pch OBJECT ${M63_PCH_DIR}/TestPch.cpp)
      set_target_properties(test_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
      # The same flags as the test programs that reuse its header.
      target_compile_options(test_pch PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE} ${M63_TEST_CODE_FLAGS})
      target_link_libraries(test_pch PRIVATE platform GTest::gtest)
      target_include_directories(test_pch PRIVATE ${M63_PCH_DIR})
      target_compile_definitions(test_pch PRIVATE M63_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                                  M63_BINARY_DIR="${CMAKE_BINARY_DIR}")
      target_precompile_headers(test_pch PRIVATE ${M63_PCH_DIR}/Tests.h)
    endif()
    target_precompile_headers(${target} REUSE_FROM test_pch)
  endif()
endfunction()
