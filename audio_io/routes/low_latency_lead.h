#pragma once
// How far ahead of its reader the low-latency output's stream is aligned. The main path's
// outputs keep the output latency of their I/O (tenths of a second, for its large blocks); the
// low-latency output is sized from what its own path needs.

// Frames of lead for the low-latency output: leadFrames (the path's frame plus one hop per
// worker beyond the first, 0 while the path has not planned its frame) and one device period,
// counted to the frame (the stream keeps it exact, see OutputStream::exactLead); on a device
// whose period is not a whole number of hops, at least the periods for which the last frames of
// a period wait until a later period completes their block, plus the period in which that block
// is processed. On a device without a period of its own (0), leadFrames. -1 while the path has
// not planned its frame or the device has not told its period yet (period < 0): the stream is
// not built until both are known, so that it is built once, with the lead it keeps (a stream
// built before the period is known would be rebuilt with another latency when it is).
int low_latency_lead_frames(int leadFrames, int hopFrames, int period);

// The same as the wanted output latency in seconds at the output's rate (-1 when unplanned).
float low_latency_output_seconds(int leadFrames, int hopFrames, int period, int rate);
