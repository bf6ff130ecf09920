# The Debian package: made from this build (package_build), then checked and
# run from its own paths (package_contents) and installed into a fresh Debian
# root (package_clean_root, skipped where the machine cannot make one).
set(package_test ${CMAKE_CURRENT_LIST_DIR}/package_test.sh)
set(package_out ${CMAKE_BINARY_DIR}/package-test)
add_test(NAME package_build COMMAND ${package_test} build ${CMAKE_BINARY_DIR} ${package_out})
add_test(NAME package_contents COMMAND ${package_test} contents ${package_out})
add_test(NAME package_clean_root COMMAND ${package_test} clean-root ${package_out} ${CMAKE_BINARY_DIR}/package-root)
set_tests_properties(package_build PROPERTIES LABELS package FIXTURES_SETUP deb TIMEOUT 300)
set_tests_properties(package_contents PROPERTIES LABELS package FIXTURES_REQUIRED deb TIMEOUT 300)
set_tests_properties(package_clean_root PROPERTIES LABELS package FIXTURES_REQUIRED deb TIMEOUT 900
                     SKIP_RETURN_CODE 77)
