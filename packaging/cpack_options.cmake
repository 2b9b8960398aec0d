# Read by CPack for each generator: the Debian packages install under /usr, while the source
# tarball holds the sources at its top level.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
endif()
