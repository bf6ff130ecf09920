# A second program that records, for the tests of several processes on one
# history file and of kills at random moments.
add_executable(history-test-writer ${CMAKE_CURRENT_SOURCE_DIR}/history/helpers/history_writer.cpp)
target_include_directories(history-test-writer PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/history)
target_link_libraries(history-test-writer PRIVATE history device)
# The PostgreSQL server programs (initdb, pg_ctl) of the newest installed
# version, for the tests that start a server of their own.
file(GLOB LUMARO_PG_CTLS /usr/lib/postgresql/*/bin/pg_ctl)
list(SORT LUMARO_PG_CTLS COMPARE NATURAL)
if(LUMARO_PG_CTLS)
  list(GET LUMARO_PG_CTLS -1 LUMARO_PG_CTL)
  get_filename_component(LUMARO_PG_BIN_DIR ${LUMARO_PG_CTL} DIRECTORY)
else()
  set(LUMARO_PG_BIN_DIR /usr/lib/postgresql/15/bin)
endif()
file(GLOB LUMARO_HISTORY_DB_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/history/db_*.cpp)
foreach(src ${LUMARO_HISTORY_DB_TESTS})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(test_history_${name} PRIVATE HISTORY_WRITER_PATH="$<TARGET_FILE:history-test-writer>"
    PG_BIN_DIR="${LUMARO_PG_BIN_DIR}")
  add_dependencies(test_history_${name} history-test-writer)
endforeach()
