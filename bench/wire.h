// Wire efficiency: large reads and writes through the driver on the model
// slave's line, their exchanges and bytes beside the least the Modbus limits
// allow, and what they take on the line at common speeds.
#pragma once

namespace mbrtu::bench {

// Prints the table, and appends its figures to `summary` when given;
// returns the program's exit status.
int PrintWireTable(const char* summary);

}  // namespace mbrtu::bench
