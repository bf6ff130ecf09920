# The language loader's own tests, with the installed language files.
lumaro_tests_with_languages(device "lang_*.cpp" LUMARO_LANG_DIR="${CMAKE_SOURCE_DIR}/lang/Language")
