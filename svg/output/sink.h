// The one writer of SVG text. It holds three budgets (bytes, elements and
// render work at one unit per byte), escapes text for XML and keeps ids
// unique.
//
//   auto sink = create_svg_sink(limits.max_svg_bytes, limits.max_svg_elements, budget);
//   SVG_TRY(count_svg_element(sink));
//   SVG_TRY(write_svg_text(sink, "<g"));
//   SVG_TRY(write_svg_attribute(sink, "data-ref", kind));
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/page_buffer.h"
#include "svg/output/errors.h"
#include "svg/output/id_set.h"

namespace sarvel::svg {

struct SvgSink {
  PageBuffer output;                         // always valid UTF-8
  SvgIdSet used_ids;                         // membership only, never iterated
  std::uint64_t max_svg_bytes = 0;
  std::uint64_t max_svg_elements = 0;
  std::uint64_t render_work_budget = 0;
  std::uint64_t element_count = 0;
  std::uint64_t render_work = 0;
};

struct FinishedSvg {
  PageBuffer svg;
  std::uint64_t element_count = 0;
  std::uint64_t render_work = 0;
};

SvgSink create_svg_sink(std::uint64_t max_svg_bytes, std::uint64_t max_svg_elements,
                        std::uint64_t render_work_budget);

// Appends raw bytes. The work budget is tested before the byte budget.
SvgStatus write_svg_text(SvgSink& sink, std::string_view bytes);

// Counts one element; call it just before the element's start tag.
SvgStatus count_svg_element(SvgSink& sink);

// Checks every character first (XML 1.0 Char; invalid UTF-8 is refused the
// same way) and writes nothing on failure; then writes runs and entities.
SvgStatus write_escaped_xml(SvgSink& sink, std::string_view text);

// ` name="escaped value"`. The name must be made of A-Z, a-z, 0-9, '-',
// '_', '.' and ':'; anything else is refused, since it is written unescaped.
SvgStatus write_svg_attribute(SvgSink& sink, std::string_view name, std::string_view value);

// The id attribute, once per distinct non-empty id; an empty id writes
// nothing.
SvgStatus register_svg_id(SvgSink& sink, std::string_view id);

// Consumes the sink; an empty output is an error.
SvgResult<FinishedSvg> finish_svg_sink(SvgSink&& sink);

// True when `name` may be written as an attribute name.
bool is_safe_attribute_name(std::string_view name);

inline constexpr std::string_view kXmlControlCharacter = "text contains an XML 1.0 control character";

}  // namespace sarvel::svg
