/*
 * Gathers the diagnostics of three sound libraries into one prefixed, rate-limited stream on
 * standard error. The installed handlers and the print catcher post each text. A post goes to the
 * calling thread's innermost collector if there is one, otherwise into a fixed array behind a lock
 * that posters only try. The flush copies that array out, then drops empty and recently printed
 * texts and prints the rest with the queue lock released. It takes the print mutex before the
 * queue mutex, an order new code has to keep.
 */
#include "audio_io/devices/library_messages.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "audio_io/sc_clock.h"

namespace {

constexpr int kQueueSlots = 64;
constexpr int kTextSize = 240;
constexpr int kRemembered = 128;
constexpr int64_t kRepeatNs = 60LL * 1000000000LL;

struct QueuedMessage {
    SoundLibrary library;
    char text[kTextSize];
};

// Filled by any thread under try_lock (a poster never waits), emptied by the flushing thread.
std::mutex g_queueMutex;
QueuedMessage g_queue[kQueueSlots];
int g_queued = 0;

std::atomic<int64_t> g_received{0};
std::atomic<int64_t> g_dropped{0};

// Texts printed lately (flushing thread only, under the print mutex).
struct Remembered {
    // A slot whose printedNs is 0 is free and matches no text, whatever its hash.
    uint64_t hash = 0;
    int64_t printedNs = 0;
};
std::mutex g_printMutex;
Remembered g_remembered[kRemembered];

thread_local LibraryMessageCollector* t_collector = nullptr;

// Copies text without its trailing line ends and blanks (at most kTextSize - 1 characters).
void copy_trimmed(char* out, const char* text) {
    size_t n = text ? strnlen(text, kTextSize - 1) : 0;
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
    if (n > 0) std::memcpy(out, text, n);
    out[n] = '\0';
}

uint64_t text_hash(SoundLibrary library, const char* text) {
    // The library is part of the start value, so the same words from ALSA and JACK count as two
    // different messages.
    uint64_t h = 1469598103934665603ULL ^ static_cast<uint64_t>(library);
    for (const char* p = text; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 1099511628211ULL;
    }
    return h;
}

// True when the text was not printed in the last minute; remembers it as printed now.
bool due_for_print(uint64_t hash, int64_t now) {
    Remembered* oldest = &g_remembered[0];
    for (Remembered& r : g_remembered) {
        if (r.printedNs != 0 && r.hash == hash) {
            // A held-back repeat does not renew the time, so a text posted without pause still
            // appears once a minute: printed at 10 s, it is held back at 50 s and printed again at
            // 70 s.
            if (now - r.printedNs < kRepeatNs) return false;
            r.printedNs = now;
            return true;
        }
        // Free slots have time 0 and so are taken first; once the table is full, the text printed
        // longest ago gives way.
        if (r.printedNs < oldest->printedNs) oldest = &r;
    }
    oldest->hash = hash;
    oldest->printedNs = now;
    return true;
}

void jack_error_message(const char* text) { library_message_post(SoundLibrary::Jack, text); }

void alsa_error_message(const char*, int, const char*, int err, const char* fmt, ...) {
    char text[kTextSize];
    va_list args;
    va_start(args, fmt);
    int n = std::vsnprintf(text, sizeof text, fmt ? fmt : "", args);
    va_end(args);
    if (n < 0) n = 0;
    // vsnprintf returns the length it wanted, so a text that already fills the buffer gets no
    // error suffix and the offset stays inside it.
    if (err != 0 && n < kTextSize - 1)
        std::snprintf(text + n, sizeof text - static_cast<size_t>(n), ": %s", snd_strerror(err));
    library_message_post(SoundLibrary::Alsa, text);
}

// The catchers: one thread's at a time (dup2 on standard error is process-wide).
std::recursive_mutex g_catchMutex;
thread_local int t_catchDepth = 0;

}  // namespace

const char* sound_library_name(SoundLibrary library) {
    switch (library) {
        case SoundLibrary::Jack: return "JACK";
        case SoundLibrary::PortAudio: return "PortAudio";
        default: return "ALSA";
    }
}

PortAudioPrintCatcher::PortAudioPrintCatcher() {
    // A nested catcher leaves owner_ false, so its destructor only lowers the depth.
    if (t_catchDepth++ > 0) return;
    g_catchMutex.lock();
    owner_ = true;
    // Text buffered before the switch belongs to the real standard error.
    std::fflush(stderr);
    file_ = memfd_create("orlavex-library-prints", MFD_CLOEXEC);
    saved_ = file_ >= 0 ? dup(2) : -1;
    if (saved_ < 0 || dup2(file_, 2) < 0) {
        // When the redirect fails, prints go out as usual; the mutex stays held until the
        // destructor unlocks it.
        if (saved_ >= 0) close(saved_);
        if (file_ >= 0) close(file_);
        saved_ = file_ = -1;
    }
}

