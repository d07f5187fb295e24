// The dry run: a device of its own, so the session's device and its station
// bits are left as they were.
#include "host/binding/dry_run.h"

#include "host/line/recording_port.h"

namespace mbrtu::host {

DryRunResult DryRun(PlcInitFn init, DeviceSettings settings, const Reference& reference, std::size_t elements)
{
    RecordingPort port;
    SetUpRecordingPort(port);
    settings.retryLimit = 1;  // a retry would only repeat the same frame
    Device device(init, settings, port.abi);

    DryRunResult result;
    result.address = device.Translate(reference);
    if (!result.address) return result;

    std::vector<uint16_t> buffer(elements, 0);
    result.read.succeeded = device.Read(*result.address, buffer);
    result.read.frames = std::move(port.frames);

    port.frames.clear();
    result.write.succeeded = device.Write(*result.address, std::vector<uint16_t>(elements, 0));
    result.write.frames = std::move(port.frames);
    return result;
}

}  // namespace mbrtu::host
