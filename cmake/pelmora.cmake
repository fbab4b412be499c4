# Shared helpers for the project's targets.

# The folders the program half sees: platform/ and its own. Its include
# folder (program_include/ in the build tree) holds links to them and
# nothing else, so an include of device/ does not compile, and
# check_includes.cmake fails the build on any other way out.
set(PELMORA_PROGRAM_FOLDERS platform app ui adapters report caltime res)
set(PELMORA_PROGRAM_INCLUDE ${PROJECT_BINARY_DIR}/program_include)
file(MAKE_DIRECTORY ${PELMORA_PROGRAM_INCLUDE})
foreach(folder ${PELMORA_PROGRAM_FOLDERS})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${PELMORA_PROGRAM_INCLUDE}/${folder} SYMBOLIC)
endforeach()
# What the device half never includes: the program's own folders, and the
# start-up, which sits atop both halves.
set(PELMORA_DEVICE_FORBIDDEN ${PELMORA_PROGRAM_FOLDERS} startup)
list(REMOVE_ITEM PELMORA_DEVICE_FORBIDDEN platform)

# Makes library name depend on checking the includes of files against a
# rule of check_includes.cmake (RULE ALLOWED|FORBIDDEN, then its folders).
function(pelmora_check_includes name what rule folders files)
  set(checked ${CMAKE_CURRENT_BINARY_DIR}/${name}_includes.checked)
  add_custom_command(OUTPUT ${checked}
    COMMAND ${CMAKE_COMMAND} "-D${rule}=${folders}" "-DWHAT=${what}" "-DFILES=${files}"
            -P ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${checked}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of ${name}"
    VERBATIM)
  add_custom_target(${name}_includes DEPENDS ${checked})
  add_dependencies(${name} ${name}_includes)
endfunction()

# The program half: plain procedural code that sees only platform/ and its
# own folders. Built without exceptions or run-time type information, as on
# the device.
function(pelmora_program_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PRIVATE ${PELMORA_PROGRAM_INCLUDE})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)

  list(TRANSFORM PELMORA_PROGRAM_FOLDERS PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE folders)
  list(TRANSFORM folders APPEND /*.h OUTPUT_VARIABLE headers)
  list(TRANSFORM folders APPEND /*.cpp OUTPUT_VARIABLE sources)
  file(GLOB program_files CONFIGURE_DEPENDS ${headers} ${sources})
  pelmora_check_includes(${name} "The program includes only platform/ and its own folders, spelled \"folder/file.h\""
                         ALLOWED "${PELMORA_PROGRAM_FOLDERS}" "${program_files}")
endfunction()

# A device library: modern C++, may include platform/ and device/, never
# the program (only the binary's start-up, startup/, sees both halves).
function(pelmora_device_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  file(GLOB_RECURSE device_files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  pelmora_check_includes(${name} "The device includes no header of the program"
                         FORBIDDEN "${PELMORA_DEVICE_FORBIDDEN}" "${device_files}")
endfunction()

# Links a binary against libraries that refer to each other (the program
# calls the platform, the platform's start-up calls WinMain, winsys calls the
# screen backend): one group, rescanned until nothing is left unresolved.
function(pelmora_link_device target)
  list(JOIN ARGN "," libs)
  target_link_libraries(${target} PRIVATE "$<LINK_GROUP:RESCAN,${libs}>")
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
endfunction()

# A GoogleTest binary over the given libraries; its tests are registered
# with CTest one by one, labelled by the label after LABELS.
function(pelmora_test name)
  cmake_parse_arguments(T "" "LABELS" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABELS)
    message(FATAL_ERROR "pelmora_test(${name}) needs a label: LABELS <area>")
  endif()
  # One pattern for every test binary: <area>[_<what>]_test.
  if(NOT name MATCHES "^[a-z]+(_[a-z]+)*_test$")
    message(FATAL_ERROR "pelmora_test(${name}): a test binary is named <area>[_<what>]_test")
  endif()
  add_executable(${name} ${T_SOURCES})
  pelmora_link_device(${name} ${T_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  # A hung test fails on its own instead of holding the whole run. A case
  # of a parameterised test is named by test::CaseName (tests/case_name.h)
  # alone, without the parameter's text after it.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
                       PROPERTIES LABELS "${T_LABELS}" TIMEOUT 120)
endfunction()

# What a test binary links for the device: core, winsys and the simulated
# device (headless screen and simulated network), with the screen's
# failures reported to GoogleTest.
set(PELMORA_SIM_LIBS sim_screen_checks device_sim_screen device_sim_net device_winsys device_core)
