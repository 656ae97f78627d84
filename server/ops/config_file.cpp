/*
 * Turns "name = value" configuration text into command-line style arguments. readConfigFile reads
 * the whole file and hands the text to readConfigText, which trims each line, skips blank and "#"
 * lines, removes one pair of surrounding quotes, checks the name against allowed and emits
 * "--name", "value". withConfigFile takes "--config FILE" out of argv, puts the file's pairs first
 * and the remaining arguments after them. Failures are reported in error, with an empty result.
 */
#include "server/ops/config_file.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace virud::ops {
namespace {

// Strips spaces, tabs and carriage returns from both ends, so a CRLF line " db = x\r" becomes "db
// = x"; a line of only blanks gives empty text.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

} // namespace

std::vector<std::string> readConfigText(std::string_view text, const std::string& name,
                                        std::span<const std::string_view> allowed, std::string& error) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> out;
    std::string line;
    // n counts every line, skipped ones included, so the line number in an error matches the file.
    for (int n = 1; std::getline(in, line); ++n) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Only the first "=" splits the line, so a value may itself hold "=": "db = host=x" gives
        // the value "host=x".
        const auto eq = line.find('=');
        const std::string where = name + ":" + std::to_string(n) + ": ";
        if (eq == std::string::npos) {
            error = where + "expected name = value";
            return {};
        }
        const std::string setting = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        // Quotes let a value keep blanks at its ends (a PostgreSQL connection text, a path).
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (std::find(allowed.begin(), allowed.end(), setting) == allowed.end()) {
            error = where + "unknown setting \"" + setting + "\"";
            return {};
        }
        // Checked after the quotes are removed, so a value written as "" is refused too.
        if (value.empty()) {
            error = where + "\"" + setting + "\" has no value";
            return {};
        }
        out.push_back("--" + setting);
        out.push_back(value);
    }
    return out;
}

std::vector<std::string> readConfigFile(const std::string& path, std::span<const std::string_view> allowed,
                                        std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return {};
    }
    std::ostringstream text;
    text << in.rdbuf();
    return readConfigText(text.str(), path, allowed, error);
}

std::vector<std::string> withConfigFile(int argc, char** argv, std::span<const std::string_view> allowed,
                                        std::string& error) {
    std::vector<std::string> args, rest;
    std::string file;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A second --config replaces the first, so only the last file named is read.
        if (a == "--config") {
            if (i + 1 >= argc) {
                error = "--config needs a value";
                return {};
            }
            file = argv[++i];
        } else {
            rest.push_back(a);
        }
    }
    if (!file.empty()) {
        args = readConfigFile(file, allowed, error);
        if (!error.empty()) return {};
    }
    // The file's options go first, so a parser that keeps the last occurrence lets the command
    // line override the file.
    args.insert(args.end(), rest.begin(), rest.end());
    return args;
}

} // namespace virud::ops
