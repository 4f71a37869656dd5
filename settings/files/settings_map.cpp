/*
 * Turns settings text into named sections of key lines and back, and replaces a settings file by
 * renaming a finished copy over it. ReadFile sorts out what the path holds before Parse builds the
 * map. Look-ups through FindLine mark the lines they hand out, and UnplacedLines later reports
 * from those marks, so it is of use only after the readers have run. In the other direction Format
 * writes text that Parse can split again, and write_file_safely puts it on disk, with backups when
 * asked.
 */
#include "settings/files/settings_map.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One value with CR LF and lone CR made LF.
std::string normalize_breaks(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        // CR LF must yield one break, not two: "a\r\nb\rc" becomes "a\nb\nc". Format relies on LF
        // being the one break character left, since it puts its continuation TAB after each LF.
        if (v[i] == '\r') {
            out += '\n';
            if (i + 1 < v.size() && v[i + 1] == '\n') ++i;
        } else {
            out += v[i];
        }
    }
    return out;
}

bool write_all(int fd, std::string_view text) {
    // write may take fewer bytes than it was given, so the loop goes on from the first byte not
    // yet written; a call interrupted by a signal is repeated.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// A byte that no settings file holds: the control characters other than TAB, LF, VT, FF and CR.
bool is_foreign_control(unsigned char c) { return c < 0x09 || (c > 0x0D && c < 0x20) || c == 0x7F; }

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// At most 80 characters of a line, for a message.
std::string excerpt(std::string_view line) {
    std::string s(line.substr(0, 80));
    if (line.size() > 80) s += "...";
    return s;
}

// Appends until read reports the end of the file. On failure text may hold a part of the file, and
// errno still tells the reason to the caller.
bool read_whole(int fd, std::string& text) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// True when the file at path holds exactly text.
bool holds_text(const std::string& path, std::string_view text) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // A file that cannot be opened or read counts as different, so the caller goes on to write.
    if (fd < 0) return false;
    std::string old;
    const bool ok = read_whole(fd, old);
    ::close(fd);
    return ok && old == text;
}

}  // namespace

SettingsMap SettingsMap::Parse(std::string_view text) {
    SettingsMap map;
    // Left in place, the mark would stand before the '[' of a first-line header, and that line
    // would not be seen as a header.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    // Section() may add a section and move the others, so current is set anew from each call to
    // it. lastSection is cleared on each line that does not start with a TAB, before any section
    // can be added.
    SettingsSection* current = nullptr;
    // The line a TAB line continues, by position (the section's vector may grow meanwhile).
    SettingsSection* lastSection = nullptr;
    size_t lastLine = 0;
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // A leading TAB continues the value above: "Note=a" followed by TAB and "b" gives "a\nb".
        // Only that one TAB is removed, so further indentation stays part of the value. This is
        // tested before the blank-line check because a line of just a TAB is an empty line within
        // the value.
        if (!line.empty() && line.front() == '\t') {
            if (lastSection) {
                SettingsLine& l = lastSection->lines[lastLine];
                l.value += '\n';
                l.value.append(line.substr(1));
            } else if (!trim(line).empty()) {
                map.bad_.push_back({number, excerpt(line), "continues no setting"});
            }
            continue;
        }
        // Any other line ends the value, even a blank or a bad one; a TAB line after it is
        // reported instead of being joined to an older setting.
        lastSection = nullptr;
        const std::string_view bare = trim(line);
        if (bare.empty()) continue;
        if (bare.front() == '[') {
            const size_t close = bare.find(']');
            if (close == std::string_view::npos) map.bad_.push_back({number, excerpt(line), "has no closing ']'"});
            // Without a ']' the rest of the line is the name, so "[AGC" still opens "AGC" and its
            // settings are kept. Text after a ']' is ignored. A name met before continues its
            // first section instead of starting a second one.
            current = &map.Section(trim(bare.substr(1, close == std::string_view::npos ? bare.size() - 1 : close - 1)));
            continue;
        }
        // The first '=' splits the line: "a=b=c" is key "a" with value "b=c". A key therefore
        // cannot contain an '='.
        const size_t eq = line.find('=');
        const std::string_view key = eq == std::string_view::npos ? std::string_view() : trim(line.substr(0, eq));
        if (key.empty()) {
            map.bad_.push_back({number, excerpt(line), "is not a setting line"});
            continue;
        }
        // The blank before the '=' decides: "Gain = 3 " gives "3", while "Gain= 3 " keeps " 3 ".
        // Format writes no blank there, so blanks at the ends of a value survive saving and
        // loading.
        std::string_view value = line.substr(eq + 1);
        // "key = value": the blanks around the '=' and at the end are the layout, not the value.
        if (eq > 0 && is_blank(line[eq - 1])) value = trim(value);
        if (!current) current = &map.Section("");
        current->lines.push_back({std::string(key), std::string(value), number, false});
        lastSection = current;
        lastLine = current->lines.size() - 1;
    }
    return map;
}

