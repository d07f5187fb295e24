// The library's load notifications. Windows delivers them through DllMain;
// the reason codes are Windows' own.
#include <clocale>

#include "driver/binding.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace mbrtu {
namespace {
constexpr uint32_t ProcessDetach = 0, ProcessAttach = 1, ThreadAttach = 2, ThreadDetach = 3;
}

int LoadNotification(uint32_t reason)
{
    switch (reason) {
    case ProcessAttach:
    case ThreadAttach:
#if defined(_WIN32)
        (void)_wsetlocale(LC_ALL, L"C");
#else
        (void)std::setlocale(LC_ALL, "C");
#endif
        return 1;
    case ProcessDetach:
    case ThreadDetach: return 1;
    default: return 0;
    }
}

}  // namespace mbrtu
