// write REF VALUE...
#include <cstdio>

#include "host/commands/command_support.h"
#include "host/commands/commands.h"
#include "host/binding/session.h"

namespace mbrtu::host {

int RunWrite(const Invocation& invocation)
{
    ExpectOperands(invocation, 2, 65537);
    const Reference reference = ParseReference(invocation.arguments[0]);
    const std::vector<std::string> texts(invocation.arguments.begin() + 1, invocation.arguments.end());

    const Options options = ForReference(invocation.options, reference);
    Session session(options, Session::Line::Open);
    const RegAddress address = session.Translate(reference);
    const Layout layout = ChooseLayout(options, reference, address, session.device().family(), true);
    const std::vector<uint16_t> elements = ParseValues(layout, texts);
    (void)ElementCount(layout, address, texts.size());
    session.Write(reference, address, elements);
    if (address.station == BroadcastStation && address.kind != KindStationStatus) {
        std::fprintf(stderr,
                     "mbrtu-host: broadcast to station 0: every station on the line carries the write out and none "
                     "answers; success means only that the frame went out in full\n");
    }

    // What went out, in the same form a read shows it.
    PrintTable(stdout, options.format, ValueTable(layout, reference, elements));
    return 0;
}

}  // namespace mbrtu::host