namespace {

bool has_foreign_control(std::string_view text) {
    for (char c : text)
        if (is_foreign_control(static_cast<unsigned char>(c))) return true;
    return false;
}

}  // namespace

SettingsFileState SettingsMap::ReadFile(const std::string& path, SettingsMap& out, std::string* errorText) {
    // Emptied first and filled only on success, so with every result but Read the caller holds an
    // empty map.
    out = SettingsMap();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return SettingsFileState::Absent;
        if (errorText) *errorText = std::strerror(errno);
        return SettingsFileState::Unreadable;
    }
    // Tested before opening, because opening a pipe for reading can block until a writer comes.
    if (!S_ISREG(st.st_mode)) return SettingsFileState::NotAFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errorText) *errorText = std::strerror(errno);
        return SettingsFileState::Unreadable;
    }
    std::string text;
    const bool ok = read_whole(fd, text);
    // Saved at once, since close may change errno.
    const int readError = errno;
    ::close(fd);
    if (!ok) {
        if (errorText) *errorText = std::strerror(readError);
        return SettingsFileState::Unreadable;
    }
    // One such byte, a NUL for instance, rejects the whole file; bytes from 0x80 up pass, so UTF-8
    // text is accepted.
    if (has_foreign_control(text)) return SettingsFileState::NotText;
    SettingsMap map = Parse(text);
    // Text in which no line made a setting or a section is some other kind of file. An empty file
    // has no bad lines either and counts as Read, with an empty map.
    if (map.sections_.empty() && !map.bad_.empty()) return SettingsFileState::NotText;
    out = std::move(map);
    return SettingsFileState::Read;
}

bool SettingsMap::ReadFile(const std::string& path, SettingsMap& out) {
    return ReadFile(path, out, nullptr) == SettingsFileState::Read;
}

SettingsSection& SettingsMap::Section(std::string_view name) {
    // The index holds positions, not addresses, so it stays right as sections are added. The size
    // taken here is the position the new section gets just below.
    const auto [it, fresh] = index_.try_emplace(std::string(name), sections_.size());
    if (fresh) sections_.push_back({std::string(name), {}});
    return sections_[it->second];
}

