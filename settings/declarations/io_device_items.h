#pragma once
// The sound-device items of the I/O pages (the devices of input 1 and 2, of the HD, FM and
// low-latency outputs) are rows of the I/O section; each is an enumeration over a device list
// of the registry that keeps a stored device that is not present ("not detected") and selects
// it again by name once it is back.
class ParSet;
struct IoSettings;

// Gives the declared device items the registry's current input and output device lists (a
// device that moved stays selected by its name), and the JACK port items its JACK capture and
// playback port lists. Items that are not declared (no device list, the page absent) are left
// out. With start, each item then starts from that I/O record's
// current choice of its route (the sound route's own, before the settings file is read).
void give_io_device_lists(ParSet& set, const IoSettings* start = nullptr);

// The device choices of the JACK port, block-size and sample-rate items, into the sound route's
// own record (the passes write them there once the registry knows the routes): the JACK port
// pairs of the set the device selection reads, the block-size choices and the input rate.
void store_route_device_choices(ParSet& set, IoSettings& io);
