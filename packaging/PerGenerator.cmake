# Settings that differ between the packages; CPack reads this once per generator.
if(CPACK_GENERATOR STREQUAL "TGZ")
  # The download: the bundle alone, unpacked as "Glimmerfold.app".
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL bundle)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "Glimmerfold-${CPACK_PACKAGE_VERSION}")
elseif(CPACK_GENERATOR STREQUAL "DEB")
  # Machine-wide: the bundle in /opt, the desktop entry and icons where every desktop looks.
  set(CPACK_PACKAGING_INSTALL_PREFIX /opt)
  set(CPACK_INSTALL_PREFIX /opt)
  set(CPACK_SET_DESTDIR ON)
  set(CPACK_DEB_COMPONENT_INSTALL OFF)
  if(CPACK_GLIMMERFOLD_DESKTOP_DATA_DIR MATCHES "^/usr/local")
    message(FATAL_ERROR "A Debian package keeps its desktop entry in /usr/share: configure with "
                        "-DGLIMMERFOLD_DESKTOP_DATA_DIR=/usr/share (scripts/package.sh does)")
  endif()
endif()
