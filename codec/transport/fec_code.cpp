#include "codec/transport/fec_code.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr unsigned kPolynomial = 0x187;

// EXP: 2^i for i = 0 to 510, then zeros; LOG[1] = 255, LOG[0] = 512 (into the zeros of EXP), so that
// products and quotients need neither reduction nor a test for zero.
struct LogTables {
    uint8_t exp[1056] = {};
    uint16_t log[256] = {};
};

constexpr LogTables make_log_tables() {
    LogTables t;
    unsigned v = 1;
    for (int i = 0; i < 511; ++i) {
        t.exp[i] = uint8_t(v);
        if (i < 255) t.log[v] = uint16_t(i);
        v <<= 1;
        if (v & 0x100) v ^= kPolynomial;
    }
    t.log[1] = 255;
    t.log[0] = 512;
    return t;
}

constexpr LogTables kLog = make_log_tables();

constexpr bool generator_is_primitive() {
    for (int i = 1; i < 255; ++i)
        if (kLog.exp[i] == 1) return false;
    return kLog.exp[255] == 1;
}
static_assert(generator_is_primitive(), "2 generates the multiplicative group");

constexpr uint8_t gmul(unsigned x, unsigned y) { return kLog.exp[kLog.log[x] + kLog.log[y]]; }
constexpr uint8_t gdiv(unsigned x, unsigned y) { return y == 0 ? 0 : kLog.exp[kLog.log[x] + 255 - kLog.log[y]]; }

// Ones in the 8 x 8 bit matrix of e: the XORs one application of e costs.
int ones(unsigned e) {
    int n = 0;
    for (int r = 0; r < 8; ++r) n += __builtin_popcount(gmul(e, 1u << r));
    return n;
}

// The list Y of the Cauchy rows' y values (y_0 = 0 gives the all-ones row 0) and the column lists.
constexpr uint8_t kYPrefix[] = {194, 3, 163, 5, 9, 80, 130, 131, 64, 128};
constexpr uint8_t kX7Prefix[] = {88, 49, 27, 7, 166, 118, 21, 45};
constexpr uint8_t kRow1M2Prefix[] = {1, 195, 2, 4, 162, 81, 8, 194, 3, 97, 6, 163, 5, 10, 12, 20};
constexpr int kYCount = 254;
constexpr int kXTotal = 30876;  // the lists X_m for m = 7 to 254, 255 - m values each

constexpr int x_offset(int m) { return 249 * (m - 7) - (m - 6) * (m - 7) / 2; }
static_assert(x_offset(255) == kXTotal, "the lists fill the table");

struct Gf256Tables {
    uint8_t mul[65536];
    uint8_t div[65536];
    // stored[m][i - 1][j]: rows 1 to m - 1 of the matrices for m = 2 to 6, 256 - m columns each.
    uint8_t stored[7][5][256];
    uint8_t y[kYCount];
    uint8_t x[kXTotal];
};

std::mutex g_tableMutex;
int g_tableReferences = 0;
std::atomic<Gf256Tables*> g_tables{nullptr};

// Y: the ten listed values, then every other value from 2 up in order.
void build_y(uint8_t* y) {
    bool used[256] = {};
    used[0] = used[1] = true;
    int n = 0;
    for (uint8_t v : kYPrefix) {
        y[n++] = v;
        used[v] = true;
    }
    for (int v = 2; v < 256; ++v)
        if (!used[v]) y[n++] = uint8_t(v);
}

// X_m: every value that is neither 0, 1 nor one of y_1 .. y_(m-1), in order (X_7 after its
// listed beginning).
void build_x(const uint8_t* y, uint8_t* x) {
    for (int m = 7; m <= 254; ++m) {
        bool used[256] = {};
        used[0] = used[1] = true;
        for (int i = 0; i < m - 1; ++i) used[y[i]] = true;
        uint8_t* out = x + x_offset(m);
        int n = 0;
        if (m == 7)
            for (uint8_t v : kX7Prefix) {
                out[n++] = v;
                used[v] = true;
            }
        for (int v = 2; v < 256; ++v)
            if (!used[v]) out[n++] = uint8_t(v);
    }
}

