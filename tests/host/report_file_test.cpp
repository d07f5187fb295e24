// The report page's file: written only over a page of the host's, and
// through a side file created new, never through a link planted there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/base/errors.h"
#include "host/report/html_report.h"
#include "host/report/report_file.h"
#include "tests/host/scratch_folder.h"

namespace mbrtu::host {
namespace {

ReportPage Titled(const std::string& title)
{
    ReportPage page;
    page.title = title;
    return page;
}

// The status WriteReport failed with, or none when the page was written.
std::optional<ExitStatus> WriteFails(const std::string& path, const std::string& title)
{
    try {
        WriteReport(path, Titled(title));
    } catch (const HostError& e) {
        return e.status();
    }
    return std::nullopt;
}

TEST(ReportFile, ReplacesOnlyAPageOfItsOwn)
{
    const std::string padding(4096, ' ');
    struct Case {
        const char* name;
        std::string held;
        bool replaced;
    };
    const Case cases[] = {
        {"an empty file", "", true},
        {"a day's CSV log", "time,round,flow\n2026-01-01T00:00:00.000Z,1,7\n", false},
        {"another page", "<!DOCTYPE html>\n<html><head><title>plant</title></head></html>\n", false},
        {"the mark past the page's head", padding + ReportPageMark, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Folder folder;
        const std::string path = folder.File("day.html");
        WriteWhole(path, c.held);
        const auto failed = WriteFails(path, "new");
        if (c.replaced) {
            EXPECT_FALSE(failed);
            EXPECT_NE(ReadWhole(path).find("<title>new</title>"), std::string::npos);
        } else {
            EXPECT_EQ(failed, ExitStatus::BadInput);
            EXPECT_EQ(ReadWhole(path), c.held);
        }
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }

    // A page it wrote, and then wrote again.
    const Folder folder;
    const std::string path = folder.File("day.html");
    EXPECT_FALSE(WriteFails(path, "first"));
    EXPECT_FALSE(WriteFails(path, "second"));
    EXPECT_NE(ReadWhole(path).find("<title>second</title>"), std::string::npos);

    // A folder in the page's place, and a page whose folder is not there.
    std::filesystem::create_directory(folder.File("taken.html"));
    EXPECT_EQ(WriteFails(folder.File("taken.html"), "new"), ExitStatus::BadInput);
    EXPECT_EQ(WriteFails(folder.File("gone/day.html"), "new"), ExitStatus::Setup);
}

TEST(ReportFile, ASideFileLeftBehindIsReplacedOnlyWhenItIsAFile)
{
    const Folder folder;
    const std::string path = folder.File("r.html");
    const std::string side = path + ".part";

    // A side file a killed run left behind.
    WriteWhole(side, "half a page");
    EXPECT_FALSE(WriteFails(path, "after a kill"));
    EXPECT_NE(ReadWhole(path).find("<title>after a kill</title>"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(side));

    // A folder where the side file goes is left alone.
    std::filesystem::create_directory(side);
    EXPECT_EQ(WriteFails(path, "folder"), ExitStatus::BadInput);
    EXPECT_TRUE(std::filesystem::is_directory(side));
    std::filesystem::remove(side);

#if !defined(_WIN32)
    // A link planted where the side file goes: to a file of someone's, and
    // to a file not there yet. Neither target is written nor created.
    const std::string target = folder.File("someone's.csv");
    const std::string absent = folder.File("not there yet");
    for (const std::string& to : {target, absent}) {
        SCOPED_TRACE(to);
        if (to == target) WriteWhole(target, "keep me\n");
        std::filesystem::create_symlink(to, side);
        EXPECT_EQ(WriteFails(path, "planted"), ExitStatus::BadInput);
        EXPECT_TRUE(std::filesystem::is_symlink(side));
        std::filesystem::remove(side);
    }
    // A hard link is a file of its own name: removed, never written through.
    std::filesystem::create_hard_link(target, side);
    EXPECT_FALSE(WriteFails(path, "past a hard link"));
    EXPECT_FALSE(std::filesystem::exists(side));
    EXPECT_EQ(ReadWhole(target), "keep me\n");
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_NE(ReadWhole(path).find("<title>past a hard link</title>"), std::string::npos);
#endif
}

}  // namespace
}  // namespace mbrtu::host
