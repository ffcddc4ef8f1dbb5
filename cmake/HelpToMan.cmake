# Writes a manual page (roff, section 1) whose description is the program's own usage
# text, word for word.
#   cmake -DNAME=prog -DSUMMARY=text -DVERSION=4.0 -DPROGRAM=path [-DARGUMENT=--help]
#         -DOUTPUT=prog.1 -P HelpToMan.cmake
execute_process(COMMAND ${PROGRAM} ${ARGUMENT}
                OUTPUT_VARIABLE usage RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR usage STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT} printed no usage text (status ${status})")
endif()

# roff reads a backslash as an escape, a line starting with a dot or an apostrophe as
# a request (\& in front makes it plain text), and a bare - as a hyphen that may not
# come out as the minus an option needs.
string(REPLACE "\r" "" usage "${usage}")
string(REPLACE "\\" "\\e" usage "${usage}")
string(REPLACE "-" "\\-" usage "${usage}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" usage "${usage}")
string(REGEX REPLACE "\n+$" "" usage "${usage}")
string(TOUPPER "${NAME}" title)

file(WRITE ${OUTPUT}.tmp
".TH ${title} 1 \"\" \"orvkit ${VERSION}\" \"User Commands\"
.SH NAME
${NAME} \\- ${SUMMARY}
.SH DESCRIPTION
.nf
${usage}
.fi
")
file(RENAME ${OUTPUT}.tmp ${OUTPUT})