// The stored rows. m = 2: the listed beginning, then the other non-zero values cheapest first.
// m = 3 to 6: Cauchy rows c_i x_j / (x_j + y_i) with y_i = Y[i - 1], x_0 = 1 and the other
// columns every value that is neither 0, 1 nor a y; each row is scaled by the c_i that makes it
// cheapest and the columns after the first follow by cost. Scaling rows and columns keeps every
// square submatrix of a Cauchy matrix invertible.
void build_stored(const uint8_t* y, uint8_t (&stored)[7][5][256]) {
    {
        bool used[256] = {};
        used[0] = true;
        int n = 0;
        uint8_t* row = stored[2][0];
        for (uint8_t v : kRow1M2Prefix) {
            row[n++] = v;
            used[v] = true;
        }
        std::vector<uint8_t> rest;
        for (int v = 1; v < 256; ++v)
            if (!used[v]) rest.push_back(uint8_t(v));
        std::stable_sort(rest.begin(), rest.end(), [](uint8_t a, uint8_t b) { return ones(a) < ones(b); });
        for (size_t i = 0; n < 254; ++i) row[n++] = rest[i];
    }
    for (int m = 3; m <= 6; ++m) {
        bool used[256] = {};
        used[0] = used[1] = true;
        for (int i = 0; i < m - 1; ++i) used[y[i]] = true;
        std::vector<uint8_t> xs;
        for (int v = 2; v < 256; ++v)
            if (!used[v]) xs.push_back(uint8_t(v));
        int scale[6] = {};
        for (int i = 1; i < m; ++i) {
            int best = -1;
            for (int c = 1; c < 256; ++c) {
                int cost = ones(gmul(c, gdiv(1, 1 ^ y[i - 1])));
                for (uint8_t x : xs) cost += ones(gmul(c, gdiv(x, x ^ y[i - 1])));
                if (best < 0 || cost < best) {
                    best = cost;
                    scale[i] = c;
                }
            }
        }
        auto element = [&](int i, unsigned x) { return gmul(unsigned(scale[i]), gdiv(x, x ^ y[i - 1])); };
        auto column_cost = [&](unsigned x) {
            int cost = 0;
            for (int i = 1; i < m; ++i) cost += ones(element(i, x));
            return cost;
        };
        std::stable_sort(xs.begin(), xs.end(), [&](uint8_t a, uint8_t b) { return column_cost(a) < column_cost(b); });
        for (int i = 1; i < m; ++i) {
            uint8_t* row = stored[m][i - 1];
            row[0] = element(i, 1);
            for (size_t j = 0; j < xs.size(); ++j) row[j + 1] = element(i, xs[j]);
        }
    }
}

Gf256Tables* tables_or_build() {
    Gf256Tables* t = g_tables.load(std::memory_order_acquire);
    if (t) return t;
    // A caller without a reference of its own: this one stays with the process.
    return gf256_build_tables() ? g_tables.load(std::memory_order_acquire) : nullptr;
}

bool valid_shape(int k, int m) { return k >= 1 && m >= 1 && k + m <= 256; }

}  // namespace

uint8_t gf256_mul(uint8_t x, uint8_t y) { return gmul(x, y); }
uint8_t gf256_div(uint8_t x, uint8_t y) { return gdiv(x, y); }

bool gf256_build_tables() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (!g_tables.load(std::memory_order_relaxed)) {
        auto* t = new (std::nothrow) Gf256Tables;
        if (!t) return false;
        for (unsigned yv = 0; yv < 256; ++yv)
            for (unsigned xv = 0; xv < 256; ++xv) {
                t->mul[yv * 256 + xv] = gmul(xv, yv);
                t->div[yv * 256 + xv] = gdiv(xv, yv);
            }
        std::memset(t->stored, 0, sizeof t->stored);
        build_y(t->y);
        build_x(t->y, t->x);
        build_stored(t->y, t->stored);
        g_tables.store(t, std::memory_order_release);
    }
    ++g_tableReferences;
    return true;
}

void gf256_release_tables() {
    std::lock_guard<std::mutex> lock(g_tableMutex);
    if (g_tableReferences == 0) return;
    if (--g_tableReferences == 0) delete g_tables.exchange(nullptr, std::memory_order_acq_rel);
}

const uint8_t* gf256_mul_table() {
    Gf256Tables* t = g_tables.load(std::memory_order_acquire);
    return t ? t->mul : nullptr;
}

const uint8_t* gf256_div_table() {
    Gf256Tables* t = g_tables.load(std::memory_order_acquire);
    return t ? t->div : nullptr;
}

