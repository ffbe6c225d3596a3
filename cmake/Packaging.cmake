# The Debian package (scripts/package; `cpack -G DEB` in a build tree).
#
# Layout: the program and everything it finds beside itself (the plug-in
# library through the RPATH $ORIGIN/lib, adb, the phone-side files, the phone
# simulator for --demo, the bundled fonts) in one private folder, with a
# link on the PATH; the desktop entry, icons, manual page and licence texts
# where the desktop and Debian look for them.
set(ZELVO_PRIVATE_DIR lib/zelvo-mirror)
set(ZELVO_PACKAGE_STAGE ${CMAKE_BINARY_DIR}/package-stage)

install(TARGETS zelvo_mirror zelvo-phone-sim RUNTIME DESTINATION ${ZELVO_PRIVATE_DIR})
# The plug-in library in a folder of its own: a private library, not one for
# the system's library cache.
install(TARGETS zelvo_core_plugin LIBRARY DESTINATION ${ZELVO_PRIVATE_DIR}/lib)
# The phone-side server only when the build has a real one (ZELVO_SERVER_FILE);
# otherwise the user supplies it. The simulated phone's test archive goes
# with the simulator, for --demo.
install(FILES ${CMAKE_BINARY_DIR}/bin/zelvo-reloj.dex ${CMAKE_BINARY_DIR}/bin/zelvo-phone-sim-server.zip
  DESTINATION ${ZELVO_PRIVATE_DIR})
if(ZELVO_SERVER_FILE)
  install(FILES ${CMAKE_BINARY_DIR}/bin/scrcpy-server DESTINATION ${ZELVO_PRIVATE_DIR})
endif()
install(DIRECTORY ${CMAKE_BINARY_DIR}/bin/fonts DESTINATION ${ZELVO_PRIVATE_DIR} OPTIONAL)

# Links made at configure time and installed as links: the program runs the
# adb beside itself, which is the system's (the package depends on adb).
file(MAKE_DIRECTORY ${ZELVO_PACKAGE_STAGE})
file(CREATE_LINK ../../bin/adb ${ZELVO_PACKAGE_STAGE}/adb SYMBOLIC)
file(CREATE_LINK ../lib/zelvo-mirror/zelvo_mirror ${ZELVO_PACKAGE_STAGE}/zelvo_mirror SYMBOLIC)
install(FILES ${ZELVO_PACKAGE_STAGE}/adb DESTINATION ${ZELVO_PRIVATE_DIR})
install(FILES ${ZELVO_PACKAGE_STAGE}/zelvo_mirror DESTINATION bin)

# Desktop integration: the entry and the app symbol, scalable and as PNGs.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/zelvo-mirror.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/app/assets/zelvo-mirror-simbolo.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME zelvo-mirror.svg)
find_program(ZELVO_RSVG rsvg-convert)
set(ZELVO_ICON_SIZES 16 24 32 48 64 128 256 512)
if(ZELVO_RSVG)
  set(icons "")
  foreach(size ${ZELVO_ICON_SIZES})
    set(png ${ZELVO_PACKAGE_STAGE}/icons/${size}/zelvo-mirror.png)
    add_custom_command(OUTPUT ${png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZELVO_PACKAGE_STAGE}/icons/${size}
      COMMAND ${ZELVO_RSVG} -w ${size} -h ${size} -o ${png}
        ${PROJECT_SOURCE_DIR}/app/assets/zelvo-mirror-simbolo.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/app/assets/zelvo-mirror-simbolo.svg)
    list(APPEND icons ${png})
    install(FILES ${png} DESTINATION share/icons/hicolor/${size}x${size}/apps)
  endforeach()
  add_custom_target(zelvo_package_icons ALL DEPENDS ${icons})
endif()

# The manual page and Debian's changelog carry the project version; both are
# compressed as Debian wants.
set(ZELVO_MAINTAINER "Zelvo Mirror <soporte@zelvo.invalid>" CACHE STRING
  "The package's maintainer, name and address")
set(docs ${ZELVO_PACKAGE_STAGE}/doc)
foreach(name zelvo_mirror.1 changelog)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${name}.in ${docs}/${name} @ONLY)
endforeach()
add_custom_command(OUTPUT ${docs}/zelvo_mirror.1.gz ${docs}/changelog.gz
  COMMAND gzip -9n -f -k ${docs}/zelvo_mirror.1 ${docs}/changelog
  DEPENDS ${docs}/zelvo_mirror.1 ${docs}/changelog)
add_custom_target(zelvo_package_docs ALL DEPENDS ${docs}/zelvo_mirror.1.gz ${docs}/changelog.gz)
install(FILES ${docs}/zelvo_mirror.1.gz DESTINATION share/man/man1)
install(FILES ${docs}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION share/doc/zelvo-mirror)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/third_party/licenses/ DESTINATION share/doc/zelvo-mirror/licenses
  OPTIONAL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zelvo-mirror)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "${ZELVO_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "show and control Android phones from the desktop")
set(CPACK_PACKAGE_DESCRIPTION
  "Zelvo Mirror shows the screen of Android phones attached by USB or Wi-Fi\n\
in a window of its own, at high frame rate and low latency, and sends the\n\
mouse and keyboard back to the phone. It records the screen with the phone's\n\
sound, takes screenshots, shares the clipboard and copies files both ways.\n\
Its interface is in Spanish.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the libraries the binaries link (shlibdeps): the adb beside the
# program, and Qt's X11 platform plugin, which nothing links.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "adb (>= 1:30), qt6-qpa-plugins")
# The body text's font; the program falls back to the desktop's without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-inter")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
