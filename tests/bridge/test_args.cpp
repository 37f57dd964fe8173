// The argument rules, checked value by value against the readers the command
// table uses.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "bridge/args.h"
#include "bridge/wire.h"
#include "common/utf8.h"

namespace kesto {

namespace {

// Reads key "v" of `json` with `read`; returns "" on success or the error.
std::string outcome(const std::string& json, const std::function<void(const Args&)>& read) {
  // Parsing happens outside the try, so a parse_args failure escapes and fails the test as an
  // unexpected exception; only what a reader throws comes back as text.
  const ParsedArgs parsed = parse_args(json);
  const Args args("probar", parsed);
  try {
    read(args);
    return "";
  } catch (const CommandError& e) {
    return e.what();
  }
}

// One JSON text and whether the reader under test must take it. The text is either a whole object
// with key "v" or an empty object, which stands for the missing key.
struct ReadCase {
  const char* json;
  bool accepted;
};

// Runs each case through outcome and compares only the opening of a refusal, so the tables below
// settle what is accepted while the full wording is pinned in the tests after them.
void check(const char* type, const std::vector<ReadCase>& cases,
           const std::function<void(const Args&)>& read) {
  for (const ReadCase& c : cases) {
    const std::string err = outcome(c.json, read);
    if (c.accepted) {
      EXPECT_EQ(err, "") << type << " should accept " << c.json;
    } else {
      // rfind with position 0 can match only at the start, which makes this a "begins with" test.
      EXPECT_TRUE(err.rfind("invalid args `v` for command `probar`: ", 0) == 0)
          << type << " should refuse " << c.json << ", got: " << err;
    }
  }
}

}  // namespace

TEST(ArgReaders, AcceptAndRefuseByType) {
  // The two ends of the 64-bit range are accepted and 9223372036854775808, one past the top, is
  // refused rather than wrapped. 1.0 is refused although it is whole: the way the number is
  // written decides, not its value. Null and a missing key are both errors here.
  check("i64",
        {{R"({"v": 5})", true},
         {R"({"v": -9223372036854775808})", true},
         {R"({"v": 9223372036854775807})", true},
         {R"({"v": 9223372036854775808})", false},
         {R"({"v": 1.5})", false},
         {R"({"v": 1.0})", false},
         {R"({"v": "5"})", false},
         {R"({"v": true})", false},
         {R"({"v": null})", false},
         {R"({})", false}},
        [](const Args& a) { a.i64("v"); });
  // A whole number is a valid f64, so 5 passes here as it does for i64, but a number inside quotes
  // is not converted.
  check("f64",
        {{R"({"v": 5})", true},
         {R"({"v": -2.25})", true},
         {R"({"v": 1e300})", true},
         {R"({"v": "2.5"})", false},
         {R"({"v": null})", false},
         {R"({"v": [1]})", false}},
        [](const Args& a) { a.f64("v"); });
  check("bool",
        {{R"({"v": true})", true},
         {R"({"v": false})", true},
         {R"({"v": 1})", false},
         {R"({"v": "true"})", false},
         {R"({"v": null})", false}},
        [](const Args& a) { a.boolean("v"); });
  // The empty text is a value and is accepted; null is not a text and is refused.
  check("text",
        {{R"({"v": ""})", true},
         {R"({"v": "ñ"})", true},
         {R"({"v": 3})", false},
         {R"({"v": {}})", false},
         {R"({"v": null})", false}},
        [](const Args& a) { a.text("v"); });
  // For the optional readers a missing key and null both mean "no value". A value that is present
  // with the wrong type is still an error, so a caller's mistake is not read as an absent
  // argument.
  check("optional i64",
        {{R"({})", true},
         {R"({"v": null})", true},
         {R"({"v": 7})", true},
         {R"({"v": "7"})", false},
         {R"({"v": 0.5})", false}},
        [](const Args& a) { a.opt_i64("v"); });
  check("optional bool",
        {{R"({})", true},
         {R"({"v": null})", true},
         {R"({"v": false})", true},
         {R"({"v": 0})", false}},
        [](const Args& a) { a.opt_bool("v"); });
  check(
      "optional text",
      {{R"({})", true}, {R"({"v": null})", true}, {R"({"v": "x"})", true}, {R"({"v": 1})", false}},
      [](const Args& a) { a.opt_text("v"); });
  // Optional like the readers above, but held to 32 bits: 2147483648 and -2147483649 would fit an
  // i64 and are refused for lying one step outside the range.
  check("limit (i32)",
        {{R"({})", true},
         {R"({"v": 2147483647})", true},
         {R"({"v": -2147483648})", true},
         {R"({"v": 2147483648})", false},
         {R"({"v": -2147483649})", false},
         {R"({"v": 1.5})", false}},
        [](const Args& a) { a.opt_limit("v"); });
}

TEST(ArgReaders, MissingKeyAndWrongTypeTexts) {
  // A missing key and a wrong type share the opening and differ after the colon. These texts are
  // compared whole, so a change of wording in the readers shows up here.
  EXPECT_EQ(outcome("{}", [](const Args& a) { a.i64("id"); }),
            "invalid args `id` for command `probar`: command probar missing required key id");
  EXPECT_EQ(outcome(R"({"v": "5"})", [](const Args& a) { a.i64("v"); }),
            "invalid args `v` for command `probar`: invalid type: string \"5\", expected i64");
  EXPECT_EQ(
      outcome(R"({"v": 1.5})", [](const Args& a) { a.i64("v"); }),
      "invalid args `v` for command `probar`: invalid type: floating point `1.5`, expected i64");
  // Keys must match whole and by case.
  EXPECT_NE(outcome(R"({"ID": 1, "id ": 2})", [](const Args& a) { a.i64("id"); }), "");
}

TEST(ArgReaders, BytesPayloadIsRefusedByKey) {
  // Built by hand because this state does not come from JSON text: the flag alone must make a
  // reader fail, with a message that tells a bytes payload apart from a key that is simply
  // missing.
  ParsedArgs parsed;
  parsed.bytes_payload = true;
  const Args args("get_product", parsed);
  try {
    args.i64("id");
    // FAIL records the failure and returns from the test; it is reached only if the reader did not
    // throw.
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(
        e.what(),
        "invalid args `id` for command `get_product`: command get_product expected a value "
        "for key id but the IPC call used a bytes payload");
  }
}

// A small record with every kind of field, read the way the table reads them.
struct Sample {
  std::int64_t id;
  std::optional<std::string> note;
  std::vector<std::int64_t> items;
};

// The order of fields is part of the format: in the array form each value goes to the field at its
// position, so [1, "n", [4]] gives id 1, note "n" and items {4}. Reordering them changes what such
// an array means. The name is the one quoted in "expected struct Sample".
template <>
struct Wire<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{field("id", &Sample::id), field("note", &Sample::note),
                                            field("items", &Sample::items)};
};

