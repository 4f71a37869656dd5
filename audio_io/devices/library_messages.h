#pragma once
// What the sound libraries (ALSA, the JACK client library) would print on their own goes through
// the program's message path instead: each distinct text at most once a minute, with the
// library's name in front, printed by a thread that is not an audio thread.
#include <cstdint>

enum class SoundLibrary : int32_t { Alsa = 0, Jack = 1, PortAudio = 2 };

// "ALSA", "JACK" or "PortAudio".
const char* sound_library_name(SoundLibrary library);

// Posts one message of a library. Any thread, also real-time ones: the text is copied into a
// fixed queue without waiting (dropped when the queue is full or busy) and printed by the next
// library_messages_flush. While a LibraryMessageCollector is active on the calling thread, the
// message goes to it instead.
void library_message_post(SoundLibrary library, const char* text);

// Prints what the queue holds to standard error as "ALSA: text" or "JACK: text": trailing line
// ends are cut, empty texts are left out, and so is a text printed in the last 60 seconds. Non-real-time threads only (the device manager's overseer calls it on every pass).
void library_messages_flush();

// How many library messages arrived since the start (printed, repeated or collected) and how
// many were dropped because the queue was full or busy.
int64_t library_messages_received();
int64_t library_messages_dropped();

// Gathers the messages a library gives on the calling thread while the collector lives (an open
// attempt of a device, the listing of the sound cards), so that whoever made the call reports
// the outcome once in its own words. Not for audio threads. Collectors nest; the innermost one
// gets the messages.
class LibraryMessageCollector {
public:
    LibraryMessageCollector();
    ~LibraryMessageCollector();
    LibraryMessageCollector(const LibraryMessageCollector&) = delete;
    LibraryMessageCollector& operator=(const LibraryMessageCollector&) = delete;

    int Count() const { return count_; }
    // The first non-empty message (trailing line ends cut), empty when none came.
    const char* First() const { return first_; }
    SoundLibrary FirstLibrary() const { return firstLibrary_; }

    void Add(SoundLibrary library, const char* text);

private:
    LibraryMessageCollector* outer_;
    int count_ = 0;
    SoundLibrary firstLibrary_ = SoundLibrary::Alsa;
    char first_[240] = {};
};

// PortAudio prints its failed internal checks to standard error itself ("Expression '...'
// failed in '...', line: N"), with no handler to install. While a catcher lives, standard error
// goes to a memory file; when it ends, those lines are posted as PortAudio's messages (to the
// calling thread's collector, if any) and every other line is written back to standard error.
// Around library calls on non-real-time threads only; catchers on one thread nest (the
// outermost catches), catchers on two threads take turns.
class PortAudioPrintCatcher {
public:
    PortAudioPrintCatcher();
    ~PortAudioPrintCatcher();
    PortAudioPrintCatcher(const PortAudioPrintCatcher&) = delete;
    PortAudioPrintCatcher& operator=(const PortAudioPrintCatcher&) = delete;

private:
    bool owner_ = false;
    int saved_ = -1;
    int file_ = -1;
};

// Installs ALSA's library error handler (snd_lib_error_set_handler): its messages lose ALSA's
// own "ALSA lib file:line:(function)" frame and come out as "ALSA: text".
void route_alsa_library_messages();

// Installs the JACK client library's error and information functions (jack_set_error_function,
// jack_set_info_function looked up in the loaded library handle). Safe to call more than once.
void route_jack_library_messages(void* jackLibrary);
