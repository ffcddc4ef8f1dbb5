# orv_subsystem(NAME SOURCES... [LINKS libs...])
# A subsystem's static library, position independent so the shared deliverables can
# take it whole. Its users get the public headers only; the source tree is its own
# include path, so what it uses of another subsystem it must name in LINKS.
function(orv_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/include PRIVATE ${CMAKE_SOURCE_DIR})
  if(ARG_LINKS)
    target_link_libraries(${name} PUBLIC ${ARG_LINKS})
  endif()
endfunction()

# orv_test(NAME SOURCES... LINKS libs...)
# One GoogleTest program, its cases discovered into CTest.
function(orv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/include ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "ORV_PROFILE=${CMAKE_BINARY_DIR}/tests/no-profile.ini")
endfunction()

# orv_add_folders(DIR)
# Adds every folder below DIR that has a CMakeLists.txt; folders without one are
# searched further, so tests/, bench/ and fuzz/ can mirror the source tree.
function(orv_add_folders dir)
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child})
      if(EXISTS ${child}/CMakeLists.txt)
        add_subdirectory(${child})
      else()
        orv_add_folders(${child})
      endif()
    endif()
  endforeach()
endfunction()