TEST(RecordReader, ObjectAndArrayForms) {
  struct RecordCase {
    const char* json;
    const char* error;  // "" when accepted
  };
  // An object may leave out note, which is optional, but not id. The array form has no such
  // freedom: [1, null] lacks only items and is refused by its length, as is an array of four. A
  // repeated key counts as an error only when it names a field of the record.
  const RecordCase cases[] = {
      {R"({"v": {"id": 1, "items": [2, 3]}})", ""},
      {R"({"v": {"id": 1, "note": null, "items": [], "extra": {"x": 1}}})", ""},
      {R"({"v": {"id": 1, "items": [], "extra": 1, "extra": 2}})", ""},  // unknown repeats: skipped
      {R"({"v": [1, "n", [4]]})", ""},
      {R"({"v": [1, null, []]})", ""},
      {R"({"v": {"items": []}})", "missing field `id`"},
      {R"({"v": {"id": 1, "id": 2, "items": []}})", "duplicate field `id`"},
      {R"({"v": {"id": "1", "items": []}})", "invalid type: string \"1\", expected i64"},
      {R"({"v": {"id": 1, "items": [1.5]}})", "invalid type: floating point `1.5`, expected i64"},
      {R"({"v": [1, null]})", "invalid length 2, expected struct Sample with 3 elements"},
      {R"({"v": [1, null, [], 4]})", "invalid length 4, expected struct Sample with 3 elements"},
      {R"({"v": "x"})", "invalid type: string \"x\", expected struct Sample"},
      {R"({"v": null})", "invalid type: null, expected struct Sample"},
  };
  for (const RecordCase& c : cases) {
    const std::string err = outcome(c.json, [](const Args& a) { a.record<Sample>("v"); });
    // Compares the first character, not the pointer, to tell an accepted case from a refused one.
    if (*c.error == '\0') {
      EXPECT_EQ(err, "") << c.json;
    } else {
      EXPECT_EQ(err, std::string("invalid args `v` for command `probar`: ") + c.error) << c.json;
    }
  }
}

