# The language loader's own tests, with the installed language files.
file(GLOB lang_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/device/lang_*.cpp)
foreach(src ${lang_tests})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(test_device_${name} PRIVATE LUMARO_LANG_DIR="${CMAKE_SOURCE_DIR}/lang/Language")
endforeach()