const SettingsSection* SettingsMap::FindSection(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

void SettingsMap::Add(std::string_view section, std::string_view key, std::string_view value) {
    Section(section).lines.push_back({std::string(key), std::string(value), 0, false});
}

const std::string* SettingsMap::Find(std::string_view section, std::string_view key, size_t nth) const {
    const SettingsLine* l = FindLine(section, key, nth);
    return l ? &l->value : nullptr;
}

const SettingsLine* SettingsMap::FindLine(std::string_view section, std::string_view key, size_t nth) const {
    const SettingsSection* s = FindSection(section);
    if (!s) return nullptr;
    // nth goes down only on a matching key. With lines Gain, Mode, Gain and nth 1, the first Gain
    // lowers it to 0, Mode leaves it alone and the second Gain is returned. Past the last match
    // the result is null and nothing is marked.
    for (const SettingsLine& l : s->lines)
        if (l.key == key && nth-- == 0) {
            l.taken = true;
            return &l;
        }
    return nullptr;
}

size_t SettingsMap::Count(std::string_view section, std::string_view key) const {
    const SettingsSection* s = FindSection(section);
    // Counting leaves the taken marks alone, so asking whether a file holds a setting does not
    // hide its line from the report.
    size_t n = 0;
    if (s)
        for (const SettingsLine& l : s->lines) n += l.key == key;
    return n;
}

void SettingsMap::Withhold(std::string_view section, std::string_view key) {
    // The pair is kept apart from the sections, so Format writes nothing for it;
    // keep_foreign_lines consults it so that the old file's line is not carried over.
    if (!IsWithheld(section, key)) withheld_.emplace_back(section, key);
}

bool SettingsMap::IsWithheld(std::string_view section, std::string_view key) const {
    for (const auto& [s, k] : withheld_)
        if (s == section && k == key) return true;
    return false;
}

void SettingsMap::MarkKnown(std::string_view section, std::string_view key, size_t count) const {
    const SettingsSection* s = FindSection(section);
    if (!s) return;
    // Marks the first count matches, and SIZE_MAX covers them all. With no note set, UnplacedLines
    // then says nothing about them.
    for (const SettingsLine& l : s->lines)
        if (count > 0 && l.key == key) {
            l.taken = true;
            --count;
        }
}

std::vector<std::string> SettingsMap::UnplacedLines() const {
    struct Entry {
        int line;
        std::string text;
    };
    // Bad lines are gathered first and then section by section, hence the sort by line number
    // further down.
    std::vector<Entry> entries;
    for (const BadLine& b : bad_) entries.push_back({b.line, "line " + std::to_string(b.line) + " " + b.why + ": " + b.text});
    for (const SettingsSection& s : sections_) {
        const std::string where = s.name.empty() ? std::string("before the first section") : "in [" + s.name + "]";
        for (size_t i = 0; i < s.lines.size(); ++i) {
            const SettingsLine& l = s.lines[i];
            if (l.taken) {
                if (!l.note.empty()) entries.push_back({l.line, "line " + std::to_string(l.line) + ": " + l.note});
                continue;
            }
            int used = 0;  // an earlier line of the same key that a reader took
            for (size_t j = 0; j < i && !used; ++j)
                if (s.lines[j].taken && s.lines[j].key == l.key) used = s.lines[j].line;
            std::string text = "line " + std::to_string(l.line) + ": ";
            if (used)
                text += "a second \"" + l.key + "\" " + where + "; line " + std::to_string(used) + " is used";
            else
                text += "\"" + l.key + "\" " + where + " is no setting of this program";
            entries.push_back({l.line, std::move(text)});
        }
    }
    // In file order.
    for (size_t i = 1; i < entries.size(); ++i)
        for (size_t j = i; j > 0 && entries[j - 1].line > entries[j].line; --j) std::swap(entries[j - 1], entries[j]);
    std::vector<std::string> out;
    out.reserve(entries.size());
    for (Entry& e : entries) out.push_back(std::move(e.text));
    return out;
}

std::string SettingsMap::Format() const {
    std::string text;
    auto lines = [&text](const SettingsSection& s) {
        for (const SettingsLine& l : s.lines) {
            text += l.key;
            text += '=';
            for (char c : normalize_breaks(l.value)) {
                // Written out, such a byte would make ReadFile return NotText for the saved file,
                // and SaveSettingsFile would then refuse to replace it.
                if (is_foreign_control(static_cast<unsigned char>(c))) continue;
                text += c;
                if (c == '\n') text += '\t';
            }
            text += '\n';
        }
    };
    // Lines without a section have to come before the first header, or Parse would place them in
    // the section above them.
    if (const SettingsSection* nameless = FindSection("")) lines(*nameless);
    for (const SettingsSection& s : sections_) {
        if (s.name.empty()) continue;
        text += '[';
        text += s.name;
        text += "]\n";
        lines(s);
    }
    return text;
}

bool write_file_safely(const std::string& path, std::string_view text, bool keep_backup, bool owner_only) {
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    // A folder (or a device, a pipe) at the path is the operator's, not an old settings file.
    if (exists && !S_ISREG(st.st_mode)) return false;
    // Nothing new: the file and its backups stay as they are.
    if (exists && holds_text(path, text)) return !owner_only || (st.st_mode & 077) == 0 || ::chmod(path.c_str(), 0600) == 0;
    // The new text is built beside the target, in the same folder, so that a rename can put it in
    // place in one step.
    const std::string fresh = path + ".NEW";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, owner_only ? 0600 : 0644);
    if (fd < 0) return false;
    // A ".NEW" left over from an earlier run keeps its mode through O_TRUNC: set it again.
    bool ok = !owner_only || ::fchmod(fd, 0600) == 0;
    // The call stands before "&& ok" so that it runs even after an earlier failure; in the close
    // below, that order keeps the descriptor from leaking.
    ok = write_all(fd, text) && ok;
    // The data is forced to disk before the rename, so that a power loss does not leave the path
    // naming a file whose text was never stored.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::remove(fresh.c_str());
        return false;
    }
    if (keep_backup && exists) {
        const std::string backup = path + ".bak";
        // The backup before it becomes the second backup.
        struct stat bs {};
        if (::stat(backup.c_str(), &bs) == 0 && S_ISREG(bs.st_mode)) std::rename(backup.c_str(), (path + ".bak2").c_str());
        // link fails when its target name exists, so the name is freed first.
        std::remove(backup.c_str());
        // Hard-link the old file as the backup so that the path is never without a file.
        bool moved = false;  // the old file went to the backup instead of being linked there
        // ENOENT means the old file has vanished since the check: there is nothing to back up, and
        // the new file still goes in.
        if (::link(path.c_str(), backup.c_str()) != 0 && errno != ENOENT) {
            // A folder without hard links: move the old file aside, and back on failure.
            if (std::rename(path.c_str(), backup.c_str()) != 0) {
                std::remove(fresh.c_str());
                return false;
            }
            moved = true;
        }
        // The backup holds the same settings: no more readable than the file itself.
        if (owner_only) ::chmod(backup.c_str(), 0600);
        // When the backup was made by linking, a failure here leaves the old file at its path;
        // only a moved file has to be brought back.
        if (std::rename(fresh.c_str(), path.c_str()) != 0) {
            if (moved) std::rename(backup.c_str(), path.c_str());
            std::remove(fresh.c_str());
            return false;
        }
        return true;
    }
    // Reached when no backup is wanted or no old file exists; the rename replaces whatever file is
    // there.
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}
