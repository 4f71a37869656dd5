#include "settings/files/settings_map.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// One value with CR LF and lone CR made LF.
std::string normalize_breaks(std::string_view v) {
    std::string out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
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

}  // namespace

SettingsMap SettingsMap::Parse(std::string_view text) {
    SettingsMap map;
    SettingsSection* current = nullptr;
    SettingsLine* last = nullptr;  // the line a TAB line continues
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '\t') {
            if (last) {
                last->value += '\n';
                last->value.append(line.substr(1));
            }
            continue;
        }
        last = nullptr;
        if (line.empty()) continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            current = &map.Section(line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (!current) current = &map.Section("");
        current->lines.push_back({std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))});
        last = &current->lines.back();
    }
    return map;
}

bool SettingsMap::ReadFile(const std::string& path, SettingsMap& out) {
    out = SettingsMap();
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::string text;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return false;
    out = Parse(text);
    return true;
}

SettingsSection& SettingsMap::Section(std::string_view name) {
    const auto [it, fresh] = index_.try_emplace(std::string(name), sections_.size());
    if (fresh) sections_.push_back({std::string(name), {}});
    return sections_[it->second];
}

const SettingsSection* SettingsMap::FindSection(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &sections_[it->second];
}

void SettingsMap::Add(std::string_view section, std::string_view key, std::string_view value) {
    Section(section).lines.push_back({std::string(key), std::string(value)});
}

const std::string* SettingsMap::Find(std::string_view section, std::string_view key, size_t nth) const {
    const SettingsSection* s = FindSection(section);
    if (!s) return nullptr;
    for (const SettingsLine& l : s->lines)
        if (l.key == key && nth-- == 0) return &l.value;
    return nullptr;
}

size_t SettingsMap::Count(std::string_view section, std::string_view key) const {
    const SettingsSection* s = FindSection(section);
    size_t n = 0;
    if (s)
        for (const SettingsLine& l : s->lines) n += l.key == key;
    return n;
}

std::string SettingsMap::Format() const {
    std::string text;
    auto lines = [&text](const SettingsSection& s) {
        for (const SettingsLine& l : s.lines) {
            text += l.key;
            text += '=';
            for (char c : normalize_breaks(l.value)) {
                text += c;
                if (c == '\n') text += '\t';
            }
            text += '\n';
        }
    };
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

bool write_file_safely(const std::string& path, std::string_view text, bool keep_backup) {
    const std::string fresh = path + ".NEW";
    const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = write_all(fd, text);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        std::remove(fresh.c_str());
        return false;
    }
    if (keep_backup) {
        const std::string backup = path + ".bak";
        // Hard-link the old file as the backup so that the path is never without a file.
        std::remove(backup.c_str());
        bool moved = false;  // the old file went to the backup instead of being linked there
        if (::link(path.c_str(), backup.c_str()) != 0 && errno != ENOENT) {
            // A folder without hard links: move the old file aside, and back on failure.
            if (std::rename(path.c_str(), backup.c_str()) != 0) {
                std::remove(fresh.c_str());
                return false;
            }
            moved = true;
        }
        if (std::rename(fresh.c_str(), path.c_str()) != 0) {
            if (moved) std::rename(backup.c_str(), path.c_str());
            std::remove(fresh.c_str());
            return false;
        }
        return true;
    }
    if (std::rename(fresh.c_str(), path.c_str()) != 0) {
        std::remove(fresh.c_str());
        return false;
    }
    return true;
}
