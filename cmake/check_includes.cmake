# Fails when a file includes a header of this tree in a way its half may
# not. Run by the build (cmake/pelmora.cmake), in one of two ways:
#   -DALLOWED="platform;app;..."  the program half: only "folder/file.h"
#       with folder one of these, nothing with "..", nothing of device/;
#   -DFORBIDDEN="app;ui;..."      the device half: nothing of these folders.
#   cmake ... -DWHAT="text for the message" -DFILES="/src/x.h;..." -P <this file>
list(JOIN ALLOWED "|" allowed)
list(JOIN FORBIDDEN "|" forbidden)
set(failures "")
foreach(file ${FILES})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${file})
  foreach(line ${includes})
    set(wrong FALSE)
    if(line MATCHES "\"([^\"]*)\"")
      set(header ${CMAKE_MATCH_1})
      if(allowed AND NOT header MATCHES "^(${allowed})/[^/]+\\.h$")
        set(wrong TRUE)
      elseif(forbidden AND header MATCHES "^(${forbidden})/")
        set(wrong TRUE)
      endif()
    elseif(allowed AND line MATCHES "<([^>]*)>" AND CMAKE_MATCH_1 MATCHES "(^|/)\\.\\.(/|$)|^device/")
      set(wrong TRUE)
    endif()
    if(wrong)
      string(APPEND failures "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${WHAT}:${failures}")
endif()
