// Where the host looks for the driver when no --driver is given, in order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/binding/driver_library.h"

namespace mbrtu::host {
namespace {

#if defined(_WIN32)
TEST(DriverPlaces, BesideTheHostThenTheBuildTreesDriverFolder)
{
    const std::vector<std::string> expected = {"C:\\mbrtu\\host\\mbrtu.dll", "C:\\mbrtu\\host\\..\\driver\\mbrtu.dll"};
    EXPECT_EQ(DriverPlaces("C:\\mbrtu\\host\\"), expected);
}
#else
// An installed host loads the packaged driver first, so a stray library in
// bin/ (or a driver/ folder beside bin/) never takes its place; a build tree,
// which has no plugin folder, still finds the driver built beside it.
TEST(DriverPlaces, PluginFolderFirstThenBesideTheHostThenTheBuildTree)
{
    const std::string bin = "/usr/bin/";
    const std::vector<std::string> expected = {
        bin + MBRTU_DRIVER_DIR_FROM_BIN "/libmbrtu.so",
        "/usr/bin/libmbrtu.so",
        "/usr/bin/../driver/libmbrtu.so",
    };
    EXPECT_EQ(DriverPlaces(bin), expected);
    // The plugin folder is named from bin/, so a moved installation keeps it.
    EXPECT_EQ(std::string(MBRTU_DRIVER_DIR_FROM_BIN).rfind("../", 0), 0u) << MBRTU_DRIVER_DIR_FROM_BIN;
}
#endif

}  // namespace
}  // namespace mbrtu::host
