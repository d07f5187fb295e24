// PLC_Init: installs the operation table into the host's device object.
#include <cstdlib>
#include <cstring>

#include "access/entries.h"
#include "addressing/translators.h"
#include "driver/binding.h"
#include "driver/model_family.h"
#include "platform/platform.h"

namespace mbrtu {
namespace {

constexpr uint32_t SizeWordBytes = 4;
constexpr uint32_t HostSlotBytes = 4;  // slots are counted as the 32-bit host lays them out
constexpr uint32_t FullTableBytes = SizeWordBytes + DriverOpSlots * HostSlotBytes;
constexpr std::size_t PrivateBlockBytes = 8;

static_assert(FullTableBytes == 40);

// Number of slots the host's table holds, or -1 for a size that would end
// inside a slot or before the first one: such a binding is refused.
int HostSlotCount(uint32_t opTableSize)
{
    if (opTableSize >= FullTableBytes) return DriverOpSlots;
    if (opTableSize < SizeWordBytes || (opTableSize - SizeWordBytes) % HostSlotBytes != 0) return -1;
    return static_cast<int>((opTableSize - SizeWordBytes) / HostSlotBytes);
}

void CopySlots(DriverOpTable& to, const DriverOpTable& from, int slots)
{
    // Slot by slot, by name: a short host table receives the first slots only.
    if (slots > 0) to.close = from.close;
    if (slots > 1) to.nop1 = from.nop1;
    if (slots > 2) to.nop2 = from.nop2;
    if (slots > 3) to.readWrite = from.readWrite;
    if (slots > 4) to.parseAddress = from.parseAddress;
    for (int i = 5; i < slots; ++i) to.unused[i - 5] = from.unused[i - 5];
}

}  // namespace

namespace {

// Filled by slot name; slots 5-8 stay null.
constexpr DriverTableImage OperationTable{
    .size = FullTableBytes,
    .ops =
        {
            .close = PLC_Close,
            .nop1 = PLC_Nop1,
            .nop2 = PLC_Nop2,
            .readWrite = PLC_ReadWrite,
            .parseAddress = ParseGenericAddress,
            .unused = {},
        },
};

}  // namespace

DriverTableImage DriverTable() { return OperationTable; }

}  // namespace mbrtu

extern "C" int32_t MBRTU_CALL PLC_Init(PlcDevice* device, uint32_t /*ignored*/)
{
    using namespace mbrtu;
    const DriverTableImage& table = OperationTable;
    if (device == nullptr || device->isOpen != 0) return 0;
    const int slots = HostSlotCount(device->opTableSize);
    if (slots < 0) return 0;

    CopySlots(device->ops, table.ops, slots);

    // The family's replacements are stored whatever the host's table size says.
    switch (DetectModelFamily(*device)) {
    case FamilyHaiwell: device->ops.parseAddress = ParseHaiwellAddress; break;
    case FamilyEmerson: device->ops.parseAddress = ParseEmersonAddress; break;
    case FamilyTianHong:
        device->ops.readWrite = PLC_ReadWriteDoubled;
        (void)platform::SetLineSpeed(device->port->commHandle, TianHongLineSpeed);
        break;
    case FamilyGeneric: break;
    }

    device->privateBlock = std::malloc(PrivateBlockBytes);
    if (device->privateBlock == nullptr) return 0;
    std::memset(device->privateBlock, 0, PrivateBlockBytes);
    device->initDone = 1;
    device->isOpen = 1;
    return 1;
}
