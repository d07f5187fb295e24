# Finds libmodbus for mbrtu-sim and its tests. The simulator runs on Linux
# and is built only where a native 64-bit libmodbus is at hand: not in the
# -m32 or the Windows builds. Defines the target mbrtu_libmodbus when found.
if(NOT TARGET mbrtu_libmodbus AND NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  find_path(MBRTU_MODBUS_INCLUDE_DIR modbus.h PATH_SUFFIXES modbus)
  find_library(MBRTU_MODBUS_LIBRARY modbus)
  if(MBRTU_MODBUS_INCLUDE_DIR AND MBRTU_MODBUS_LIBRARY)
    add_library(mbrtu_libmodbus INTERFACE IMPORTED GLOBAL)
    set_target_properties(mbrtu_libmodbus PROPERTIES
      INTERFACE_INCLUDE_DIRECTORIES "${MBRTU_MODBUS_INCLUDE_DIR}"
      INTERFACE_LINK_LIBRARIES "${MBRTU_MODBUS_LIBRARY}")
  endif()
endif()
