#pragma once
// The text form of settings, preset and language files: an ordered map of sections, each an
// ordered list of (key, value) lines. A line "[name]" starts a section; a section named twice
// is one section (the later lines append to it). "key=value" splits at the first '='; a line
// that begins with a TAB continues the value above it (joined with a line feed), so that values
// with line breaks do not split the file. CR LF reads as LF. Keys may repeat within a section:
// the n-th line of a key stays the n-th. Lines of no section belong to a section named "".
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SettingsLine {
    std::string key;
    std::string value;
};

struct SettingsSection {
    std::string name;
    std::vector<SettingsLine> lines;
};

class SettingsMap {
public:
    // Parses a whole file text; lines without '=' (and empty lines) are dropped.
    static SettingsMap Parse(std::string_view text);
    // Reads the file at path; false (and an empty map) when it cannot be read.
    static bool ReadFile(const std::string& path, SettingsMap& out);

    // The section of that name, made (at the end) when absent.
    SettingsSection& Section(std::string_view name);
    const SettingsSection* FindSection(std::string_view name) const;
    // Appends a line to the section (made when absent).
    void Add(std::string_view section, std::string_view key, std::string_view value);
    // The n-th (0-based) value of key in section, or nullptr.
    const std::string* Find(std::string_view section, std::string_view key, size_t nth = 0) const;
    // How many lines of key the section holds.
    size_t Count(std::string_view section, std::string_view key) const;

    const std::vector<SettingsSection>& Sections() const { return sections_; }

    // The file text: every section with a name as "[name]" (a nameless one first, without a
    // header), each line as "key=value"; line breaks in values become LF and TAB.
    std::string Format() const;

private:
    std::vector<SettingsSection> sections_;
    std::unordered_map<std::string, size_t> index_;  // section name -> position
};

// Writes text to path safely: the text goes to "<path>.NEW" and is flushed and closed; then,
// with keep_backup, the old file becomes "<path>.bak"; then the new file takes the path. Any
// failed step is a failure: the new file is removed and the old file keeps the path.
bool write_file_safely(const std::string& path, std::string_view text, bool keep_backup);
