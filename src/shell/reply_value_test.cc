/*
 * Sends replies into a real script context and reads them back with script, so the checks see what
 * a page would. as_page_sees leaves the value in the global "reply", which later evaluate calls in
 * the same test inspect; each test gets a fresh context.
 */
#include "shell/reply_value.h"

#include <gtest/gtest.h>

#include <string>

namespace veltrane::shell {
namespace {

class ReplyValue : public testing::Test {
 protected:
  void SetUp() override { context_ = jsc_context_new(); }
  void TearDown() override { g_object_unref(context_); }

  // The value as the page sees it: the script context's own JSON text of it.
  std::string as_page_sees(const Json& reply) {
    JSCValue* value = reply_value(context_, reply);
    EXPECT_NE(value, nullptr);
    jsc_context_set_value(context_, "reply", value);
    g_object_unref(value);
    return evaluate("JSON.stringify(reply)");
  }

  std::string evaluate(const char* code) {
    JSCValue* result = jsc_context_evaluate(context_, code, -1);
    gchar* text = jsc_value_to_string(result);
    std::string out = text;
    g_free(text);
    g_object_unref(result);
    return out;
  }

  JSCContext* context_ = nullptr;
};

TEST_F(ReplyValue, ThePageGetsTheSameValueAsFromJsonText) {
  Json listing = Json::array();
  for (int i = 0; i < 200; ++i) listing.push_back({{"name", "file" + std::to_string(i)}});
  // Only the depth sends this one through JSON text: 40 nested arrays and a number make 41 values,
  // under the limit of 64, but they nest deeper than 16.
  const Json deep = Json::parse(std::string(40, '[') + "1" + std::string(40, ']'));
  const Json cases[] = {
      nullptr,
      true,
      0,
      -12,
      18446744073709551615ULL,
      2.5,
      "",
      Json::array(),
      Json::object(),
      {{"content", "line one\nline \"two\"\t\\ Привет 😀"}, {"size", 42}, {"binary", false}},
      {{"list", {1, "two", nullptr, {{"three", 3}}}}, {"empty", Json::object()}},
      listing,  // many values: through JSON text
      deep,     // deep: through JSON text
  };
  for (const Json& reply : cases) {
    const std::string expected = reply.dump();
    // Both sides are written out by the engine, so number formatting, such as that of
    // 18446744073709551615, which a double cannot hold exactly, does not cause a difference.
    JSCValue* parsed = jsc_value_new_from_json(context_, expected.c_str());
    gchar* engine_text = jsc_value_to_json(parsed, 0);
    EXPECT_EQ(as_page_sees(reply), engine_text) << expected.substr(0, 80);
    g_free(engine_text);
    g_object_unref(parsed);
  }
}

TEST_F(ReplyValue, TextKeepsEveryCharacterAndRepairsInvalidUtf8) {
  // The explicit length keeps the zero byte; without it the string would end after "a".
  const std::string with_nul("a\0b", 3);
  as_page_sees({{"content", with_nul}});
  EXPECT_EQ(evaluate("reply.content.length"), "3");
  EXPECT_EQ(evaluate("reply.content.charCodeAt(1)"), "0");
  // 0xff and 0xfe each become one U+FFFD, and the cut-off sequence 0xe2 0x82 becomes a single one.
  as_page_sees({{"content", "ok \xff\xfe end \xe2\x82"}});
  EXPECT_EQ(evaluate("reply.content"), "ok \xef\xbf\xbd\xef\xbf\xbd end \xef\xbf\xbd");
  as_page_sees("😀");
  EXPECT_EQ(evaluate("reply.length"), "2");  // one character, two UTF-16 code units
}

TEST_F(ReplyValue, NamesAreOwnMembersAndNumbersStayJson) {
  as_page_sees({{"__proto__", {{"polluted", true}}}, {"nan", NAN}, {"inf", INFINITY}});
  // Object.keys lists own members only, so "__proto__" appears here only if it was defined as data
  // and did not set the prototype.
  EXPECT_EQ(evaluate("Object.keys(reply).join()"), "__proto__,nan,inf");
  EXPECT_EQ(evaluate("String(reply.polluted)"), "undefined");
  EXPECT_EQ(evaluate("String(reply.nan) + String(reply.inf)"), "nullnull");
}

}  // namespace
}  // namespace veltrane::shell
