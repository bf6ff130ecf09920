# Programs that take the documentation's pictures of the windows (not tests).
if(TARGET ui)
  add_executable(gas-log-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/gas_log_screenshot.cpp)
  target_link_libraries(gas-log-screenshot PRIVATE ui)
  add_executable(sensor-cal-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/sensor_cal_screenshot.cpp)
  target_link_libraries(sensor-cal-screenshot PRIVATE ui)
  add_executable(bump-test-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/bump_test_screenshot.cpp)
  target_link_libraries(bump-test-screenshot PRIVATE ui)
  add_executable(change-gas-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/change_gas_screenshot.cpp)
  target_link_libraries(change-gas-screenshot PRIVATE ui Qt6::Test)
  add_executable(history-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/history_screenshot.cpp)
  target_include_directories(history-screenshot PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/history)
  target_link_libraries(history-screenshot PRIVATE ui)
endif()
# The History window's tests seed a history file with the history's samples.
if(TARGET test_ui_window_history_window_test)
  target_include_directories(test_ui_window_history_window_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/history)
endif()

# The screen-reader tests switch Qt's accessibility on under the offscreen
# platform, which only its private interface offers (qt6-base-private-dev);
# without it they are skipped.
if(TARGET test_ui_window_screen_reader_test)
  find_file(LUMARO_QPA_ACCESSIBILITY_H qpa/qplatformaccessibility.h
    PATHS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_HEADERS}/QtGui/${Qt6Gui_VERSION}/QtGui" NO_DEFAULT_PATH)
  if(LUMARO_QPA_ACCESSIBILITY_H AND TARGET Qt6::GuiPrivate)
    target_link_libraries(test_ui_window_screen_reader_test PRIVATE Qt6::GuiPrivate)
  else()
    message(STATUS "Qt's private headers are missing: the screen-reader tests are skipped")
    target_compile_definitions(test_ui_window_screen_reader_test PRIVATE LUMARO_NO_QT_PRIVATE)
  endif()
endif()

# The sensor tools' tests compare the window's records with those of the
# command line's calibrate, run in the same process: the command line's
# sources but main().
if(TARGET test_ui_window_sensor_tools_test)
  file(GLOB LUMARO_UI_CLI_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/cli/*.cpp)
  list(FILTER LUMARO_UI_CLI_SOURCES EXCLUDE REGEX "/main\\.cpp$")
  target_sources(test_ui_window_sensor_tools_test PRIVATE ${LUMARO_UI_CLI_SOURCES})
  target_include_directories(test_ui_window_sensor_tools_test PRIVATE ${CMAKE_SOURCE_DIR}/cli)
endif()
