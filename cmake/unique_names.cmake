# Fails the configuration when two C++ sources of the tree share a file
# name: a name has to lead to its one file, in a backtrace, a compiler's
# message or a search. The tracked files where the tree is a git work tree;
# otherwise (a source tarball) every source below the top but build trees.
find_package(Git QUIET)
set(pelmora_sources "")
if(GIT_FOUND AND EXISTS ${PROJECT_SOURCE_DIR}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} ls-files -- "*.cpp" "*.h"
                  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE listed RESULT_VARIABLE failed
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REPLACE "\n" ";" pelmora_sources "${listed}")
  endif()
endif()
if(NOT pelmora_sources)
  file(GLOB_RECURSE pelmora_sources RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/*.h)
  list(FILTER pelmora_sources EXCLUDE REGEX "(^|/)(build[^/]*|obj-[^/]*|CMakeFiles|debian|\\.[^/]+)/")
endif()
set(repeated "")
foreach(path ${pelmora_sources})
  get_filename_component(name ${path} NAME)
  if(DEFINED pelmora_source_${name})
    string(APPEND repeated "\n  ${pelmora_source_${name}} and ${path}")
  else()
    set(pelmora_source_${name} ${path})
  endif()
endforeach()
if(repeated)
  message(FATAL_ERROR "Two sources share a file name; give one a name of its own:${repeated}")
endif()
