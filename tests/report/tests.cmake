# The certificate tests read the installed language files (English and German).
lumaro_tests_with_languages(report "certificate_*.cpp" LUMARO_LANG_DIR="${CMAKE_SOURCE_DIR}/lang/Language")
