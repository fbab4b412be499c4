# Fails when a file includes a header of this tree in a way its half may
# not. Run by the build (cmake/pelmora.cmake), in one of two ways:
#   -DALLOWED="platform;app;..."  the program half: only "folder/file.h"
#       with folder one of these, nothing of device/;
#   -DFORBIDDEN="app;ui;..."      the device half: nothing of these folders,
#       in quotes or angle brackets alike.
# Neither half names a header through "..": the path would lead anywhere.
#   cmake ... -DWHAT="text for the message" -DFILES="/src/x.h;..." -P <this file>
list(JOIN ALLOWED "|" allowed)
list(JOIN FORBIDDEN "|" forbidden)
set(failures "")
foreach(file ${FILES})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${file})
  foreach(line ${includes})
    set(wrong FALSE)
    if(line MATCHES "include[ \t]*([\"<])([^\">]*)[\">]")
      set(delimiter "${CMAKE_MATCH_1}")
      set(header "${CMAKE_MATCH_2}")
      if(header MATCHES "(^|/)\\.\\.(/|$)")
        set(wrong TRUE)
      elseif(allowed AND delimiter STREQUAL "\"" AND NOT header MATCHES "^(${allowed})/[^/]+\\.h$")
        set(wrong TRUE)
      elseif(allowed AND header MATCHES "^device/")
        set(wrong TRUE)
      elseif(forbidden AND header MATCHES "^(${forbidden})/")
        set(wrong TRUE)
      endif()
    endif()
    if(wrong)
      string(APPEND failures "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "${WHAT}:${failures}")
endif()
