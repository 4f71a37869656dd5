// The page writers' text routines: appends that never pass the buffer, and the escapes.
#include <gtest/gtest.h>

#include <string>

#include "web/server/text_escapes.h"

namespace {

TEST(TextEscapes, BoundedAppend) {
    char b[8] = "ab";
    bounded_append(b, "cdefghij", sizeof b);
    EXPECT_STREQ(b, "abcdefg");
    bounded_append(b, "x", sizeof b);
    EXPECT_STREQ(b, "abcdefg");
    char unterminated[4] = {'a', 'b', 'c', 'd'};
    bounded_append(unterminated, "x", sizeof unterminated);
    EXPECT_EQ(unterminated[3], '\0');
}

TEST(TextEscapes, HtmlAttributeAndJsString) {
    struct Case {
        const char* source;
        size_t capacity;
        const char* html;
        const char* js;
    };
    const Case cases[] = {
        {"plain", 64, "plain", "plain"},
        {"a\"b'c\nd\re\\f", 64, "a&#34;b&#39;c\\nd\\re\\f", "a\\\"b\\'c\\nd\\re\\\\f"},
        // Cut where the destination ends: the html escape inside, the js one before it.
        {"ab\"cd", 5, "ab&#3", "ab\\\""},
        {"abcdef", 4, "abcd", "ab"},
    };
    for (const Case& c : cases) {
        std::string html(c.capacity + 1, '#');
        escape_html_attribute(c.source, html.data(), c.capacity);
        EXPECT_STREQ(html.c_str(), c.html) << c.source;
        std::string js(c.capacity, '#');
        escape_js_string(c.source, js.data(), c.capacity);
        EXPECT_STREQ(js.c_str(), c.js) << c.source;
    }
}

}  // namespace
