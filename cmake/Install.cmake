# Installs Flipside as a desktop program and describes its Debian package.
include(GNUInstallDirs)

set(FLIPSIDE_APP_ID org.flipside.Flipside)
set(FLIPSIDE_DATA ${PROJECT_SOURCE_DIR}/data)

install(TARGETS flipside RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${FLIPSIDE_DATA}/${FLIPSIDE_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${FLIPSIDE_DATA}/${FLIPSIDE_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${FLIPSIDE_DATA}/${FLIPSIDE_APP_ID}.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 256)
  install(FILES ${FLIPSIDE_DATA}/${FLIPSIDE_APP_ID}-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${FLIPSIDE_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME flipside)
set(CPACK_PACKAGE_VENDOR "The Flipside authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Fast, exact viewer that mirrors and rotates Windows bitmaps")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Flipside loads Windows bitmap (BMP) files of every common variety, shows them in one "
    "window, and mirrors or rotates them losslessly at memory speed. Nothing is ever written "
    "back to disk.")
set(CPACK_PACKAGE_CONTACT "The Flipside authors <maintainers@flipside.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Flipside authors <maintainers@flipside.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://flipside.org/")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
