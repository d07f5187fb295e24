# Writes what the build makes from the host's option table, with the host
# just built:
#   cmake -DHOST=mbrtu-host -DWHAT=man-options -DPAGE=doc/man/mbrtu-host.1 -DOUT=FILE -P option_docs.cmake
#     the man page, its option list written in place of the line that holds @OPTIONS@
#   cmake -DHOST=mbrtu-host -DWHAT=complete-bash -DOUT=FILE -P option_docs.cmake
#     the bash completion
execute_process(COMMAND "${HOST}" --generate "${WHAT}" OUTPUT_VARIABLE text RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${HOST} --generate ${WHAT} failed (${status})")
endif()
if(PAGE)
  file(READ "${PAGE}" page)
  string(FIND "${page}" "@OPTIONS@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${PAGE} has no line with @OPTIONS@ for the option list")
  endif()
  # The whole line that holds the mark gives way to the list.
  string(SUBSTRING "${page}" 0 ${at} before)
  string(FIND "${before}" "\n" start REVERSE)
  math(EXPR start "${start} + 1")
  string(SUBSTRING "${page}" 0 ${start} before)
  string(SUBSTRING "${page}" ${at} -1 after)
  string(FIND "${after}" "\n" end)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${after}" ${end} -1 after)
  set(text "${before}${text}${after}")
endif()
file(WRITE "${OUT}" "${text}")
