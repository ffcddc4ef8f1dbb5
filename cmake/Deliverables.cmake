# The two shared libraries. Each takes its subsystems' static libraries whole; symbols
# are hidden by default and the public headers mark what is exported. Both libraries
# bind their own calls to their own definitions (-Bsymbolic), so a program that loads
# both never has one library's file layer allocate through the other's memory functions.
# The soname follows the project's major version; each library's exports carry a version
# node of their own (its version script), so programs linked today keep finding them.

function(orv_shared_library name)
  cmake_parse_arguments(ARG "" "VERSION_SCRIPT" "WHOLE;LINKS" ${ARGN})
  add_library(${name} SHARED ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                            $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  set_target_properties(${name} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  set(archives)
  foreach(part ${ARG_WHOLE})
    list(APPEND archives $<TARGET_FILE:${part}>)
  endforeach()
  add_dependencies(${name} ${ARG_WHOLE})
  # The parts whole, then the parts again for what they need themselves (system
  # libraries); the second mention pulls in nothing twice.
  target_link_libraries(${name} PRIVATE -Wl,--whole-archive ${archives} -Wl,--no-whole-archive
                        ${ARG_WHOLE} ${ARG_LINKS})
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic)
  if(NOT ORV_SANITIZE AND NOT ORV_FUZZ)
    # Sanitizer runtimes are resolved by the program, so only plain builds can insist
    # that the library needs nothing it does not name.
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  if(ARG_VERSION_SCRIPT)
    target_link_options(${name} PRIVATE -Wl,--version-script=${ARG_VERSION_SCRIPT})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${ARG_VERSION_SCRIPT})
  endif()
  orv_split_debug(${name})
endfunction()

set(ORVUTIL_PARTS orv_filetimer orv_core orv_mem_heap orv_platform
    orv_audio_common orv_audio_dec orv_audio_enc orv_vexdec orv_huff orv_status orv_input orv_sound_chunks orv_csfile
    orv_picture orv_palette orv_zelm_format orv_zelm_yuv orv_zelm_dec
    orv_avi orv_quicktime orv_stills orv_flic orv_gfile orv_ogfile)
orv_shared_library(orvutil WHOLE ${ORVUTIL_PARTS}
                   VERSION_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/orvutil.map)

set(ZELMMAKE_PARTS orv_filetimer orv_mem_hooks orv_platform orv_audio_common orv_audio_enc
    orv_zelm_format orv_zelm_analysis orv_zelm_enc)
orv_shared_library(zelmmake WHOLE ${ZELMMAKE_PARTS}
                   VERSION_SCRIPT ${CMAKE_SOURCE_DIR}/cmake/zelmmake.map)

# VexPly answers no --help (its switches are slashes): its manual page is the usage
# message it shows, printed by this small program from the same texts.
add_executable(vexply_usage ${CMAKE_SOURCE_DIR}/cmake/vexply_usage.cpp)
target_include_directories(vexply_usage PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(vexply_usage PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/man)