int fec_code_init(int version) {
    if (version != 2) return -1;
    return gf256_build_tables() ? 0 : -1;
}

// ---- XOR of ranges

namespace {

// dst = a (^ b when Pair) (^ dst when Into), in 128-byte strides of 16-byte words, then 16-byte
// and 8-byte words, then bytes.
template <bool Pair, bool Into>
inline void xor_ranges(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
    auto word = [&](size_t i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        if constexpr (Pair) v = _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i)));
        if constexpr (Into) v = _mm_xor_si128(v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), v);
    };
    size_t i = 0;
    for (; i + 128 <= n; i += 128)
        for (size_t w = 0; w < 128; w += 16) word(i + w);
    for (; i + 16 <= n; i += 16) word(i);
    for (; i + 8 <= n; i += 8) {
        uint64_t v, x;
        std::memcpy(&v, a + i, 8);
        if constexpr (Pair) {
            std::memcpy(&x, b + i, 8);
            v ^= x;
        }
        if constexpr (Into) {
            std::memcpy(&x, dst + i, 8);
            v ^= x;
        }
        std::memcpy(dst + i, &v, 8);
    }
    for (; i < n; ++i) {
        uint8_t v = a[i];
        if constexpr (Pair) v ^= b[i];
        if constexpr (Into) v ^= dst[i];
        dst[i] = v;
    }
}

}  // namespace

void fec_xor_into(uint8_t* dst, const uint8_t* a, size_t n) { xor_ranges<false, true>(dst, a, nullptr, n); }
void fec_xor_pair(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) { xor_ranges<true, false>(dst, a, b, n); }
void fec_xor_pair_into(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n) {
    xor_ranges<true, true>(dst, a, b, n);
}

void fec_swap_blocks(uint8_t* a, uint8_t* b, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), y);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), x);
    }
    for (; i < n; ++i) std::swap(a[i], b[i]);
}

// ---- workspace

struct FecWorkspace {
    size_t blockSize = 0;
    // Rows 1 to m - 1 of a computed matrix (m of 7 and more), k bytes each.
    std::vector<uint8_t> rows;
    // The decoder's bit matrix.
    std::vector<uint64_t> matrix;
};

FecWorkspace* fec_workspace_create(size_t blockSize) {
    auto* w = new (std::nothrow) FecWorkspace;
    if (!w) return nullptr;
    try {
        w->blockSize = blockSize;
        w->rows.assign(255 * 256, 0);
    } catch (const std::bad_alloc&) {
        delete w;
        return nullptr;
    }
    return w;
}

void fec_workspace_release(FecWorkspace* workspace) { delete workspace; }

