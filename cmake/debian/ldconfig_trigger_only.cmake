# ldconfig_trigger_only.cmake - run by CPack after it has made the packages
# (CPACK_POST_BUILD_SCRIPTS in cmake/packaging.cmake). A .deb that remakes
# the linker cache by dpkg's ldconfig trigger (cmake/debian/triggers) needs
# no maintainer script that runs ldconfig as well, and Debian wants none;
# but CPack writes such a postinst and postrm for every shared library in
# /usr/lib. They are taken out here: the package is unpacked, the two
# scripts removed when they do nothing but run ldconfig, and the package
# made again from the same files and control files.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(root "${CPACK_TOPLEVEL_DIRECTORY}/ldconfig-trigger-only")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${root}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb cannot unpack ${package}")
  endif()
  set(remade FALSE)
  if(EXISTS "${root}/DEBIAN/triggers")
    file(STRINGS "${root}/DEBIAN/triggers" ldconfig_trigger REGEX "^activate-noawait ldconfig$")
    foreach(script postinst postrm)
      if(NOT ldconfig_trigger OR NOT EXISTS "${root}/DEBIAN/${script}")
        continue()
      endif()
      # What CPack writes: "set -e" and, for one argument, ldconfig.
      file(STRINGS "${root}/DEBIAN/${script}" lines)
      list(FILTER lines EXCLUDE REGEX
           "^(#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z-]+\" \\]; then|[ \t]*ldconfig|fi|)$")
      if(lines)
        message(STATUS "${package}: ${script} does more than run ldconfig: kept")
      else()
        file(REMOVE "${root}/DEBIAN/${script}")
        set(remade TRUE)
      endif()
    endforeach()
  endif()
  if(remade)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${root}" "${package}"
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb cannot make ${package} again")
    endif()
  endif()
  file(REMOVE_RECURSE "${root}")
endforeach()
