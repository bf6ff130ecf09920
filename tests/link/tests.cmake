# The log file tests compare with files written in the shipped English texts.
file(GLOB log_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/link/pty_log_*.cpp)
foreach(src ${log_tests})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(test_link_${name} PRIVATE LUMARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/link/data")
endforeach()
