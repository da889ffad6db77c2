// The system's UTF-16 and the engine's UTF-8: every text converts both
// ways unchanged, and what is not text converts to nothing.
#include "platform/windows/system_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace sarvel::platform::windows {
namespace {

struct TextCase {
  std::wstring utf16;
  std::string utf8;
};

const TextCase kTexts[] = {
    {L"", ""},
    {L"handshake", "handshake"},
    {std::wstring(L"a\0b", 3), std::string("a\0b", 3)},
    {L"\u00e9\u07ff", "\xc3\xa9\xdf\xbf"},
    {L"\u0800\ud7ff\ue000\uffff", "\xe0\xa0\x80\xed\x9f\xbf\xee\x80\x80\xef\xbf\xbf"},
    {L"\xd83d\xde00", "\xf0\x9f\x98\x80"},    // U+1F600, a surrogate pair
    {L"\xdbff\xdfff", "\xf4\x8f\xbf\xbf"},    // U+10FFFF, the last code point
};

TEST(SystemText, TextConvertsBothWays) {
  for (const TextCase& c : kTexts) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8);
    EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16);
  }
}

TEST(SystemText, UnpairedSurrogatesAreNotText) {
  for (const std::wstring& text : {std::wstring(L"handshake\xd800"), std::wstring(L"\xdc00handshake"),
                                   std::wstring(L"\xde00\xd83d"), std::wstring(L"\xd83d" L"a\xde00")}) {
    EXPECT_FALSE(utf8_from_utf16(text));
  }
}

TEST(SystemText, MalformedUtf8IsNotText) {
  for (const char* text : {"\x80", "\xc0\xaf", "\xc3", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80",
                           "\xff", "a\xe2\x82"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(utf16_from_utf8(text));
  }
}

TEST(SystemText, MessagesEndWithoutALineBreak) {
  const std::string message = system_message(ERROR_FILE_NOT_FOUND);
  ASSERT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_NE(message.back(), '\r');
  EXPECT_NE(message.back(), ' ');
  // A code the system has no text for is still named.
  EXPECT_EQ(system_message(0x2fffffff), "system error 805306367");
}

}  // namespace
}  // namespace sarvel::platform::windows
