# Installing the Linux edition as the platform's own programs are installed,
# and its Debian package (CPack's DEB generator):
#   cmake --install build/linux --prefix P
#   cpack --config build/linux/CPackConfig.cmake -G DEB
# bin/: the chosen edition's launcher (kestro-launcher-<edition>), the
# resource cache service and the release tool; share/: the menu entry, the
# icon theme's sizes, the AppStream metadata, a man page per program and the
# package's copyright and changelog, all made by package_files from the
# edition (packaging/).
if(WIN32)
  return()
endif()

include(GNUInstallDirs)

set(PACKAGE_MAINTAINER "Kestro release team <releases@kestro.example>" CACHE STRING
  "Maintainer of the Debian package: name <address>")
set(PACKAGE_RELEASE_DATE "2027-01-03" CACHE STRING
  "Release date of this edition's version (YYYY-MM-DD), for the changelog and AppStream")
string(REGEX REPLACE " *<.*$" "" package_maintainer_name "${PACKAGE_MAINTAINER}")
string(SUBSTRING "${PACKAGE_RELEASE_DATE}" 0 4 package_year)
# The changelog's date as RFC 2822 wants it (the day at noon UTC).
execute_process(COMMAND date -u -R -d "${PACKAGE_RELEASE_DATE} 12:00:00"
  OUTPUT_VARIABLE package_release_date_rfc2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

set(LAUNCHER_INSTALLED_NAME "kestro-launcher-${EDITION}")
set(PACKAGE_NAME "kestro-launcher-${EDITION}")

add_executable(package_files ${PROJECT_SOURCE_DIR}/packaging/package_files.cpp)
target_link_libraries(package_files PRIVATE launcher_core launcher_edition platform_native ZLIB::ZLIB)

set(package_tree ${CMAKE_BINARY_DIR}/package_files)
set(package_templates)
foreach(template changelog copyright launcher-release.1 launcher.1 metainfo.xml zqxhelper.1)
  list(APPEND package_templates ${PROJECT_SOURCE_DIR}/packaging/${template}.in)
endforeach()
set(package_icons)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND package_icons ${PROJECT_SOURCE_DIR}/resources/icons/MAINICON-${size}.png)
endforeach()
add_custom_command(OUTPUT ${package_tree}/stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${package_tree}/share
  COMMAND package_files ${package_tree} ${PROJECT_SOURCE_DIR}/packaging
          ${PROJECT_SOURCE_DIR}/resources/icons
          LAUNCHER_PROGRAM=${LAUNCHER_INSTALLED_NAME} PACKAGE_NAME=${PACKAGE_NAME}
          VERSION=${EDITION_VERSION} RELEASE_DATE=${PACKAGE_RELEASE_DATE}
          "RELEASE_DATE_RFC2822=${package_release_date_rfc2822}" COPYRIGHT_YEAR=${package_year}
          "MAINTAINER=${PACKAGE_MAINTAINER}" "MAINTAINER_NAME=${package_maintainer_name}"
          EDITION=${EDITION}
  COMMAND ${CMAKE_COMMAND} -E touch ${package_tree}/stamp
  DEPENDS package_files ${package_templates} ${package_icons}
  COMMENT "The installed launcher's menu entry, icons, metadata and man pages"
  VERBATIM)
add_custom_target(package_tree ALL DEPENDS ${package_tree}/stamp)

# The launcher under the edition's name; its tests run it as bin/launcher.
install(PROGRAMS $<TARGET_FILE:launcher> DESTINATION ${CMAKE_INSTALL_BINDIR}
  RENAME ${LAUNCHER_INSTALLED_NAME})
install(TARGETS zqxhelper launcher-release RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# install(PROGRAMS) leaves stripping to this step (cmake --install --strip,
# and CPack's CPACK_STRIP_FILES), which also drops the compiler's notes the
# plain strip keeps.
foreach(program ${LAUNCHER_INSTALLED_NAME} zqxhelper launcher-release)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${program}\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()
install(DIRECTORY ${package_tree}/share/ DESTINATION ${CMAKE_INSTALL_DATADIR})
# Ruffle's files, where the build placed them: architecture-independent data,
# in a folder named after the installed launcher, where it looks when they
# are not beside it.
if(LAUNCHER_RUFFLE_VERSION)
  install(DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/ruffle/
    DESTINATION ${CMAKE_INSTALL_DATADIR}/${LAUNCHER_INSTALLED_NAME}/ruffle)
endif()

# The Debian package.
set(CPACK_PACKAGE_NAME ${PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${EDITION_VERSION})
set(CPACK_PACKAGE_CONTACT "${PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VENDOR "${package_maintainer_name}")
set(CPACK_PACKAGE_FILE_NAME "${PACKAGE_NAME}_${EDITION_VERSION}_amd64")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PACKAGE_MAINTAINER}")
# Section web: an embedded-browser client; "games" would ask for the programs in
# /usr/games, where the service and the release tool do not belong.
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fast login client of the ${EDITION} edition")
set(CPACK_PACKAGE_DESCRIPTION
  "A desktop launcher for one browser-based game: the operator's login page in
an embedded browser inside a skinned login window, a resizable game window
that takes commands from the game page, cache-clearing tools and a small
local resource cache service (zqxhelper). The package also carries the
operators' release tool (launcher-release). Installed so, the launcher is
updated with the package.")
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
