#pragma once
// The browser files carried inside the program: the compressed table of the modern interface
// (gzip streams, sent as they are with "Content-Encoding: gzip") and the image table of the
// classic interface, with the success header every file and page answer uses.
#include <cstddef>
#include <cstdint>

struct BuiltinFile {
    const char* name;
    const unsigned char* data;
    size_t size;
};

extern const BuiltinFile kCompressedFiles[];
extern const int kCompressedFileCount;
// The classic interface's pictures, client scripts and about page, sent as they are.
extern const BuiltinFile kImageFiles[];
extern const int kImageFileCount;

// The entry of the compressed table with exactly this name ("index.html.gz"); null when none.
const BuiltinFile* find_compressed_file(const char* name);

// Whether a file name could leave the folder it is read from: absolute, or with a ".." segment.
bool name_leaves_folder(const char* name);

// The content type of a file extension (".js", ".css", ...); null for one outside the table.
const char* content_type_of_extension(const char* extension);

// "HTTP/1.0 200 OK", the content type, the cache lines (cacheable or not), a download name
// (cut to 128 characters) and the gzip line.
void send_file_response(int sock, const char* type, bool cacheable, const char* downloadName, bool gzip);
// A file of the modern interface: from the ".web" folder when the server found one (and the name
// stays inside it), else from the compressed table, else the 404 answer. In the PLM mode the
// style sheet is the PLM one.
void serve_builtin_file(int sock, const char* name, const char* type, bool webFolder, bool plm);
// The bytes of the image-table entry of that name (nothing when there is none).
void send_builtin_image(int sock, const char* name);
// The rest of an open file, in pieces of 1024 bytes.
void send_file_chunks(int sock, int fd);