namespace {

// Rows 1 to m - 1 for k columns: a pointer to row 1 and the distance between rows.
const uint8_t* matrix_rows(FecWorkspace* w, const Gf256Tables* t, int k, int m, size_t& stride) {
    if (m <= 6) {
        stride = 256;
        return t->stored[m][0];
    }
    stride = size_t(k);
    const uint8_t* xs = t->x + x_offset(m);
    for (int i = 1; i < m; ++i) {
        uint8_t* row = w->rows.data() + size_t(i - 1) * stride;
        const unsigned yv = t->y[i - 1];
        row[0] = gdiv(1, 1 ^ yv);
        for (int j = 1; j < k; ++j) row[j] = t->div[(xs[j - 1] ^ yv) * 256 + xs[j - 1]];
    }
    return w->rows.data();
}

// dst[i] ^= e[i] * src for every target in bit-matrix form, windowed: sub-blocks 0-3 and 4-7 of
// src are first combined for every 4-bit pattern, after which each bit row of each element costs
// at most two XORs, one combination chosen by its low four bits and one by its high four. The
// work goes sixteen bytes of every sub-block at a time, the combinations held in registers, so
// that src is read once for all targets and nothing is written but the targets.
void accumulate(const Gf256Tables* t, const uint8_t* src, uint8_t* const* dst, const uint8_t* e, int targets,
                size_t L) {
    const size_t s = L / 8;
    uint8_t rows[256][8];
    for (int i = 0; i < targets; ++i)
        for (int r = 0; r < 8; ++r) rows[i][r] = t->mul[(1u << r) * 256 + e[i]];
    // Sixteen bytes of every sub-block from q on; lanes outside mask are left alone.
    auto chunk = [&](size_t q, __m128i mask) {
        __m128i lo[16], hi[16];
        lo[0] = hi[0] = _mm_setzero_si128();
        for (int b = 0; b < 4; ++b) {
            const __m128i dl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(b) * s + q));
            const __m128i dh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + size_t(b + 4) * s + q));
            for (int x = 0; x < (1 << b); ++x) {
                lo[(1 << b) + x] = _mm_xor_si128(lo[x], dl);
                hi[(1 << b) + x] = _mm_xor_si128(hi[x], dh);
            }
        }
        for (int i = 0; i < targets; ++i) {
            if (e[i] == 0) continue;
            uint8_t* base = dst[i] + q;
            for (int r = 0; r < 8; ++r) {
                const unsigned v = rows[i][r];
                auto* out = reinterpret_cast<__m128i*>(base + size_t(r) * s);
                const __m128i x = _mm_and_si128(_mm_xor_si128(lo[v & 15], hi[v >> 4]), mask);
                _mm_storeu_si128(out, _mm_xor_si128(_mm_loadu_si128(out), x));
            }
        }
    };
    const __m128i all = _mm_set1_epi8(-1);
    size_t p = 0;
    for (; p + 16 <= s; p += 16) chunk(p, all);
    if (p < s && s >= 16) {
        // The rest as the last sixteen bytes, the lanes already done masked out.
        alignas(16) static constexpr uint8_t kMasks[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                           255, 255, 255, 255, 255, 255, 255, 255,
                                                           255, 255, 255, 255, 255, 255, 255, 255};
        const size_t done = p - (s - 16);
        chunk(s - 16, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kMasks + 16 - done)));
        return;
    }
    if (p == s) return;
    // Sub-blocks shorter than sixteen bytes, a byte at a time.
    for (; p < s; ++p) {
        uint8_t lo[16], hi[16];
        lo[0] = hi[0] = 0;
        for (int b = 0; b < 4; ++b)
            for (int q = 0; q < (1 << b); ++q) {
                lo[(1 << b) + q] = uint8_t(lo[q] ^ src[size_t(b) * s + p]);
                hi[(1 << b) + q] = uint8_t(hi[q] ^ src[size_t(b + 4) * s + p]);
            }
        for (int i = 0; i < targets; ++i)
            for (int r = 0; r < 8; ++r) {
                const unsigned v = rows[i][r];
                dst[i][size_t(r) * s + p] ^= uint8_t(lo[v & 15] ^ hi[v >> 4]);
            }
    }
}

}  // namespace

int fec_generator_rows(int k, int m, uint8_t* out) {
    if (!valid_shape(k, m) || !out) return -1;
    std::memset(out, 1, size_t(k));
    if (m == 1) return 0;
    const Gf256Tables* t = tables_or_build();
    if (!t) return -1;
    FecWorkspace w;
    w.rows.assign(255 * 256, 0);
    size_t stride = 0;
    const uint8_t* rows = matrix_rows(&w, t, k, m, stride);
    for (int i = 1; i < m; ++i) std::memcpy(out + size_t(i) * size_t(k), rows + size_t(i - 1) * stride, size_t(k));
    return 0;
}

int fec_code_encode(FecWorkspace* w, int k, int m, const uint8_t* const* data, uint8_t* recovery, size_t L) {
    // The shape first: nothing is written for a group that does not fit the code.
    if (!w || !data || !recovery || !valid_shape(k, m) || L > w->blockSize) return -1;
    if (k < 2) {
        for (int i = 0; i < m; ++i) std::memmove(recovery + size_t(i) * L, data[0], L);
        return 0;
    }
    if (m >= 2 && L % 8 != 0) return -1;
    fec_xor_pair(recovery, data[0], data[1], L);
    for (int j = 2; j < k; ++j) fec_xor_into(recovery, data[j], L);
    if (m == 1) return 0;
    const Gf256Tables* t = tables_or_build();
    if (!t) return -1;
    size_t stride = 0;
    const uint8_t* rows = matrix_rows(w, t, k, m, stride);
    uint8_t* dst[255];
    for (int i = 1; i < m; ++i) {
        dst[i - 1] = recovery + size_t(i) * L;
        std::memset(dst[i - 1], 0, L);
    }
    uint8_t e[255];
    for (int j = 0; j < k; ++j) {
        for (int i = 1; i < m; ++i) e[i - 1] = rows[size_t(i - 1) * stride + size_t(j)];
        accumulate(t, data[j], dst, e, m - 1, L);
    }
    return 0;
}

