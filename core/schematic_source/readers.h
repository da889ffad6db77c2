// The readers that parse_schematic_source runs over the forms selected from
// one schematic text. Each takes the whole text, the source path, the
// selected forms of the root projection and the limits; every error carries
// the source path.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/core_error.h"
#include "core/schematic_source/bus_alias.h"
#include "core/schematic_source/connectivity_objects.h"
#include "core/schematic_source/form_helpers.h"
#include "core/schematic_source/legacy_instances.h"
#include "core/schematic_source/sheets.h"
#include "core/schematic_source/symbols/library_symbol.h"
#include "core/schematic_source/title_block.h"
#include "core/stage_limits.h"

namespace sarvel {

// The selector of the root projection, in whose tree the place of each of
// its forms names the form's head path.
const sexpr::CompiledSelector& compiled_root_selector();

// Fills an empty slot with the form's single scalar; a filled slot is a
// "duplicate {head} form" error, a form without a scalar "{head} form is
// missing its value".
std::expected<void, CoreError> read_unique_scalar(std::optional<std::string>& slot, const TokenText& text,
                                                  const TokenForm& form, std::string_view source_path,
                                                  std::uint64_t max_string_bytes);

// Page-instance entries and path bytes of one file so far.
struct SheetPageInstanceTotals {
  std::uint64_t count = 0;
  std::uint64_t path_bytes = 0;
};

// The (path, page) entries of an instances or sheet_instances form, at any
// depth inside it; `totals` bound the whole file.
std::expected<SheetPageInstances, CoreError> read_sheet_page_instances(
    const TokenText& text, const TokenForm& form, std::string_view source_path,
    std::uint64_t max_sheet_page_instances, std::uint64_t max_sheet_page_instance_path_bytes,
    SheetPageInstanceTotals& totals);
std::expected<SheetPageInstances, CoreError> read_sheet_page_instances(
    std::string_view text, const sexpr::ProjectedForm& form, std::string_view source_path,
    std::uint64_t max_sheet_page_instances, std::uint64_t max_sheet_page_instance_path_bytes,
    SheetPageInstanceTotals& totals);

// The sheet reader of the root reader's main pass: `begin` for a depth-1
// sheet form, `read_child` for each depth-2 form inside it.
class SheetReader {
 public:
  SheetReader(const TokenText& text, std::string_view source_path, const SchematicSourceLimits& limits,
              SheetPageInstanceTotals& totals);

  std::expected<void, CoreError> begin(std::vector<SchematicSheet>& sheets);
  std::expected<void, CoreError> read_child(SchematicSheet& sheet, const TokenForm& child);
  // After the last child of the file's last sheet.
  void finish(std::vector<SchematicSheet>& sheets);

 private:
  struct SeenMarks {
    bool uuid = false;
    bool name = false;
    bool file = false;
    bool in_bom = false;
    bool on_board = false;
    bool dnp = false;
    bool exclude_from_sim = false;
  };

  std::expected<void, CoreError> read_flag(bool& flag, bool& seen, const TokenForm& child);
  std::expected<SheetPin, CoreError> read_pin(const TokenForm& child);

  TokenText text_;
  std::string_view source_path_;
  const SchematicSourceLimits& limits_;
  SheetPageInstanceTotals& totals_;
  // The sheet being read keeps its property texts here, end to end, and
  // their lengths (name, value); its properties view them once it is read.
  void finish_properties(SchematicSheet& sheet);

  SeenMarks seen_;
  std::uint64_t property_count_ = 0;
  std::string property_texts_;
  std::vector<std::pair<std::size_t, std::size_t>> property_sizes_;
};

// Absent when the file has no top-level title_block form.
std::expected<std::optional<SchematicTitleBlock>, CoreError> parse_title_block(
    const TokenText& text, SelectedForms forms, std::string_view source_path, const SchematicSourceLimits& limits);

// Fills an empty slot with the form's single scalar when it has one; a
// filled slot leaves the form unread.
std::expected<void, CoreError> read_first_form_text(std::optional<std::string>& slot, const TokenText& text,
                                                    const TokenForm& form, std::string_view source_path,
                                                    std::uint64_t max_string_bytes);

std::expected<std::vector<SchematicBusAlias>, CoreError> parse_bus_alias(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits);

std::expected<ConnectivityObjects, CoreError> parse_connectivity_objects(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits);

// Ok while `count` is below `limit`; else "schematic {kind} count exceeds its limit".
std::expected<void, CoreError> check_object_count(std::uint64_t count, std::uint64_t limit,
                                                  std::string_view source_path, std::string_view kind);

// Adds `points` to the sheet's running count, then checks it.
std::expected<void, CoreError> charge_connectivity_points(std::uint64_t& count, std::uint64_t points,
                                                          std::string_view source_path,
                                                          std::uint64_t max_connectivity_points);

// The embedded library symbols of the first lib_symbols form; empty without one.
std::expected<std::vector<LibrarySymbol>, CoreError> parse_library_symbol(const TokenText& text,
                                                                          std::string_view source_path,
                                                                          SelectedForms forms,
                                                                          const SchematicSourceLimits& limits);

// True exactly for "1", "true" and "yes".
bool is_true_text(std::string_view text);

// The text when it is exactly "local" or "global".
std::optional<std::string_view> read_power_scope(std::optional<std::string_view> scalar);

// Unit and body style from a sub-symbol name such as R_1_1; (1, 0) when the
// name has no two well-formed numbers after its last two "_".
struct UnitNumbers {
  std::int64_t unit = 1;
  std::int64_t body_style = 0;

  friend bool operator==(const UnitNumbers&, const UnitNumbers&) = default;
};
UnitNumbers unit_numbers_from_name(std::string_view name);

// Absent gives 0; otherwise a signed decimal integer or an error.
std::expected<std::int64_t, CoreError> parse_pin_angle(const std::optional<std::string>& text,
                                                       std::string_view source_path);

// Whether a length text is written as a zero (0, -0.00, 0e5 ...).
bool is_zero_text(std::string_view text);

// 1.27 when absent, not-a-number when the text is not a decimal number.
double parse_text_size(const std::optional<std::string>& text);

// The records of the symbol_instances block and the block of texts they view.
struct LegacyInstances {
  std::vector<LegacySymbolInstance> records;
  std::shared_ptr<const std::string> texts;
};
std::expected<LegacyInstances, CoreError> parse_legacy_symbol_instances(const TokenText& text,
                                                                        std::string_view source_path,
                                                                        SelectedForms forms,
                                                                        const SchematicSourceLimits& limits);

}  // namespace sarvel