TEST(RecordReader, ReadsNestedRecordsWithTheirOwnDuplicateChecks) {
  // Both elements have an id, which is no duplicate because they are separate objects; items is
  // repeated inside the second one, and that alone must be reported.
  const ParsedArgs parsed =
      parse_args(R"({"v": [{"id": 1, "items": []}, {"id": 2, "items": [], "items": [1]}]})");
  const Args args("probar", parsed);
  try {
    args.required<std::vector<Sample>>("v");
    FAIL();
  } catch (const CommandError& e) {
    EXPECT_STREQ(e.what(), "invalid args `v` for command `probar`: duplicate field `items`");
  }
  // Elements of one list may mix the two forms: the first is an object, the second an array.
  const ParsedArgs fine = parse_args(R"({"v": [{"id": 1, "items": []}, [2, "b", [7]]]})");
  const auto lines = Args("probar", fine).required<std::vector<Sample>>("v");
  // ASSERT leaves the test here on a wrong size, before lines[1] could be read out of bounds.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].note, "b");
  EXPECT_EQ(lines[1].items, std::vector<std::int64_t>{7});
}

}  // namespace kesto

namespace kesto {

// The page can send anything: deep nesting and numbers a double cannot hold
// are argument errors of their key, found without building anything per
// level, and a repeated key is still found at any depth within the limit.
TEST(ParseArgs, HostileShapesAreArgumentErrors) {
  // The lists are never closed, so the expected depth error also shows that parsing stops at the
  // limit and does not run on to the end of the text, where the fault would be a syntax error. The
  // harmless "ok" in front checks that the error names the key being read, not the first one.
  std::string deep = R"({"ok": 1, "v": )";
  for (int i = 0; i < 100000; ++i) deep += "[";
  // Unlike outcome, this catches what parse_args itself throws, and no reader runs. It returns ""
  // when the text is accepted.
  const auto refused = [](const std::string& json) {
    try {
      parse_args(json, "probar");
      return std::string();
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
  };
  EXPECT_EQ(refused(deep), "invalid args `v` for command `probar`: nested deeper than 64 levels");
  // 1e309 lies beyond the largest double, about 1.8e308. The number sits in a list under "x", yet
  // the error names the top-level key "v".
  EXPECT_EQ(refused(R"({"a": 1, "v": {"x": [1e309]}})"),
            "invalid args `v` for command `probar`: number out of range");
  EXPECT_EQ(refused(R"({"v": -1e309})"),
            "invalid args `v` for command `probar`: number out of range");
  // The whole text is bounded before anything is parsed: up to the limit it
  // is read, a byte more is refused.
  const auto text_of = [](std::size_t bytes) {
    // The wrapping {"v": " and "} take 7 + 2 = 9 bytes, so the whole text has exactly the
    // requested size.
    return R"({"v": ")" + std::string(bytes - 9, 'a') + R"("})";
  };
  EXPECT_EQ(refused(text_of(kMaxArgsBytes)), "");
  EXPECT_EQ(refused(text_of(kMaxArgsBytes + 1)),
            "invalid args for command `probar`: longer than 1048576 bytes");
  EXPECT_EQ(refused(text_of(10 * 1024 * 1024)),
            "invalid args for command `probar`: longer than 1048576 bytes");

  std::string nested = "{\"v\": ";
  // 62 lists plus the outer and the inner object make 64 levels, the deepest nesting still
  // accepted.
  for (int i = 0; i < 62; ++i) nested += "[";
  nested += R"({"id": 1, "id": 2})";
  for (int i = 0; i < 62; ++i) nested += "]";
  nested += "}";
  const ParsedArgs parsed = parse_args(nested, "probar");
  // Walks down by pointer, without copying, so that repeated_in is asked about the very object
  // held inside parsed.
  const Json* inner = &parsed.value["v"];
  while (inner->is_array()) inner = &(*inner)[0];
  ASSERT_NE(parsed.repeated_in(*inner), nullptr);
  EXPECT_EQ(parsed.repeated_in(*inner)->count("id"), 1u);
}

}  // namespace kesto

namespace kesto {

// A parse error quotes the bytes the parser stopped at; when those are not
// UTF-8 the text is made valid, so every answer can travel as JSON.
TEST(ParseArgs, ParseErrorsAreUtf8WhateverTheBytes) {
  // The bad bytes stand in a key, after a key, at the very start and after a complete value, so
  // the parser stops in a different state each time.
  for (const std::string& json : {std::string("{\"s\x81\x81\": 1}"), std::string("{\"a\"\xff: 1}"),
                                  std::string("\xc3\x28"), std::string("{\"a\": 1}\xfe")}) {
    try {
      parse_args(json, "probar");
      ADD_FAILURE() << "accepted " << json;
    } catch (const CommandError& e) {
      EXPECT_TRUE(is_valid_utf8(e.what())) << e.what();
      // Making the text valid must not lose the message itself.
      EXPECT_THAT(e.what(), ::testing::HasSubstr("parse error"));
    }
  }
}

}  // namespace kesto

namespace kesto {

// A wrong-typed text is quoted whole up to 64 characters, else cut at a
// character's start: a text of megabytes cannot become an error of megabytes.
TEST(ArgReaders, LongTextsAreQuotedCut) {
  // The text goes through dump so that it is quoted and escaped properly; dump throws on text that
  // is not UTF-8, so pass only valid text.
  const auto error_for = [](const std::string& text) {
    const ParsedArgs parsed = parse_args(Json{{"v", text}}.dump(), "probar");
    try {
      Args("probar", parsed).i64("v");
      return std::string();
    } catch (const CommandError& e) {
      return std::string(e.what());
    }
  };
  const std::string prefix = "invalid args `v` for command `probar`: invalid type: string ";
  // The boundary: 64 characters are quoted whole, while 65 give the first 64 and an ellipsis.
  EXPECT_EQ(error_for(std::string(64, 'a')),
            prefix + "\"" + std::string(64, 'a') + "\", expected i64");
  EXPECT_EQ(error_for(std::string(65, 'a')),
            prefix + "\"" + std::string(64, 'a') + "…\", expected i64");
  std::string enes;
  for (int i = 0; i < 100; ++i) enes += "ñ";
  // Each ñ takes two bytes, so 64 characters are 128 bytes. A cut counted in bytes would keep only
  // 32 of them.
  EXPECT_EQ(error_for(enes), prefix + "\"" + enes.substr(0, 128) + "…\", expected i64");
  const std::string huge = error_for(std::string(200 * 1000, 'x'));
  // The cut message comes to 143 bytes: 60 of prefix, 64 letters, 3 for the ellipsis, 2 quotes and
  // 14 for the ending.
  EXPECT_LT(huge.size(), 200u);
  EXPECT_TRUE(is_valid_utf8(huge));
}

}  // namespace kesto
