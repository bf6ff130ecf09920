# The record printing and the argument parser are compiled into the unit
# tests; the process tests run the built executables, whose paths they get here.
set(LUMARO_CLI_DIR ${CMAKE_SOURCE_DIR}/cli)
foreach(t test_cli_records_json_test test_cli_args_test)
  if(TARGET ${t})
    target_sources(${t} PRIVATE ${LUMARO_CLI_DIR}/RecordJson.cpp ${LUMARO_CLI_DIR}/CliArgs.cpp)
    target_include_directories(${t} PRIVATE ${LUMARO_CLI_DIR})
  endif()
endforeach()

# Every process test (pty_*.cpp) gets the paths of the built executables and
# of the shared test data.
file(GLOB LUMARO_CLI_PROCESS_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/cli/pty_*.cpp)
foreach(src ${LUMARO_CLI_PROCESS_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(t test_cli_${name})
  if(TARGET ${t} AND TARGET lumaro-cli)
    target_include_directories(${t} PRIVATE ${LUMARO_CLI_DIR})
    target_sources(${t} PRIVATE ${LUMARO_CLI_DIR}/RecordJson.cpp)
    target_compile_definitions(${t} PRIVATE LUMARO_CLI_PATH="$<TARGET_FILE:lumaro-cli>"
      LUMARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/link/data")
    add_dependencies(${t} lumaro-cli)
    if(TARGET qor-sim)
      target_compile_definitions(${t} PRIVATE QOR_SIM_PATH="$<TARGET_FILE:qor-sim>")
      add_dependencies(${t} qor-sim)
    endif()
  endif()
endforeach()
