// read REF[/TYPE[/ORDER]] [COUNT], or read --tags FILE
#include <cstdio>
#include <memory>
#include <optional>

#include "host/binding/session.h"
#include "host/commands/access_failure.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/commands/read_items.h"
#include "host/commands/row_sink.h"
#include "host/line/stop_request.h"
#include "host/report/all_orders.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "modbus/protocol.h"

namespace mbrtu::host {

namespace {

// A tag read whose scale leaves no number to show fails as a read does.
[[noreturn]] void FailOutOfRange(const ReadItem& item)
{
    FailExchange("read of " + item.reference.text + " failed: " + OutOfRangeCause);
}

// Every tag read in turn; the first that fails ends the command, as a read of one reference does.
int ReadTags(const Invocation& invocation)
{
    const Options& o = invocation.options;
    if (!invocation.arguments.empty()) FailBadInput("read --tags FILE takes no references: the file names them");
    // A stop from here on, the tag file's read included, ends the command as stopped.
    StopSignalScope stopSignals;
    TagList list = ReadTagList(o.tags);
    std::vector<ReadItem> items = ItemsFromTags(list);
    Session session(o, Session::Line::Open);
    BindItems(items, session, o, &list);
    // The items carry all of each tag that the run needs: the list keeps its path only.
    list.tags = std::vector<Tag>();

    bool bitColumn = false;
    for (const ReadItem& item : items) bitColumn = bitColumn || item.layout.bitColumn;
    const std::vector<std::string> columns = TagRowColumns(bitColumn);
    RowSink sink(o, columns);
    const bool table = !sink.Rows() || sink.ToFile();
    Table shown;
    shown.columns = {"name", "reference", "value", "unit"};
    shown.rows.reserve(items.size());
    for (ReadItem& item : items) {
        const ReadMoment moment{WallNow(), 1, std::nullopt};
        LimitFor(session, item, o);
        try {
            if (const auto failure = session.Read(item.reference, item.address, item.elements)) {
                // Rows on standard output are one JSON document already: the
                // failure's record would break it, so it goes to standard error alone.
                SessionSettings settings = session.options();
                if (sink.Rows() && !sink.ToFile()) settings.format = OutputFormat::Table;
                FailAccess(*failure, settings);
            }
            if (ScaledOutOfRange(item)) FailOutOfRange(item);
        } catch (const HostError& e) {
            // What was read before the failure is shown, and the failure names its tag.
            sink.Finish();
            if (table && !shown.rows.empty()) PrintTable(stdout, OutputFormat::Table, shown);
            throw HostError(e.status(), "tag '" + item.name + "': " + e.what());
        }
        const Reading reading = ReadingOf(item, item.address.station, moment);
        if (sink.Rows()) {
            for (const auto& row : ReadRows(reading, columns)) sink.Row(row);
        }
        shown.rows.push_back(ReadingCells(reading).In(shown.columns));
    }
    stopSignals.Release();
    sink.EndRound();
    sink.Finish();
    if (table) PrintTable(stdout, OutputFormat::Table, shown);
    return 0;
}

}  // namespace

int RunRead(const Invocation& invocation)
{
    if (!invocation.options.tags.empty()) return ReadTags(invocation);
    ExpectOperands(invocation, 1, 2);
    const Options& o = invocation.options;
    std::vector<ReadItem> items = ItemsFromOperands({invocation.arguments[0]}, o, "read", false);
    ReadItem& item = items.front();
    if (invocation.arguments.size() > 1) {
        item.values = static_cast<std::size_t>(ParseOperand(invocation.arguments[1], "COUNT", 1, TableAddresses));
    }
    const Reference& reference = item.reference;
    const LayoutChoices choices = WithValueSpec(o, item.spec);

    Session session(o, Session::Line::Open);
    BindItems(items, session, o, nullptr);
    const Layout& layout = item.layout;
    std::vector<uint16_t>& elements = item.elements;
    // The file is looked at before the read, so a refusal (exit 2) means nothing was sent.
    std::optional<RowSink> sink;
    if (!o.outputFile.empty() && !o.allOrders) sink.emplace(o, ValueRowColumns(layout.bitColumn));
    const ReadMoment moment{WallNow(), 1, std::nullopt};
    LimitFor(session, item, o);
    StopSignalScope stopSignals;
    ReadOrFail(session, reference, item.address, elements);
    stopSignals.Release();
    // A stop that came after the read had ended still ends the command as stopped.
    const int status = StopRequested() ? StoppedExitStatus : 0;
    if (o.allOrders) {
        const Table orders = AllOrdersTable(layout, reference, elements, choices.type != ValueType::Default);
        PrintTable(stdout, o.format,
                   o.format == OutputFormat::Table ? orders : AllOrdersRows(orders, layout, moment, item.address.station));
        return status;
    }
    const std::vector<std::string> columns = ValueRowColumns(layout.bitColumn);
    const auto rows = ReadRows(ReadingOf(item, item.address.station, moment), columns);
    if (sink) {
        for (const auto& row : rows) sink->Row(row);
        sink->EndRound();
        sink->Finish();
        WriteValueRows(stdout, OutputFormat::Table, rows, reference, layout.bitColumn);
        return status;
    }
    WriteValueRows(stdout, o.format, rows, reference, layout.bitColumn);
    return status;
}

}  // namespace mbrtu::host
