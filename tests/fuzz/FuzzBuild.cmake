# The fuzz build (-DLUMARO_FUZZ=ON, with clang): the device, link, sim,
# history and report layers (the command line's sources need the last two)
# and the fuzz targets only, every file instrumented for libFuzzer's
# coverage and built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Undefined behaviour stops the run like a crash, so that the input is kept.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "The fuzz build needs clang (CXX=clang++)")
endif()
find_package(Qt6 6.4 REQUIRED COMPONENTS Core SerialPort Sql Gui Svg)
add_compile_options(-Wall -Wextra -Wno-address-of-packed-member
  -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)
add_compile_definitions(LUMARO_VERSION="${PROJECT_VERSION}")
add_subdirectory(device)
add_subdirectory(link)
add_subdirectory(sim)
add_subdirectory(history)
add_subdirectory(report)
add_subdirectory(tests/fuzz)
if(TARGET qor-sim)
  set_target_properties(qor-sim PROPERTIES EXCLUDE_FROM_ALL ON)
endif()
