// The command line shared by the two bench masters, and how they report:
//   --port PATH [--station N] WORK START COUNT TIMES
// WORK is read-registers, write-registers or read-coils; each of the TIMES
// rounds is one Modbus exchange of COUNT registers or coils from START.
#pragma once

#include <cstdint>
#include <string>

namespace mbrtu::bench {

enum class MasterWork { ReadRegisters, WriteRegisters, ReadCoils };

struct MasterOptions {
    std::string port;
    int station = 1;
    MasterWork work = MasterWork::ReadRegisters;
    int start = 0;
    int count = 0;
    long times = 0;
};

// False (after a message on stderr) when the command line is wrong.
bool ParseMasterOptions(int argc, char** argv, MasterOptions& options);

// The value a write sends to register k of a round.
inline uint16_t MasterValue(long round, int k) { return static_cast<uint16_t>(round * 7 + k); }

// Measures the rounds: wall and CPU time of this process between Start and Report.
class MasterClock {
public:
    void Start();
    // Prints one line: exchanges, failures, seconds of wall and CPU time.
    void Report(long exchanges, long failures) const;

private:
    double wall_ = 0, cpu_ = 0;
};

}  // namespace mbrtu::bench
