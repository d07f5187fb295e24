// The format results are written in.
#pragma once

namespace mbrtu::host {

// Jsonl: one JSON object a line, for a stream a script reads as it comes.
enum class OutputFormat { Table, Csv, Json, Jsonl };

}  // namespace mbrtu::host
