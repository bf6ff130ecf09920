# The certificate tests read the installed language files (English and German).
file(GLOB LUMARO_CERTIFICATE_TESTS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/report/certificate_*.cpp)
foreach(src ${LUMARO_CERTIFICATE_TESTS})
  get_filename_component(name ${src} NAME_WE)
  target_compile_definitions(test_report_${name} PRIVATE LUMARO_LANG_DIR="${CMAKE_SOURCE_DIR}/lang/Language")
endforeach()
