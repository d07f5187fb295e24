// The port list over a scratch /dev-like tree, with a probe that plays the ports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/line/port_list.h"

namespace mbrtu::host {
namespace {

namespace fs = std::filesystem;

// Keyed by the device's name in the tree.
std::map<std::string, int> uartTypes;
std::map<std::string, int> openErrors;

int FakeUartType(const std::string& path)
{
    const auto it = uartTypes.find(fs::path(path).filename().string());
    return it == uartTypes.end() ? -1 : it->second;
}

int FakeOpenError(const std::string& path)
{
    const auto it = openErrors.find(fs::path(path).filename().string());
    return it == openErrors.end() ? 0 : it->second;
}

class ScratchDev : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = fs::temp_directory_path() / ("mbrtu-ports-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_ / "serial" / "by-id");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Device(const std::string& name) { std::ofstream(root_ / name).put('\0'); }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    fs::path root_;
};

TEST_F(ScratchDev, ListsByIdThenUartsAndAdaptersInNumberOrderWithWhatStopsEach)
{
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0", "ttyAMA0", "ttyX0",
                             "ttyUSB", "tty1", "console"}) {
        Device(name);
    }
    fs::create_symlink("../../ttyUSB0", root_ / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00-port0");
    fs::create_symlink("../../ttyUSB7", root_ / "serial" / "by-id" / "usb-gone-if00-port0");
    uartTypes = {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS10", 99}};  // ttyS1: a placeholder without a UART
    openErrors = {{"ttyUSB2", EACCES}, {"ttyACM0", EBUSY}, {"ttyS0", ENXIO}};

    const std::vector<PortEntry> ports = ListPorts(root_.string(), PortProbe{FakeUartType, FakeOpenError});
    std::vector<std::string> shown;
    for (const PortEntry& p : ports) shown.push_back(p.name + "|" + p.target + "|" + p.detail + "|" + p.problem);

    const std::string byId = Path("serial/by-id/");
    const std::vector<std::string> want = {
        byId + "usb-FTDI_FT232R_A1-if00-port0|" + fs::canonical(root_ / "ttyUSB0").string() + "||",
        byId + "usb-gone-if00-port0|(missing: ../../ttyUSB7)||",
        Path("ttyS0") + "||UART 16550A|no device behind the name",
        Path("ttyS10") + "||UART type 99|",
        Path("ttyUSB0") + "||USB serial adapter|",
        Path("ttyUSB2") + "||USB serial adapter|no permission to open it: the user may need to be in the dialout "
                          "group (sudo usermod -aG dialout $USER, then log in again)",
        Path("ttyUSB10") + "||USB serial adapter|",
        Path("ttyACM0") + "||USB modem-class (CDC ACM) device|busy: another program has it open",
        Path("ttyAMA0") + "||ARM PrimeCell UART|",
    };
    EXPECT_EQ(shown, want);
}

TEST_F(ScratchDev, AnEmptyTreeListsNothing)
{
    EXPECT_TRUE(ListPorts(root_.string(), PortProbe{FakeUartType, FakeOpenError}).empty());
    EXPECT_TRUE(ListPorts((root_ / "nowhere").string(), PortProbe{FakeUartType, FakeOpenError}).empty());
}

}  // namespace
}  // namespace mbrtu::host
