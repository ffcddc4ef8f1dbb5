# Moves the debug information and the symbol table of FILE into FILE.debug and links
# the file to it. A file that already has the link was split before and is left alone:
# the step can run again without a new link (a shared library's version links are
# remade after it), and splitting twice would leave an empty FILE.debug.
#   cmake -DFILE=path -DOBJCOPY=objcopy -DREADELF=readelf -P SplitDebug.cmake
execute_process(COMMAND ${READELF} -S ${FILE} OUTPUT_VARIABLE sections COMMAND_ERROR_IS_FATAL ANY)
if(sections MATCHES "\\.gnu_debuglink")
  return()
endif()
execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${FILE} ${FILE}.debug COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-unneeded --add-gnu-debuglink=${FILE}.debug ${FILE}
                COMMAND_ERROR_IS_FATAL ANY)
