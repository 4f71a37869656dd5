#pragma once
// The FM builder's section tables.
#include <cstdint>
#include <string>

#include "settings/declarations/section_rows.h"

// The broadcasting pages: the FM transmitter (FM signal, subcarriers, BS412, RF bandwidth
// limiter, composite clipping, and the RDS pages: current output, programme data, alternative
// frequencies, other networks, remote control and monitoring), the AM transmitter and the HD
// signal.
extern const SectionTable kFmTable;

// The text of an RDS group counter: "0" without groups, else the count and its share of all
// groups sent ("150 (25.0 %)"), at most 30 characters.
std::string rds_group_count_text(int64_t count, int64_t total);
