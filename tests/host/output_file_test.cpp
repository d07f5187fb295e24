// The --output file: rows go behind what it held, on a line of their own,
// and never into a file of other rows.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "host/base/errors.h"
#include "host/report/output_file.h"
#include "tests/host/scratch_folder.h"

namespace mbrtu::host {
namespace {

// Runs OutputFile against real files and compares the bytes on disk with what each case expects.
// The first test appends one row to files whose content fits, the second opens files whose first
// line does not fit and expects a refusal, and the last checks which status a failed open and a
// failed flush carry. The first two walk tables of cases, each case in a folder of its own, so no
// case sees the rows of another.
constexpr const char* Header = "time,round";

TEST(OutputFile, RowsGoBehindWhatTheFileHeldOnALineOfTheirOwn)
{
    struct Case {
        const char* name;
        std::optional<std::string> held;  // none: no file yet
        OutputFormat format;
        // True for a missing file and an empty one alike; a file holding only its header already
        // counts as not fresh.
        bool fresh;
        std::string after;  // the file once a row "R" was appended
    };
    // A new file ends as "R\n" without a header, so opening adds none by itself. A row cut short,
    // "2,", is closed with a newline and kept, and R starts the next line.
    const Case cases[] = {
        {"a new file", std::nullopt, OutputFormat::Csv, true, "R\n"},
        {"an empty file", "", OutputFormat::Csv, true, "R\n"},
        {"earlier rows survive", "time,round\n1,1\n2,2\n", OutputFormat::Csv, false, "time,round\n1,1\n2,2\nR\n"},
        {"a header without its newline", "time,round", OutputFormat::Csv, false, "time,round\nR\n"},
        {"a last row cut short", "time,round\n1,1\n2,", OutputFormat::Csv, false, "time,round\n1,1\n2,\nR\n"},
        {"a spreadsheet's CRLF header", "time,round\r\n1,1\r\n", OutputFormat::Csv, false, "time,round\r\n1,1\r\nR\n"},
        {"a spreadsheet's UTF-8 mark", "\xEF\xBB\xBFtime,round\n", OutputFormat::Csv, false, "\xEF\xBB\xBFtime,round\nR\n"},
        {"JSON lines without the last newline", "{\"round\": 1}", OutputFormat::Jsonl, false, "{\"round\": 1}\nR\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder folder;
        const std::string path = folder.File("rows.csv");
        if (c.held) WriteWhole(path, *c.held);
        {
            // The inner block ends the OutputFile's life before the path is read back below.
            OutputFile file(path, c.format, Header);
            EXPECT_EQ(file.Fresh(), c.fresh);
            std::fputs("R\n", file.stream());
            file.Flush();
        }
        EXPECT_EQ(ReadWhole(path), c.after);
    }
}

TEST(OutputFile, RowsOfAnotherKindAreRefusedAndTheFileLeftAsItWas)
{
    struct Case {
        const char* name;
        std::string held;
        OutputFormat format;
        const char* reason;
    };
    const Case cases[] = {
        {"other columns", "time,flow\n1,2", OutputFormat::Csv, "other columns"},
        {"JSON lines onto CSV", "time,round\n1,1\n", OutputFormat::Jsonl, "other rows than JSON lines"},
        {"CSV onto JSON lines", "{\"round\": 1}\n", OutputFormat::Csv, "holds JSON lines"},
        {"a page", "<!DOCTYPE html>\n<html>", OutputFormat::Csv, "other columns"},
        {"a blank first line", "\n1,1", OutputFormat::Csv, "other columns"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder folder;
        const std::string path = folder.File("rows.csv");
        WriteWhole(path, c.held);
        try {
            OutputFile file(path, c.format, Header);
            // Reached only if the constructor did not throw. It is not fatal, so the content is
            // still compared afterwards.
            ADD_FAILURE() << "the file was taken";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::BadInput);
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
        // Compared after the refusal: a newline added to "time,flow\n1,2" before its header was
        // checked would show here.
        EXPECT_EQ(ReadWhole(path), c.held);
    }
}

TEST(OutputFile, AFileThatCannotBeOpenedOrWrittenSaysWhy)
{
    const Folder folder;
    try {
        // Nothing creates the folder "gone", so the open itself fails, which is Setup and not
        // BadInput.
        OutputFile file(folder.File("gone/rows.csv"), OutputFormat::Csv, Header);
        ADD_FAILURE() << "a file in a missing folder was opened";
    } catch (const HostError& e) {
        EXPECT_EQ(e.status(), ExitStatus::Setup);
    }
#if !defined(_WIN32)
    // This device opens normally and fails writes as a full disk does; not every Unix has it. The
    // row may only reach the stream's buffer, so the error is expected from Flush.
    if (std::filesystem::exists("/dev/full")) {
        OutputFile full("/dev/full", OutputFormat::Csv, Header);
        std::fputs("a row\n", full.stream());
        try {
            full.Flush();
            ADD_FAILURE() << "a write to a full disk was taken";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::OutputFailed);
            EXPECT_NE(std::string(e.what()).find("could not be written"), std::string::npos) << e.what();
        }
    }
#endif
}

}  // namespace
}  // namespace mbrtu::host