PortAudioPrintCatcher::~PortAudioPrintCatcher() {
    --t_catchDepth;
    if (!owner_) return;
    if (file_ >= 0) {
        // Descriptor 2 still leads to the memory file here, so buffered library prints land in it
        // before the switch back.
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::string caught;
        char chunk[4096];
        off_t at = 0;
        ssize_t n;
        // The file's own offset is shared with the duplicated descriptor and stands behind the
        // last write, so reading uses explicit offsets from 0.
        while ((n = pread(file_, chunk, sizeof chunk, at)) > 0) {
            caught.append(chunk, static_cast<size_t>(n));
            at += n;
        }
        close(file_);
        std::string others;
        size_t start = 0;
        while (start < caught.size()) {
            size_t end = caught.find('\n', start);
            if (end == std::string::npos) end = caught.size();
            const std::string line = caught.substr(start, end - start);
            if (line.rfind("Expression '", 0) == 0)
                library_message_post(SoundLibrary::PortAudio, line.c_str());
            else
                others += line + "\n";
            start = end + 1;
        }
        if (!others.empty()) {
            std::fputs(others.c_str(), stderr);
            std::fflush(stderr);
        }
    }
    g_catchMutex.unlock();
}

void library_message_post(SoundLibrary library, const char* text) {
    // Counted before the branches, so collected and dropped messages are included.
    g_received.fetch_add(1, std::memory_order_relaxed);
    if (LibraryMessageCollector* c = t_collector) {
        c->Add(library, text);
        return;
    }
    std::unique_lock<std::mutex> lock(g_queueMutex, std::try_to_lock);
    if (!lock.owns_lock() || g_queued >= kQueueSlots) {
        g_dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    QueuedMessage& m = g_queue[g_queued++];
    m.library = library;
    copy_trimmed(m.text, text);
}

void library_messages_flush() {
    // Static to keep some 15 KB off the stack; the print mutex lets one flush at a time use it.
    static QueuedMessage taken[kQueueSlots];
    std::lock_guard<std::mutex> print(g_printMutex);
    int n = 0;
    {
        // Held for the copy alone, so a slow standard error does not make posters drop messages.
        std::lock_guard<std::mutex> lock(g_queueMutex);
        n = g_queued;
        std::memcpy(static_cast<void*>(taken), static_cast<const void*>(g_queue), sizeof(QueuedMessage) * static_cast<size_t>(n));
        g_queued = 0;
    }
    if (n == 0) return;
    const int64_t now = sc_now_ns();
    for (int i = 0; i < n; ++i) {
        const QueuedMessage& m = taken[i];
        if (m.text[0] == '\0') continue;
        if (!due_for_print(text_hash(m.library, m.text), now)) continue;
        std::fprintf(stderr, "%s: %s\n", sound_library_name(m.library), m.text);
    }
    std::fflush(stderr);
}

int64_t library_messages_received() { return g_received.load(std::memory_order_relaxed); }
int64_t library_messages_dropped() { return g_dropped.load(std::memory_order_relaxed); }

// Collectors form a chain through outer_, so they must end on their own thread in reverse order of
// creation.
LibraryMessageCollector::LibraryMessageCollector() : outer_(t_collector) { t_collector = this; }

LibraryMessageCollector::~LibraryMessageCollector() { t_collector = outer_; }

void LibraryMessageCollector::Add(SoundLibrary library, const char* text) {
    // Empty messages count too, but leave first_ open for a later one with text.
    ++count_;
    if (first_[0] != '\0') return;
    copy_trimmed(first_, text);
    firstLibrary_ = library;
}

void route_alsa_library_messages() { snd_lib_error_set_handler(alsa_error_message); }

void route_jack_library_messages(void* jackLibrary) {
    if (!jackLibrary) return;
    using SetFunction = void (*)(void (*)(const char*));
    if (auto set = reinterpret_cast<SetFunction>(dlsym(jackLibrary, "jack_set_error_function"))) set(jack_error_message);
    if (auto set = reinterpret_cast<SetFunction>(dlsym(jackLibrary, "jack_set_info_function"))) set(jack_error_message);
}
