// The value tree: member order, repeated names, exact number texts, number
// classes, syntax errors with their positions and the nesting limit.
#include "contracts/json/value.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace sarvel::json {
namespace {

// Each key is followed by ";", so one string comparison checks the order, the number and the
// spelling of the keys; an object without members gives "".
std::string keys_of(Value v) {
  std::string out;
  for (Member m : v.members()) out.append(m.key).append(";");
  return out;
}

TEST(ValueTree, KeepsMemberOrderAndExactNumberText) {
  auto doc = parse_document(R"( {"z": 1.50, "a": [true, null, "x\u0041"], "m": {"k": -0}, "e": 1E+21} )");
  ASSERT_TRUE(doc) << doc.error().display();
  Value root = doc->root();
  EXPECT_EQ(keys_of(root), "z;a;m;e;");
  EXPECT_EQ(root.find("z")->number_text(), "1.50");
  EXPECT_EQ(root.find("e")->number_text(), "1E+21");
  Value a = *root.find("a");
  ASSERT_EQ(a.size(), 3u);
  std::vector<Kind> kinds;
  for (Value e : a.elements()) kinds.push_back(e.kind());
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::True, Kind::Null, Kind::String}));
  // Elements are reached through an iterator here; stepping two from the first gives the third,
  // which the size check above has shown to exist.
  EXPECT_EQ((*std::next(a.elements().begin(), 2)).as_string(), "xA");
  Value k = *root.find("m")->find("k");
  EXPECT_EQ(k.number_text(), "-0");
  // The minus sign decides the class: -0 is Signed although its value is 0, and the text still
  // reads "-0".
  EXPECT_EQ(k.number_class(), NumberClass::Signed);
  EXPECT_EQ(k.as_signed(), 0);
}

TEST(ValueTree, RepeatedNameKeepsFirstPlaceAndLastValue) {
  // Five members are written and three remain. "a" goes from a number to an array and "b" from an
  // object to a string, so the kind has to follow the last value too, while the order stays a, b,
  // c.
  auto doc = parse_document(R"({"a": 1, "b": {"x": [1, 2]}, "a": [3], "c": 4, "b": "last"})");
  ASSERT_TRUE(doc);
  Value root = doc->root();
  EXPECT_EQ(keys_of(root), "a;b;c;");
  EXPECT_TRUE(root.had_repeated_key());
  ASSERT_TRUE(root.find("a")->is_array());
  EXPECT_EQ((*root.find("a")->elements().begin()).as_unsigned(), 3u);
  EXPECT_EQ(root.find("b")->as_string(), "last");
  EXPECT_EQ(root.find("c")->as_unsigned(), 4u);
}

TEST(ValueTree, RepeatedNamesInALargeObjectAndNestedObjects) {
  std::string text = "{";
  // The loop writes k0 to k99, each holding its own number, then k7 comes again with an object and
  // "tail" ends the text: 102 members written, 101 names, hence the size below.
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
  text += R"("k7": {"in": 1, "in": 2}, "tail": 0})";
  auto doc = parse_document(text);
  ASSERT_TRUE(doc);
  Value root = doc->root();
  EXPECT_EQ(root.size(), 101u);
  Value k7 = *root.find("k7");
  ASSERT_TRUE(k7.is_object());
  EXPECT_EQ(k7.size(), 1u);
  // The object that replaced the number 7 repeats a name of its own, so merging must also have
  // happened inside the moved value.
  EXPECT_EQ(k7.find("in")->as_unsigned(), 2u);
  // The member after the merged one is still reachable.
  EXPECT_EQ(root.find("k8")->as_unsigned(), 8u);
  EXPECT_EQ(root.find("tail")->as_unsigned(), 0u);
}

