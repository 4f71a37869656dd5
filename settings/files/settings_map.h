#pragma once
// The text form of settings, preset and language files: an ordered map of sections, each an
// ordered list of (key, value) lines. A line "[name]" starts a section; a section named twice
// is one section (the later lines append to it). "key=value" splits at the first '='; a line
// that begins with a TAB continues the value above it (joined with a line feed), so that values
// with line breaks do not split the file. CR LF reads as LF. Keys may repeat within a section:
// the n-th line of a key stays the n-th. Lines of no section belong to a section named "".
//
// Hand-edited files read as an operator means them: a UTF-8 byte-order mark at the start is
// skipped; blanks around section names and keys are dropped, and so are the blanks around the
// value of a line written with blanks around its '=' ("Enabled = 1"). A value written right
// after the '=' keeps its blanks (texts with outer blanks are written so). Every line is
// remembered with its line number; the readers mark the lines they take, and the lines that no
// reader took (and those that are no setting at all) can be listed for the operator.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct SettingsLine {
    std::string key;
    std::string value;
    int line = 0;               // line number in the file read (1 = first); 0 for lines made in memory
    mutable bool taken = false;  // a reader took this line's value (or knows the line)
    // What the reader that took the line has to tell about its value (a value it kept out, or
    // cut): listed with the lines no reader took. Empty when there is nothing to tell.
    mutable std::string note{};
};

struct SettingsSection {
    std::string name;
    std::vector<SettingsLine> lines;
};

// How a settings file was found.
enum class SettingsFileState {
    Read,        // read and parsed
    Absent,      // no file at the path
    Unreadable,  // a file that cannot be opened or read (permissions, I/O error)
    NotAFile,    // the path names a folder or another kind of file
    NotText,     // control bytes or not one setting line: not a settings file
};

class SettingsMap {
public:
    // Parses a whole file text.
    static SettingsMap Parse(std::string_view text);
    // Reads the file at path; false (and an empty map) when it is not a readable settings file.
    static bool ReadFile(const std::string& path, SettingsMap& out);
    // The same, telling how the file was found; errorText gets the system's reason for
    // Unreadable (strerror).
    static SettingsFileState ReadFile(const std::string& path, SettingsMap& out, std::string* errorText);

    // The section of that name, made (at the end) when absent.
    SettingsSection& Section(std::string_view name);
    const SettingsSection* FindSection(std::string_view name) const;
    // Appends a line to the section (made when absent).
    void Add(std::string_view section, std::string_view key, std::string_view value);
    // The n-th (0-based) value of key in section, or nullptr; the line counts as taken.
    const std::string* Find(std::string_view section, std::string_view key, size_t nth = 0) const;
    // The same line itself (its number and note with it), or nullptr; the line counts as taken.
    const SettingsLine* FindLine(std::string_view section, std::string_view key, size_t nth = 0) const;
    // How many lines of key the section holds.
    size_t Count(std::string_view section, std::string_view key) const;
    // Marks the first `count` lines of key in section as taken (a reader that knows them but
    // does not read them now: items outside the scope being loaded).
    void MarkKnown(std::string_view section, std::string_view key, size_t count) const;

    const std::vector<SettingsSection>& Sections() const { return sections_; }
    // A key of the program that is never written (a Hear switch): a writer that carries an older
    // file's foreign lines over leaves its lines out. Format writes nothing for it.
    void Withhold(std::string_view section, std::string_view key);
    bool IsWithheld(std::string_view section, std::string_view key) const;

    // One text per line that no reader took, in file order: lines that are no setting at all
    // ("line 7 is not a setting line: ..."), repeated keys beyond those read ("line 9: a second
    // "Enabled" in [Phase Rotator]; line 4 is used") and keys that nothing reads; and the notes of
    // the lines whose value a reader kept out ("line 3: ...").
    std::vector<std::string> UnplacedLines() const;

    // The file text: every section with a name as "[name]" (a nameless one first, without a
    // header), each line as "key=value"; line breaks in values become LF and TAB, other control
    // characters are left out (a settings file holds none).
    std::string Format() const;

private:
    struct BadLine {
        int line;
        std::string text;
        const char* why;
    };
    std::vector<SettingsSection> sections_;
    std::unordered_map<std::string, size_t> index_;  // section name -> position
    std::vector<BadLine> bad_;                         // lines that are no setting, in file order
    std::vector<std::pair<std::string, std::string>> withheld_;  // (section, key)
};

// Writes text to path safely: the text goes to "<path>.NEW" and is flushed and closed; then,
// with keep_backup, the last backup becomes "<path>.bak2" and the old file "<path>.bak"; then
// the new file takes the path. A file that already holds the text is left alone (and keeps its
// backups). A path that names anything but a regular file is never moved or replaced. Any
// failed step is a failure: the new file is removed and the old file keeps the path. With
// owner_only the file, its ".NEW" and its backup are readable and writable by their owner only
// (mode 0600), also a file that already held the text.
bool write_file_safely(const std::string& path, std::string_view text, bool keep_backup, bool owner_only = false);
