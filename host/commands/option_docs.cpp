// The man page's option list and the bash completion, written from the
// option table, so that neither can name an option the parser would not take.
#include "host/commands/option_docs.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "host/base/errors.h"
#include "host/commands/commands.h"
#include "host/commands/option_table.h"

namespace mbrtu::host {
namespace {

// Text as roff reads it: a backslash is \e, a hyphen that starts a word (an
// option's dashes, a minus) is \-; one inside a word stays a hyphen.
std::string Roff(std::string_view text)
{
    std::string out;
    char before = ' ';
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-' && (before == ' ' || before == '(' || before == '-' || before == '"' || before == '/')) {
            out += "\\-";
        } else {
            out += c;
        }
        before = c;
    }
    return out;
}

// Source lines of at most this many characters; one that would begin with a
// roff control character begins with \& instead.
std::string RoffLines(std::string_view text)
{
    constexpr std::size_t Width = 78;
    std::string out;
    std::string line;
    const auto end = [&] {
        if (line.empty()) return;
        if (line.front() == '.' || line.front() == '\'') line.insert(0, "\\&");
        out += line + "\n";
        line.clear();
    };
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, space - start);
        start = space + 1;
        if (word.empty()) continue;
        if (!line.empty() && line.size() + 1 + word.size() > Width) end();
        if (!line.empty()) line += ' ';
        line += word;
    }
    end();
    return out;
}

// ".BI \-\-baud " N"", ".B \-\-rs485", ".BR \-h ", " \-\-help".
std::string ManLabel(const OptionRow& row)
{
    const std::string name = Roff(row.name);
    if (row.shortName != 0) return ".BR \\-" + std::string(1, row.shortName) + " \", \" " + name + "\n";
    if (row.value.empty()) return ".B " + name + "\n";
    return ".BI " + name + " \" " + Roff(row.value) + "\"\n";
}

std::string Sentence(std::string text)
{
    if (!text.empty()) text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    if (!text.empty() && text.back() != '.') text += '.';
    return text;
}

// The words the completion offers for a value: str:N is offered as str:.
std::vector<std::string> Offered(const OptionRow& row)
{
    std::vector<std::string> words = row.choices != nullptr ? row.choices() : std::vector<std::string>{};
    for (std::string& word : words) {
        if (const auto colon = word.find(':'); colon != std::string::npos) word.resize(colon + 1);
    }
    return words;
}

std::string Joined(const std::vector<std::string>& words, const char* between)
{
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    return text;
}

std::vector<std::string> NamesOf(bool (*wanted)(const OptionRow&))
{
    std::vector<std::string> names;
    for (const OptionRow& row : AllOptions()) {
        if (row.hidden || !wanted(row)) continue;
        if (row.shortName != 0) names.push_back(std::string("-") + row.shortName);
        names.emplace_back(row.name);
    }
    return names;
}

}  // namespace

std::string ManPageOptions()
{
    std::string page;
    for (const OptionRow& row : AllOptions()) {
        if (row.hidden) continue;
        std::string words = Sentence(OptionHelp(row, true));
        if (!row.more.empty()) words += " " + std::string(row.more);
        page += ".TP\n" + ManLabel(row) + RoffLines(Roff(words));
    }
    return page;
}

std::string BashCompletion()
{
    std::vector<std::string> commands;
    for (const Command& command : AllCommands()) commands.emplace_back(command.name);
    commands.emplace_back("help");

    // Options with a value: a path, one of a few words, or free text.
    std::vector<std::string> valued;
    std::vector<std::string> files;
    std::vector<std::string> free;
    std::string choices;
    for (const OptionRow& row : AllOptions()) {
        if (row.hidden || row.value.empty()) continue;
        valued.emplace_back(row.name);
        if (row.file) {
            files.emplace_back(row.name);
        } else if (row.choices != nullptr) {
            choices += "    " + std::string(row.name) + ") words=\"" + Joined(Offered(row), " ") + "\" ;;\n";
        } else {
            free.emplace_back(row.name);
        }
    }
    std::string perCommand;
    for (const Command& command : AllCommands()) {
        std::vector<std::string> own;
        for (const OptionRow& row : AllOptions()) {
            if (!row.hidden && !row.serves.IsEvery() && row.serves.Has(command.id)) own.emplace_back(row.name);
        }
        if (!own.empty())
            perCommand += "        " + std::string(command.name) + ") options+=\" " + Joined(own, " ") + "\" ;;\n";
    }
    const std::string every = Joined(NamesOf([](const OptionRow& row) { return row.serves.IsEvery(); }), " ");
    const std::string some = Joined(NamesOf([](const OptionRow& row) { return !row.serves.IsEvery(); }), " ");

    return "# bash completion for mbrtu-host, written by mbrtu-host --generate complete-bash\n"
           "# from the host's option table.\n"
           "_mbrtu_host()\n"
           "{\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev='' at=$((COMP_CWORD - 1))\n"
           "    # --option=value: bash splits the = off as a word of its own.\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=''\n"
           "        at=$COMP_CWORD\n"
           "    fi\n"
           "    [[ ${COMP_WORDS[at]} == = ]] && ((at--))\n"
           "    ((at > 0)) && prev=${COMP_WORDS[at]}\n"
           "\n"
           "    # The command: the first word that is neither an option nor an option's value.\n"
           "    local command='' word i\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        case $word in\n"
           "        " +
           Joined(valued, "|") +
           ")\n"
           "            [[ ${COMP_WORDS[i + 1]} == = ]] && ((i++))\n"
           "            ((i++)) ;;\n"
           "        -* | =) ;;\n"
           "        *)\n"
           "            command=$word\n"
           "            break ;;\n"
           "        esac\n"
           "    done\n"
           "\n"
           "    local words=''\n"
           "    case $prev in\n"
           "    " +
           Joined(files, "|") +
           ")\n"
           "        compopt -o filenames 2>/dev/null\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "        return ;;\n" +
           choices + "    " + Joined(free, "|") +
           ") ;;\n"
           "    *) prev='' ;;\n"
           "    esac\n"
           "    if [[ -n $prev ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$words\" -- \"$cur\")\n"
           "        return\n"
           "    fi\n"
           "\n"
           "    if [[ $cur == -* ]]; then\n"
           "        local options=\"" +
           every +
           "\"\n"
           "        case $command in\n" +
           perCommand + "        '') options+=\" " + some +
           "\" ;;\n"
           "        esac\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"$options\" -- \"$cur\")\n"
           "    elif [[ -z $command || $command == help ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W \"" +
           Joined(commands, " ") +
           "\" -- \"$cur\")\n"
           "    fi\n"
           "}\n"
           "complete -F _mbrtu_host mbrtu-host\n";
}

std::string GeneratedText(std::string_view what)
{
    if (what == "man-options") return ManPageOptions();
    if (what == "complete-bash") return BashCompletion();
    FailBadInput("--generate is man-options or complete-bash, not '" + std::string(what) + "'");
}

}  // namespace mbrtu::host
