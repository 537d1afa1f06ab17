# packaging.cmake - what "cmake --install" puts in place, and the packages
# CPack makes of the same installation, every one named by the version of
# project(VERSION) in the top-level CMakeLists.txt:
#
#   Linux:   cpack -G DEB   vorlanx_<version>_<arch>.deb         the program
#                           libvorlanx1_<version>_<arch>.deb     the shared library
#                           libvorlanx-dev_<version>_<arch>.deb  what programs using it build with
#            cpack -G TGZ   vorlanx-<version>-Linux.tar.gz       all of it
#   Windows: cpack -G ZIP   vorlanx-<version>-win64.zip          all of it
#
# in the build folder. The installation has three components, one .deb each:
#   program      bin/vorlanx, its manual page compressed as Debian wants it
#                in share/man/man1/, and share/doc/vorlanx/;
#   library      lib/libvorlanx.so.1.0.0 and its soname link libvorlanx.so.1,
#                and share/doc/libvorlanx1/;
#   development  include/vorlanx.h, lib/libvorlanx.a, the link libvorlanx.so,
#                the CMake package in lib/cmake/vorlanx/ (find_package(vorlanx)
#                gives vorlanx::vorlanx), lib/pkgconfig/vorlanx.pc, and
#                share/doc/libvorlanx-dev/.
# Each share/doc/<package>/ holds the copyright note and the changelog that
# every Debian package carries. ("lib" is CMAKE_INSTALL_LIBDIR.)
#
# Windows has no manual page reader and no shared library here: vorlanx.exe,
# the README and the manual as plain text with CR LF line ends stand side by
# side at the top of the folder, with include/vorlanx.h, lib/libvorlanx.a
# and the same CMake and pkg-config files beside them.

set(VORLANX_PACKAGE_MAINTAINER "vorlanx developers <vorlanx@example.org>" CACHE STRING
    "Maintainer named in the packages (name <e-mail>)")

include(CMakePackageConfigHelpers)

# The library's Debian package is named by its soname, as Debian names them.
set(vorlanx_library_package libvorlanx${PROJECT_VERSION_MAJOR})
set(vorlanx_dev_package libvorlanx-dev)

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
  install(TARGETS vorlanx RUNTIME DESTINATION . COMPONENT program)
  install(FILES ${text_docs} DESTINATION . COMPONENT program)
  set(CPACK_GENERATOR ZIP)
else()
  set(manual_gz ${PROJECT_BINARY_DIR}/vorlanx.1.gz)
  add_custom_command(OUTPUT ${manual_gz}
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/man/vorlanx.1 > ${manual_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/man/vorlanx.1
    COMMENT "Compressing the manual page")
  add_custom_target(vorlanx_manual ALL DEPENDS ${manual_gz})
  install(TARGETS vorlanx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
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
  foreach(pair "program=vorlanx" "library=${vorlanx_library_package}" "development=${vorlanx_dev_package}")
    string(REPLACE "=" ";" pair "${pair}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${changelog_gz}
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component})
  endforeach()
  set(CPACK_GENERATOR DEB TGZ)
endif()

# The library: the static one always, the shared one where it is built
# (vorlanx_installed_libraries, top-level CMakeLists.txt, whose targets name
# the installed include folder), the header, and what finds them: a CMake
# package and a pkg-config file.
install(TARGETS ${vorlanx_installed_libraries} EXPORT vorlanxTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
                NAMELINK_COMPONENT development)
install(FILES ${PROJECT_SOURCE_DIR}/include/vorlanx.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

# find_package(vorlanx) gives vorlanx::vorlanx_static, vorlanx::vorlanx_shared
# (not on Windows) and vorlanx::vorlanx, the shared one when the user's
# BUILD_SHARED_LIBS is on and the static one otherwise. The files find the
# prefix from where they lie, so an installation can be moved.
set(vorlanx_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/vorlanx)
install(EXPORT vorlanxTargets NAMESPACE vorlanx:: DESTINATION ${vorlanx_cmake_dir}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/vorlanxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/vorlanxConfig.cmake INSTALL_DESTINATION ${vorlanx_cmake_dir})
# The functions of one major version keep their meaning; a newer minor
# version adds functions only.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/vorlanxConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/vorlanxConfig.cmake ${PROJECT_BINARY_DIR}/vorlanxConfigVersion.cmake
        DESTINATION ${vorlanx_cmake_dir} COMPONENT development)

# pkg-config: prefix is found from the file's own folder (${pcfiledir}), so
# the same file serves /usr, /usr/local and any --prefix. -lvorlanx links
# the shared library where there is one; "pkg-config --static" adds the C++
# runtime, which the library is written against, and VORLANX_STATIC_DEFINE
# (Cflags.private, which pkgconf reads). On Windows there is only the static
# library, and the define is in Cflags for every user.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    message(FATAL_ERROR "CMAKE_INSTALL_${dir} is absolute (${CMAKE_INSTALL_${dir}}); the installed "
                        "CMake and pkg-config files need it relative to the prefix.")
  endif()
