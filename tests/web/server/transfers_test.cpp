// Settings and preset transfers through the real server on loopback: multipart parsing by
// length, preset uploads that import (and the ones that must not), uploads into the upload
// folder byte for byte, the settings download that loads back without password digests, stored
// preset files, and the presets right while protection is on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "params/p_string.h"
#include "settings/files/settings_map.h"
#include "support/test_support.h"
#include "web/server/transfers.h"
#include "web/server/web_host.h"

namespace {

using namespace webtest;
using testsupport::read_file;
using testsupport::write_file;

// TransferHost declares its text row under this id and Password() looks it up by the same id, so
// the two must stay equal.
constexpr int32_t kPasswordId = 14640;

// Every stat failure counts as "not there", a missing parent folder included, so an EXPECT_FALSE
// on it also passes when the folder itself was never made.
bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Takes the boundary without its two leading dashes and writes the opening delimiter, the headers,
// the blank line, the content and a CRLF. The closing delimiter is left to the caller, so parts
// can be chained and a body can be left unfinished.
std::string part(const std::string& boundary, const std::string& headers, const std::string& content) {
    return "--" + boundary + "\r\n" + headers + "\r\n\r\n" + content + "\r\n";
}

// A multipart body of exactly `total` bytes whose file part holds a preset padded with comment
// lines (a lone NUL byte among them).
std::string preset_body(size_t total, const std::string& name = "Morning Drive", bool fieldFirst = false,
                        const std::string& filename = "up.kzs") {
    // The delimiter lines put two more dashes in front of this, as multipart requires, so on the
    // wire the line starts with six.
    const std::string b = "----orlavexboundary";
    std::string head;
    if (fieldFirst) head += part(b, "Content-Disposition: form-data; name=\"note\"", "plain field");
    head += "--" + b + "\r\nContent-Disposition: form-data; name=\"f\"" +
            (filename.empty() ? std::string() : "; filename=\"" + filename + "\"") +
            "\r\nContent-Type: application/octet-stream\r\n\r\n";
    // The name goes into the preset's own header, not into the part's filename. The tests look for
    // the stored file under this name, while the temporary file is named after the upload.
    std::string preset = "[Preset info]\nName=" + name + "\nAuthor=Tester\n[Settings]\nWebSw=1\n";
    // A header-like line inside the preset must not be taken for the request's length (the
    // part searches go by length; the multipart table has NUL bytes in its parts too).
    preset += "Content-Length: 5\n";
    const std::string tail = "\r\n--" + b + "--\r\n";
    const size_t fixed = head.size() + preset.size() + tail.size();
    // The filler is total - fixed bytes long: with 300 fixed bytes and a total of 2000 it is 1699
    // semicolons and one newline. A total at or below the fixed size adds nothing, so the body
    // then stays longer than asked for; the condition also keeps the unsigned subtraction from
    // wrapping.
    if (total > fixed) preset += std::string(total - fixed - 1, ';') + "\n";
    return head + preset + tail;
}

// Sends one upload and returns the whole answer, headers included. The length header's name and
// value can both be replaced, which lets a test leave the length out or announce more than it
// sends.
std::string post(uint16_t port, const std::string& path, const std::string& body, const std::string& lengthName =
                                                                                        "Content-Length",
                 long long announced = -1) {
    // Any negative value means the body's real size; zero or more is sent as given, as with 3000
    // announced for 2000 bytes sent.
    const long long n = announced >= 0 ? announced : static_cast<long long>(body.size());
    // The Content-Type header names no boundary, so the body's own first line is the only place
    // where the delimiter is given.
    return http_exchange(port, "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + lengthName + ": " +
                                   std::to_string(n) + "\r\nContent-Type: multipart/form-data\r\n\r\n" + body);
}

// Calls the parser directly on strings, without a server or a socket.
TEST(Multipart, PartsAreFoundByLengthWithTheirNames) {
    // This is the whole delimiter with its dashes, whereas part() wants the bare "xyz". Most rows
    // end in it without the final "--", which must be enough to close a part.
    const std::string b = "--xyz";
    // Ten bytes: the explicit length 5 keeps the NUL inside "a\0b\r\n", then come "--xy" and
    // another NUL. The content thus holds a CRLF and a delimiter that is wrong only in its last
    // character, which a search that stops early or matches a prefix would take for the end.
    const std::string binary = std::string("a\0b\r\n", 5) + "--xy" + std::string(1, '\0');
    struct Case {
        const char* what;
        std::string body;
        MultipartResult result;
        std::string name;
        std::string content;
    };
    // Together the rows fix what counts as the file part: one with a Content-Type line, even
    // without a filename, while a part with only a Content-Disposition is passed over. The
    // filename may stand on either line. A missing or overlong one is replaced by
    // "Uploaded.unknown", and both slashes and backslashes separate path components.
    const std::vector<Case> cases = {
        {"one file", part("xyz", "Content-Disposition: form-data; filename=\"p.kzs\"\r\nContent-Type: application/x", "A=1") + b + "--",
         MultipartResult::Found, "p.kzs", "A=1"},
        {"a form field first", part("xyz", "Content-Disposition: form-data; name=\"n\"", "text") +
                                   part("xyz", "Content-Type: application/octet-stream; filename=\"q.kzs\"", "B=2") + b,
         MultipartResult::Found, "q.kzs", "B=2"},
        {"binary content with NUL bytes and a near boundary",
         part("xyz", "Content-Type: application/octet-stream; filename=\"bin.kzs\"", binary) + b,
         MultipartResult::Found, "bin.kzs", binary},
        {"no filename", part("xyz", "Content-Type: application/octet-stream", "C") + b, MultipartResult::Found,
         "Uploaded.unknown", "C"},
        {"path components dropped", part("xyz", "Content-Type: application/x; filename=\"C:\\a/b\\c.kzs\"", "D") + b,
         MultipartResult::Found, "c.kzs", "D"},
        {"an overlong name", part("xyz", "Content-Type: application/x; filename=\"" + std::string(257, 'n') + "\"", "E") + b,
         MultipartResult::Found, "Uploaded.unknown", "E"},
        {"the last filename counts", part("xyz", "Content-Type: application/x; filename=\"a\"; filename=\"z.kzs\"", "F") + b,
         MultipartResult::Found, "z.kzs", "F"},
        {"cut before the boundary", "--xyz\r\nContent-Type: application/x\r\n\r\nhalf a pres", MultipartResult::Incomplete, "", ""},
        {"no file part", part("xyz", "Content-Disposition: form-data; name=\"n\"", "text") + b + "--",
         MultipartResult::NoPart, "", ""},
        {"no part headers", "--xyz\r\nContent-Type: application/x", MultipartResult::NoPart, "", ""},
    };
    for (const Case& c : cases) {
        MultipartFile f;
        EXPECT_EQ(parse_multipart(c.body, f), c.result) << c.what;
        // The empty name and content in the failing rows are only fillers; what the parser leaves
        // in the output on failure is not checked.
        if (c.result != MultipartResult::Found) continue;
        EXPECT_EQ(f.name, c.name) << c.what;
        // Comparing std::string objects covers the full length, so bytes behind a NUL count as
        // well.
        EXPECT_EQ(std::string(f.content), c.content) << c.what;
    }
}

// The base host extended by a preset folder, an upload folder and one text item that can be turned
// into a password. The member order matters: dir must be built before the two paths, whose
// initialisers call it.
struct TransferHost : Host {
    testsupport::TempDir dir;
    std::string presets = dir.file("presets");
    std::string uploads = dir.file("uploads/");
    TransferHost() {
        // Static, because the table below keeps a bare pointer to the rows; both stay valid after
        // the constructor returns.
        static const std::vector<SectionRow> rows = {
            {.cls = RowClass::String, .id = kPasswordId, .key = "WebPw", .name = "Web password",
             .labels = {"Password|%s"}, .payload = {.textLength = 64, .text = "0123abcd"}},
        };
        static const SectionTable table{"transfers", rows.data(), static_cast<int>(rows.size())};
        ParamNames group;
        // Starts the new section behind the parameters that the base host has already declared.
        uint32_t index = static_cast<uint32_t>(model.GetParSet()->Params().size());
        model.GetParSet()->DeclareSection(table, index, group);
        ::mkdir(presets.c_str(), 0755);
        model.SetPresetFolder(presets);
        // The field is a fixed array, so a path longer than it would be cut without an error. The
        // trailing slash in uploads matters, since the tests append file names directly.
        std::snprintf(engine->uploadFolder, sizeof engine->uploadFolder, "%s", uploads.c_str());
    }
    // Takes the list's mutex because the running server works on the same model from its own side
    // while a test counts.
    size_t PresetCount() {
        std::lock_guard<std::mutex> l(model.Presets().mutex);
        return model.Presets().presets.size();
    }
    // Gives null if the id is missing or belongs to another type; the callers use the result
    // without a check.
    PString* Password() { return dynamic_cast<PString*>(model.GetParSet()->GetParam(kPasswordId)); }
};

// One started host serves the whole suite, so imported presets, edit rights and the switch's value
// carry over from test to test. Tests therefore compare preset counts with a count taken just
// before, not with fixed numbers.
class Transfers : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        host = new TransferHost();
        host->Start();
    }
    static void TearDownTestSuite() {
        delete host;
        host = nullptr;
    }
    // Runs even when an ASSERT has ended the test early, so protection and the password flag never
    // leak into the next test. Nothing else is reset here: a test that changes the preset folder
    // or an item's view flags must put them back itself.
    void TearDown() override {
        host->engine->passwordProtectionOn.Init(false);
        host->Password()->password.store(false);
    }
    // Static because googletest builds a new fixture object for each test, while the host must
    // outlive them.
    static inline TransferHost* host = nullptr;
    uint16_t port() const { return host->port; }
};

