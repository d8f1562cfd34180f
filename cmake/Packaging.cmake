# What an installation carries beyond the program's own install rules, and the Debian package
# that CPack makes of every install rule (`cpack -G DEB` in a build folder, or
# scripts/package.sh).

# The simulated programmer, for training without hardware. It gets a name of its own in bin,
# and the program runs it only when asked to (--simulate or HALVORIX_PK2CMD).
install(PROGRAMS $<TARGET_FILE:pk2cmd-sim> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME halvorix-pk2cmd-sim)
# A renamed copy is not stripped with the targets (install/strip, CPACK_STRIP_FILES); strip it
# the same way.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\"
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/halvorix-pk2cmd-sim\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES resources/halvorix.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
  RENAME org.halvorix.configurator.metainfo.xml)
install(FILES docs/halvorix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorix)
set(CPACK_PACKAGE_VENDOR "Halvorix")
set(CPACK_PACKAGE_CONTACT "Halvorix developers <developers@halvorix.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the halvorix tube-amplifier bias and fault module")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Reads the halvorix module through the pk2cmd programmer, shows and checks its settings, "
  "writes them back, keeps a history of every write and resets the module's counters. "
  "Comes with a simulated module (halvorix-pk2cmd-sim, halvorix --simulate) for training.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The dependencies are read off the binaries (dpkg-shlibdeps), so they follow what is linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

if(HALVORIX_BUILD_TESTS)
  # Builds the package from this build, checks and validates its contents and starts the
  # packaged programs from the unpacked tree.
  add_test(NAME package COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/scripts/check-package.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package PROPERTIES TIMEOUT 180)
endif()
