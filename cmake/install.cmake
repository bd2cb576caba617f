# Installing and packaging: "cmake --install" puts ruvedi-pack in bin/, its
# manual pages (ruvedi-pack(1), and ruvedi(1) for the switches of every
# self-extracting file) in share/man/man1, and the user guide in
# share/doc/ruvedi; "cpack -G DEB" makes a Debian package of the same.
#
# The stub is not installed as a program: it lives inside ruvedi-pack, and on
# its own, without an archive appended, it has nothing to extract.
include(GNUInstallDirs)

install(TARGETS ruvedi-pack RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages go in gzipped, as Debian's policy asks; -n leaves the name and
# time out of the gzip header, so the same page gives the same bytes.
set(RUVEDI_MAN_PAGES ruvedi-pack.1 ruvedi.1)
set(RUVEDI_MAN_GZ)
foreach(page ${RUVEDI_MAN_PAGES})
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${gz}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}
              ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
      COMMAND gzip -9nf ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
      DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/docs/man/${page}
      VERBATIM)
  list(APPEND RUVEDI_MAN_GZ ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${RUVEDI_MAN_GZ})
install(FILES ${RUVEDI_MAN_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md docs/usage.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME ruvedi)
set(CPACK_PACKAGE_VENDOR "RUVEDI")
set(CPACK_PACKAGE_CONTACT "RUVEDI developers <ruvedi@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "packer for self-extracting archives")
set(CPACK_PACKAGE_DESCRIPTION "ruvedi-pack packs files and folders into one executable file \
that lists, tests and extracts them again when it is run, with no other program needed on the \
machine that unpacks.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries ruvedi-pack needs, found by dpkg-shlibdeps when dpkg-dev is
# there; else the three it links, without versions.
find_program(RUVEDI_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(RUVEDI_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
