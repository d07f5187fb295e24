# The hardening Debian builds its own packages with, for the builds that ship
# (the release and win32 presets turn it on). Included from the top
# CMakeLists.txt before any target, so every target of a Linux build gets it;
# mbrtu_harden_windows_programs() is called after the host's targets exist.
option(MBRTU_HARDEN "Build with Debian's hardening: fortified libc calls, stack protector, immediate binding" OFF)

if(MBRTU_HARDEN AND NOT WIN32)
  # Fortified calls need optimisation; a compiler that defines the macro
  # already would otherwise warn of the redefinition.
  add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>
                      -fstack-protector-strong)
  # Relocations resolved at load and then made read-only (full RELRO).
  add_link_options(-Wl,-z,relro,-z,now)
endif()

# Windows images are position-independent (DYNAMIC_BASE) and non-executable
# data (NX_COMPAT) by mingw's default. The stack protector's support library
# is linked statically into mbrtu-host.exe (which links everything
# statically); the driver DLL is left without it, since the static library
# would add an import (ADVAPI32.dll, for the canary's random seed) that the
# panel runtime's DLL does not have today, and the shared one needs
# libssp-0.dll at run time.
function(mbrtu_harden_windows_programs)
  if(NOT MBRTU_HARDEN OR NOT WIN32 OR NOT TARGET mbrtu_host_core)
    return()
  endif()
  foreach(target mbrtu_host_core mbrtu-host)
    target_compile_options(${target} PRIVATE -fstack-protector-strong)
  endforeach()
  # Every program that links the host's objects links the support library.
  target_link_options(mbrtu_host_core INTERFACE -fstack-protector-strong)
endfunction()
