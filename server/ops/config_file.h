#pragma once
// The server's configuration file: one "name = value" per line, the names those of the
// command-line options without their dashes ("db", "listen", "max-connections", ...). Blank
// lines and lines starting with "#" are skipped.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace virud::ops {

// The file's settings as options ("--name", "value", ...) in file order. Names not in allowed
// and lines without "=" are errors, named by line in error; the result is then empty.
std::vector<std::string> readConfigFile(const std::string& path, std::span<const std::string_view> allowed,
                                        std::string& error);

// The same for the file's text; name stands for the file in errors.
std::vector<std::string> readConfigText(std::string_view text, const std::string& name,
                                        std::span<const std::string_view> allowed, std::string& error);

// The command line with the file named by "--config FILE" read first: an option given on the
// command line comes later and so wins. Without --config the arguments come back unchanged.
std::vector<std::string> withConfigFile(int argc, char** argv, std::span<const std::string_view> allowed,
                                        std::string& error);

} // namespace virud::ops
