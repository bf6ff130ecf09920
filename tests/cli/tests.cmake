# The record printing and the argument parser are compiled into the unit
# tests; the process tests run the built executables, whose paths they get here.
set(LUMARO_CLI_DIR ${CMAKE_SOURCE_DIR}/cli)
foreach(t test_cli_records_json_test test_cli_args_test)
  if(TARGET ${t})
    target_sources(${t} PRIVATE ${LUMARO_CLI_DIR}/RecordJson.cpp ${LUMARO_CLI_DIR}/CliArgs.cpp)
    target_include_directories(${t} PRIVATE ${LUMARO_CLI_DIR})
  endif()
endforeach()

if(TARGET test_cli_pty_cli_test AND TARGET lumaro-cli)
  target_include_directories(test_cli_pty_cli_test PRIVATE ${LUMARO_CLI_DIR})
  target_sources(test_cli_pty_cli_test PRIVATE ${LUMARO_CLI_DIR}/RecordJson.cpp)
  target_compile_definitions(test_cli_pty_cli_test PRIVATE LUMARO_CLI_PATH="$<TARGET_FILE:lumaro-cli>")
  add_dependencies(test_cli_pty_cli_test lumaro-cli)
  if(TARGET qor-sim)
    target_compile_definitions(test_cli_pty_cli_test PRIVATE QOR_SIM_PATH="$<TARGET_FILE:qor-sim>")
    add_dependencies(test_cli_pty_cli_test qor-sim)
  endif()
endif()

# The log commands as processes, compared with the golden log files.
if(TARGET test_cli_pty_cli_logs_test AND TARGET lumaro-cli)
  target_compile_definitions(test_cli_pty_cli_logs_test PRIVATE LUMARO_CLI_PATH="$<TARGET_FILE:lumaro-cli>")
  add_dependencies(test_cli_pty_cli_logs_test lumaro-cli)
endif()
