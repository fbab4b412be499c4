# Fails when a file of the program half includes a header of its own tree
# other than as "folder/file.h" with folder one of FOLDERS (platform/ and the
# program's folders), e.g. "device/net/adapters.h", "../device/...", or a
# bare "file.h". Run by the build (cmake/pelmora.cmake):
#   cmake -DFOLDERS="platform;app;..." -DFILES="/src/app/app.h;..." -P <this file>
list(JOIN FOLDERS "|" allowed)
set(failures "")
foreach(file ${FILES})
  file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown ${CMAKE_CURRENT_LIST_DIR}/.. ${file})
  foreach(line ${includes})
    if(line MATCHES "\"([^\"]*)\"")
      if(NOT CMAKE_MATCH_1 MATCHES "^(${allowed})/[^/]+\\.h$")
        string(APPEND failures "\n  ${shown}: ${line}")
      endif()
    elseif(line MATCHES "<([^>]*)>" AND CMAKE_MATCH_1 MATCHES "(^|/)\\.\\.(/|$)|^device/")
      string(APPEND failures "\n  ${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(failures)
  message(FATAL_ERROR "The program includes only platform/ and its own folders, "
                      "spelled \"folder/file.h\":${failures}")
endif()
