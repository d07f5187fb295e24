// Pieces the commands share: counts, argument checks, value rows.
#pragma once

#include <string>
#include <vector>

#include "host/report/output.h"
#include "host/binding/reference.h"
#include "host/values/values.h"

namespace mbrtu::host {

// A command's operand as a number in low..high; name says what it is.
long ParseOperand(const std::string& text, const char* name, long low, long high);

// Throws HostError (BadInput) unless the command got between low and high operands.
void ExpectOperands(const Invocation& invocation, std::size_t low, std::size_t high);

// The number of 16-bit elements that COUNT values take; checks what area D needs.
std::size_t ElementCount(const Layout& layout, const RegAddress& address, std::size_t values);

// One row per value: its reference and value, and the named bit where asked.
Table ValueTable(const Layout& layout, const Reference& reference, const std::vector<uint16_t>& elements);

}  // namespace mbrtu::host