// These answers are compared as a whole, so an added, missing or reordered header fails the tests
// too. The refusal kNoAccess differs from the other two in carrying no
// Access-Control-Allow-Origin.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
const std::string kUploadError =
    "HTTP/1.0 500 UPLOAD ERROR\r\nContent-Type: text/html; charset=UTF-8\r\nAccess-Control-Allow-Origin: *\r\n\r\n";
const std::string kNoAccess = "HTTP/1.0 403 FORBIDDEN\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nNo access to this URL!";

TEST_F(Transfers, PresetUploadsImportOnlyWholeBodiesWithinTheLimit) {
    struct Case {
        const char* what;
        std::string path;
        std::string body;
        std::string lengthName;
        long long announced;  // -1: the body's own length
        std::string answer;
        bool imported;
    };
    // The limit applies to the whole multipart body, not to the preset in it: 524287 bytes (512 *
    // 1024 - 1) pass and 524288 do not. Each importing row uses a preset name of its own, so each
    // one must raise the count by exactly one.
    const std::vector<Case> cases = {
        {"the largest preset", "/upload/preset.kzs", preset_body(524287, "Largest"), "Content-Length", -1, kOk, true},
        {"one byte over", "/upload/preset.kzs", preset_body(524288, "TooLarge"), "Content-Length", -1, kUploadError, false},
        {"a cut body", "/upload/preset.kzs", preset_body(3000, "Cut").substr(0, 2000), "Content-Length", 3000,
         kUploadError, false},
        {"a form field first", "/upload/preset.zqv/", preset_body(2000, "FieldFirst", true), "Content-Length", -1, kOk, true},
        {"no filename", "/upload/preset.kzs", preset_body(2000, "Nameless", false, ""), "Content-Length", -1, kOk, true},
        {"the header name in lower case", "/upload/preset.kzs/-1", preset_body(2000, "LowerCase"), "content-length", -1,
         kOk, true},
        {"no length at all", "/upload/preset.kzs", preset_body(2000, "NoLength"), "X-Length", -1, kUploadError, false},
        {"a body of 65 bytes", "/upload/preset.kzs", std::string(65, 'x'), "Content-Length", -1, kUploadError, false},
    };
    for (const Case& c : cases) {
        // Counted anew for each row, since earlier rows have already added presets.
        const size_t before = host->PresetCount();
        EXPECT_EQ(post(port(), c.path, c.body, c.lengthName, c.announced), c.answer) << c.what;
        EXPECT_EQ(host->PresetCount(), before + (c.imported ? 1 : 0)) << c.what;
    }
    // The imported preset is stored under its header's name with its header filled in and its
    // settings lines, and the temporary ".up" files are gone.
    SettingsMap stored;
    // The ASSERTs here protect the dereferences that follow: Find gives null for a missing key.
    ASSERT_TRUE(SettingsMap::ReadFile(host->presets + "/Largest.kzs", stored));
    ASSERT_NE(stored.Find("Preset info", "Name"), nullptr);
    EXPECT_EQ(*stored.Find("Preset info", "Name"), "Largest");
    ASSERT_NE(stored.Find("Preset info", "Author"), nullptr);
    EXPECT_EQ(*stored.Find("Preset info", "Author"), "Tester");
    // The uploaded preset had no Date line, so its presence shows that the import filled it in.
    EXPECT_NE(stored.Find("Preset info", "Date"), nullptr);
    ASSERT_NE(stored.Find("Settings", "WebSw"), nullptr);
    EXPECT_EQ(*stored.Find("Settings", "WebSw"), "1");
    EXPECT_FALSE(exists(host->presets + "/up.kzs.up"));
    EXPECT_FALSE(exists(host->presets + "/Uploaded.unknown.up"));
    EXPECT_FALSE(exists(host->presets + "/TooLarge.kzs"));
    // LowerCase is the last row that imports; the two refused rows after it must leave the
    // selection as it was.
    EXPECT_EQ(host->model.SelectedPreset(0), "LowerCase.kzs");
}

