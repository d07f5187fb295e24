// What the host knows of the controller families, for its messages, its
// probes and its value layouts. The driver alone decides what a reference
// means and what is sent for it (parse shows that from a dry run).
#pragma once

#include <string>
#include <string_view>

#include "mbrtu/abi.h"

namespace mbrtu::host {

enum class Family { Generic, OneBased, Haiwell, TianHong, Emerson };

// By the model name's prefix, letter case ignored, as the driver chooses.
Family FamilyOfModel(std::string_view model);
const char* FamilyName(Family family);

// The register-type names a person can use on the family, for messages.
std::string KnownTypeNames(Family family);

// A type name the family's translator always accepts in area W.
const char* AcceptedTypeName(Family family);

// A one-register reference of the family that reaches the wire: what scan and
// status read to see whether a station answers.
std::string ProbeReference(Family family, unsigned station);

// True when the family carries area D as two 32-bit halves, low half first
// in the host's buffer; false when area D holds registers in wire order.
bool AreaDHoldsValues(Family family);

}  // namespace mbrtu::host
