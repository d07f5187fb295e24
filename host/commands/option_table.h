// The host's options, one row each. Parsing, the --help texts, the refusal
// of an option a command has no use for, the man page's option list and the
// shell completion are all made from these rows, so none can say otherwise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/commands/options.h"

namespace mbrtu::host {

// The commands, in the order the help lists them.
enum class CommandId : uint8_t { Read, Write, Poll, Check, Status, Parse, Scan, Ident, Raw, Diag, Ports };
inline constexpr std::size_t CommandCount = static_cast<std::size_t>(CommandId::Ports) + 1;

class CommandSet {
public:
    constexpr CommandSet(std::initializer_list<CommandId> ids)
    {
        for (const CommandId id : ids) bits_ |= Bit(id);
    }
    static constexpr CommandSet Every()
    {
        CommandSet every{};
        every.bits_ = static_cast<uint16_t>((1u << CommandCount) - 1);
        return every;
    }
    constexpr bool Has(CommandId id) const { return (bits_ & Bit(id)) != 0; }
    constexpr bool IsEvery() const { return bits_ == Every().bits_; }

private:
    static constexpr uint16_t Bit(CommandId id) { return static_cast<uint16_t>(1u << static_cast<unsigned>(id)); }
    uint16_t bits_ = 0;
};

// An option as it was written: its name and the text of its value, read
// into numbers with messages that name the option.
struct GivenOption {
    std::string_view name;
    std::string_view text;  // empty for a flag

    // Throw HostError (BadInput) naming the option and the value at fault.
    long long Integer(long long low, long long high) const;
    long long Integer(std::string_view part, long long low, long long high) const;  // one item of a list
    double Milliseconds() const;                                                    // 0 to 10000, decimals allowed
    std::string Text(const char* what) const;                                       // any text but an empty one
};

struct OptionRow {
    std::string_view name = {};   // "--baud"
    std::string_view value = {};  // its placeholder, "N"; empty for a flag
    // The commands it does something for; any other command refuses it.
    // Every: the line, the device and the output, which every command takes
    // so that one set of them may stand before any command.
    CommandSet serves = {};
    std::string_view help = {};  // what it does: --help, and the man page's first sentence
    // The default as the settings hold it (nullptr: none worth saying).
    std::string (*defaultText)(const Options& defaults) = nullptr;
    void (*apply)(Invocation& invocation, const GivenOption& given) = nullptr;
    std::string_view more = {};  // the man page's further words
    // The words a value may be, for the completion (nullptr: any).
    std::vector<std::string> (*choices)() = nullptr;
    bool file = false;  // the value is a path: the completion offers files
    char shortName = 0;
    bool hidden = false;  // for the build: in no help, page or completion
};

std::span<const OptionRow> AllOptions();
// By its long name or its one-letter one ("-h"); nullptr when there is none.
const OptionRow* FindOption(std::string_view name);

// "table, csv, json or jsonl".
std::string WordList(const std::vector<std::string>& words);

}  // namespace mbrtu::host