int fec_code_decode(FecWorkspace* w, int k, int m, FecBlockRecord* records, size_t L) {
    if (!w || !records || !valid_shape(k, m) || L > w->blockSize) return -1;
    for (int a = 0; a < k; ++a)
        if (!records[a].block || records[a].index < 0 || records[a].index >= k + m) return -1;
    if (k < 2) {
        records[0].index = 0;
        return 0;
    }
    bool have[256] = {};
    int recovered[256];  // the records of recovery blocks
    int e = 0;
    for (int a = 0; a < k; ++a) {
        const int index = records[a].index;
        if (have[index]) return -1;
        have[index] = true;
        if (index >= k) recovered[e++] = a;
    }
    int missing[256];
    int n = 0;
    for (int j = 0; j < k; ++j)
        if (!have[j]) missing[n++] = j;
    if (n != e) return -1;
    if (e == 0) return 0;
    if (m == 1) {
        uint8_t* parity = records[recovered[0]].block;
        for (int a = 0; a < k; ++a)
            if (a != recovered[0]) fec_xor_into(parity, records[a].block, L);
        records[recovered[0]].index = missing[0];
        return 0;
    }
    if (L % 8 != 0) return -1;
    const Gf256Tables* t = tables_or_build();
    if (!t) return -1;
    size_t stride = 0;
    const uint8_t* rows = matrix_rows(w, t, k, m, stride);
    auto element = [&](int row, int column) -> uint8_t {
        return row == 0 ? 1 : rows[size_t(row - 1) * stride + size_t(column)];
    };
    uint8_t* dst[256];
    int rowOf[256];
    for (int a = 0; a < e; ++a) {
        dst[a] = records[recovered[a]].block;
        rowOf[a] = records[recovered[a]].index - k;
    }
    // Take the present data out of every received recovery block.
    uint8_t el[256];
    for (int a = 0; a < k; ++a) {
        const int j = records[a].index;
        if (j >= k) continue;
        for (int b = 0; b < e; ++b) el[b] = element(rowOf[b], j);
        accumulate(t, records[a].block, dst, el, e, L);
    }
    // What is left is the square submatrix over the missing columns, acting on sub-blocks: solve
    // it by elimination over GF(2), every row operation applied to the sub-blocks alike. Row
    // 8a + r is sub-block r of recovery buffer a, column 8b + t sub-block t of missing block b.
    const size_t s = L / 8;
    const int bits = 8 * e;
    const size_t words = size_t(bits + 63) / 64;
    try {
        w->matrix.assign(size_t(bits) * words, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    uint64_t* mat = w->matrix.data();
    for (int a = 0; a < e; ++a)
        for (int r = 0; r < 8; ++r) {
            uint64_t* row = mat + size_t(8 * a + r) * words;
            for (int b = 0; b < e; ++b) {
                const unsigned v = t->mul[(1u << r) * 256 + element(rowOf[a], missing[b])];
                for (int bit = 0; bit < 8; ++bit)
                    if (v & (1u << bit)) {
                        const int c = 8 * b + bit;
                        row[c / 64] |= uint64_t(1) << (c % 64);
                    }
            }
        }
    auto sub = [&](int q) { return dst[q / 8] + size_t(q % 8) * s; };
    auto bit_of = [&](int q, int c) { return (mat[size_t(q) * words + size_t(c / 64)] >> (c % 64)) & 1; };
    for (int c = 0; c < bits; ++c) {
        int p = c;
        while (p < bits && !bit_of(p, c)) ++p;
        if (p == bits) return -1;
        if (p != c) {
            std::swap_ranges(mat + size_t(p) * words, mat + size_t(p + 1) * words, mat + size_t(c) * words);
            fec_swap_blocks(sub(p), sub(c), s);
        }
        const uint64_t* pivot = mat + size_t(c) * words;
        for (int q = 0; q < bits; ++q) {
            if (q == c || !bit_of(q, c)) continue;
            uint64_t* row = mat + size_t(q) * words;
            for (size_t x = 0; x < words; ++x) row[x] ^= pivot[x];
            fec_xor_into(sub(q), sub(c), s);
        }
    }
    for (int a = 0; a < e; ++a) records[recovered[a]].index = missing[a];
    return 0;
}
