// Tag lists and the type notation after a reference: what is taken, and
// that every refusal names the line and column at fault.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "host/binding/session.h"
#include "host/commands/options.h"
#include "host/base/errors.h"
#include "host/line/stop_request.h"
#include "host/tags/tag_binding.h"
#include "host/tags/tag_file.h"
#include "host/values/value_notation.h"
#include "tests/host/driver_path.h"

namespace mbrtu::host {
namespace {

// Occurrences of `part` in `text`.
int Count(const std::string& text, const std::string& part)
{
    int n = 0;
    // The search goes on one character after the last hit, so overlapping occurrences count as
    // well: "aa" in "aaa" gives 2.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A refusal's message; it names its place once.
std::string Refusal(const std::string& text)
{
    // Catches only a HostError. An exception of another type leaves the function, and gtest
    // reports it as a failure of the test that called.
    try {
        ParseTagList(text, "tags.csv");
    } catch (const HostError& e) {
        // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
        // returning a string cannot do. The message is handed back even when the status is wrong,
        // so the caller's own checks still run.
        EXPECT_EQ(e.status(), ExitStatus::BadInput);
        EXPECT_LE(Count(e.what(), "tags.csv"), 1) << e.what();
        return e.what();
    }
    // None of the fragments the tests look for occurs in this word, so a list taken by mistake
    // fails the caller's search and shows up as "accepted" in the output.
    return "accepted";
}

TEST(TagList, ReadsTheColumnsCommentsAndQuotedFields)
{
    const TagList list = ParseTagList("\xEF\xBB\xBF# commissioning list\n"
                                      "name,reference,type,order,scale,unit,description,max_per_request,chart\n"
                                      "\n"
                                      "  # a comment after blank lines\n"
                                      "flow,W:4:300@7,f32,CDAB,0.5,m3/h,\"main, north\",32,tank\n"
                                      "\"say \"\"hi\"\"\",X:0:3,,,,,\n"
                                      "count, 40001 , u32\n",
                                      "tags.csv");
    // Fatal, because the checks below index the tags 0 to 2 and would read past the end of a
    // shorter list.
    ASSERT_EQ(list.tags.size(), 3u);
    const Tag& flow = list.tags[0];
    EXPECT_EQ(flow.name, "flow");
    EXPECT_EQ(flow.reference.offset, 300u);
    EXPECT_EQ(flow.reference.station, 7);
    EXPECT_EQ(flow.spec.type, ValueType::F32);
    EXPECT_EQ(flow.spec.order, ByteOrder::CDAB);
    EXPECT_EQ(flow.scale, 0.5);
    EXPECT_EQ(flow.unit, "m3/h");
    // The comma lies inside quotes, so it belongs to the description. Split there, the row would
    // have one field more, and 32 and "tank" would land one column too far.
    EXPECT_EQ(flow.description, "main, north");
    EXPECT_EQ(flow.maxPerRequest, 32);
    EXPECT_EQ(flow.chart, "tank");
    EXPECT_EQ(list.tags[1].chart, "");
    // The line counts the comments and the blank line before the tag. The column is the number of
    // the field and not of the character: the reference is the second field, though it begins at
    // the sixth character of its line.
    EXPECT_EQ(flow.referencePlace.line, 5);
    EXPECT_EQ(flow.referencePlace.column, 2);
    // Inside a quoted field two quotes stand for one, so the doubled pairs around hi come out as
    // single ones and the outer quotes are dropped.
    EXPECT_EQ(list.tags[1].name, "say \"hi\"");
    EXPECT_EQ(list.tags[1].spec.type, ValueType::Default);
    // An empty order field leaves the optional unset instead of filling in an order, so the choice
    // stays open until the tag is bound, where the command's own order can apply.
    EXPECT_FALSE(list.tags[1].spec.order);
    // Fewer fields than columns: the rest are empty.
    EXPECT_EQ(list.tags[2].reference.classic, "40001");
    // The type was written with a space before it and the reference with one on each side; both
    // are compared without them, so blanks around an unquoted field are dropped.
    EXPECT_EQ(list.tags[2].spec.type, ValueType::U32);
}

TEST(TagList, RefusalsNameTheLineAndColumn)
{
    const std::string header = "name,reference,type,order\n";
    // `where` and `why` are fragments of the message, not the whole of it. The text is a
    // std::string because most rows join it from the header and a tag line.
    struct Case {
        const char* name;
        std::string text;
        const char* where;
        const char* why;
    };
    const Case cases[] = {
        {"unknown type", header + "a,W:4:0,f33,\n", "tags.csv line 2, column 3 (type): ", "unknown type 'f33'"},
        {"string too long", header + "a,W:4:0,str:126,\n", "tags.csv line 2, column 3 (type): ", "1 to 125"},
        {"unknown order", header + "# c\na,W:4:0,f32,ACBD\n", "line 3, column 4 (order): ", "unknown order 'ACBD'"},
        {"bad reference", header + "a,W:4,,\n", "line 2, column 2 (reference): ", "reference 'W:4'"},
        {"order on a word", header + "a,W:4:0,u16,CDAB\n", "line 2, column 4 (order): ", "needs a 32- or 64-bit type"},
        {"duplicate name", header + "a,W:4:0,,\nb,W:4:1,,\na,W:4:2,,\n",
         "line 4, column 1 (name): ", "named on line 2 already"},
        {"empty name", header + ",W:4:0,,\n", "line 2, column 1 (name): ", "no name"},
        {"bad str length", header + "a,W:4:0,str:0,\n", "line 2, column 3 (type): ", "str:N takes N registers"},
        {"unknown column", "name,reference,unti\n", "line 1, column 3: ", "unknown column 'unti'"},
        {"no reference column", "name,type\n", "line 1: ", "no 'reference' column"},
        {"extra field", header + "a,W:4:0,,,9\n", "line 2, column 5: ", "more fields"},
        {"open quote", header + "\"a,W:4:0\n", "line 2, column 1: ", "not closed"},
        {"scale of zero", "name,reference,scale\na,W:4:0,0\n", "line 2, column 3 (scale): ", "scale '0'"},
        {"scaled string", "name,reference,type,scale\na,W:4:0,str:4,2\n", "line 2, column 3 (type): ", "cannot be scaled"},
        {"zero per request", "name,reference,max_per_request\na,W:4:0,0\n",
         "line 2, column 3 (max_per_request): ", "from 1 to"},
        // Decimals are a count from 0 to 15, for a number.
        {"decimals past 15", "name,reference,scale,decimals\na,W:4:0,0.01,16\n",
         "line 2, column 4 (decimals): ", "decimals '16' is not a count from 0 to 15"},
        {"negative decimals", "name,reference,decimals\na,W:4:0,-1\n", "line 2, column 3 (decimals): ", "from 0 to 15"},
        {"decimals not a count", "name,reference,decimals\na,W:4:0,2.5\n", "line 2, column 3 (decimals): ", "'2.5'"},
        {"decimals of text", "name,reference,type,decimals\na,W:4:0,str:2,1\n", "line 2, column 4 (decimals): ", "no number"},
        {"decimals of hex", "name,reference,type,decimals\na,W:4:0,hex,1\n", "line 2, column 4 (decimals): ", "no number"},
    };
    // Place and reason are checked apart, so a failure tells which of the two is wrong; the name
    // of the case leads the output.
    for (const Case& c : cases) {
        const std::string message = Refusal(c.text);
        EXPECT_NE(message.find(c.where), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
    }
    EXPECT_NE(Refusal("# only a comment\n").find("no header row"), std::string::npos);
    // A spreadsheet's CRLF lines read as any others.
    const TagList crlf = ParseTagList("name,reference,unit\r\n\"a\",W:4:7,\"m\"\r\n", "tags.csv");
    // The carriage return follows a closing quote in the last field. It must neither count as text
    // after the quote nor end up in the unit, which is compared as plain "m".
    ASSERT_EQ(crlf.tags.size(), 1u);
    EXPECT_EQ(crlf.tags[0].reference.offset, 7u);
    EXPECT_EQ(crlf.tags[0].unit, "m");
    EXPECT_NE(Refusal(header).find("no tags"), std::string::npos);
    // The ends of the range are taken; an empty field leaves the scale's.
    const TagList decimals = ParseTagList("name,reference,scale,decimals\na,W:4:0,0.01,0\nb,W:4:1,,15\nc,W:4:2,2,\n", "t");
    // A decimals field of 0 is a choice of its own and not the same as an empty one: it sets the
    // optional to 0, although the scale of 0.01 would give two decimals. Only the third tag, whose
    // field is empty, leaves it unset.
    EXPECT_EQ(decimals.tags[0].decimals, 0);
    EXPECT_EQ(decimals.tags[1].decimals, 15);
    EXPECT_EQ(decimals.tags[2].decimals, std::nullopt);
}

// A tag file that is not a file of text of a reasonable size is refused with
// the reason before a byte of it is taken as a tag, and never read without end.
TEST(TagFile, OnlyARegularFileWithinTheLimitIsRead)
{
    namespace fs = std::filesystem;
    // The clock's tick count in the name keeps the folder apart from one an earlier run may have
    // left behind, so the files and links made below do not meet existing ones.
    const fs::path folder = fs::temp_directory_path() /
                            ("mbrtu-tags-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    fs::create_directories(folder);
    // Writes a file of exactly `bytes` bytes that is still a valid list: `start` ends with a
    // newline, so the run of '#' after it is one long comment line. `bytes` must not be less than
    // the length of `start`, as the unsigned difference would wrap round. Binary mode keeps each
    // newline one byte on every platform; otherwise the size would be off. The stream closes when
    // the lambda returns, so the caller finds the whole file on disk.
    const auto file = [&](const char* name, std::size_t bytes, const std::string& start) {
        std::ofstream out(folder / name, std::ios::binary);
        out << start << std::string(bytes - start.size(), '#');
        return (folder / name).string();
    };
    const std::string header = "name,reference\na,W:4:0\n";
    const std::string largest = file("largest.csv", MaxTagFileBytes, header);
    // The pair brackets the limit: a file of MaxTagFileBytes is still read, one with a single byte
    // more is refused. Both hold the same tag, so size is the only difference.
    const std::string over = file("over.csv", MaxTagFileBytes + 1, header);
    fs::create_directory(folder / "sub");
    std::error_code ignored;

    struct Case {
        const char* name;
        std::string path;
        const char* why;  // nullptr: read
    };
    // A vector and not an array, because the kinds of file that exist only outside Windows are
    // added to it below.
    std::vector<Case> cases = {
        {"the largest file read", largest, nullptr},
        {"one byte over", over, "holds more than 4 MiB"},
        {"a folder", (folder / "sub").string(), "is not a regular file (a folder)"},
        {"a missing file", (folder / "none.csv").string(), "cannot be read"},
    };
#if !defined(_WIN32)
    // A link is judged by what it leads to: this one ends at a regular file and is read, the next
    // one ends at a device and is refused like the device itself.
    fs::create_symlink(largest, folder / "link.csv");
    fs::create_symlink("/dev/zero", folder / "zero.csv");
    // Fatal, since without the FIFO its case would be refused as a missing file and fail with a
    // misleading message.
    ASSERT_EQ(::mkfifo((folder / "fifo.csv").c_str(), 0600), 0);
    cases.push_back({"a link to a file", (folder / "link.csv").string(), nullptr});
    cases.push_back({"an endless device", "/dev/zero", "is not a regular file (a character device)"});
    cases.push_back({"a link to it", (folder / "zero.csv").string(), "is not a regular file (a character device)"});
    // No writer ever comes: the open must not wait for one.
    cases.push_back({"a FIFO", (folder / "fifo.csv").string(), "is not a regular file (a FIFO)"});
#endif
    for (const Case& c : cases) {
        try {
            const TagList list = ReadTagList(c.path);
            EXPECT_EQ(c.why, nullptr) << c.name << ": read";
            // One tag, even from the file of the largest size: the padding after the header and
            // tag is a comment and adds none.
            EXPECT_EQ(list.tags.size(), 1u) << c.name;
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::BadInput) << c.name;
            // Fatal, because a null `why` must not reach the search below, which would take it for
            // a C string.
            ASSERT_NE(c.why, nullptr) << c.name << ": " << e.what();
            // The message starts from the option and the path as given, so a link is named by its
            // own path and not by that of its target.
            EXPECT_NE(std::string(e.what()).find("--tags " + c.path + ": "), std::string::npos) << c.name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << c.name << ": " << e.what();
        }
    }

    // A stop asked for while the file is read ends the read as stopped.
    {
        // The scope has to exist before the signal is raised: by default SIGTERM ends the process,
        // and the test run with it. raise() returns only after a handler has run, so the stop is
        // already noted when the read begins.
        StopSignalScope stopSignals;
        std::raise(SIGTERM);
        try {
            // This file was read without complaint in the loop above, so the stop is the one thing
            // left that can end the read. The status must say so, and not BadInput as for a
            // refused file.
            ReadTagList(largest);
            ADD_FAILURE() << "read on after a stop";
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::Stopped) << e.what();
        }
    }
    StopSignalScope{};  // the stop forgotten again, for the tests after this one
    fs::remove_all(folder, ignored);
}

TEST(TypeNotation, SplitsTypeAndOrderOffTheReference)
{
    // `reference` is what must be left once the notation is cut off, station included.
    // `stringRegisters` is 0 for each type other than str.
    struct Case {
        const char* text;
        const char* reference;
        ValueType type;
        int stringRegisters;
        std::optional<ByteOrder> order;
    };
    const Case cases[] = {
        {"W:4:300@7/f32/CDAB", "W:4:300@7", ValueType::F32, 0, ByteOrder::CDAB},
        {"W:4:300/i16", "W:4:300", ValueType::I16, 0, std::nullopt},
        {"W:4:10.3@2/u16", "W:4:10.3@2", ValueType::U16, 0, std::nullopt},
        {"40301/str:4", "40301", ValueType::Str, 4, std::nullopt},
        {"40001.2@3/f64/DCBA", "40001.2@3", ValueType::F64, 0, ByteOrder::DCBA},
        // A type name of the reference may hold a '/': only what follows the offset is notation.
        {"W:a/b:5", "W:a/b:5", ValueType::Default, 0, std::nullopt},
        {"W:a/b:5/u32", "W:a/b:5", ValueType::U32, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const TypedReference t = SplitTypedReference(c.text);
        EXPECT_EQ(t.reference, c.reference) << c.text;
        EXPECT_EQ(t.spec.type, c.type) << c.text;
        EXPECT_EQ(t.spec.stringRegisters, c.stringRegisters) << c.text;
        EXPECT_EQ(t.spec.order, c.order) << c.text;
    }
    struct Refused {
        const char* text;
        const char* why;
    };
    // The fourth row joins a valid type and a valid order that do not go together: a u16 is a
    // single register. The last one is one past the longest string, 125 registers.
    const Refused refused[] = {
        {"W:4:0/", "type after '/' is missing"},
        {"W:4:0/f33", "'f33' is no type"},
        {"W:4:0/f32/ABDC", "'ABDC' is no byte order"},
        {"W:4:0/u16/CDAB", "needs a 32- or 64-bit type"},
        {"W:4:0/str:126", "1 to 125"},
    };
    for (const Refused& r : refused) {
        try {
            SplitTypedReference(r.text);
            ADD_FAILURE() << r.text << " accepted";
        } catch (const HostError& e) {
            EXPECT_NE(std::string(e.what()).find(r.why), std::string::npos) << r.text << ": " << e.what();
        }
    }
}

// What the driver makes of each tag: the layouts of a meter's mixed map, and
// the refusals that need the device's family.
class BoundTags : public ::testing::Test {
protected:
    // Binds a parsed list as a command would, with a session that has no line. The options come by
    // value, so setting the driver path leaves the caller's alone. The session is a member because
    // both callbacks reach it through `this`; each call replaces it.
    std::vector<BoundTag> Bind(const TagList& list, Options options = {})
    {
        options.driver = DriverPath();
        session_ = std::make_unique<Session>(options, Session::Line::None);
        // The answer to whether the driver serves a read of this length. A dry run counts as
        // served if it succeeded or at least built a frame to send; only one that does neither is
        // a no. Each question is counted, so a test can check that none was asked.
        const auto served = [this](const Reference& r, std::size_t elements) {
            ++dryRuns_;
            const DryRunResult run = session_->DryRun(r, elements);
            return run.read.succeeded || !run.read.frames.empty();
        };
        return BindTags(
            list, options, options.station, [this](const Reference& r) { return session_->Translate(r); }, served,
            session_->device().family());
    }
    // Inside the fixture's tests this hides the free function of the same name. It parses and then
    // binds, so a refusal from either step ends here, and each must name the file exactly once,
    // where the free function also lets it go unnamed.
    std::string Refusal(const std::string& text, Options options = {})
    {
        try {
            Bind(ParseTagList(text, "tags.csv"), options);
        } catch (const HostError& e) {
            EXPECT_EQ(e.status(), ExitStatus::BadInput);
            EXPECT_EQ(Count(e.what(), "tags.csv"), 1) << e.what();
            return e.what();
        }
        return "accepted";
    }
    std::unique_ptr<Session> session_;
    int dryRuns_ = 0;  // the driver asked whether it serves a read
};

TEST_F(BoundTags, EachTagGetsItsOwnLayout)
{
    Options options;
    options.order = ByteOrder::BADC;  // for the tags that name no order and read 32 bits
    const TagList list = ParseTagList("name,reference,type,order\n"
                                      "word,W:4:0@7,,\n"
                                      "signed,W:4:1@7,i16,\n"
                                      "float,W:4:300@7,f32,CDAB\n"
                                      "counter,W:4:310@7,u32,\n"
                                      "bit,X:0:3@7,,\n"
                                      "pair,D:4:20@7,,\n"
                                      "level,W:4:20.3@7,,\n",
                                      "tags.csv");
    const std::vector<BoundTag> bound = Bind(list, options);
    ASSERT_EQ(bound.size(), 7u);
    // A tag without a type takes the one its area suggests: u16 for a register of area W, u32 for
    // the pair in area D further down.
    EXPECT_EQ(bound[0].layout.type, ValueType::U16);
    EXPECT_EQ(bound[0].elements, 1u);
    EXPECT_EQ(bound[1].layout.type, ValueType::I16);
    EXPECT_EQ(bound[2].layout.type, ValueType::F32);
    // The tag's own order wins over the BADC set in the options; the counter, which names none,
    // gets BADC.
    EXPECT_EQ(bound[2].layout.order, ByteOrder::CDAB);
    EXPECT_EQ(bound[2].elements, 2u);
    EXPECT_EQ(bound[3].layout.order, ByteOrder::BADC);
    EXPECT_EQ(bound[4].layout.shape, Shape::Bits);
    EXPECT_EQ(bound[5].layout.type, ValueType::U32);
    EXPECT_EQ(bound[5].address.station, 7);
    // A bit of a register: one register read, bit 3 of it the value.
    EXPECT_EQ(bound[6].layout.shape, Shape::Bits);
    EXPECT_EQ(bound[6].layout.registerBit, 3);
    EXPECT_EQ(bound[6].elements, 1u);
    // 141 is 1000 1101 in binary, so bit 3 is set and the value is 1. In 0xFFF7 every bit but bit
    // 3 is set, which gives 0: the neighbours must not leak into the value.
    EXPECT_EQ(DecodeValues(bound[6].layout, std::vector<uint16_t>{141}).front().held, TypedValue::Unsigned(1).held);
    EXPECT_EQ(DecodeValues(bound[6].layout, std::vector<uint16_t>{0xFFF7}).front().held, TypedValue::Unsigned(0).held);
    // Tags well inside their tables cost no dry run (each costs the driver's pause).
    EXPECT_EQ(dryRuns_, 0);
}

// A run the driver would refuse is refused with its place before anything
// is sent; where the family numbers the same reference otherwise, it is not.
TEST_F(BoundTags, RefusesARunPastTheEndOfTheTable)
{
    const std::string header = "name,reference,type\n";
    struct Case {
        const char* name;
        const char* model;
        std::string tags;
        const char* why;  // nullptr: accepted
    };
    // A run is judged by its last element, not its first. A u32 at 65535 would also need 65536; a
    // string of 10 registers from 65530 would end at 65539; a pair at 65534 just fits. Coils read
    // as words go 16 to a word, so 65536 of them fill the words 0 to 4095 and 4096 is the first
    // past the end. With one-based numbering the last register is 65536 and the same u32 fails one
    // number later.
    const Case cases[] = {
        {"u32 at the last register", "", "a,W:4:65535,u32\n", "takes 2 elements"},
        {"a string past the end", "", "a,W:4:65530,str:10\n", "the run passes the last address of the table, 65535"},
        {"offset past the end", "", "a,W:4:65536,\n", "offset 65536 lies past the last it serves for W:4"},
        {"a bit of a register past the end", "", "a,W:4:65536.3,\n", "offset 65536"},
        {"a coil past the end", "", "a,X:0:65536,\n", "offset 65536"},
        {"a pair past the end", "", "a,D:4:65535,\n", "offset 65535"},
        {"coils carried in words", "", "a,W:0:4096,\n", "offset 4096"},
        {"the last register", "", "a,W:4:65535,u16\n", nullptr},
        {"the last pair", "", "a,D:4:65534,\n", nullptr},
        {"bits carried in input registers", "", "a,X:3:100000,\n", nullptr},
        {"station bits", "", "a,W:Lamp:1,\n", nullptr},
        {"one-based: the last register", "ModBus RTU Slave(All Fuction OneBaseAddress)", "a,W:4:65536,\n", nullptr},
        {"one-based: past it", "ModBus RTU Slave(All Fuction OneBaseAddress)", "a,W:4:65536,u32\n", "takes 2 elements"},
        {"doubled numbering: the last register", "TianHong", "a,W:4:32831,\n", nullptr},
        {"doubled numbering: past it", "TianHong", "a,W:4:32832,\n", "sends nothing for a read of 'W:4:32832'"},
        {"doubled numbering: before the first", "TianHong", "a,W:4:63,\n", "sends nothing"},
    };
    for (const Case& c : cases) {
        Options options;
        // An empty model leaves the default of Options in place instead of overwriting it with an
        // empty name.
        if (*c.model != '\0') options.model = c.model;
        const std::string message = Refusal(header + "first,W:4:100@2,\n" + c.tags, options);
        if (c.why == nullptr) {
            EXPECT_EQ(message, "accepted") << c.name;
            continue;
        }
        EXPECT_NE(message.find("tags.csv line 3, column 2 (reference): "), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
    }
}

TEST_F(BoundTags, RefusesWhatTheReferenceCannotCarry)
{
    const std::string header = "name,reference,type,order\n";
    struct Case {
        const char* name;
        std::string text;
        const char* where;
        const char* why;
    };
    // Station 0 is the broadcast address of Modbus, which no device answers, so nothing can be
    // read from it. Area D hands over pairs of registers: a u64 would need two pairs and a u16
    // half of one, and both are refused at the type, not the reference.
    const Case cases[] = {
        {"float on a bit", header + "a,W:4:0,,\nb,X:0:3,f32,\n", "tags.csv line 3, column 3 (type): ", "single bits"},
        {"broadcast station", header + "a,W:4:0@0,,\n", "line 2, column 2 (reference): ", "broadcast"},
        {"64 bits in area D", header + "a,D:4:0,u64,\n", "line 2, column 3 (type): ", "area D"},
        {"odd element in area D", header + "a,D:4:0,u16,\n", "line 2, column 3 (type): ", "pairs"},
        // A tag on a bit of a register is that bit, whose type is no one's to choose.
        {"a type on a bit of a register", header + "a,W:4:20.3,u32,\n",
         "line 2, column 3 (type): ", "reads bit 3 of a register, which carries no type u32"},
        {"decimals on a bit", "name,reference,decimals\na,W:4:20.3,2\n", "line 2, column 3 (decimals): ", "a bit, 0 or 1"},
        {"decimals on a coil", "name,reference,decimals\na,X:0:3,1\n", "line 2, column 3 (decimals): ", "a bit, 0 or 1"},
    };
    for (const Case& c : cases) {
        const std::string message = Refusal(c.text);
        EXPECT_NE(message.find(c.where), std::string::npos) << c.name << ": " << message;
        EXPECT_NE(message.find(c.why), std::string::npos) << c.name << ": " << message;
    }
    Options haiwell;
    haiwell.model = "Haiwell";
    const std::string message = Refusal(header + "a,W:V:0,,\nb,W:ZZ:0,,\n", haiwell);
    EXPECT_NE(message.find("tags.csv line 3, column 2 (reference): "), std::string::npos) << message;
    EXPECT_NE(message.find("'ZZ' is not known here"), std::string::npos) << message;
}

}  // namespace
}  // namespace mbrtu::host
