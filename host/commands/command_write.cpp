// write REF VALUE...: once, or --times N, a round every --interval like poll.
#include <chrono>
#include <cstdio>

#include "host/binding/session.h"
#include "host/commands/access_failure.h"
#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/report/timestamp.h"
#include "host/report/value_rows.h"
#include "host/schedule/round_pacing.h"
#include "host/values/value_notation.h"

namespace mbrtu::host {
namespace {

// The same write again and again, with only the closing count: a write
// loop a script or a benchmark can time beside poll.
int WriteLoop(Session& session, const Options& o, const Reference& reference, const RegAddress& address,
              const std::vector<uint16_t>& elements)
{
    int rounds = 0;
    int failed = 0;
    std::string lastFailure;
    RoundPacing pacing(RoundPacing::Clock::now(), std::chrono::milliseconds(o.intervalMs));
    while (rounds < o.times && !StopRequested()) {
        const auto failure = TryWrite(session, reference, address, elements);
        ++rounds;
        if (failure) {
            ++failed;
            if (!o.quiet && *failure != lastFailure) std::fprintf(stderr, "%s\n", failure->c_str());
            lastFailure = *failure;
        }
        if (rounds < o.times) (void)pacing.WaitForNext();
    }
    std::fprintf(stderr, "write %s: %d writes, %d failed, %zu frames sent%s\n", reference.text.c_str(), rounds, failed,
                 session.record().Total(), StopRequested() ? ", stopped" : "");
    if (StopRequested()) return StoppedExitStatus;
    return failed > 0 ? static_cast<int>(ExitStatus::ExchangeFailed) : 0;
}

// What went out, as a read's rows show it to a person, in every format.
Table WrittenView(const Layout& layout, const Reference& reference, const RegAddress& address,
                  const std::vector<uint16_t>& elements)
{
    const ReadMoment moment{WallNow(), 1, std::nullopt};
    const Reading written = ElementsReading(layout, reference, address.station, elements, moment);
    return ValueView(ReadRows(written, ValueRowColumns(layout.bitColumn)), reference, layout.bitColumn);
}

}  // namespace

int RunWrite(const Invocation& invocation)
{
    ExpectOperands(invocation, 2, 65537);
    const Options& o = invocation.options;
    // REF/TYPE/ORDER: the reference's own type and order.
    const TypedReference typed = SplitTypedReference(invocation.arguments[0]);
    const Reference reference = ParseReference(typed.reference);
    const std::vector<std::string> texts(invocation.arguments.begin() + 1, invocation.arguments.end());

    Options options = ForReference(invocation.options, reference);
    static_cast<LayoutChoices&>(options) = WithValueSpec(options, typed.spec);
    Session session(options, Session::Line::Open);
    const RegAddress address = session.Translate(reference);
    const Layout layout = ChooseLayout(options, reference, address, session.device().family(), true);
    const std::vector<uint16_t> elements = ParseValues(layout, texts);
    (void)ElementCount(layout, address, texts.size());
    session.LimitPerRequest(static_cast<std::size_t>(o.maxPerRequest), static_cast<std::size_t>(layout.elementsPerValue));

    StopSignalScope stopSignals;
    if (o.times > 0) {
        const int status = WriteLoop(session, o, reference, address, elements);
        stopSignals.Release();
        if (!o.quiet && status == 0) PrintTable(stdout, o.format, WrittenView(layout, reference, address, elements));
        return status;
    }
    WriteOrFail(session, reference, address, elements);
    stopSignals.Release();
    if (address.station == BroadcastStation && address.kind != KindStationStatus) {
        std::fprintf(stderr, "mbrtu-host: broadcast to station 0: every station on the line carries the write out and none "
                             "answers; success means only that the frame went out in full\n");
    }

    // What went out, in the same form a read shows it.
    PrintTable(stdout, options.format, WrittenView(layout, reference, address, elements));
    return StopRequested() ? StoppedExitStatus : 0;
}

}  // namespace mbrtu::host
