// read REF [COUNT]
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/binding/session.h"
#include "host/report/all_orders.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/line/stop_request.h"

namespace mbrtu::host {

namespace {
constexpr long MaxValues = 65536;
}

int RunRead(const Invocation& invocation)
{
    ExpectOperands(invocation, 1, 2);
    const Reference reference = ParseReference(invocation.arguments[0]);
    RefuseBroadcastRead(invocation.options, reference, "read");
    const std::size_t values = invocation.arguments.size() > 1 ? ParseOperand(invocation.arguments[1], "COUNT", 1, MaxValues)
                                                               : 1;

    Session session(invocation.options, Session::Line::Open);
    const RegAddress address = session.Translate(reference);
    const Layout layout = ChooseLayout(invocation.options, reference, address, session.device().family(), false);
    std::vector<uint16_t> elements(ElementCount(layout, address, values), 0);
    const ReadMoment moment{WallNow(), 1, std::nullopt};
    CatchStopSignals();
    session.Read(reference, address, elements);
    ReleaseStopSignals();
    // A stop that came after the read had ended still ends the command as stopped.
    const int status = StopRequested() ? StoppedExitStatus : 0;
    if (invocation.options.allOrders) {
        const OutputFormat format = invocation.options.format;
        const Table orders = AllOrdersTable(layout, reference, elements, invocation.options.type != ValueType::Default);
        PrintTable(stdout, format,
                   format == OutputFormat::Table ? orders : AllOrdersRows(orders, layout, moment, address.station));
        return status;
    }
    WriteValueRows(stdout, invocation.options.format, ReadRows(layout, reference, address.station, values, elements, moment),
                   reference, layout.bitColumn);
    return status;
}

}  // namespace mbrtu::host
