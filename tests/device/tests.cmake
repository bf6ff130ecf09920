# The language loader lives beside the main window but needs no widgets: its
# tests build it into device test executables, with the built-in English texts.
file(GLOB LUMARO_LANG_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/device/lang_*.cpp)
foreach(src ${LUMARO_LANG_TESTS})
  get_filename_component(name ${src} NAME_WE)
  set(target test_device_${name})
  target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/ui/main/Languages.cpp ${CMAKE_SOURCE_DIR}/ui/main/Languages.qrc)
  set_target_properties(${target} PROPERTIES AUTORCC ON)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/ui/main)
  target_compile_definitions(${target} PRIVATE LUMARO_LANG_DIR="${CMAKE_SOURCE_DIR}/lang/Language")
endforeach()
