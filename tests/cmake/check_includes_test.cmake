# cmake/check_includes.cmake on one-line files, with the folders the build
# gives each half: each line must get the verdict written beside it.
#   cmake -DDEVICE_FORBIDDEN=... -DPROGRAM_ALLOWED=... -DWORK=dir -DSCRIPT=check_includes.cmake -P <this file>

# verdict|line, for a file of the device half.
set(device_cases
  "refused|#include \"app/globals.h\""
  "refused|#include <app/globals.h>"
  "refused|  #  include <ui/panel.h>"
  "refused|#include \"../../app/globals.h\""
  "refused|#include \"device/../app/globals.h\""
  "refused|#include <device/net/../../res/strings.h>"
  "refused|#include \"startup/readout_text.h\""
  "refused|#include <startup/readout_text.h>"
  "passes|#include \"device/net/adapter.h\""
  "passes|#include \"platform/windows.h\""
  "passes|#include <sys/socket.h>"
  "passes|#include <vector>"
  "passes|#include \"apps/x.h\"")
# verdict|line, for a file of the program half.
set(program_cases
  "passes|#include \"app/globals.h\""
  "passes|#include \"platform/windows.h\""
  "passes|#include <string.h>"
  "refused|#include \"device/net/adapter.h\""
  "refused|#include <device/net/adapter.h>"
  "refused|#include \"app/../device/core/heap.h\""
  "refused|#include <../device/core/heap.h>"
  "refused|#include \"globals.h\""
  "refused|#include \"app/sub/globals.h\""
  "refused|#include \"startup/readout_text.h\"")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(wrong "")
set(n 0)
foreach(half device program)
  if(half STREQUAL device)
    set(rule "-DFORBIDDEN=${DEVICE_FORBIDDEN}")
  else()
    set(rule "-DALLOWED=${PROGRAM_ALLOWED}")
  endif()
  foreach(case IN LISTS ${half}_cases)
    string(FIND "${case}" "|" bar)
    string(SUBSTRING "${case}" 0 ${bar} expected)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${case}" ${start} -1 line)
    math(EXPR n "${n} + 1")
    set(file ${WORK}/case${n}.cpp)
    file(WRITE ${file} "${line}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} "${rule}" -DWHAT=checked -DFILES=${file} -P ${SCRIPT}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_QUIET)
    if(result EQUAL 0)
      set(verdict passes)
    else()
      set(verdict refused)
    endif()
    if(NOT verdict STREQUAL expected)
      string(APPEND wrong "\n  ${half}: ${line}: ${verdict}, not ${expected}")
    endif()
  endforeach()
endforeach()
if(wrong)
  message(FATAL_ERROR "check_includes.cmake gave the wrong verdict:${wrong}")
endif()
message(STATUS "${n} lines, each with its verdict")
