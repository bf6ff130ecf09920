# Programs that take the documentation's pictures of the windows (not tests).
if(TARGET ui)
  add_executable(gas-log-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/gas_log_screenshot.cpp)
  target_link_libraries(gas-log-screenshot PRIVATE ui)
  add_executable(sensor-cal-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/sensor_cal_screenshot.cpp)
  target_link_libraries(sensor-cal-screenshot PRIVATE ui)
  add_executable(bump-test-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ui/tools/bump_test_screenshot.cpp)
  target_link_libraries(bump-test-screenshot PRIVATE ui)
endif()
# The History window's tests seed a history file with the history's samples.
if(TARGET test_ui_window_history_test)
  target_include_directories(test_ui_window_history_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/history)
endif()