// The tree written back as compact JSON (strings without escapes).
void append_compact(std::string& out, Value v) {
  switch (v.kind()) {
    case Kind::Null: out += "null"; break;
    case Kind::False: out += "false"; break;
    case Kind::True: out += "true"; break;
    // The source spelling is copied, not a converted value, so a number that lost or gained a
    // digit would show up in the comparison.
    case Kind::Number: out += v.number_text(); break;
    // Nothing is escaped here: a string holding a quotation mark would come out as broken JSON.
    // The callers below use only texts that need no escapes.
    case Kind::String: out.append("\"").append(v.as_string()).append("\""); break;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (Value e : v.elements()) {
        // `std::exchange` returns the old flag and clears it, so the first element gets no comma
        // and later ones do. An empty array stays "[]".
        if (!std::exchange(first, false)) out += ',';
        append_compact(out, e);
      }
      out += ']';
      break;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (Member m : v.members()) {
        if (!std::exchange(first, false)) out += ',';
        out.append("\"").append(m.key).append("\":");
        append_compact(out, m.value);
      }
      out += '}';
      break;
    }
  }
}
// Starts the recursion of `append_compact` with an empty string, so that a whole tree can be
// compared with an expected text in one step.
std::string compact(Value v) {
  std::string out;
  append_compact(out, v);
  return out;
}

// An object of `members` members over `names` names, so that names repeat
// with values of every size (numbers, arrays, objects with repeats of
// their own): its text, and the text of the object as the tree must hold
// it, each name once at its first place with its last value.
struct Generated {
  std::string text;
  std::string merged;
};
// Builds both texts in one pass. `kept` holds the surviving members in the order of their first
// appearance, and `place` maps a name to its index there. With "n1":5, "n2":[0], "n1":7 the text
// has three members, while the merged form is {"n1":7,"n2":[0]}. `random` is taken by reference,
// so each call continues the sequence.
Generated repeating_object(std::mt19937& random, int members, int names, int depth) {
  std::vector<std::pair<std::string, std::string>> kept;
  std::map<std::string, std::size_t> place;
  std::string text = "{";
  for (int i = 0; i < members; ++i) {
    const std::string name = "n" + std::to_string(random() % names);
    Generated value;
    // At depth 0 the draw stops at 6, which rules out an object and ends the recursion. Above
    // that, 0 to 3 give a number, 4 to 6 an array and 7 an object.
    const auto pick = random() % (depth > 0 ? 8 : 7);
    switch (pick < 4 ? 0 : pick < 7 ? 1 : 2) {
      case 0: value.text = value.merged = std::to_string(random() % 1000); break;
      case 1: {
        // The length runs from 0 to 5, so empty arrays occur; 3 gives [0,1,2]. Arrays hold no
        // objects, so their merged form equals their text.
        const int length = static_cast<int>(random() % 6);
        value.text = "[";
        for (int k = 0; k < length; ++k) value.text += (k ? "," : "") + std::to_string(k);
        value.text += "]";
        value.merged = value.text;
        break;
      }
      // Up to 79 members over 40 names: from 41 members on, a repeat is certain. With 0 members
      // the value is "{}".
      default: value = repeating_object(random, static_cast<int>(random() % 80), 40, depth - 1);
    }
    text += (i ? ",\"" : "\"") + name + "\":" + value.text;
    // `kept.size()` is the index that the `emplace_back` below will fill. For a name already
    // present, `try_emplace` leaves the stored index alone and returns it, with `fresh` false.
    auto [it, fresh] = place.try_emplace(name, kept.size());
    if (fresh) {
      kept.emplace_back(name, value.merged);
    } else {
      // Only the value is replaced, so the name stays where it first appeared.
      kept[it->second].second = value.merged;
    }
  }
  std::string merged = "{";
  // A size above 1 means that a member already follows the opening brace, so a comma is due.
  for (const auto& [name, value] : kept) merged += (merged.size() > 1 ? ",\"" : "\"") + name + "\":" + value;
  return {text + "}", merged + "}"};
}

