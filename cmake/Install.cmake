# What `cmake --install` puts where (GNU layout under the prefix):
#   bin/                      the programs (each marked with orv_program), share/man/man1 their pages
#   lib*/liborvutil.so.4, libzelmmake.so.4 and their development links
#   include/orv/              every public header: #include <orv/vexor.h>
#   lib*/pkgconfig/           orvutil.pc, zelmmake.pc
#   lib*/cmake/orvkit/        find_package(orvkit CONFIG): orvkit::orvutil, orvkit::zelmmake
# Every library part and header is covered as it is added; nothing here names them.
include(CMakePackageConfigHelpers)

set(ORV_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvkit)

foreach(library orvutil zelmmake)
  install(TARGETS ${library} EXPORT orvkitTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT lib${library}
                  NAMELINK_COMPONENT development)
endforeach()

file(GLOB ORV_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/include/*.h)
install(FILES ${ORV_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orv COMPONENT development)

install(EXPORT orvkitTargets NAMESPACE orvkit:: DESTINATION ${ORV_CMAKE_PACKAGE_DIR}
        COMPONENT development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/orvkitConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/cmake/orvkitConfig.cmake
                              INSTALL_DESTINATION ${ORV_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/cmake/orvkitConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/cmake/orvkitConfig.cmake ${CMAKE_BINARY_DIR}/cmake/orvkitConfigVersion.cmake
        DESTINATION ${ORV_CMAKE_PACKAGE_DIR} COMPONENT development)

# pkg-config files name the prefix the kit is installed to, which `cmake --install
# --prefix` may change after configuring: the prefix is filled in at install time.
set(ORV_PC_PREFIX "@ORV_INSTALL_PREFIX@")
foreach(dir INCLUDEDIR LIBDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(ORV_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(ORV_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(ORV_PC_DESCRIPTION_orvutil "ORV video tool kit utility library: palette-video decoding, transform audio, files")
set(ORV_PC_DESCRIPTION_zelmmake "ORV video tool kit encoder library")
foreach(library orvutil zelmmake)
  set(ORV_PC_NAME ${library})
  set(ORV_PC_DESCRIPTION ${ORV_PC_DESCRIPTION_${library}})
  configure_file(${CMAKE_CURRENT_LIST_DIR}/orvkit.pc.in ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc.in @ONLY)
  install(CODE "set(ORV_INSTALL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
                configure_file(\"${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc.in\"
                               \"${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc\" @ONLY)"
          COMPONENT development)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${library}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
          COMPONENT development)
endforeach()
