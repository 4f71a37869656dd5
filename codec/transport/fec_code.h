#pragma once
// Systematic Cauchy Reed-Solomon erasure code over GF(256) (x^8 + x^7 + x^2 + x + 1, generator 2),
// in bit-matrix form: a block of L bytes (L a multiple of 8) is eight sub-blocks of L / 8 bytes,
// every field element acts on them as an 8 x 8 binary matrix, so encoding and decoding are XORs of
// whole ranges. k data blocks give m recovery blocks; any k of the k + m blocks give back the data.
//
// Generator matrix (m rows, k columns): row 0 is all ones (recovery block 0 is the plain XOR).
// Rows 1 to m - 1 are the stored rows for m = 2 to 6 and computed Cauchy rows x_j / (x_j + y_i)
// for m of 7 and more. Both are fixed by the rules in fec_code.cpp: encoder and receivers must use
// the same rows.
#include <cstddef>
#include <cstdint>

// Builds the field tables (MUL and DIV, 128 KiB, and the generator rows) unless they exist, and
// takes one reference to them; false when memory is short.
bool gf256_build_tables();
// Drops one reference; the last frees the tables.
void gf256_release_tables();
// MUL[y * 256 + x] = x * y and DIV[y * 256 + x] = x / y (row 0 of DIV is 0); null while the tables
// are not built.
const uint8_t* gf256_mul_table();
const uint8_t* gf256_div_table();
// x * y and x / y from the built-in logarithm tables (no reference needed); x / 0 is 0.
uint8_t gf256_mul(uint8_t x, uint8_t y);
uint8_t gf256_div(uint8_t x, uint8_t y);

// Scratch of the code for blocks of at most blockSize bytes (2048 in the codec).
struct FecWorkspace;
FecWorkspace* fec_workspace_create(size_t blockSize);
void fec_workspace_release(FecWorkspace* workspace);

// -1 unless version is 2; otherwise builds the tables (one reference, see gf256_build_tables).
int fec_code_init(int version);

// The generator matrix for k data blocks and m recovery blocks, row by row (m * k bytes); -1 when
// k or m is below 1, k + m is above 256 or the tables cannot be built.
int fec_generator_rows(int k, int m, uint8_t* out);

// Writes m recovery blocks of L bytes one after another into recovery. 0, or -1 when k or m is
// below 1, k + m is above 256, L is above the workspace's block size, or (for k >= 2 and m >= 2)
// L is not a multiple of 8. k = 1 copies the data block into every recovery block.
int fec_code_encode(FecWorkspace* workspace, int k, int m, const uint8_t* const* data, uint8_t* recovery, size_t L);

// One block a receiver holds: index 0 to k - 1 for a data block, k + i for recovery block i.
struct FecBlockRecord {
    uint8_t* block;
    int index;
};
// Takes k records of distinct blocks, rebuilds the missing data blocks in the buffers of the
// recovery records and sets those records' indexes to the data indexes they now hold. 0, or -1 for
// the limits of fec_code_encode, for indexes out of range or repeated, and for a record set that
// cannot give back every data block.
int fec_code_decode(FecWorkspace* workspace, int k, int m, FecBlockRecord* records, size_t L);

// XOR of byte ranges of any length and alignment: dst ^= a; dst = a ^ b; dst ^= a ^ b; and the
// exchange of two ranges.
void fec_xor_into(uint8_t* dst, const uint8_t* a, size_t n);
void fec_xor_pair(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n);
void fec_xor_pair_into(uint8_t* dst, const uint8_t* a, const uint8_t* b, size_t n);
void fec_swap_blocks(uint8_t* a, uint8_t* b, size_t n);
