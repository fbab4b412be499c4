# Shared helpers for the project's targets.

# The program half: plain procedural code that sees only platform/.
# Built without exceptions or run-time type information, as on the device.
function(pelmora_program_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti)
endfunction()

# A device library: modern C++, may include platform/ and device/.
function(pelmora_device_library name)
  add_library(${name} STATIC ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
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
# with CTest one by one. Extra labels go after LABELS.
function(pelmora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  pelmora_link_device(${name} ${T_LIBS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  include(GoogleTest)
  # A hung test fails on its own instead of holding the whole run.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${T_LABELS}" TIMEOUT 120)
endfunction()

# What a test binary links for the device: core, winsys and the simulated
# device (headless screen and simulated network), with the screen's
# failures reported to GoogleTest.
set(PELMORA_SIM_LIBS sim_screen_checks device_sim_screen device_sim_net device_winsys device_core)
