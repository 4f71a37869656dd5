#pragma once
// Clipping rules of the two-channel composite transforms. A composite frame holds L lanes
// (sub-samples) per frame position: position k, lane j at index k * L + j. Every rule works on
// the positions [a, b) with the limit m_k = T[k] * x / 2 of position k.
//
// Each rule has a plain form and a four-wide form (suffix _vec) that work on groups of four
// lanes; the *_select forms read the process-wide SSE2 switch at every call. The four-wide forms
// give the same bits as the plain ones, except the soft clip, whose four-wide form divides by
// the record with the processor's reciprocal estimate (both keep the 1e-8 floor on the record).
#include <cstdint>

// Plain clamp: v = min(max(v, -m), m), L = 4 or 16.
void clip_lanes4(float* v, const float* T, int a, int b, float x);
void clip_lanes4_vec(float* v, const float* T, int a, int b, float x);
void clip_lanes16(float* v, const float* T, int a, int b, float x);
void clip_lanes16_vec(float* v, const float* T, int a, int b, float x);

// Hard clip with record (L = 4, 8 or 16): c = clamp(v, -m, m); record = |v - c|; v = c.
void clip_hard_record(float* v, float* record, const float* T, int a, int b, int L, float x);
void clip_hard_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x);

// Soft clip with record, knee k: c = clamp(v, -m, m); e = v - c; rho = |e| / (r + 1e-8);
// q = 1 - min(rho, k); u = clamp(e (1/q - 1), -|c|, |c|); v = c - u; r = |e + u|. The clip goes
// past the limit by the share of the excess that came back since the last pass, never past 0.
void clip_soft_record(float* v, float* record, const float* T, int a, int b, int L, float x, float knee);
void clip_soft_record_vec(float* v, float* record, const float* T, int a, int b, int L, float x, float knee);

// Eight-wide forms of both record clips (L = 8 or 16) for processors with AVX: the same bits as
// the four-wide forms. composite_clip_by_rule takes them when the SSE2 switch and the AVX2 switch
// (avx2_enabled: the setting and the processor) are both on.
void clip_hard_record_avx(float* v, float* record, const float* T, int a, int b, int L, float x);
void clip_soft_record_avx(float* v, float* record, const float* T, int a, int b, int L, float x, float knee);

// Shaped clip with weight w (no record): e = v - clamp(v, -m, m); v' = v - w e, never past 0.
void clip_shaped(float* v, const float* T, int a, int b, int L, float x, float w);
void clip_shaped_vec(float* v, const float* T, int a, int b, int L, float x, float w);

// The soft clip's knee for the iteration progress d: 0.5 + d up to d = 0.375, else 0.875.
float composite_soft_knee(float d);

// The rule of the shaped, wide and full transforms: the shaped clip with weight w when shaped
// is set, else the hard clip with record on the first pass (passes == 1, which starts a new
// record), else the soft clip with the knee of d. Plain or four-wide by the SSE2 switch.
void composite_clip_by_rule(float* v, float* record, const float* T, int a, int b, int L, float x, bool shaped,
                            int passes, float d, float w);
// The plain clamp at L = 4 or 16, plain or four-wide by the SSE2 switch.
void composite_clip_plain(float* v, const float* T, int a, int b, int L, float x);
