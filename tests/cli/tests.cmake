# The process tests run the built executables, whose paths they get here.
set(LUMARO_CLI_DIR ${CMAKE_SOURCE_DIR}/cli)
# Every cli test is built with the command line's own sources (all but main()).
file(GLOB LUMARO_CLI_SOURCES CONFIGURE_DEPENDS ${LUMARO_CLI_DIR}/*.cpp)
list(FILTER LUMARO_CLI_SOURCES EXCLUDE REGEX "/main\\.cpp$")
file(GLOB LUMARO_CLI_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/*.cpp)
foreach(src ${LUMARO_CLI_TESTS})
  get_filename_component(name ${src} NAME_WE)
  if(TARGET test_cli_${name})
    target_sources(test_cli_${name} PRIVATE ${LUMARO_CLI_SOURCES})
    # The history's samples and its PostgreSQL fixture, for the tests of
    # the commands that read the history.
    target_include_directories(test_cli_${name} PRIVATE ${LUMARO_CLI_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/history)
    target_compile_definitions(test_cli_${name} PRIVATE PG_BIN_DIR="${LUMARO_PG_BIN_DIR}")
  endif()
endforeach()

# Every process test (pty_*.cpp) gets the paths of the built executables and
# of the shared test data.
file(GLOB LUMARO_CLI_PROCESS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/pty_*.cpp)
foreach(src ${LUMARO_CLI_PROCESS_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(t test_cli_${name})
  if(TARGET ${t} AND TARGET lumaro-cli)
    target_compile_definitions(${t} PRIVATE LUMARO_CLI_PATH="$<TARGET_FILE:lumaro-cli>"
      LUMARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/link/data")
    add_dependencies(${t} lumaro-cli)
    if(TARGET qor-sim)
      target_compile_definitions(${t} PRIVATE QOR_SIM_PATH="$<TARGET_FILE:qor-sim>")
      add_dependencies(${t} qor-sim)
    endif()
  endif()
endforeach()

# The history's commands seed their history files with the history's samples
# and sync to a PostgreSQL server of their own.
if(TARGET test_cli_pty_cli_restore_test)
  target_include_directories(test_cli_pty_cli_restore_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/history)
  target_compile_definitions(test_cli_pty_cli_restore_test PRIVATE PG_BIN_DIR="${LUMARO_PG_BIN_DIR}")
endif()