TEST(ValueTree, RepeatedNamesOfObjectsSmallAndLarge) {
  // The fixed seed gives the same texts on every run, since the standard defines the sequence of
  // `mt19937`; a failure can be repeated.
  std::mt19937 random(7);
  // Few names among many members, and many names with a few repeats; the
  // values that move to a first place are longer or shorter than the room
  // that the dropped members leave.
  for (auto [members, names] : {std::pair{10, 3}, {70, 70}, {200, 20}, {500, 450}, {1500, 1400}, {1500, 150}}) {
    // The generator is not seeded again, so the three rounds draw different texts for the same
    // sizes.
    for (int round = 0; round < 3; ++round) {
      const Generated g = repeating_object(random, members, names, 1);
      auto doc = parse_document(g.text);
      ASSERT_TRUE(doc);
      EXPECT_EQ(compact(doc->root()), g.merged) << members << " members over " << names << " names";
    }
  }
  // A long value that moves to the first member of a name whose later
  // members are short: no room is left to close up in place.
  std::string text = R"({"a":0,"b":1,"a":[1,2,3,4,5,6,7,8],"c":2})";
  auto doc = parse_document(text);
  ASSERT_TRUE(doc);
  // "a" grows from one number to an array of eight while keeping its place before "b"; a value
  // written over its neighbours would damage "b" or "c" in this output.
  EXPECT_EQ(compact(doc->root()), R"({"a":[1,2,3,4,5,6,7,8],"b":1,"c":2})");
}

TEST(ValueTree, EscapedMemberNamesCompareDecoded) {
  auto doc = parse_document(R"({"\u006bind": 1, "kind": 2})");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->root().size(), 1u);
  EXPECT_EQ(doc->root().find("kind")->as_unsigned(), 2u);
}

TEST(ValueTree, NumberClasses) {
  struct Case {
    const char* text;
    NumberClass cls;
  };
  // The integers sit on both sides of a limit: 18446744073709551615 is 2^64 - 1 and the next one
  // is Wide; 2^128 - 1 is still Wide and 2^128 is not. For fractions and exponents the spelling
  // decides, not the value: 1e+21 is Float, while 1e21 and 1E+21 are ExactText.
  const Case cases[] = {
      {"0", NumberClass::Unsigned},
      {"18446744073709551615", NumberClass::Unsigned},
      {"18446744073709551616", NumberClass::Wide},
      {"-9223372036854775808", NumberClass::Signed},
      {"-9223372036854775809", NumberClass::Wide},
      {"-9999999999999999999", NumberClass::Wide},
      {"340282366920938463463374607431768211455", NumberClass::Wide},
      {"340282366920938463463374607431768211456", NumberClass::ExactText},
      {"-170141183460469231731687303715884105728", NumberClass::Wide},
      {"-170141183460469231731687303715884105729", NumberClass::ExactText},
      {"100.0", NumberClass::Float},
      {"1e+21", NumberClass::Float},
      {"0.000001", NumberClass::Float},
      {"2.5e-7", NumberClass::Float},
      {"1e+16", NumberClass::Float},
      {"1000000000000000.0", NumberClass::Float},
      {"0.00001", NumberClass::Float},
      {"-0.0", NumberClass::Float},
      {"1e21", NumberClass::ExactText},
      {"1E+21", NumberClass::ExactText},
      {"1e16", NumberClass::ExactText},
      {"0.10", NumberClass::ExactText},
      {"1e-5", NumberClass::ExactText},
      {"1.0e2", NumberClass::ExactText},
      {"1e2", NumberClass::ExactText},
      {"1e400", NumberClass::ExactText},
      {"1e-400", NumberClass::ExactText},
      // Beyond 128 bits, the plain form of the nearest double.
      {"100000000000000000000000000000000000000000", NumberClass::Float},
  };
  for (const Case& c : cases) {
    auto doc = parse_document(std::string_view(c.text));
    ASSERT_TRUE(doc) << c.text;
    EXPECT_EQ(doc->root().number_class(), c.cls) << c.text;
    // Whatever the class, the text must come back as it was written, even where the number has
    // another common spelling.
    EXPECT_EQ(doc->root().number_text(), c.text);
  }
  auto doc = parse_document("[1e+21, 18446744073709551615, -5]");
  ASSERT_TRUE(doc);
  auto it = doc->root().elements().begin();
  EXPECT_EQ((*it).as_float(), 1e21);
  // The iterator is advanced inside the assertion, which is sound because the macro evaluates its
  // arguments once. These lines depend on each other's order.
  EXPECT_EQ((*++it).as_unsigned(), 18446744073709551615u);
  EXPECT_EQ((*++it).as_signed(), -5);
}

