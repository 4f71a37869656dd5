#pragma once
// Column shorthands of the AGC's later row tables (the legacy AGC's pages and the post-AGC
// compressor's): headings, switches and numbers with their payloads, and the declare-only hook.
// Included last by the files that hold those tables; kDeclareOnly is theirs.
#include "settings/declarations/section_rows.h"

#define AGC_ON_DECLARE(h) .hook = h, .hookModes = kDeclareOnly
#define AGC_HEAD(ident, caption) {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1}}
#define AGC_HEAD_IF(ident, caption, column, predicate)                                                  \
    {.cls = RowClass::Heading, .id = ident, .labels = {caption}, .payload = {.style = 1}, .column = predicate}
#define AGC_SWITCH(ident, k, n, st, ...)                                                      \
    .cls = RowClass::Bool, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__},         \
    .payload = {.style = st, .flag = false}, .init = InitSource::Engine
#define AGC_FLOAT(ident, k, n, ...) .cls = RowClass::Float, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}
#define AGC_FLOAT_DB(ident, k, n, ...) \
    .cls = RowClass::FloatDb, .id = ident, .key = k, .name = n, .labels = {__VA_ARGS__}
#define AGC_COLS(lo, hi, div, crv, dec, mul)                                                              \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = div, .curve = crv, .multiplier = mul}, \
    .init = InitSource::Engine
#define AGC_DB_COLS(lo, hi, div, crv, ref, dec, mul)                                                       \
    .payload = {.decimals = dec, .minimum = lo, .maximum = hi, .resolution = div, .curve = crv, .reference = ref, \
                .multiplier = mul},                                                                        \
    .init = InitSource::Engine
