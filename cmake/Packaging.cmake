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

# Manual pages and the Debian changelog are installed compressed (gzip -9n: no name, no time
# stamp, so the same sources give the same bytes).
set(HALVORIX_GZIPPED)
function(halvorix_gzip source name)
  set(plain ${CMAKE_BINARY_DIR}/gzipped/${name})
  add_custom_command(OUTPUT ${plain}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${plain}
    COMMAND gzip -9nf ${plain}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${source} VERBATIM)
  set(HALVORIX_GZIPPED ${HALVORIX_GZIPPED} ${plain}.gz PARENT_SCOPE)
endfunction()
halvorix_gzip(docs/halvorix.1 halvorix.1)
halvorix_gzip(docs/halvorix-cli.1 halvorix-cli.1)
halvorix_gzip(docs/halvorix-pk2cmd-sim.1 halvorix-pk2cmd-sim.1)
halvorix_gzip(docs/halvorix-report.1 halvorix-report.1)
halvorix_gzip(packaging/changelog changelog.Debian)
add_custom_target(halvorix_gzipped ALL DEPENDS ${HALVORIX_GZIPPED})
install(FILES ${CMAKE_BINARY_DIR}/gzipped/halvorix.1.gz ${CMAKE_BINARY_DIR}/gzipped/halvorix-cli.1.gz
  ${CMAKE_BINARY_DIR}/gzipped/halvorix-pk2cmd-sim.1.gz ${CMAKE_BINARY_DIR}/gzipped/halvorix-report.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The package's licence, copyright and changelog where Debian looks for them.
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/gzipped/changelog.Debian.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/halvorix)
# The programmer's USB device for the user at the desktop, without root.
install(FILES packaging/70-halvorix-pickit2.rules DESTINATION lib/udev/rules.d)
# What lintian says of a package that is not uploaded to Debian, and why it does not apply.
install(FILES packaging/halvorix.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME halvorix)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvorix)
set(CPACK_PACKAGE_VENDOR "Halvorix")
set(CPACK_PACKAGE_CONTACT "Halvorix developers <developers@halvorix.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configurator for the halvorix tube-amplifier bias and fault module")
# Lines of at most 80 characters, as Debian's extended descriptions want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Reads the halvorix module through the pk2cmd programmer, shows and checks its\n"
  "settings, writes them back, keeps a history of every write and resets the\n"
  "module's counters. Comes with a simulated module (halvorix-pk2cmd-sim,\n"
  "halvorix --simulate) for training.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package's first revision of this version (packaging/changelog names it).
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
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
