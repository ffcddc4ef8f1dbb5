set(ORV_CMAKE_DIR ${CMAKE_CURRENT_LIST_DIR})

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

# orv_split_debug(TARGET)
# Moves the debug information and the symbol table of a program or shared library into
# TARGET.debug beside it and leaves a link to that file, as Debian's packaging does:
# the deliverables carry no debug sections whatever the build type (so vexpack copies a
# lean player), while debuggers still find everything. ORV_SPLIT_DEBUG=OFF keeps the
# information in place, for a distribution that splits it itself; sanitizer and fuzzing
# builds keep it too, for their stack traces.
function(orv_split_debug target)
  if(NOT ORV_SPLIT_DEBUG OR NOT CMAKE_OBJCOPY OR NOT CMAKE_READELF OR ORV_SANITIZE OR ORV_FUZZ)
    return()
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY}
            -DREADELF=${CMAKE_READELF} -P ${ORV_CMAKE_DIR}/SplitDebug.cmake
    VERBATIM)
endfunction()

# orv_program(NAME SUMMARY text [USAGE_PROGRAM target])
# Marks a program as a deliverable: it is installed, its debug information is split
# off, and its manual page is made from what `NAME --help` prints (or what the target
# USAGE_PROGRAM prints, for a program without --help), so that the two always say the
# same. SUMMARY is the page's one-line description.
function(orv_program name)
  cmake_parse_arguments(ARG "" "SUMMARY;USAGE_PROGRAM" "" ${ARGN})
  if(NOT ARG_SUMMARY)
    message(FATAL_ERROR "orv_program(${name}): a SUMMARY line is needed for the manual page")
  endif()
  orv_split_debug(${name})
  install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  if(ORV_FUZZ)
    return()
  endif()
  if(ARG_USAGE_PROGRAM)
    set(usage -DPROGRAM=$<TARGET_FILE:${ARG_USAGE_PROGRAM}>)
  else()
    set(ARG_USAGE_PROGRAM ${name})
    set(usage -DPROGRAM=$<TARGET_FILE:${name}> -DARGUMENT=--help)
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/man1/${name}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DNAME=${name} -DSUMMARY=${ARG_SUMMARY} -DVERSION=${PROJECT_VERSION}
            ${usage} -DOUTPUT=${page} -P ${ORV_CMAKE_DIR}/HelpToMan.cmake
    DEPENDS ${name} ${ARG_USAGE_PROGRAM} ${ORV_CMAKE_DIR}/HelpToMan.cmake
    COMMENT "Manual page of ${name}" VERBATIM)
  add_custom_target(${name}_man ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
endfunction()
