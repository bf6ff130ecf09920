# The Debian package of an installation (make package): cpack -G DEB in the
# build folder. Its dependencies come from the programs' shared libraries
# (dpkg-shlibdeps), plus the plugins that no library names: Qt's platform
# plugins, without which the window cannot start, and Qt's SQLite driver of
# the instrument history; recommended, Qt's own translations for its dialogs;
# suggested, the PostgreSQL driver for a shared history server.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Orvik Sensing Instruments Ltd.")
set(CPACK_PACKAGE_CONTACT "Orvik Sensing Instruments Ltd. <service@orvik-sensing.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "service and configuration tool for QOR single-gas detectors")
set(CPACK_PACKAGE_DESCRIPTION
    "QOR Lumaro reads and writes the configuration of a portable QOR single-gas\n"
    "detector through its infrared cradle (a CP210x USB-to-UART bridge), downloads\n"
    "its logs, calibrates its sensor, upgrades its firmware and hibernates it.\n"
    "The package holds the window (lumaro), the command line (lumaro-cli), the\n"
    "simulated detector (qor-sim), their language files, and a udev rule that lets\n"
    "the user logged in at the seat open the cradle.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.orvik-sensing.example/")
include(CPack)
