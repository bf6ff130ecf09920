# The log file tests compare with files written in the shipped English texts.
lumaro_tests_with_languages(link "pty_log_*.cpp" LUMARO_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/link/data")