TEST(ValueTree, WideIntegerIsFoundFromAnyContainerAboveIt) {
  // The wide number, 2^64, lies in an object in an array under "a". The root and "a" must both
  // report it, while its neighbour "c" must not.
  auto doc = parse_document(R"({"a": [1, {"b": 18446744073709551616}], "c": 2})");
  ASSERT_TRUE(doc);
  Value root = doc->root();
  EXPECT_TRUE(root.holds_wide_integer());
  EXPECT_TRUE(root.find("a")->holds_wide_integer());
  EXPECT_FALSE(root.find("c")->holds_wide_integer());
  // A repeated name that drops the wide value clears the mark.
  auto merged = parse_document(R"({"a": 18446744073709551616, "a": 1})");
  ASSERT_TRUE(merged);
  EXPECT_FALSE(merged->root().holds_wide_integer());
}

TEST(ValueTree, SyntaxErrorsCarryTextAndPosition) {
  struct Case {
    const char* text;
    const char* display;
  };
  const Case cases[] = {
      {"", "EOF while parsing a value at line 1 column 1"},
      {"   ", "EOF while parsing a value at line 1 column 4"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[tru]", "expected ident at line 1 column 5"},
      {"[\n01]", "invalid number at line 2 column 2"},
      {"\"abc", "EOF while parsing a string at line 1 column 5"},
      {"[1,\n  {\"a\": [", "EOF while parsing a list at line 2 column 10"},
      {"{\"a\": 1", "EOF while parsing an object at line 1 column 8"},
      {"[\"\\x\"]", "invalid escape at line 1 column 4"},
      {"[\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\\"\\q\"]", "invalid escape at line 1 column 20"},
      {"\"\\udc00\"", "invalid unicode code point at line 1 column 8"},
      {"[nul", "EOF while parsing a value at line 1 column 5"},
      {"[-]", "invalid number at line 1 column 3"},
      {"[+1]", "expected value at line 1 column 2"},
  };
  for (const Case& c : cases) {
    auto doc = parse_document(std::string_view(c.text));
    ASSERT_FALSE(doc) << c.text;
    EXPECT_EQ(doc.error().display(), c.display) << c.text;
  }
}

TEST(ValueTree, RefusesOneHundredTwentyEightNestedLevels) {
  // `nested(3, '[', ']')` gives "[[[]]]"; the text is balanced, so depth is the only reason to
  // refuse it.
  auto nested = [](std::size_t depth, char open, char close) {
    return std::string(depth, open) + std::string(depth, close);
  };
  // 127 levels are the most that pass. With 128, the error falls on the last opening bracket,
  // which is why its column is 128.
  std::string ok = nested(127, '[', ']');
  std::string too_deep = nested(128, '[', ']');
  std::string far_too_deep = nested(1000000, '[', ']');
  EXPECT_TRUE(parse_document(ok));
  auto deep = parse_document(too_deep);
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().display(), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  // Objects count towards the limit as well: 200 of them, each the value of "a" in the one around
  // it, with the number 1 innermost.
  for (int i = 0; i < 200; ++i) objects += "{\"a\":";
  objects += "1" + std::string(200, '}');
  auto obj = parse_document(objects);
  ASSERT_FALSE(obj);
  // `message` is compared without the position that `display()` adds.
  EXPECT_EQ(obj.error().message, "recursion limit exceeded");
  // Far deeper than the limit: refused, without exhausting the stack.
  EXPECT_FALSE(parse_document(far_too_deep));
}

TEST(ValueTree, CountsAndLengthsBeyondTheCompactFields) {
  // More elements than a node's count field holds, and strings longer than
  // its length field, plain and with escapes.
  const std::size_t count = (std::size_t{1} << 22) + 3;
  const std::size_t length = (std::size_t{5} << 20);
  // The root array has three elements: a plain string of 5 MiB, a string of the same length behind
  // an escaped line feed, and the long list.
  std::string text = "[\"" + std::string(length, 'a') + "\",\"\\n" + std::string(length, 'b') + "\",[";
  for (std::size_t i = 0; i < count; ++i) text += i ? ",7" : "7";
  text += "]]";
  auto doc = parse_document(text);
  ASSERT_TRUE(doc);
  auto it = doc->root().elements().begin();
  EXPECT_EQ((*it).as_string().size(), length);
  std::string_view escaped = (*++it).as_string();
  // The two characters of the escape decode to one byte, hence one more than the run of b.
  ASSERT_EQ(escaped.size(), length + 1);
  EXPECT_EQ(escaped.substr(0, 2), "\nb");
  Value list = *++it;
  EXPECT_EQ(list.size(), count);
  EXPECT_EQ(doc->root().size(), 3u);
}

TEST(ValueTree, OwnedTextAndRetainedValuesOutliveTheirSource) {
  // Declared outside the block so that it is still there when `doc` is destroyed.
  DocumentRef kept;
  {
    auto doc = parse_owned_document(std::string(R"({"s": "short"})"));
    ASSERT_TRUE(doc);
    // Only the string inside the object is retained. The read after the block works only if `kept`
    // holds on to everything that value refers to.
    kept = retain(*doc->root().find("s"));
  }
  EXPECT_EQ(kept.value().as_string(), "short");
}

// What a typed value borrows outlives the nodes: the text and the decoded
// strings of the arena.
TEST(ValueTree, ReleasedNodesLeaveTextAndDecodedStrings) {
  auto doc = parse_document(R"({"plain": "abc", "escaped": "x\u0041\n", "n": 12})");
  ASSERT_TRUE(doc);
  // The views have to be taken before the nodes are released, because `find` needs the nodes to
  // reach these values.
  const std::string_view plain = doc->root().find("plain")->as_string();
  const std::string_view escaped = doc->root().find("escaped")->as_string();
  const std::string_view number = doc->root().find("n")->number_text();
  release_nodes(doc->root());
  EXPECT_TRUE(doc->root().document_data()->nodes.empty());
  EXPECT_EQ(plain, "abc");
  EXPECT_EQ(escaped, "xA\n");
  EXPECT_EQ(number, "12");
}

// Escaped strings and keys are decoded one after another into the
// document's arena, among plain strings left in the text; a value parsed
// on its own decodes into an arena of its own.
TEST(ValueTree, EscapedStringsAndKeysShareTheArena) {
  // 5,000 escaped quotation marks take 10,000 bytes in the text and decode to 5,000, a long run
  // between short strings.
  std::string run;
  for (int i = 0; i < 5000; ++i) run += "\\\"";
  const std::string text = R"({"k\"1": ["a\tb", "plain", ")" + run + R"(", "\u00e9"], "plain key": "x\\y"})";
  // The same expectations serve both ways of parsing the whole text. The elements are read in
  // order through one iterator, so a string decoded over its neighbour would show.
  auto check = [&](const Document& doc) {
    Value list = *doc.root().find("k\"1");
    auto it = list.elements().begin();
    EXPECT_EQ((*it).as_string(), "a\tb");
    EXPECT_EQ((*++it).as_string(), "plain");
    EXPECT_EQ((*++it).as_string(), std::string(5000, '"'));
    EXPECT_EQ((*++it).as_string(), "\xC3\xA9");
    EXPECT_EQ(doc.root().find("plain key")->as_string(), "x\\y");
  };
  auto whole = parse_document(text);
  ASSERT_TRUE(whole) << whole.error().display();
  check(*whole);
  auto counted = parse_counted_document(text, {1000, 10});
  ASSERT_TRUE(counted);
  check(*counted);
  std::size_t end = 0;
  // The search pattern is a raw string, so it finds the escape as written and starts at its
  // opening quotation mark, where the value begins.
  auto one = parse_value_at(text, text.find(R"("\u00e9")"), end);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->root().as_string(), "\xC3\xA9");
  // `end` is just past the closing quotation mark, so the next two bytes are those that close the
  // array and separate the members.
  EXPECT_EQ(text.substr(end, 2), "],");
}

TEST(ValueTree, ParseValueAtStopsAfterTheValue) {
  std::string text = R"(["x", {"a": [1]} , 3])";
  std::size_t end = 0;
  // Offset 6 is the opening brace, after `["x", `. What follows the value is no error here, unlike
  // the trailing characters that `parse_document` refuses, and the space before the comma is left
  // unread.
  auto doc = parse_value_at(text, 6, end);
  ASSERT_TRUE(doc);
  EXPECT_EQ(text.substr(end), " , 3]");
  EXPECT_EQ(doc->root().find("a")->size(), 1u);
}

}  // namespace
}  // namespace sarvel::json
