// Closed word sets: each enum has one table of its words, from which it is
// read (by name, or as an object of one key whose value is null) and
// written back. The shared plot-document enums are declared here; other
// modules add their own by specialising EnumWords.
//
//   enum class SourceKind : std::uint8_t { Project, Schematic, ... };
//   template <> struct json::EnumWords<SourceKind> {
//     static constexpr std::array<std::string_view, 6> words = {"project", ...};
//   };
//   ... json::required("kind", &SourceBundleSource::kind, json::enum_reader<SourceKind>) ...
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "contracts/json/messages.h"
#include "contracts/json/text_reader.h"
#include "contracts/json/value.h"

namespace sarvel::json {

// Specialise with `static constexpr std::array<std::string_view, N> words`,
// in the order of the enum's values (numbered from 0).
template <class E>
struct EnumWords;

// The generic rule over a word list: the position of the matched word.
Read<std::size_t> match_enum_word(std::string_view name, std::span<const std::string_view> words);
// Works on a plain index and a word span, so one compiled body serves every enum; the templates
// below add only the table and the cast. The origin affects how a number is treated and named in
// the failure.
Read<std::size_t> read_enum_index(Value v, Origin origin, std::span<const std::string_view> words);
// The same two accepted forms read straight from request text. A word that matches nothing fails
// with an offset, which the overload above does not set.
Read<std::size_t> read_enum_index(TextReader& in, std::span<const std::string_view> words);

// Takes a bare name, so the object form does not apply here. The cast holds because a matched
// index lies inside the table and the enumerators count from 0: "DASH" is found at 2, which is
// PlotterLineStyle::Dash.
template <class E>
Read<E> match_enum_name(std::string_view name) {
  auto i = match_enum_word(name, EnumWords<E>::words);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<E>(*i);
}

// The inverse of match_enum_name. The index is not checked, so the value must be a declared
// enumerator; one made by casting a larger number would read past the table. The returned view
// points into a static table and stays valid for the whole run.
template <class E>
constexpr std::string_view enum_word(E value) {
  return EnumWords<E>::words[static_cast<std::size_t>(value)];
}

// A stateless adapter that offers both input paths under one name, so the same constant serves
// parsed values and request text. The enum needs an EnumWords specialisation, or the first use of
// read does not compile.
template <class E>
struct EnumReader {
  using value_type = E;
  // On failure the message passes through unchanged; only the index is turned into the enum.
  Read<E> read(Value v, Origin origin) const {
    auto i = read_enum_index(v, origin, EnumWords<E>::words);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
  // The error keeps the offset set while reading, which a caller needs to report line and column.
  Read<E> read(TextReader& in) const {
    auto i = read_enum_index(in, EnumWords<E>::words);
    if (!i) return std::unexpected(std::move(i.error()));
    return static_cast<E>(*i);
  }
};
template <class E>
inline constexpr EnumReader<E> enum_reader{};

// ---- The shared plot-document enums ----

enum class PlotterFillType : std::uint8_t {
  // The position of an enumerator is its index into the word table further down, so both lists
  // must change together: FilledWithColor is 3 and must stay beside "FILLED_WITH_COLOR" at index
  // 3.
  NoFill, FilledShape, FilledWithBgBodycolor, FilledWithColor, Hatch, ReverseHatch, CrossHatch
};
// Default is a word of its own, written as "DEFAULT"; it does not stand for a key that is absent.
enum class PlotterLineStyle : std::uint8_t { Default, Solid, Dash, Dot, DashDot, DashDotDot };
enum class PlotterDrillRole : std::uint8_t { PadDrill, NpthHole, ViaDrill, ViaMaskDrill };
enum class PlotterApertureRole : std::uint8_t { ViaAperture, ViaMaskOpening };
enum class TextHAlign : std::uint8_t { Left, Center, Right };
enum class TextVAlign : std::uint8_t { Top, Center, Bottom };
enum class TextRenderCacheCoordinateSpace : std::uint8_t { Board, FootprintLocal };
enum class TextRenderCacheSource : std::uint8_t { ExistingFileCache, PythonGeneratedCache, NativeGeneratedCache };
// True is 0 and False is 1, following the table, so casting this enum to bool gives the opposite
// of its word. It holds the strings "true" and "false"; a JSON boolean is refused by the reader as
// an invalid type.
enum class BoardStringBool : std::uint8_t { True, False };
enum class BoardFootprintDataRef : std::uint8_t {
  Property, FpText, FpTextBox, FpLine, FpArc, FpCircle, FpRect, FpPoly
};
// Stored as one byte like the others, and numbered by position: BoardOutline is 6, the index of
// "board-outline".
enum class BoardFootprintLayerRole : std::uint8_t {
  Copper, Silkscreen, Soldermask, Paste, Fab, Courtyard, BoardOutline, Drill, User, Other
};

template <>
struct EnumWords<PlotterFillType> {
  // The length is written out, so a surplus word stops the build. A word too few would still
  // compile and leave an empty view at the end, which an empty name would then match; keep the
  // number equal to the count of enumerators.
  static constexpr std::array<std::string_view, 7> words = {
      "NO_FILL", "FILLED_SHAPE", "FILLED_WITH_BG_BODYCOLOR", "FILLED_WITH_COLOR", "HATCH", "REVERSE_HATCH",
      "CROSS_HATCH"};
};
template <>
struct EnumWords<PlotterLineStyle> {
  // The layout runs across the rows: "DOT" is index 3 and "DASH_DOT" index 4.
  static constexpr std::array<std::string_view, 6> words = {"DEFAULT", "SOLID",    "DASH",
                                                            "DOT",     "DASH_DOT", "DASH_DOT_DOT"};
};
template <>
struct EnumWords<PlotterDrillRole> {
  // These words are lower case while the two tables above use capitals, and matching does not fold
  // case, so "PAD_DRILL" is refused.
  static constexpr std::array<std::string_view, 4> words = {"pad_drill", "npth_hole", "via_drill", "via_mask_drill"};
};
template <>
struct EnumWords<PlotterApertureRole> {
  static constexpr std::array<std::string_view, 2> words = {"via_aperture", "via_mask_opening"};
};
template <>
struct EnumWords<TextHAlign> {
  // The full prefixed word is what is matched and written; "LEFT" alone is unknown.
  static constexpr std::array<std::string_view, 3> words = {"GR_TEXT_H_ALIGN_LEFT", "GR_TEXT_H_ALIGN_CENTER",
                                                            "GR_TEXT_H_ALIGN_RIGHT"};
};
template <>
struct EnumWords<TextVAlign> {
  static constexpr std::array<std::string_view, 3> words = {"GR_TEXT_V_ALIGN_TOP", "GR_TEXT_V_ALIGN_CENTER",
                                                            "GR_TEXT_V_ALIGN_BOTTOM"};
};
template <>
struct EnumWords<TextRenderCacheCoordinateSpace> {
  static constexpr std::array<std::string_view, 2> words = {"board", "footprint_local"};
};
template <>
struct EnumWords<TextRenderCacheSource> {
  static constexpr std::array<std::string_view, 3> words = {"existing_file_cache", "python_generated_cache",
                                                            "native_generated_cache"};
};
template <>
struct EnumWords<BoardStringBool> {
  // The order sets the numbering, so "true" comes first and maps to 0.
  static constexpr std::array<std::string_view, 2> words = {"true", "false"};
};
template <>
struct EnumWords<BoardFootprintDataRef> {
  static constexpr std::array<std::string_view, 8> words = {"property", "fp_text", "fp_text_box", "fp_line",
                                                            "fp_arc",   "fp_circle", "fp_rect",   "fp_poly"};
};
template <>
struct EnumWords<BoardFootprintLayerRole> {
  // "board-outline" has a hyphen, unlike the underscores in the other tables; "board_outline" does
  // not match.
  static constexpr std::array<std::string_view, 10> words = {"copper",    "silkscreen",    "soldermask", "paste",
                                                             "fab",       "courtyard",     "board-outline",
                                                             "drill",     "user",          "other"};
};

// Readers and matchers by their names.
inline constexpr EnumReader<PlotterFillType> fill_type_reader{};
// Each named reader has the same type as enum_reader for that enum, so either can be used in a
// field table.
inline constexpr EnumReader<PlotterLineStyle> line_style_reader{};
inline constexpr EnumReader<PlotterDrillRole> drill_role_reader{};
inline constexpr EnumReader<PlotterApertureRole> aperture_role_reader{};
inline constexpr EnumReader<TextHAlign> text_h_align_reader{};
inline constexpr EnumReader<TextVAlign> text_v_align_reader{};
inline constexpr EnumReader<TextRenderCacheCoordinateSpace> text_render_cache_coordinate_space_reader{};
inline constexpr EnumReader<TextRenderCacheSource> text_render_cache_source_reader{};
inline constexpr EnumReader<BoardStringBool> board_string_bool_reader{};
inline constexpr EnumReader<BoardFootprintDataRef> board_footprint_data_ref_reader{};
inline constexpr EnumReader<BoardFootprintLayerRole> board_footprint_layer_role_reader{};

// The matchers take a name already extracted from its input. Their errors carry no offset, since
// no reader position is known here.
inline Read<PlotterFillType> match_plotter_fill_type_name(std::string_view n) { return match_enum_name<PlotterFillType>(n); }
inline Read<PlotterLineStyle> match_plotter_line_style_name(std::string_view n) { return match_enum_name<PlotterLineStyle>(n); }
inline Read<PlotterDrillRole> match_plotter_drill_role_name(std::string_view n) { return match_enum_name<PlotterDrillRole>(n); }
inline Read<PlotterApertureRole> match_plotter_aperture_role_name(std::string_view n) {
  return match_enum_name<PlotterApertureRole>(n);
}
inline Read<TextHAlign> match_text_h_align_name(std::string_view n) { return match_enum_name<TextHAlign>(n); }
inline Read<TextVAlign> match_text_v_align_name(std::string_view n) { return match_enum_name<TextVAlign>(n); }
inline Read<TextRenderCacheCoordinateSpace> match_text_render_cache_coordinate_space_name(std::string_view n) {
  return match_enum_name<TextRenderCacheCoordinateSpace>(n);
}
inline Read<TextRenderCacheSource> match_text_render_cache_source_name(std::string_view n) {
  return match_enum_name<TextRenderCacheSource>(n);
}
// Only the exact lower-case words match; "True" or "1" gives an unknown-variant error.
inline Read<BoardStringBool> match_board_string_bool_name(std::string_view n) { return match_enum_name<BoardStringBool>(n); }
inline Read<BoardFootprintDataRef> match_board_footprint_data_ref_name(std::string_view n) {
  return match_enum_name<BoardFootprintDataRef>(n);
}
inline Read<BoardFootprintLayerRole> match_board_footprint_layer_role_name(std::string_view n) {
  return match_enum_name<BoardFootprintLayerRole>(n);
}

// Writers: append the value's word.
inline void write_fill_type(PlotterFillType v, std::string& out) { out.append(enum_word(v)); }
// The writers add no quotes or separators and keep what out already holds, so surrounding syntax
// is up to the caller. As in enum_word, the value must be a declared enumerator.
inline void write_line_style(PlotterLineStyle v, std::string& out) { out.append(enum_word(v)); }
inline void write_drill_role(PlotterDrillRole v, std::string& out) { out.append(enum_word(v)); }
inline void write_text_h_align(TextHAlign v, std::string& out) { out.append(enum_word(v)); }
inline void write_text_v_align(TextVAlign v, std::string& out) { out.append(enum_word(v)); }
inline void write_board_footprint_data_ref(BoardFootprintDataRef v, std::string& out) { out.append(enum_word(v)); }
inline void write_board_footprint_layer_role(BoardFootprintLayerRole v, std::string& out) {
  out.append(enum_word(v));
}

}  // namespace sarvel::json
