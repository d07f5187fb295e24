// Serial ports on Linux: the by-id links, then the UARTs and adapters in /dev.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#if defined(__linux__)
#include <linux/serial.h>
#endif

#include "host/line/port_list.h"

namespace mbrtu::host {
namespace {

namespace fs = std::filesystem;

// Finds the machine's serial ports and explains why one will not open. ListPorts walks two
// folders: first the by-id links with their targets, then the device names, which it filters
// through the Families table and sorts by number. What touches real hardware goes through the
// PortProbe it is given; SystemPortProbe supplies the versions that open devices. An errno from
// the probe passes through PortOpenProblem, which looks up the file's ownership, to OpenProblem,
// which turns both into text. No state is kept between calls, so each listing reads the folders
// afresh.
constexpr const char* DefaultRoot = "/dev";
constexpr const char* DefaultGroup = "dialout";

// Families of device names in the order they are listed; ttyS* only with a UART behind it.
struct Family {
    std::string_view prefix;
    bool needsUart;
    // Shown as it stands for the adapter families; where needsUart is set, ListPorts puts the text
    // from UartDetail in its place.
    std::string_view detail;
};
constexpr std::array Families = {
    Family{"ttyS", true, "UART"},
    Family{"ttyUSB", false, "USB serial adapter"},
    Family{"ttyACM", false, "USB modem-class (CDC ACM) device"},
    Family{"ttyAMA", false, "ARM PrimeCell UART"},
};

struct UartName {
    int type;
    const char* name;
};
// The common types of <linux/serial.h>.
constexpr std::array UartNames = {
    UartName{1, "8250"},     UartName{2, "16450"},   UartName{3, "16550"},   UartName{4, "16550A"},
    UartName{5, "Cirrus"},   UartName{6, "16650"},   UartName{7, "16650V2"}, UartName{8, "16750"},
    UartName{9, "Startech"}, UartName{10, "16C950"}, UartName{11, "16654"},  UartName{12, "16850"},
};

// Type 4 gives "UART 16550A"; a number outside the table is still reported, so 13 gives "UART type
// 13".
std::string UartDetail(int type)
{
    for (const UartName& u : UartNames) {
        if (u.type == type) return std::string("UART ") + u.name;
    }
    return "UART type " + std::to_string(type);
}

// ttyUSB10 after ttyUSB2: the number after the prefix, then the name.
bool NumberOrder(const std::string& a, const std::string& b, std::size_t prefix)
{
    const auto number = [prefix](const std::string& name) {
        // The min keeps the pointer inside the string when a name is shorter than the prefix;
        // strtol then reads an empty tail as 0.
        return std::strtol(name.c_str() + std::min(prefix, name.size()), nullptr, 10);
    };
    const long na = number(a);
    const long nb = number(b);
    // Equal numbers fall back to the names, so the order is fixed: ttyUSB01 and ttyUSB1 both read
    // as 1, and ttyUSB01 comes first.
    return na != nb ? na < nb : a < b;
}

// Tells a numbered port from a longer name with the same prefix: ttyS0 leaves "0" and passes,
// ttySAC0 leaves "AC0" and does not. Empty text fails too, so a bare prefix is no port.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// stat follows links, so a by-id name yields the ownership of the device it leads to. If stat
// fails, known stays false and OpenProblem gives its general advice.
DeviceOwnership OwnershipOf(const std::string& path)
{
    constexpr unsigned PermissionBits = 07777;
    DeviceOwnership o;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return o;
    o.known = true;
    // The mask drops the file type: a character device's 020660 becomes 0660.
    o.mode = static_cast<unsigned>(info.st_mode) & PermissionBits;
    const group* g = ::getgrgid(info.st_gid);
    // An id without an entry in the group database is shown as its number; the owner below is
    // treated alike.
    o.group = g != nullptr ? g->gr_name : std::to_string(info.st_gid);
    const passwd* p = ::getpwuid(info.st_uid);
    o.owner = p != nullptr ? p->pw_name : std::to_string(info.st_uid);
    return o;
}

std::string ModeText(unsigned mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

int SystemUartType(const std::string& path)
{
#if defined(__linux__) && defined(TIOCGSERIAL)
    // Without O_NONBLOCK the open could wait for a carrier signal; O_NOCTTY keeps the port from
    // becoming the program's controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        // A port the user may not open still shows its type to everyone.
        const std::string sysfs = "/sys/class/tty/" + fs::path(path).filename().string() + "/type";
        std::FILE* file = std::fopen(sysfs.c_str(), "r");
        int type = -1;
        if (file != nullptr) {
            if (std::fscanf(file, "%d", &type) != 1) type = -1;
            std::fclose(file);
        }
        return type;
    }
    // Any other failure to open counts as no answer, and ListPorts leaves the name out.
    if (fd < 0) return -1;
    serial_struct info{};
    const int answered = ::ioctl(fd, TIOCGSERIAL, &info);
    ::close(fd);
    return answered == 0 ? info.type : -1;
#else
    (void)path;
    return -1;
#endif
}

int SystemOpenError(const std::string& path)
{
    // Asking first keeps a port that is not ours from being opened at all.
    if (::access(path.c_str(), R_OK | W_OK) != 0) return errno;
    // access checks the permission bits alone; a node with no working device behind it, or a busy
    // one, shows up at the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return 0;
}

}  // namespace

PortProbe SystemPortProbe() { return PortProbe{SystemUartType, SystemOpenError}; }

std::string DeviceRoot()
{
    const char* root = std::getenv("MBRTU_DEV_ROOT");
    // A variable that is set but empty counts as unset.
    return root != nullptr && *root != '\0' ? root : DefaultRoot;
}

std::string OpenProblem(int error, const DeviceOwnership& o)
{
    // Both bits are required: 0660 & 060 is 060, so joining the group helps; 0640 & 060 is 040,
    // where a member could read but not write.
    constexpr unsigned GroupReadWrite = 060;
    switch (error) {
    case 0: return {};
    case EACCES:
    case EPERM: {
        const std::string join = " (sudo usermod -aG " + std::string(DefaultGroup) + " $USER, then log in again)";
        if (!o.known) {
            return "no permission to open it: the user may need to be in the group that owns it, often " +
                   std::string(DefaultGroup) + join;
        }
        const std::string whose = " (owner " + o.owner + ", group " + o.group + ", mode " + ModeText(o.mode) + ")";
        // Joining the group helps only where the group may read and write it, and root's group is no one's to join.
        if ((o.mode & GroupReadWrite) == GroupReadWrite && o.group != "root") {
            return "no permission to open it" + whose + ": the user may need to be in the " + o.group +
                   " group (sudo usermod -aG " + o.group + " $USER, then log in again)";
        }
        return "no permission to open it" + whose +
               ": no group but root's may read and write it, so joining one does not "
               "help; run as " +
               o.owner + ", or give the device a group with a udev rule (GROUP=\"" + DefaultGroup + "\", MODE=\"0660\")";
    }
    case EBUSY: return "busy: another program has it open";
    case ENOENT:
    case ENXIO:
    case ENODEV: return "no device behind the name";
    default: return std::string("cannot be opened: ") + std::strerror(error);
    }
}

// For error 0 the ownership is looked up but not used, and the result is empty: the port opens.
std::string PortOpenProblem(const std::string& path, int error) { return OpenProblem(error, OwnershipOf(path)); }

std::vector<PortEntry> ListPorts(const std::string& root, const PortProbe& probe)
{
    std::vector<PortEntry> ports;
    std::error_code error;

    const fs::path byId = fs::path(root) / "serial" / "by-id";
    std::vector<std::string> links;
    // With an error code given, a folder that cannot be opened yields an empty iterator, so a
    // machine without by-id links goes on to the device names.
    for (const fs::directory_entry& e : fs::directory_iterator(byId, error)) links.push_back(e.path().string());
    std::sort(links.begin(), links.end());
    for (const std::string& link : links) {
        PortEntry entry;
        entry.name = link;
        std::error_code missing;
        const fs::path target = fs::canonical(link, missing);
        // A dangling link stays in the list, with the path it was made to point at; canonical's
        // error is tested before read_symlink reuses the same variable.
        entry.target = missing ? "(missing: " + fs::read_symlink(link, missing).string() + ")" : target.string();
        ports.push_back(std::move(entry));
    }

    // The folder is read once and filtered per family, so the groups come out in the order of
    // Families whatever order the folder gives.
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(root, error)) names.push_back(e.path().filename().string());
    for (const Family& family : Families) {
        std::vector<std::string> members;
        for (const std::string& name : names) {
            // rfind from position 0 matches at the start of the name or not at all.
            if (name.rfind(family.prefix, 0) == 0 && AllDigits(std::string_view(name).substr(family.prefix.size()))) {
                members.push_back(name);
            }
        }
        std::sort(members.begin(), members.end(),
                  [&](const std::string& a, const std::string& b) { return NumberOrder(a, b, family.prefix.size()); });
        for (const std::string& name : members) {
            const std::string path = (fs::path(root) / name).string();
            PortEntry entry;
            entry.name = path;
            entry.detail = std::string(family.detail);
            if (family.needsUart) {
                const int type = probe.uartType(path);
                if (type <= 0) continue;  // a placeholder: no UART at this number
                entry.detail = UartDetail(type);
            }
            // A port that cannot be opened is listed all the same, with the reason beside it.
            entry.problem = PortOpenProblem(path, probe.openError(path));
            ports.push_back(std::move(entry));
        }
    }
    return ports;
}

}  // namespace mbrtu::host
