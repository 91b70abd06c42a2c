# The Debian package: `cpack -G DEB` in the build folder makes velquor_VERSION-1_ARCH.deb from the
# install rules. Its dependencies come from dpkg-shlibdeps; the maintainer scripts only refresh
# the icon cache.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velquor)
set(CPACK_PACKAGE_VENDOR "Velquor Developers")
set(CPACK_PACKAGE_CONTACT "Velquor Developers <velquor-dev@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "log and display the readings of up to four digital multimeters")
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Velquor polls up to four digital multimeters (Metrix 3 1/2, 3 3/4, 4 1/2,
VC 506 and GDM 705) on serial ports, computes up to eight graphs from their
readings and shows them as a scrolling chart, big-text values, a bar graph,
a pointer meter and an X-Y plot. Measurements are recorded to files and
played back. German and English user interface.

velquor-tool measures without windows (also as the service
velquor-log@.service) and reads recordings; velquor-sim simulates meters.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own dialogs and buttons in German (the libraries come from dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/dist/debian/postinst
                                       ${PROJECT_SOURCE_DIR}/dist/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

# What Debian wants in every package's documentation folder; the debhelper build (debian/)
# installs its own.
option(VQ_CPACK_DOCS "Install the CPack package's copyright and changelog" ON)
if(NOT VQ_CPACK_DOCS)
  include(CPack)
  return()
endif()
configure_file(${PROJECT_SOURCE_DIR}/dist/debian/changelog.in
               ${CMAKE_BINARY_DIR}/debian/changelog.Debian @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
                   COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
                   DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian VERBATIM)
add_custom_target(velquor-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright
              ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(CPack)
