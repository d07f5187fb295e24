# Installing and packaging: `cmake --install` puts the driver, its ABI header,
# both programs, their man pages and the licence in place; `cpack` makes a
# Debian package on Linux and a zip on Windows. Included from the top
# CMakeLists.txt after every folder, so the targets exist wherever they are
# defined.
include(GNUInstallDirs)

# The driver is a plugin that a host loads by path, not a library programs
# link against: on Linux it goes in a folder of its own under the multiarch
# library folder, out of the linker's search path, so it needs no SONAME.
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(MBRTU_DRIVER_DEFAULT_DIR lib/${CMAKE_LIBRARY_ARCHITECTURE}/mbrtu)
else()
  set(MBRTU_DRIVER_DEFAULT_DIR ${CMAKE_INSTALL_LIBDIR}/mbrtu)
endif()
set(MBRTU_DRIVER_DIR ${MBRTU_DRIVER_DEFAULT_DIR} CACHE STRING "Where the driver is installed, below the prefix")

if(WIN32)
  # The panel runtime brings its own Tockwell.dll, so the driver sits at the
  # top of the zip with the header, the README and the licence; mbrtu-host.exe
  # has a folder of its own with a copy of the driver and our stand-in, ready
  # to run. The text files get Windows line endings.
  set(MBRTU_HOST_FOLDER mbrtu-host)
  install(TARGETS mbrtu RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/include/mbrtu/abi.h DESTINATION .)
  configure_file(${CMAKE_SOURCE_DIR}/doc/windows/README.txt ${CMAKE_BINARY_DIR}/zip/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/zip/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/zip/README.txt ${CMAKE_BINARY_DIR}/zip/LICENSE.txt DESTINATION .)
  if(TARGET mbrtu-host)
    # Installed as targets, not as files, so that a stripped install strips the copies too.
    install(TARGETS mbrtu-host mbrtu RUNTIME DESTINATION ${MBRTU_HOST_FOLDER} LIBRARY DESTINATION ${MBRTU_HOST_FOLDER}
            ARCHIVE EXCLUDE_FROM_ALL)
    if(TARGET Tockwell)
      install(TARGETS Tockwell RUNTIME DESTINATION ${MBRTU_HOST_FOLDER} LIBRARY DESTINATION ${MBRTU_HOST_FOLDER}
              ARCHIVE EXCLUDE_FROM_ALL)
    endif()
  endif()
else()
  # A shared object is not a program: read-only, as Debian installs them.
  install(TARGETS mbrtu LIBRARY DESTINATION ${MBRTU_DRIVER_DIR}
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  install(FILES ${CMAKE_SOURCE_DIR}/include/mbrtu/abi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mbrtu)
  if(TARGET mbrtu_host_core)
    # mbrtu-host finds the installed driver from its own folder, so an
    # installation moved elsewhere (or unpacked with dpkg -x) still works.
    file(RELATIVE_PATH MBRTU_DRIVER_DIR_FROM_BIN /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${MBRTU_DRIVER_DIR})
    target_compile_definitions(mbrtu_host_core PRIVATE MBRTU_DRIVER_DIR_FROM_BIN="${MBRTU_DRIVER_DIR_FROM_BIN}")
    if(TARGET host_tests)
      target_compile_definitions(host_tests PRIVATE MBRTU_DRIVER_DIR_FROM_BIN="${MBRTU_DRIVER_DIR_FROM_BIN}")
    endif()
  endif()

  # Man pages and the changelog are installed compressed, without a name or
  # time stamp inside, so the same sources always make the same package.
  set(MBRTU_GZIPPED)
  function(mbrtu_gzip source name)
    set(out ${CMAKE_BINARY_DIR}/gz/${name})
    add_custom_command(OUTPUT ${out}.gz
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gz
                       COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
                       COMMAND gzip -9nf ${out}
                       DEPENDS ${source} VERBATIM)
    set(MBRTU_GZIPPED ${MBRTU_GZIPPED} ${out}.gz PARENT_SCOPE)
  endfunction()
  foreach(program mbrtu-host mbrtu-sim)
    if(TARGET ${program})
      install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
      # The host's page as the build wrote it, with the option list from its table.
      set(page ${CMAKE_SOURCE_DIR}/doc/man/${program}.1)
      if(TARGET mbrtu_host_docs AND program STREQUAL mbrtu-host)
        set(page ${CMAKE_BINARY_DIR}/doc/mbrtu-host.1)
      endif()
      mbrtu_gzip(${page} ${program}.1)
      install(FILES ${CMAKE_BINARY_DIR}/gz/${program}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    endif()
  endforeach()
  mbrtu_gzip(${CMAKE_SOURCE_DIR}/doc/debian/changelog changelog)
  add_custom_target(mbrtu_gzipped ALL DEPENDS ${MBRTU_GZIPPED})
  if(TARGET mbrtu_host_docs)
    add_dependencies(mbrtu_gzipped mbrtu_host_docs)
    install(FILES ${CMAKE_BINARY_DIR}/doc/mbrtu-host.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME mbrtu-host)
  endif()
  install(FILES ${CMAKE_BINARY_DIR}/gz/changelog.gz ${CMAKE_SOURCE_DIR}/doc/debian/copyright
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME mbrtu)
set(CPACK_PACKAGE_VENDOR "mbrtu developers")
set(CPACK_PACKAGE_CONTACT "mbrtu developers <maintainers@mbrtu.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modbus RTU master driver for an operator-panel runtime")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# No debug symbols and no symbol table in either package, and no package of
# them: the .deb's and the zip's binaries are stripped.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  # mbrtu.dll, abi.h and README.txt at the top of the zip, not inside a folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  # CPack puts the summary above as the synopsis. It and every line of the
  # description stay within the 80 columns a package manager shows.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "mbrtu is a Modbus RTU master communication driver that an operator-panel
(HMI) runtime loads as a plugin. This package holds the driver, the C
header of the records it shares with its host, and two programs.

mbrtu-host is a field tool that loads the driver as the runtime does and
reads, writes, polls, scans and traces registers over a serial port or a
serial device server. mbrtu-sim is a Modbus RTU slave simulator on a
pseudo-terminal or TCP.")
  # The simulator links libmodbus; the host and the driver need the C++ runtime.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmodbus5 (>= 3.1.6), libstdc++6 (>= 12), libgcc-s1, libc6 (>= 2.34)")
endif()
include(CPack)

# The packages checked as a user gets them: the .deb by lintian, then unpacked
# with dpkg -x into a scratch root and run there; the zip of the win32 build
# named by MBRTU_WIN32_BUILD by its listing and its text files.
option(MBRTU_PACKAGE_TEST "Test the Debian package and the Windows zip" OFF)
set(MBRTU_WIN32_BUILD "" CACHE PATH "The win32 build folder whose zip the package tests check (empty: none)")
if(MBRTU_PACKAGE_TEST AND NOT WIN32)
  enable_testing()
  add_test(NAME package_install
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/package_test.sh ${CMAKE_BINARY_DIR} ${MBRTU_DRIVER_DIR})
  set_tests_properties(package_install PROPERTIES TIMEOUT 300 LABELS package SKIP_RETURN_CODE 77)
  if(MBRTU_WIN32_BUILD)
    add_test(NAME package_zip COMMAND bash ${CMAKE_SOURCE_DIR}/tools/zip_test.sh ${MBRTU_WIN32_BUILD})
    set_tests_properties(package_zip PROPERTIES TIMEOUT 120 LABELS package)
  endif()
endif()
