// Text parameters: the password digest, its source, web input and update, display texts.
#include <gtest/gtest.h>

#include <cstring>

#include <cstdio>
#include <memory>

#include "numbers_test_support.h"
#include "params/p_string.h"

using namespace numtest;

namespace {

// The tests address the parameter by the id given here, both in web requests and through
// GetHashWithId. The returned pointer is never deleted by a test, and it is used only while its
// model lives.
PString* make_string(Model& model, int32_t id, int len, const char* initial = "", const char* label = "Name|") {
    return declare<PString>(model, pool(model), id, len, initial, key_of(), names_of("Section"), names_of("Text"),
                            labels(label));
}

// SHA-256 of a text computed by python's hashlib, as lower-case hex.
std::string python_sha256(const std::string& text) {
    // The text travels as hex digits, so the shell never sees the $, ~ or # of a salt: "u#"
    // becomes 7523. Reading it as unsigned char keeps each byte at two digits, which is all that b
    // has room for.
    std::string hex;
    for (unsigned char c : text) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    // The text must not be empty: without hex digits the argument is missing, python prints
    // nothing to its standard output and the caller gets "no output".
    const std::string command =
        "/usr/bin/python3 -c \"import hashlib,sys; print(hashlib.sha256(bytes.fromhex(sys.argv[1])).hexdigest())\" " + hex;
    // The deleter closes the pipe on each return path below. The failure texts are returned as if
    // they were digests, so a comparison fails and shows the reason.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return "no python";
    char line[128] = {};
    if (!std::fgets(line, sizeof line, pipe.get())) return "no output";
    std::string result = line;
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

WebUpdateState state_for(int scope) {
    WebUpdateState s;
    s.viewScope = scope;
    return s;
}

// Reads one text at the given position and moves the position behind it. A length word comes
// first, then two characters to a word with the first in the high byte: "abc" is 3, 0x6162, 0x6300
// and moves the position by three. The unused low byte of an odd text is skipped.
std::string unpack_text(const uint16_t* out, int& at) {
    const int n = out[at++];
    std::string text;
    for (int i = 0; i < n; ++i) {
        const uint16_t w = out[at + i / 2];
        text.push_back(static_cast<char>(i % 2 == 0 ? w >> 8 : w & 0xFF));
    }
    at += (n + 1) / 2;
    return text;
}

// Fixed answers check the hash without python, including the empty text that python_sha256 cannot
// take.
TEST(Sha256Test, KnownAnswer) {
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

// The source must be linked before the password is typed, because its text goes into the digest.
// The order hashed is user name, first salt part, password, second salt part.
TEST(PasswordTest, TypedPasswordStoresTheSaltedDigest) {
    Model model;
    PString* user = make_string(model, 400, 64, "operator");
    PString* password = make_string(model, 401, 64);
    password->password.store(true);
    ASSERT_TRUE(password->SetSource(user));
    EXPECT_EQ(password->GetHashWithId(), 400);

    EXPECT_TRUE(password->SetFieldText("secret", false));
    const std::string stored = password->Current();
    EXPECT_EQ(stored.size(), 64u);
    EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(stored, python_sha256("operator%^~secret+7$$"));
    EXPECT_STREQ(password->GetFieldText(0), "******");  // as many asterisks as were typed
    EXPECT_TRUE(model.IsSettingsChanged());

    // Reloaded from a settings file: ten asterisks whatever the length.
    password->SetFromSettingText(0, stored.c_str());
    // The load before this one repeats the digest already held; this one brings a different text,
    // and the display is read after both.
    password->SetFromSettingText(0, "0123");
    EXPECT_STREQ(password->GetFieldText(0), "**********");
}

// The password flag is not set here or in the next two tests: the link made by SetSource is enough
// to get a digest. The flag matters for the asterisks.
TEST(PasswordTest, SaltIsASettingWithTheWebPagesDefault) {
    Model model;
    PString* user = make_string(model, 400, 64, "u");
    PString* password = make_string(model, 401, 64);
    password->SetSource(user);
    const std::string withDefault = password->HashPassword("p");
    // The first part goes between name and password and the second behind them, giving "u#p!". The
    // new salt counts from the next HashPassword call, without linking the source again.
    model.SetPasswordSalt({"#", "!"});
    EXPECT_EQ(password->HashPassword("p"), python_sha256("u#p!"));
    EXPECT_NE(password->HashPassword("p"), withDefault);
    EXPECT_EQ(password->HashPassword(""), "");
}

// A digest contains the user name, so after a rename it could no longer match the password it was
// made from. Each parameter linked to the name is emptied, not just the first.
TEST(PasswordTest, ChangingTheUserNameEmptiesItsPasswords) {
    Model model;
    PString* user = make_string(model, 400, 64, "operator");
    PString* first = make_string(model, 401, 64);
    PString* second = make_string(model, 402, 64);
    first->SetSource(user);
    second->SetSource(user);
    first->SetFieldText("one", false);
    second->SetFieldText("two", false);
    ASSERT_FALSE(first->Current().empty());
    // The same name set again (a load from the engine, the login form's fixed name) is no
    // change: the digests made with it stay.
    const std::string one = first->Current();
    user->SetText("operator");
    EXPECT_EQ(first->Current(), one);
    EXPECT_FALSE(second->Current().empty());
    user->SetText("admin");
    EXPECT_EQ(first->Current(), "");
    EXPECT_EQ(second->Current(), "");
    // An empty password stays empty: no digest of an empty text.
    first->SetFieldText("", false);
    EXPECT_EQ(first->Current(), "");
    // A source that depends on the parameter is refused.
    EXPECT_FALSE(user->SetSource(first));
}

// The cut applies to the digest and not to the typed text: "pw" would fit, but 16 of the 64 hex
// digits are kept.
TEST(PasswordTest, DigestIsCutToTheLength) {
    Model model;
    PString* user = make_string(model, 400, 64, "u");
    PString* shortField = make_string(model, 401, 16);
    shortField->SetSource(user);
    shortField->SetFieldText("pw", false);
    EXPECT_EQ(shortField->Current(), python_sha256("u%^~pw+7$$").substr(0, 16));
}

TEST(StringWebTest, WebInputIsStoredAsSentAndCheckedAgainstTheCount) {
    Model model;
    PString* user = make_string(model, 400, 64, "operator");
    PString* password = make_string(model, 401, 64);
    password->password.store(true);
    password->SetSource(user);
    WebClient client{3, nullptr};
    WebUpdateState state;
    auto sent = request(401, {3, 'a', 'b', 'c'});
    // The count covers the length word and the three characters, but not the identifier in front
    // of them. Both the flag and the source are set, so storing plain "abc" shows that this path
    // does not hash, unlike SetFieldText.
    EXPECT_TRUE(password->HandleWebInput(client, sent.data(), 4, state));
    EXPECT_EQ(password->Current(), "abc");  // the client hashed it already

    // A length word that names more characters than were sent is refused.
    auto truncated = request(401, {5, 'x', 'y'});
    // Three inputs are the length word and two characters, while the length word claims five. The
    // text held before must survive the refusal.
    EXPECT_FALSE(password->HandleWebInput(client, truncated.data(), 3, state));
    EXPECT_EQ(password->Current(), "abc");
    auto empty = request(401, {});
    // With no inputs there is not even a length word to read.
    EXPECT_FALSE(password->HandleWebInput(client, empty.data(), 0, state));
}

TEST(StringWebTest, LongWebInputIsCutToTheLength) {
    Model model;
    PString* s = make_string(model, 403, 4);
    WebClient client{3, nullptr};
    WebUpdateState state;
    auto sent = request(403, {6, 'a', 'b', 'c', 'd', 'e', 'f'});
    // Too long a text is cut and accepted, whereas one with missing characters is refused.
    EXPECT_TRUE(s->HandleWebInput(client, sent.data(), 7, state));
    EXPECT_EQ(s->Current(), "abcd");
}

TEST(StringWebTest, PasswordUpdateCarriesAsterisksAndNoValue) {
    Model model;
    PString* password = make_string(model, 401, 64);
    password->password.store(true);
    password->SetText("stored-digest");
    WebClient client{3, nullptr};
    WebUpdateState state = state_for(3);
    uint16_t out[128] = {};
    int pos = 0;
    // An update holds two texts, the asterisks and then the value. A password fills the first and
    // leaves the second empty, so its stored text is not sent; a plain parameter does the reverse.
    password->WriteWebUpdate(client, state, out, pos);
    int at = 0;
    EXPECT_EQ(unpack_text(out, at), "**********");
    EXPECT_EQ(unpack_text(out, at), "");
    // Equal positions show that no word was left unread: six for the ten asterisks with their
    // length, one for the empty text.
    EXPECT_EQ(at, pos);

    PString* plain = make_string(model, 404, 64, "", "Host|");
    plain->SetText("abc");
    pos = 0;
    plain->WriteWebUpdate(client, state, out, pos);
    at = 0;
    EXPECT_EQ(unpack_text(out, at), "");
    EXPECT_EQ(unpack_text(out, at), "abc");
    // Taken: nothing the second time.
    pos = 0;
    // The first write took the change for this scope, so now not even the two length words are
    // written.
    plain->WriteWebUpdate(client, state, out, pos);
    EXPECT_EQ(pos, 0);
}

TEST(StringTest, SameTextAgainChangesAndQueuesNothing) {
    Model model;
    PString* s = make_string(model, 405, 32, "abc");
    // The linked widget is what gets the parameter queued at the model; without it the pending
    // list would stay empty after a real change too.
    paramtest::LinkedWidget widget(s);
    s->changed.Clear();
    EXPECT_FALSE(s->SetText("abc"));
    EXPECT_FALSE(s->changed.Get(0));
    EXPECT_TRUE(model.PendingParams().empty());
    char taken[33] = {};
    EXPECT_FALSE(s->TakeTextIfChanged(taken, sizeof taken));
    EXPECT_TRUE(s->SetText("abd"));
    EXPECT_EQ(model.PendingParams().size(), 1u);
    EXPECT_TRUE(s->TakeTextIfChanged(taken, sizeof taken));
    EXPECT_STREQ(taken, "abd");
}

// A destination smaller than the item's longest text gets what fits and its terminator, and
// nothing past its end.
TEST(StringTest, TakenTextStaysWithinTheDestination) {
    Model model;
    PString* s = make_string(model, 407, 32, "");
    struct Case {
        const char* text;
        size_t capacity;
        const char* taken;
    };
    // The capacity includes the terminator: 5 holds four characters, so "abcd" just fits and
    // "abcdefghij" is cut to it, while 1 leaves room for the terminator alone.
    for (const Case& c : {Case{"abcdefghij", 5, "abcd"}, Case{"abc", 5, "abc"}, Case{"abcd", 5, "abcd"},
                          Case{"xy", 1, ""}}) {
        char buffer[12];
        // The filling makes a write past the capacity visible, even a stray zero byte.
        std::memset(buffer, '#', sizeof buffer);
        ASSERT_TRUE(s->SetText(c.text));
        EXPECT_TRUE(s->TakeTextIfChanged(buffer, c.capacity));
        EXPECT_STREQ(buffer, c.taken) << c.text;
        for (size_t i = c.capacity; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '#') << c.text << " at " << i;
    }
    char none[1] = {'#'};
    // A new text is waiting here, so the refusal below comes from the zero capacity and not from a
    // lack of change.
    ASSERT_TRUE(s->SetText("later"));
    EXPECT_FALSE(s->TakeTextIfChanged(none, 0));
    EXPECT_EQ(none[0], '#');
}

TEST(DisplayTextTest, WidthFollowsTheLabelsValuePartAndRedraws) {
    Model model;
    auto* d = declare<PDisplayText>(model, pool(model), 406, TYPE_DISPLAYTEXT, 10, "", labels("Status|%s"));
    EXPECT_EQ(d->GetMaxLen(), 10);
    EXPECT_FALSE(d->IsSaved());
    d->redraw.Clear();
    ParamLabels longer = labels("Status|%s  (live)");
    auto* wide = declare<PDisplayText>(model, pool(model), 407, TYPE_DISPLAYTEXT, 10, "", longer);
    // The value part "%s  (live)" adds eight fixed characters to the ten of the text, hence 18.
    // What stands before the bar does not count.
    EXPECT_EQ(wide->GetMaxLen(), 18);
    EXPECT_TRUE(wide->redraw.Get(0));
    EXPECT_TRUE(wide->redraw.Get(30));
    WebClient client{3, nullptr};
    WebUpdateState state;
    auto sent = request(406, {1, 'x'});
    // The request is well formed and is refused all the same: a display text is set by the
    // program, as the next line does.
    EXPECT_FALSE(d->HandleWebInput(client, sent.data(), 2, state));
    EXPECT_TRUE(d->SetValue("ok"));
}

}  // namespace
