# Writes a man page from a program's own --help, so the page never disagrees with the program.
# cmake -DPROGRAM=path -DNAME=name -DSECTION=8 -DSUMMARY="one line" -DSEEALSO="a(1)" -DOUT=file -P manpage.cmake
execute_process(COMMAND "${PROGRAM}" --help OUTPUT_VARIABLE help ERROR_VARIABLE err RESULT_VARIABLE rc)
if(help STREQUAL "")
  set(help "${err}") # some programs print their usage on the error stream
endif()
if(help STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} --help printed nothing")
endif()
# roff: a backslash is an escape, and a line starting with a dot or quote is a request.
string(REPLACE "\\" "\\e" help "${help}")
# A bare "-" may come out as a typographic hyphen; options must stay typeable.
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(TOUPPER "${NAME}" upper)
set(page ".TH ${upper} ${SECTION} \"\" \"VIRud\" \"VIRud\"\n.SH NAME\n${NAME} \\- ${SUMMARY}\n.SH DESCRIPTION\n")
string(APPEND page "The text below is the program's own \\fB\\-\\-help\\fR.\n.PP\n.nf\n${help}\n.fi\n")
if(SEEALSO)
  string(APPEND page ".SH SEE ALSO\n${SEEALSO}\n")
endif()
file(WRITE "${OUT}" "${page}")
