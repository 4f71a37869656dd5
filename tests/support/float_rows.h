#pragma once
// Rows of float samples written one after another into a raw file, for a numpy oracle that reads
// them with np.fromfile(path, dtype=np.float32).reshape(rows, -1).
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace testsupport {

// Samples [from, to) of every row; false (and no complete file) when a row is shorter.
inline bool write_float_rows(const std::string& path, std::initializer_list<const std::vector<float>*> rows,
                             size_t from, size_t to) {
    if (to <= from) return false;
    for (const std::vector<float>* r : rows)
        if (!r || r->size() < to) return false;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::vector<float>* r : rows)
        ok = ok && std::fwrite(r->data() + from, sizeof(float), to - from, f) == to - from;
    return std::fclose(f) == 0 && ok;
}

}  // namespace testsupport
