# packaging.cmake - what "cmake --install" puts in place, and the packages
# CPack makes of the same installation, every one named by the version of
# project(VERSION) in the top-level CMakeLists.txt:
#
#   Linux:   cpack -G DEB   vorlanx_<version>_<arch>.deb
#            cpack -G TGZ   vorlanx-<version>-Linux.tar.gz
#   Windows: cpack -G ZIP   vorlanx-<version>-win64.zip
#
# in the build folder. On Linux the program goes to bin/ and the manual page,
# compressed as Debian wants it, to share/man/man1/; the copyright note and
# the changelog that every Debian package carries to share/doc/vorlanx/. Windows has no manual page reader: vorlanx.exe,
# the README and the manual as plain text with CR LF line ends stand side by
# side at the top of the folder.

set(VORLANX_PACKAGE_MAINTAINER "vorlanx developers <vorlanx@example.org>" CACHE STRING
    "Maintainer named in the packages (name <e-mail>)")

if(WIN32)
  find_program(VORLANX_GROFF groff)
  if(NOT VORLANX_GROFF)
    message(FATAL_ERROR "The Windows build formats the manual page as plain text with groff: "
                        "install it (apt-get install groff-base).")
  endif()
  set(text_docs ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/vorlanx.txt)
  add_custom_command(OUTPUT ${text_docs}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${VORLANX_GROFF} -DPAGE=${PROJECT_SOURCE_DIR}/man/vorlanx.1
            -DREADME=${PROJECT_SOURCE_DIR}/README.md -DOUT=${PROJECT_BINARY_DIR}
            -P ${PROJECT_SOURCE_DIR}/cmake/text_docs.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/man/vorlanx.1 ${PROJECT_SOURCE_DIR}/README.md
            ${PROJECT_SOURCE_DIR}/cmake/text_docs.cmake
    COMMENT "Formatting README.txt and vorlanx.txt")
  add_custom_target(vorlanx_text_docs ALL DEPENDS ${text_docs})
  install(TARGETS vorlanx RUNTIME DESTINATION .)
  install(FILES ${text_docs} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  set(manual_gz ${PROJECT_BINARY_DIR}/vorlanx.1.gz)
  add_custom_command(OUTPUT ${manual_gz}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/vorlanx.1 > ${manual_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/vorlanx.1
    COMMENT "Compressing the manual page")
  add_custom_target(vorlanx_manual ALL DEPENDS ${manual_gz})
  install(TARGETS vorlanx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # What Debian wants beside every package: the copyright note and a
  # changelog of the package's versions (this one entry, made from the
  # version; its date is the configure time, or SOURCE_DATE_EPOCH).
  string(TIMESTAMP vorlanx_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
  set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${changelog_gz}
    COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${changelog_gz}
    DEPENDS ${PROJECT_BINARY_DIR}/changelog
    COMMENT "Compressing the package changelog")
  add_custom_target(vorlanx_changelog ALL DEPENDS ${changelog_gz})
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog_gz}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME vorlanx)
set(CPACK_PACKAGE_VENDOR "vorlanx developers")
set(CPACK_PACKAGE_CONTACT "${VORLANX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Compact RINEX 1.0 to RINEX 2 observation file converter")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
# The version is project(VERSION): nothing else names it.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLANX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package's architecture is the target's, in Debian's names; natively
# CPack asks dpkg.
if(CMAKE_CROSSCOMPILING AND NOT WIN32)
  set(debian_architectures "aarch64=arm64" "s390x=s390x" "x86_64=amd64")
  foreach(pair IN LISTS debian_architectures)
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 processor)
    if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
      list(GET pair 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    endif()
  endforeach()
endif()
# The package's long description; the summary above becomes its first line.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "vorlanx restores GNSS observation files from the Compact RINEX format"
  "(format version 1.0) to plain RINEX observation text with the version 2"
  "line layout. It rebuilds every epoch from the differences the compact"
  "file carries, with integer arithmetic only, so every printed digit is"
  "the digit that was sent. It works as a filter or on a named file.")

include(CPack)
