// The kinds of fault a line finds in itself, apart from what the station answers.
#pragma once

namespace mbrtu::host {

// What went wrong on the line itself in an access, as a kind; the line's
// Fault() says it in words.
enum class LineFault {
    None,
    NotReady,        // the line could not be made ready as the access began
    ConnectionLost,  // a TCP connection closed or failed during the access
    ConnectionDown,  // a lost TCP connection could not be opened again
    EchoDiffers,     // with the echo on: the line gave back other bytes than were sent
    NoEcho,          // with the echo on: the line gave back nothing at all
};

}  // namespace mbrtu::host
