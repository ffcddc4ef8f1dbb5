# Debian packages of an installed build (make package, or cpack -G DEB in a build):
#   liborvutil4, libzelmmake4  the shared libraries
#   orvkit-dev                 headers, development links, pkg-config and CMake files
#   orvkit-tools               the programs and their manual pages
# Their dependencies on system libraries come from dpkg-shlibdeps.
set(ORV_PACKAGE_MAINTAINER "ORV video tool kit maintainers <orvkit@orv-video-tools.example>"
    CACHE STRING "Maintainer named in the Debian packages")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvkit)
set(CPACK_PACKAGE_VENDOR "ORV video tool kit")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ORV_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENTS_ALL liborvutil libzelmmake development programs)

foreach(library orvutil zelmmake)
  string(TOUPPER lib${library} component)
  set(CPACK_DEBIAN_${component}_PACKAGE_NAME lib${library}${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_${component}_PACKAGE_SECTION libs)
endforeach()
set(CPACK_DEBIAN_LIBORVUTIL_DESCRIPTION
    "ORV video tool kit utility library\n Palette-video decoding, transform audio, buffered files and helpers.")
set(CPACK_DEBIAN_LIBZELMMAKE_DESCRIPTION
    "ORV video tool kit encoder library\n Compressed-video encoding and the transform-audio encoder.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME orvkit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS liborvutil libzelmmake)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "ORV video tool kit development files\n Headers (<orv/...>), pkg-config files and the CMake package orvkit.")

set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME orvkit-tools)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION
    "ORV video tool kit programs\n The player VexPly and the command-line tools that make and convert movies.")

include(CPack)
