// The port list over a scratch /dev-like tree, with a probe that plays the ports.
#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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
// Holds the errno value an open should fail with; a name left out opens without trouble.
std::map<std::string, int> openErrors;

// The path is cut down to its file name because the tree's root holds the process id and differs
// from run to run. A name not in the map gives -1, kept apart from 0, the type the test gives a
// port with no UART behind it.
int FakeUartType(const std::string& path)
{
    const auto it = uartTypes.find(fs::path(path).filename().string());
    return it == uartTypes.end() ? -1 : it->second;
}

// Zero stands for a port that opens, so a test lists just the ones that should fail.
int FakeOpenError(const std::string& path)
{
    const auto it = openErrors.find(fs::path(path).filename().string());
    return it == openErrors.end() ? 0 : it->second;
}

// getpwuid and getgrgid return null for an id with no entry, which becomes an empty name here.
// This form reads pw_name, so a group needs the specialization below.
template <typename Entry>
std::string Named(const Entry* entry)
{
    return entry != nullptr ? entry->pw_name : "";
}
template <>
std::string Named(const group* entry)
{
    return entry != nullptr ? entry->gr_name : "";
}

class ScratchDev : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run side by side out of each other's tree.
        root_ = fs::temp_directory_path() / ("mbrtu-ports-" + std::to_string(::getpid()));
        // Clears what a killed process with the same id may have left; remove_all takes a path
        // that is not there as no error.
        fs::remove_all(root_);
        fs::create_directories(root_ / "serial" / "by-id");
    }
    void TearDown() override { fs::remove_all(root_); }
    void Device(const std::string& name)
    {
        // The temporary stream closes at the end of this statement. The chmod then sets the mode
        // whatever the umask is, since the permission hint is expected to say 0644.
        std::ofstream(root_ / name).put('\0');
        ::chmod(Path(name).c_str(), 0644);
    }
    std::string Path(const std::string& name) const { return (root_ / name).string(); }
    fs::path root_;
};

TEST_F(ScratchDev, ListsByIdThenUartsAndAdaptersInNumberOrderWithWhatStopsEach)
{
    // Made out of order, so that ttyUSB2 standing before ttyUSB10 must come from the listing. The
    // last four names, from ttyX0 to console, must not be listed.
    for (const char* name : {"ttyS0", "ttyS1", "ttyS10", "ttyUSB10", "ttyUSB2", "ttyUSB0", "ttyACM0", "ttyAMA0", "ttyX0",
                             "ttyUSB", "tty1", "console"}) {
        Device(name);
    }
    // A link's target is relative to the link's own folder, so two steps up lead from serial/by-id
    // to the root. The second link's target is never created.
    fs::create_symlink("../../ttyUSB0", root_ / "serial" / "by-id" / "usb-FTDI_FT232R_A1-if00-port0");
    fs::create_symlink("../../ttyUSB7", root_ / "serial" / "by-id" / "usb-gone-if00-port0");
    uartTypes = {{"ttyS0", 4}, {"ttyS1", 0}, {"ttyS10", 99}};  // ttyS1: a placeholder without a UART
    openErrors = {{"ttyUSB2", EACCES}, {"ttyACM0", EBUSY}, {"ttyS0", ENXIO}};

    const std::vector<PortEntry> ports = ListPorts(root_.string(), PortProbe{FakeUartType, FakeOpenError});
    std::vector<std::string> shown;
    for (const PortEntry& p : ports) shown.push_back(p.name + "|" + p.target + "|" + p.detail + "|" + p.problem);

    // The hint for the port it may not open names that file's own group and mode.
    const DeviceOwnership usb2{true, Named(getpwuid(geteuid())), Named(getgrgid(getegid())), 0644};
    const std::string byId = Path("serial/by-id/");
    // ttyUSB0 shows twice, through its link and under its own name. The link's target goes through
    // fs::canonical because the temporary folder may itself be reached through a link.
    const std::vector<std::string> want = {
        byId + "usb-FTDI_FT232R_A1-if00-port0|" + fs::canonical(root_ / "ttyUSB0").string() + "||",
        byId + "usb-gone-if00-port0|(missing: ../../ttyUSB7)||",
        Path("ttyS0") + "||UART 16550A|no device behind the name",
        Path("ttyS10") + "||UART type 99|",
        Path("ttyUSB0") + "||USB serial adapter|",
        Path("ttyUSB2") + "||USB serial adapter|" + OpenProblem(EACCES, usb2),
        Path("ttyUSB10") + "||USB serial adapter|",
        Path("ttyACM0") + "||USB modem-class (CDC ACM) device|busy: another program has it open",
        Path("ttyAMA0") + "||ARM PrimeCell UART|",
    };
    EXPECT_EQ(shown, want);
}

// The permission hint names the device's own group and mode, and says so when
// joining a group would not help.
TEST(OpenProblem, APermissionHintNamesTheDevicesOwnGroupAndMode)
{
    struct Case {
        const char* name;
        DeviceOwnership ownership;
        const char* hint;
    } const cases[] = {
        {"a group that may read and write",
         {true, "root", "uucp", 0660},
         "(owner root, group uucp, mode 0660): the user may need to be in the uucp group (sudo usermod -aG uucp"},
        {"root's own group", {true, "root", "root", 0660}, "(owner root, group root, mode 0660): no group but root's"},
        {"a group that may only read",
         {true, "root", "dialout", 0640},
         "(owner root, group dialout, mode 0640): no group but root's may read and write it"},
        {"the owner alone", {true, "plc", "plc", 0600}, "run as plc, or give the device a group with a udev rule"},
        {"a file that could not be looked at", {}, "the group that owns it, often dialout"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string problem = OpenProblem(EACCES, c.ownership);
        EXPECT_NE(problem.find(c.hint), std::string::npos) << problem;
        // Searching backwards from position 0 can match just at the start, so this checks the
        // prefix.
        EXPECT_EQ(problem.rfind("no permission to open it", 0), 0u) << problem;
    }
    EXPECT_EQ(OpenProblem(EBUSY, {}), "busy: another program has it open");
}

TEST_F(ScratchDev, AnEmptyTreeListsNothing)
{
    EXPECT_TRUE(ListPorts(root_.string(), PortProbe{FakeUartType, FakeOpenError}).empty());
    // A root that does not exist gives an empty list too, not an exception.
    EXPECT_TRUE(ListPorts((root_ / "nowhere").string(), PortProbe{FakeUartType, FakeOpenError}).empty());
}

}  // namespace
}  // namespace mbrtu::host
