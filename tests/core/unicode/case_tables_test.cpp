#include "core/unicode/case_tables.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "core/unicode/case_tables_data.h"

namespace sarvel {
namespace {

struct TextCase {
  const char* input;
  const char* folded;   // identity folding
  const char* lowered;  // default lower case
};

TEST(CaseTablesTest, MapsTexts) {
  const TextCase cases[] = {
      {"", "", ""},
      {"Demo.VODUR_pro", "demo.vodur_pro", "demo.vodur_pro"},
      {"Stra\u00dfe", "strasse", "stra\u00dfe"},                      // sharp s folds in full
      {"\u1e9e", "ss", "\u00df"},                                   // capital sharp s: F, not S
      {"\u0130", "i\u0307", "i\u0307"},                             // F/unconditional, never T
      {"I", "i", "i"},                                              // the Turkic T mapping is not used
      {"\u212a", "k", "k"},                                         // Kelvin sign
      {"\u00b5", "\u03bc", "\u00b5"},                               // micro sign
      {"\u03a3\u03c2", "\u03c3\u03c3", "\u03c3\u03c2"},             // no final-sigma context
      {"\uab70\uabbf", "\u13a0\u13ef", "\uab70\uabbf"},             // Cherokee small to capital
      {"\u13a0", "\u13a0", "\uab70"},
      {"\ufb03", "ffi", "\ufb03"},                                  // three code points
      {"\u1c90", "\u1c90", "\u10d0"},                               // Mtavruli: case only after 10.0
      {"\ua7b8", "\ua7b8", "\ua7b9"},
      {"\U00010570", "\U00010570", "\U00010597"},                   // Vithkuqi
      {"\U00016e40", "\U00016e40", "\U00016e60"},                   // Medefaidrin
      {"\U00010400", "\U00010428", "\U00010428"},                   // Deseret, four-byte forms
      {"\u00c0\u00ff\u0178", "\u00e0\u00ff\u00ff", "\u00e0\u00ff\u00ff"},
      {"A\xff" "B\xc3", "a\xff" "b\xc3", "a\xff" "b\xc3"},          // invalid bytes stay
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(fold_identity_case(c.input), c.folded);
    EXPECT_EQ(lower_case_text(c.input), c.lowered);
    EXPECT_EQ(lower_case_text_size(c.input), std::string(c.lowered).size());
  }
}

TEST(CaseTablesTest, CodePointMappingsCarryTheirLength) {
  MappedChars ffi = identity_case_fold(0xFB03);
  ASSERT_EQ(ffi.size, 3);
  EXPECT_EQ(ffi.chars[0], U'f');
  EXPECT_EQ(ffi.chars[2], U'i');
  MappedChars unchanged = default_lower_case(0x10FFFF);
  ASSERT_EQ(unchanged.size, 1);
  EXPECT_EQ(unchanged.chars[0], 0x10FFFFu);
}

// Lookups are binary searches: a table out of order or with a repeated code
// point would silently miss mappings.
TEST(CaseTablesTest, GeneratedTablesAreStrictlyAscending) {
  using unicode_data::CaseMappingEntry;
  const std::span<const CaseMappingEntry> tables[] = {
      {unicode_data::kIdentityFolding, unicode_data::kIdentityFolding_size},
      {unicode_data::kLowerCase, unicode_data::kLowerCase_size},
  };
  for (auto table : tables) {
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 0; i < table.size(); ++i) {
      EXPECT_GE(table[i].size, 1);
      EXPECT_LE(table[i].size, 3);
      if (i > 0) {
        EXPECT_LT(table[i - 1].from, table[i].from) << i;
      }
    }
  }
}

}  // namespace
}  // namespace sarvel