TEST_F(Transfers, AnUploadBeingReceivedHoldsUpNoOtherRequest) {
    const std::string body = preset_body(4000, "Slow");
    const int slow = connect_to("127.0.0.1", port());
    ASSERT_GE(slow, 0);
    // Announces all 4000 bytes but sends only the first 1000 of them, which leaves the server with
    // 3000 still to wait for.
    send_all(slow, "POST /upload/preset.kzs HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body.substr(0, 1000));
    // While the first upload waits for the rest of its body, another client is answered.
    EXPECT_EQ(get(port(), "/json-1/"),
              "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n\r\n{  }\n");
    send_all(slow, body.substr(1000));
    EXPECT_EQ(read_to_end(slow), kOk);
    ::close(slow);
}

TEST_F(Transfers, UploadsIntoTheUploadFolderKeepEveryByte) {
    std::string content;
    // Since 7 and 256 have no common factor, every run of 256 bytes holds each byte value once,
    // NUL, CR and LF included. Neighbouring bytes differ by 7 modulo 256, so CR LF, and with it
    // the delimiter, cannot occur inside. The 70000 bytes also exceed what a 16-bit length could
    // hold.
    for (int i = 0; i < 70000; ++i) content.push_back(static_cast<char>(i * 7 % 256));
    const std::string body = part("k", "Content-Type: application/octet-stream; filename=\"p.kzs\"", content) + "--k--";
    EXPECT_EQ(post(port(), "/upload/preset/-1/0/n", body), kOk);
    EXPECT_EQ(read_file(host->uploads + "p.kzs.up"), content);

    // An update upload is received and dropped: 200, nothing stored, even above the preset limit.
    const std::string big = part("k", "Content-Type: application/octet-stream; filename=\"u.bin\"",
                                 std::string(2 * 1024 * 1024, 'u')) + "--k--";
    EXPECT_EQ(post(port(), "/upload/update/-1/0/n", big), kOk);
    EXPECT_FALSE(exists(host->uploads + "u.bin.up"));

    const std::string badData =
        "HTTP/1.0 501 INTERNAL SERVER ERROR\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad data received, "
        "either more than 512 kB or not all data arrived!";
    // The same 2 MB body that the update route has just accepted is refused here, so the limit
    // belongs to the preset route.
    EXPECT_EQ(post(port(), "/upload/preset/-1/0/n", big), badData);
    EXPECT_EQ(post(port(), "/upload/preset/-1/0/n", body, "Content-Length", static_cast<long long>(body.size()) + 10),
              badData);
    // One byte more than 1 GB (2^30 + 1) is announced and no body is sent, so the refusal must
    // come from the announced length alone.
    EXPECT_EQ(post(port(), "/upload/update/-1/0/n", "", "Content-Length", 1073741825),
              "HTTP/1.0 501 FILE TOO BIG (MAX 1 GB)\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nToo large file "
              "sent. Refused.");
    EXPECT_EQ(post(port(), "/upload/preset/-1", body),
              "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad formatted request, ID must "
              "be followed by at least a / and optionally also a preset name!");
}

TEST_F(Transfers, TheSettingsDownloadLoadsBackWithoutPasswordDigests) {
    // The value to be saved is 1; the switch is set to 0 before loading, so the final 1 can only
    // come from the file.
    host->Switch()->SetValueAndGet(nullptr, 1);
    const auto download = [&] { return get(port(), "/download/preset-1/0/x"); };
    // The control for what follows: with the flag off the item is in the file, so its later
    // absence is due to the flag and not to a wrong search text.
    const std::string plain = download();
    EXPECT_NE(plain.find("Web password="), std::string::npos) << "a text item is in the file while it is no password";
    host->Password()->password.store(true);
    const std::string answer = download();
    // rfind with position 0 can match only at the start, which makes it a prefix test; the other
    // tests use the same form.
    ASSERT_EQ(answer.rfind("HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n", 0), 0u) << answer;
    EXPECT_TRUE(std::regex_search(answer, std::regex("\r\nContent-Disposition: attachment; filename=\"[^\"/]+_-_"
                                                     "[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}-[0-9]{2}-[0-9]{2}\\.kzs\"\r\n")))
        << answer;
    const std::string text = body_of(answer);
    // Neither the item's line nor its stored text may appear, so a digest written under another
    // key would be noticed too.
    EXPECT_EQ(text.find("Web password="), std::string::npos);
    EXPECT_EQ(text.find("0123abcd"), std::string::npos);
    // The file loads back: the switch's value comes from it.
    host->Switch()->SetValueAndGet(nullptr, 0);
    const SettingsMap map = SettingsMap::Parse(text);
    EXPECT_GT(host->model.GetParSet()->ReadSettings(map, ID_SAVE_TOTALINI), 0);
    EXPECT_EQ(host->Switch()->GetValue(kValueCurrent), 1);

    EXPECT_EQ(get(port(), "/download/preset-1"),
              "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nBad formatted request, ID must "
              "be followed by at least a / and ideally also a preset name!");
}

TEST_F(Transfers, StoredPresetFilesByTheirBaseNameOnly) {
    // Length 10 takes the nine characters written here and the literal's own terminating NUL, so
    // the file has a NUL in the middle and one at its end. Code that treated the content as a C
    // string would stop after four bytes.
    write_file(host->presets + "/stored.kzs", std::string("A=1\n\0B=2\n", 10));
    const std::string file = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n" +
                             std::string("Cache-Control: hmax-age=3600\r\n\r\n") + std::string("A=1\n\0B=2\n", 10);
    EXPECT_EQ(get(port(), "/preset.kzx/stored.kzs"), file);
    // Only the last path component counts: the "../../x/" in front must neither lead out of the
    // preset folder nor make the request fail.
    EXPECT_EQ(get(port(), "/preset.zqv/../../x/stored.kzs"), file);
    // No a.txt exists, yet the answer is 403 and not 404: the extension is judged before the file
    // is looked for.
    EXPECT_EQ(get(port(), "/preset.kzx/a.txt"), kNoAccess);
    EXPECT_EQ(get(port(), "/preset.kzx/none.kzs"),
              "HTTP/1.0 404 NOT FOUND\r\nContent-Type: text/html; charset=UTF-8\r\n\r\nPreset does not exist!");
}

TEST_F(Transfers, WithProtectionOnSessionMinusOneNeitherImportsNorDownloadsALockedPage) {
    host->engine->passwordProtectionOn.Init(true);
    // Requests with session -1 are judged by this scope's rights.
    host->engine->userEditRights[kNoSessionScope29] = 0x002;
    const size_t before = host->PresetCount();
    // Both upload routes must refuse, and the unchanged count below shows that nothing was
    // imported before the refusal.
    EXPECT_EQ(post(port(), "/upload/preset.kzs", preset_body(2000, "Locked")), kNoAccess);
    EXPECT_EQ(post(port(), "/upload/preset/-1/0/n", preset_body(2000, "Locked")), kNoAccess);
    EXPECT_EQ(host->PresetCount(), before);
    Param* page = host->model.GetParSet()->GetParam(ID_SUBLEVEL_TOP1);
    ASSERT_NE(page, nullptr);
    page->member[kNoSessionScope29].store(false);
    // Asking for a hidden page by its id is refused outright, whereas the whole download (id 0)
    // below is still served and just leaves out hidden items.
    EXPECT_EQ(get(port(), "/download/preset-1/" + std::to_string(ID_SUBLEVEL_TOP1) + "/x"), kNoAccess);
    // An item the scope may not view stays out of the whole download.
    host->Switch()->member[kNoSessionScope29].store(false);
    EXPECT_EQ(body_of(get(port(), "/download/preset-1/0/x")).find("Web switch="), std::string::npos);
    // Showing the item again proves that the flag, and not something else, kept it out. It also
    // restores the shared host, as does the page's flag two lines on.
    host->Switch()->member[kNoSessionScope29].store(true);
    EXPECT_NE(body_of(get(port(), "/download/preset-1/0/x")).find("Web switch="), std::string::npos);
    page->member[kNoSessionScope29].store(true);
    // With the presets right the same session imports.
    host->engine->userEditRights[kNoSessionScope29] = 0x442;
    EXPECT_EQ(post(port(), "/upload/preset.kzs", preset_body(2000, "Granted")), kOk);
    EXPECT_EQ(host->PresetCount(), before + 1);
}

// A preset file without a name in its header, sent to an installation that has no preset folder
// yet: the folder is made, and the preset is stored under the file's own name, one extension.
TEST_F(Transfers, AFileWithoutAHeaderNameIsStoredUnderItsOwnNameInANewFolder) {
    // Only the parent "fresh" is created here; ".presets" is left for the import to make.
    const std::string folder = host->dir.file("fresh/.presets");
    ::mkdir(host->dir.file("fresh").c_str(), 0755);
    host->model.SetPresetFolder(folder);
    const std::string b = "xyz";
    const std::string body =
        part(b, "Content-Disposition: form-data; name=\"f\"; filename=\"my.kzs\"\r\nContent-Type: application/octet-stream",
             "[Settings]\nWebSw=1\n" + std::string(80, ';') + "\n") +
        "--" + b + "--\r\n";
    EXPECT_EQ(post(port(), "/upload/preset.kzs", body), kOk);
    // Put back before the first ASSERT, so a failure cannot leave the shared host on this test's
    // folder.
    host->model.SetPresetFolder(host->presets);
    SettingsMap stored;
    ASSERT_TRUE(SettingsMap::ReadFile(folder + "/my.kzs", stored));
    ASSERT_NE(stored.Find("Preset info", "Name"), nullptr);
    // The name comes from the part's filename "my.kzs" with the extension taken off; keeping it
    // would give the doubled name checked below.
    EXPECT_EQ(*stored.Find("Preset info", "Name"), "my");
    EXPECT_FALSE(exists(folder + "/my.kzs.kzs"));
    EXPECT_FALSE(exists(folder + "/my.kzs.up"));
}

// The LOAD links' routes: the chooser needs a known session and scope; a load needs the presets
// right with protection on and is refused from another site's page.
TEST_F(Transfers, ThePresetChooserAndItsLoadsAreGuarded) {
    // The path carries the scope and the query the session: an unknown session gives 409, while an
    // unknown scope with the fixed session -1 gives 404.
    EXPECT_EQ(get(port(), "/presets/10384?123456").rfind("HTTP/1.0 409 ", 0), 0u);
    EXPECT_EQ(get(port(), "/presets/77?-1").rfind("HTTP/1.0 404 ", 0), 0u);
    const std::string page = get(port(), "/presets/10384?-1");
    EXPECT_EQ(page.rfind("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n", 0), 0u) << page;
    // The page's upload address must carry the session it was opened with.
    EXPECT_NE(page.find("/upload/preset.kzs/-1"), std::string::npos);
    host->engine->passwordProtectionOn.Init(true);
    host->engine->userEditRights[kNoSessionScope29] = 0x002;
    EXPECT_EQ(get(port(), "/load/preset-1/10384/u/Largest.kzs"), kNoAccess);
    // Protection goes off again first, so that the next 403 can only come from the Sec-Fetch-Site
    // header and not from missing rights.
    host->engine->passwordProtectionOn.Init(false);
    const std::string crossSite = get(port(), "/load/preset-1/10384/u/Largest.kzs", "Sec-Fetch-Site: cross-site\r\n");
    EXPECT_EQ(crossSite.rfind("HTTP/1.0 403 ", 0), 0u) << crossSite;
    // Differs from the path above in the letter before the file name, "x" for "u", and must not be
    // taken for a load.
    EXPECT_EQ(get(port(), "/load/preset-1/10384/x/Largest.kzs").rfind("HTTP/1.0 404 ", 0), 0u);
}

TEST(DownloadNames, HeaderBreakingBytesBecomeUnderscores) {
    // Each offending byte becomes one underscore, so the length is kept: the quote, CR and LF
    // after Drive give three. Spaces and dots stay; slash, backslash and colon do not.
    EXPECT_EQ(download_safe_name("Morning \"Drive\"\r\nX: y/..\\:"), "Morning _Drive___X_ y_..__");
    // Longer names are cut to 128 bytes.
    EXPECT_EQ(download_safe_name(std::string(200, 'a')).size(), 128u);
    PresetInfo p;
    const int64_t when = 1767225600;  // 2026-01-01 00:00:00 UTC
    p.name = "Drive";
    // The name is in local time, so the date depends on the machine's zone: west of UTC it is
    // still 2025-12-31. Both dates are therefore accepted, and only the seconds are fixed.
    EXPECT_TRUE(std::regex_match(p.MakeTimestampedFileName("", when),
                                 std::regex("Drive_-_20(25-12-31|26-01-01)_[0-9]{2}-[0-9]{2}-00\\.kzs")));
    p.name.clear();
    // Without a preset name the base passed in is used, and with neither of them the word
    // "Settings", so the file name never starts with the separator.
    EXPECT_EQ(p.MakeTimestampedFileName("Base", when).rfind("Base_-_", 0), 0u);
    EXPECT_EQ(p.MakeTimestampedFileName("", when).rfind("Settings_-_", 0), 0u);
}

}  // namespace
