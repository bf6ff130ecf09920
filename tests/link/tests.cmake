# The log file tests compare with files written in the shipped English texts:
# the language loader (QtCore only) is built into them.
file(GLOB LUMARO_LINK_LANG_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/link/pty_log_*.cpp)
foreach(src ${LUMARO_LINK_LANG_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(target test_link_${name})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/ui/main/Languages.cpp ${CMAKE_SOURCE_DIR}/ui/main/Languages.qrc)
  set_target_properties(${target} PROPERTIES AUTORCC ON)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/ui/main)
  target_compile_definitions(${target} PRIVATE LUMARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/link/data")
endforeach()