endforeach()
set(vorlanx_pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH vorlanx_pc_prefix /prefix/${vorlanx_pc_dir} /prefix)
string(REGEX REPLACE "/$" "" vorlanx_pc_prefix "${vorlanx_pc_prefix}")
set(VORLANX_CXX_RUNTIME -lstdc++ CACHE STRING
    "The C++ runtime that a program linking the static library from C needs (pkg-config Libs.private)")
if(WIN32)
  set(vorlanx_pc_cflags " -DVORLANX_STATIC_DEFINE")
  set(vorlanx_pc_cflags_private "")
else()
  set(vorlanx_pc_cflags "")
  set(vorlanx_pc_cflags_private "\nCflags.private: -DVORLANX_STATIC_DEFINE")
endif()
configure_file(${PROJECT_SOURCE_DIR}/cmake/vorlanx.pc.in ${PROJECT_BINARY_DIR}/vorlanx.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/vorlanx.pc DESTINATION ${vorlanx_pc_dir} COMPONENT development)

set(CPACK_PACKAGE_NAME vorlanx)
set(CPACK_PACKAGE_VENDOR "vorlanx developers")
set(CPACK_PACKAGE_CONTACT "${VORLANX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)
# The version is project(VERSION): nothing else names it.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The .tar.gz and the .zip hold every component; each .deb holds one.
set(CPACK_DEB_COMPONENT_INSTALL ON)
if(WIN32)
  set(CPACK_COMPONENTS_ALL program development)
else()
  set(CPACK_COMPONENTS_ALL program library development)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORLANX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SOURCE vorlanx)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME vorlanx)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION science)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME ${vorlanx_library_package})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
# The shlibs file (made for the package that holds a shared library) tells
# dpkg-shlibdeps what a program linking libvorlanx.so.1 depends on: this
# version or a later one of the same soname.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# The linker cache is remade by dpkg's ldconfig trigger, as Debian wants.
# CPack also writes postinst and postrm scripts that run ldconfig for a
# library in /usr/lib, and has no switch to leave them out: they are taken
# out of the package once it is made.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(NOT WIN32)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/ldconfig_trigger_only.cmake)
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME ${vorlanx_dev_package})
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
# libvorlanx.so links to the library of the very same build.
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${vorlanx_library_package} (= ${PROJECT_VERSION})")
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
# Each package's description: the first line is its summary.
set(vorlanx_about
  "vorlanx restores GNSS observation files from the Compact RINEX format"
  "(format version 1.0) to plain RINEX observation text with the version 2"
  "line layout. It rebuilds every epoch from the differences the compact"
  "file carries, with integer arithmetic only, so every printed digit is"
  "the digit that was sent.")
string(JOIN "\n" CPACK_DEBIAN_PROGRAM_DESCRIPTION
  "Compact RINEX 1.0 to RINEX 2 observation file converter"
  ${vorlanx_about}
  "The program works as a filter or on a named file.")
string(JOIN "\n" CPACK_DEBIAN_LIBRARY_DESCRIPTION
  "Compact RINEX 1.0 to RINEX 2 observation decoding library"
  ${vorlanx_about}
  "libvorlanx decodes in memory, with input and output in pieces of any"
  "size; it does no I/O. This package holds the shared library.")
string(JOIN "\n" CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
  "Compact RINEX 1.0 to RINEX 2 observation decoding library - development files"
  ${vorlanx_about}
  "This package holds what programs using libvorlanx are built with: the"
  "header vorlanx.h, the static library, and the CMake and pkg-config files.")

include(CPack)
cpack_add_component(program DISPLAY_NAME "vorlanx program")
cpack_add_component(library DISPLAY_NAME "libvorlanx shared library")
cpack_add_component(development DISPLAY_NAME "libvorlanx development files")
