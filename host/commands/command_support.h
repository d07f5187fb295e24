// Pieces the commands share: counts, argument checks, value rows.
#pragma once

#include <string>
#include <vector>

#include "host/commands/options.h"
#include "host/report/output.h"
#include "host/base/reference.h"
#include "host/values/values.h"

namespace mbrtu::host {

// The options with the reference's station as the device's default station
// when the reference names station 0: the translator reads station 0 in a
// reference as "the default station", so only that way does a request reach
// station 0, the broadcast address.
Options ForReference(const Options& options, const Reference& reference);

// Throws HostError (BadInput) when the reference leads to station 0: a read
// gets no answer from a broadcast, so none is made.
void RefuseBroadcastRead(const Options& options, const Reference& reference, const char* command);

// The same for a command given station numbers; `what` names the operand.
void RefuseBroadcastStation(long station, const std::string& what, const char* command);

// A command's operand as a number in low..high; name says what it is.
long ParseOperand(const std::string& text, const char* name, long low, long high);

// Throws HostError (BadInput) unless the command got between low and high operands.
void ExpectOperands(const Invocation& invocation, std::size_t low, std::size_t high);

// The number of 16-bit elements that COUNT values take; checks what area D needs.
std::size_t ElementCount(const Layout& layout, const RegAddress& address, std::size_t values);

}  // namespace mbrtu::host
