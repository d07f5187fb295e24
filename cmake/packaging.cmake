# Installing and packaging: `cmake --install` puts the driver library, its ABI
# header, both programs and their man pages in place; `cpack` makes a Debian
# package on Linux and a zip on Windows. Included from the top CMakeLists.txt
# after every folder, so the targets exist wherever they are defined.
include(GNUInstallDirs)

set(MBRTU_MAN_PAGES ${CMAKE_SOURCE_DIR}/doc/man/mbrtu-host.1 ${CMAKE_SOURCE_DIR}/doc/man/mbrtu-sim.1)

if(WIN32)
  # The panel runtime brings its own Tockwell.dll, so the driver sits at the
  # top of the zip with the header and nothing else; mbrtu-host.exe has a
  # folder of its own with a copy of the driver and our stand-in, ready to run.
  set(MBRTU_HOST_FOLDER mbrtu-host)
  install(TARGETS mbrtu RUNTIME DESTINATION . LIBRARY DESTINATION . ARCHIVE EXCLUDE_FROM_ALL)
  install(FILES ${CMAKE_SOURCE_DIR}/include/mbrtu/abi.h DESTINATION .)
  if(TARGET mbrtu-host)
    install(TARGETS mbrtu-host RUNTIME DESTINATION ${MBRTU_HOST_FOLDER})
    install(FILES $<TARGET_FILE:mbrtu> DESTINATION ${MBRTU_HOST_FOLDER})
    if(TARGET Tockwell)
      install(FILES $<TARGET_FILE:Tockwell> DESTINATION ${MBRTU_HOST_FOLDER})
    endif()
  endif()
else()
  # mbrtu-host looks for the driver in ../lib/ beside its bin/.
  install(TARGETS mbrtu LIBRARY DESTINATION lib)
  install(FILES ${CMAKE_SOURCE_DIR}/include/mbrtu/abi.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/mbrtu)
  if(TARGET mbrtu-host)
    install(TARGETS mbrtu-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/doc/man/mbrtu-host.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  if(TARGET mbrtu-sim)
    install(TARGETS mbrtu-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
    install(FILES ${CMAKE_SOURCE_DIR}/doc/man/mbrtu-sim.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endif()

set(CPACK_PACKAGE_NAME mbrtu)
set(CPACK_PACKAGE_VENDOR "mbrtu")
set(CPACK_PACKAGE_CONTACT "mbrtu maintainers <mbrtu@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Modbus RTU master driver for an operator-panel runtime, with a host and a simulator")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  # mbrtu.dll and abi.h at the top of the zip, not inside a folder.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "libmbrtu.so, the driver; mbrtu-host, which loads it as the panel runtime does and reads,\n writes, polls, scans and traces registers over a serial port; mbrtu-sim, a Modbus RTU slave\n simulator on a pseudo-terminal.")
  # The simulator links libmodbus; the host and the driver need the C++ runtime.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libmodbus5 (>= 3.1.6), libstdc++6 (>= 12), libgcc-s1, libc6 (>= 2.34)")
endif()
include(CPack)

# The package installed into a scratch root and run there: --version and a
# read against the installed simulator.
option(MBRTU_PACKAGE_TEST "Test the Debian package, installed with dpkg -x" OFF)
if(MBRTU_PACKAGE_TEST AND NOT WIN32)
  enable_testing()
  add_test(NAME package_install
           COMMAND bash ${CMAKE_SOURCE_DIR}/tools/package_test.sh ${CMAKE_BINARY_DIR})
  set_tests_properties(package_install PROPERTIES TIMEOUT 300 LABELS package SKIP_RETURN_CODE 77)
endif()
