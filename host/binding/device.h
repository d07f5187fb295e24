// The host's device object, bound to the driver through PLC_Init and used
// only through the table the driver installed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/base/families.h"
#include "host/base/reference.h"
#include "mbrtu/abi.h"

namespace mbrtu::host {

// The model name by which the driver numbers generic registers from one,
// spelled as the driver compares it.
inline constexpr const char* OneBasedModelName = "ModBus RTU Slave(All Fuction OneBaseAddress)";

// A one-line warning when the model name comes within a few letters of a
// name the driver recognises (a family prefix, or the one-based name) but
// is not it; nullopt when the name is recognised or near none.
std::optional<std::string> ModelNameWarning(const std::string& model);

struct DeviceSettings {
    std::string model;
    int defaultStation = 1;
    int retryLimit = 3;
};

class Device {
public:
    // Fills the object and calls PLC_Init; throws HostError (Setup) when refused.
    Device(PlcInitFn init, const DeviceSettings& settings, PlcPort& port);
    ~Device();  // closes through slot 0
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Slot 4. nullopt when the driver refused the reference.
    std::optional<RegAddress> Translate(const Reference& reference) const;
    // "reference 'W:VV:1' refused by the Haiwell translator (model 'Haiwell'): "
    std::string RefusalIntro(const Reference& reference) const;
    // Slot 4, and when refused a HostError (BadInput) naming the part at fault.
    // A classic reference is taken on generic devices only, and its mapping
    // is shown on stderr.
    RegAddress TranslateOrExplain(const Reference& reference) const;

    // Slot 3.
    bool Read(const RegAddress& address, std::vector<uint16_t>& elements);
    bool Write(const RegAddress& address, std::vector<uint16_t> elements);
    // The same without a copy: the driver may leave anything in elements.
    bool WriteInPlace(const RegAddress& address, std::vector<uint16_t>& elements);

    // The station's bit through a "Lamp" reference where the family's
    // translator knows one, otherwise from the device object itself.
    std::optional<bool> StationFailed(uint8_t station);

    // How many timed-out attempts the driver makes before an exchange gives
    // up; the driver reads it from the device object at every exchange.
    void SetRetryLimit(int limit) { device_.retryLimit = limit; }
    int retryLimit() const { return settings_.retryLimit; }

    Family family() const { return family_; }
    int defaultStation() const { return settings_.defaultStation; }
    const std::string& model() const { return settings_.model; }

private:
    PlcDevice device_;
    DeviceSettings settings_;
    Family family_;
};

}  // namespace mbrtu::host
