// The driver the symbol and footprint families share, each family a table of its contract,
// selector checks and views; also the strict footprint selector and the result-size estimate.
#include "svg/families/plot_render.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "contracts/plot_contracts/footprint_plot_contract.h"
#include "contracts/plot_contracts/symbol_plot_contract.h"
#include "svg/drawing/counting.h"
#include "svg/drawing/emit.h"
#include "svg/drawing/header.h"
#include "svg/drawing/normalize.h"
#include "svg/drawing/record_group.h"
#include "svg/drawing/roles.h"
#include "svg/drawing/scratch_arena.h"
#include "svg/families/bounds.h"
#include "svg/output/format.h"
#include "svg/output/sink.h"

namespace sarvel::svg {

// Renders symbol and footprint documents through one driver, render_plot_document, steered by a
// PlotFamily table of functions. A document passes its contract and selector checks and the
// counting passes, is walked for its viewport, and is then streamed into a sink record by record.
// Operations are normalised afresh in each walk instead of being kept, which bounds the memory in
// use. finish_render closes the sink, joins the counted work with the sink's own and refuses an
// oversized result before it fills the output.
SvgResult<SvgRenderOutput> finish_render(SvgSink&& sink, std::string_view code, std::string_view document_id,
                                         std::uint64_t records, const RenderWork& work, std::uint64_t block_depth,
                                         ResolvedViewport viewport, const EffectiveRenderLimits& limits) {
  auto finished = finish_svg_sink(std::move(sink));
  if (!finished) return std::unexpected(std::move(finished.error()));
  auto render_work = checked_add_counter(work.render_work, finished->render_work, "render work");
  if (!render_work) return std::unexpected(std::move(render_work.error()));
  // Measured while the SVG is still in `finished`, because the text is moved out below.
  auto result_bytes = estimate_result_size(code, document_id, finished->svg);
  if (!result_bytes) return std::unexpected(std::move(result_bytes.error()));
  // A result of exactly the limit passes.
  if (*result_bytes > limits.max_result_bytes) return std::unexpected(limit_exceeded_error("result bytes"));

  SvgRenderOutput out;
  out.viewport = std::move(viewport);
  out.document_id = std::string(document_id);
  // Has to be read before the move on the next line, which leaves the source string's content
  // unspecified.
  out.svg_bytes = finished->svg.size();
  out.svg = std::move(finished->svg);
  out.source_kind = std::string(code);
  out.max_result_bytes = limits.max_result_bytes;
  out.records = records;
  out.operations = work.totals.operations;
  out.points = work.totals.points;
  out.text_bytes = work.totals.text_bytes;
  out.image_bytes = work.totals.image_bytes;
  out.block_depth = block_depth;
  out.svg_elements = finished->element_count;
  out.render_work = *render_work;
  out.result_bytes = *result_bytes;
  out.bounds_work = work.bounds_work;
  return out;
}

namespace {

// What sets one family of plot documents apart; everything else is the
// common driver below.
template <class Document, class Record>
struct PlotFamily {
  // Selects the default role of the records and is also reported as the output's source kind.
  std::string_view code;
  std::string_view contract_prefix;
  std::expected<void, ContractError> (*contract)(const Document&);
  // Either runs before any counting or between the two counting passes.
  SvgStatus (*selector_before_counting)(const Document&, const SvgContext&);
  // A null pointer in either selector slot means no check at that point.
  SvgStatus (*selector_between_passes)(const Document&, const SvgContext&);
  // The view's operations pointer must not be null; the driver dereferences it without asking.
  RecordGroupView (*view)(const Record&);
  SvgResult<ResolvedViewport> (*viewport)(const Document&, const ViewportMode&, const SvgContext&);
};

// The order matters: the contract comes first so that later steps read a document that passed it,
// and counting comes before the viewport walk and the output, so that a document over its limits
// costs little.
template <class Document, class Record>
SvgResult<SvgRenderOutput> render_plot_document(const PlotFamily<Document, Record>& family, const Document& document,
                                                const ViewportMode& mode, const SvgContext& context,
                                                const EffectiveRenderLimits& limits) {
  if (auto c = family.contract(document); !c) {
    std::string m(family.contract_prefix);
    m += c.error().display();
    return std::unexpected(SvgError{SvgErrorKind::InvalidDocument, std::move(m)});
  }
  if (family.selector_before_counting) SVG_TRY(family.selector_before_counting(document, context));

  // The return type is spelled out because plain deduction would copy the whole list. The
  // reference stays valid after the temporary view is gone, since the view only points into the
  // record.
  auto ops_of = [&](const Record& r) -> const plot::PlotterOperationList& { return *family.view(r).operations; };
  auto between = [&]() -> SvgStatus {
    return family.selector_between_passes ? family.selector_between_passes(document, context) : SvgStatus{};
  };
  // An arena keeps its largest block, so the counting passes' one goes
  // before the viewport's walk normalises again: one long point list would
  // otherwise be held normalised twice beside the typed one.
  auto work = [&] {
    ScratchArena counting;
    return run_counting_passes(document.records, ops_of, limits, counting, between);
  }();
  if (!work) return std::unexpected(std::move(work.error()));

  auto viewport = family.viewport(document, mode, context);
  if (!viewport) return std::unexpected(std::move(viewport.error()));

  // The checks above keep the document's work within max_render_work.
  SvgSink sink = create_svg_sink(limits.max_svg_bytes, limits.max_svg_elements, limits.max_render_work - work->render_work);
  // The header carries the view box, so the viewport must be complete before the first byte is
  // written.
  SVG_TRY(write_svg_header(sink, viewport->view_box, context));
  // One counter serves all records: its depth runs on from record to record and is judged after
  // the last one.
  BlockDepthCounter counter{0, 0, limits.max_block_depth};
  ScratchArena arena;
  for (const Record& record : document.records) {
    const RecordGroupView view = family.view(record);
    // Opens the group that the "</g>" after the operations closes; an early return between them
    // abandons the sink, so no half-open output gets out.
    SVG_TRY(open_record_group(sink, RecordGroup{view.uuid, view.kind, view.object_id, std::nullopt},
                              context.suppress_group_metadata));
    const OperationScope scope{std::nullopt, std::nullopt, {}, record_default_role(family.code, view.kind),
                               PinText::Unset};
    for (const plot::PlotterOperation& op : *view.operations) {
      {
        // The inner braces destroy the normalised operation before the arena is reset, as its
        // point lists may lie in that memory.
        const RenderOperation normal = normalize_plotter_operation(op, &arena);
        SVG_TRY(write_render_operation(normal, sink, context, scope, counter));
      }
      arena.reset();
    }
    SVG_TRY(write_svg_text(sink, "</g>\n"));
  }
  // Blocks still open after the last record fail the render, even though the text was already
  // written to the sink.
  if (counter.open_depth != 0) return std::unexpected(unbalanced_block_error(kUnclosedDocumentBlock));
  SVG_TRY(write_svg_text(sink, kSvgTrailer));

  return finish_render(std::move(sink), family.code, document.document_id, document.records.size(), *work,
                       counter.deepest_depth, std::move(*viewport), limits);
}

// Refuses every selection except all layers, whatever the document holds, so it can run ahead of
// the counting.
SvgStatus check_symbol_selector(const SymbolPlotDocumentA0&, const SvgContext& context) {
  if (context.layer_selection.selects_all()) return {};
  return std::unexpected(
      SvgError{SvgErrorKind::UnsupportedSelector, "symbol rendering does not accept PCB layer selectors"});
}

const PlotFamily<SymbolPlotDocumentA0, SymbolPlotRecord> kSymbolFamily{
    "SYM",
    "invalid symbol plot document: ",
    validate_symbol_plot_document,
    check_symbol_selector,
    nullptr,
    symbol_record_view,
    compute_symbol_viewport,
};

// The selector sits in the second slot because it normalises the operations to learn their layers;
// the first counting pass has then already gone over the document.
const PlotFamily<FootprintPlotDocumentA0, FootprintPlotRecord> kFootprintFamily{
    "MOD",
    "invalid footprint plot document: ",
    validate_footprint_plot_document,
    nullptr,
    check_strict_footprint_selector,
    footprint_record_view,
    compute_footprint_viewport,
};

}  // namespace

// Borrows from the record, including the address of its operation list, so the record must outlive
// the view.
RecordGroupView symbol_record_view(const SymbolPlotRecord& record) {
  return std::visit(
      [](const auto& r) { return RecordGroupView{r.uuid, r.kind, r.object_id, &r.operations}; }, record);
}

RecordGroupView footprint_record_view(const FootprintPlotRecord& record) {
  return RecordGroupView{record.uuid, record.kind, record.object_id, &record.operations};
}

SvgResult<SvgRenderOutput> render_symbol_document(const SymbolPlotDocumentA0& document, const ViewportMode& viewport,
                                                  const SvgContext& context, const EffectiveRenderLimits& limits) {
  return render_plot_document(kSymbolFamily, document, viewport, context, limits);
}

SvgResult<SvgRenderOutput> render_footprint_document(const FootprintPlotDocumentA0& document,
                                                     const ViewportMode& viewport, const SvgContext& context,
                                                     const EffectiveRenderLimits& limits) {
  return render_plot_document(kFootprintFamily, document, viewport, context, limits);
}

namespace {

// Document is deduced from the `render` argument, so the function passed in also decides which
// alternative is looked for.
template <class Document>
SvgResult<SvgRenderOutput> drive(const TypedPlotDocument& typed, const ViewportMode& viewport,
                                 const SvgContext& context, const EffectiveRenderLimits& limits,
                                 SvgResult<SvgRenderOutput> (*render)(const Document&, const ViewportMode&,
                                                                      const SvgContext&, const EffectiveRenderLimits&)) {
  // Gives null on a mismatch instead of throwing, and the mismatch becomes an ordinary error.
  const Document* document = std::get_if<Document>(&typed);
  if (document == nullptr)
    return std::unexpected(SvgError{SvgErrorKind::Other, "plot document does not match its family's driver"});
  return render(*document, viewport, context, limits);
}

}  // namespace

SvgResult<SvgRenderOutput> drive_symbol_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                 const SvgContext& context, const EffectiveRenderLimits& limits) {
  return drive(document, viewport, context, limits, render_symbol_document);
}

SvgResult<SvgRenderOutput> drive_footprint_document(const TypedPlotDocument& document, const ViewportMode& viewport,
                                                    const SvgContext& context, const EffectiveRenderLimits& limits) {
  return drive(document, viewport, context, limits, render_footprint_document);
}

// Gathers the layers of all operations, then asks that each pattern match at least one. If the
// operations name only F.Cu, a strict selection that also contains an Unlayered pattern fails,
// since none lacks a layer. Without patterns or without the strict flag there is nothing to check.
SvgStatus check_strict_footprint_selector(const FootprintPlotDocumentA0& document, const SvgContext& context) {
  const auto& patterns = context.layer_selection.patterns;
  if (!patterns || !context.strict_layer_selection) return {};
  // Views into the typed document, which the normalised operations borrow from.
  std::vector<std::string_view> represented;
  bool any_unlayered = false;
  ScratchArena arena;
  for (const FootprintPlotRecord& record : document.records) {
    for (const plot::PlotterOperation& op : record.operations) {
      {
        // The normalised operation is a temporary that ends with this statement, and `layers` ends
        // at the brace, so neither is around when the arena is reset.
        const OperationLayers layers = collect_operation_layers(normalize_plotter_operation(op, &arena));
        if (layers.layer) represented.push_back(*layers.layer);
        represented.insert(represented.end(), layers.layers.begin(), layers.layers.end());
        // An operation counts as unlayered only when it has neither a single layer nor a list.
        if (!layers.layer && layers.layers.empty()) any_unlayered = true;
      }
      arena.reset();
    }
  }
  // The first pattern without a match decides the error text; an empty pattern list passes.
  for (const LayerPattern& pattern : *patterns) {
    const bool satisfied =
        pattern.kind == LayerPattern::Kind::Unlayered
            ? any_unlayered
            : std::any_of(represented.begin(), represented.end(),
                          [&](std::string_view layer) { return pattern.matches(layer); });
    if (!satisfied) {
      std::string m = "strict footprint layer selector ";
      m += format_layer_pattern(pattern);
      m += " matches no represented layer";
      return std::unexpected(SvgError{SvgErrorKind::UnsupportedSelector, std::move(m)});
    }
  }
  return {};
}

std::uint64_t json_string_length(std::string_view text) {
  // Every byte counts one, lead and continuation bytes alike; a quote or a
  // backslash one more, a named control ("\n") one more, any other control
  // ("\u0001") five more. Sixteen bytes at a time, their extras summed
  // across the lanes as they come.
  std::uint64_t n = 2 + text.size();
  // Shared by both loops: the vector loop stops with fewer than sixteen bytes left and the scalar
  // loop goes on from there. A quote, a newline and byte 0x01 after an "a" make 2 + 4 + 1 + 1 + 5
  // = 13.
  std::size_t i = 0;
  __m128i sums = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i five = _mm_set1_epi8(5);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    auto eq = [&](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    // SSE2 compares bytes only as signed, which would take 0x80 and above for small values. The
    // unsigned maximum with 0x1F equals 0x1F just for bytes up to 0x1F.
    const __m128i control = _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(0x1F)), _mm_set1_epi8(0x1F));
    const __m128i named =
        _mm_or_si128(_mm_or_si128(eq('\b'), eq('\t')), _mm_or_si128(_mm_or_si128(eq('\n'), eq('\f')), eq('\r')));
    const __m128i one_more = _mm_or_si128(_mm_or_si128(eq('"'), eq('\\')), named);
    // No byte is in both masks, as named controls are removed from the five-extra group, so OR
    // works as addition.
    const __m128i extra =
        _mm_or_si128(_mm_and_si128(one_more, one), _mm_and_si128(_mm_andnot_si128(named, control), five));
    // Adds the bytes of each half into a 64-bit lane, at most 40 per half and step, so the byte
    // lanes have no chance to overflow.
    sums = _mm_add_epi64(sums, _mm_sad_epu8(extra, _mm_setzero_si128()));
  }
  // Joins the low and the high lane into one total.
  n += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  for (; i < text.size(); ++i) {
    // Without the unsigned type a byte from 0x80 up could be negative and pass for a control
    // character.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool named = c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
    n += (c == '"' || c == '\\') ? 1 : c < 0x20 ? (named ? 1 : 5) : 0;
  }
  return n;
}

// Adds up the length of the result as a compact JSON object without building it, so the limit can
// be checked without a second copy of the SVG.
SvgResult<std::uint64_t> estimate_result_size(std::string_view source_kind, std::string_view document_id,
                                              std::string_view svg) {
  // Kept in a named string because the table below holds only a view of it.
  const std::string svg_bytes = format_unsigned(svg.size());
  const std::string_view digest_placeholder(
      "0000000000000000000000000000000000000000000000000000000000000000");
  // Only the lengths of these pairs enter the sum, so their order does not affect it.
  const std::array<std::pair<std::string_view, std::string_view>, 9> members = {{
      {"document_id", document_id},
      {"engine_version", "2026.9.1"},
      {"profile", "plotter-base-a0"},
      {"source_kind", source_kind},
      {"svg_bytes", svg_bytes},
      {"svg_sha256", digest_placeholder},
      {"svg_utf8", svg},
      {"type", "sarvel.native.svg.result"},
      {"version", "a0"},
  }};
  // Starts with the two braces. A document_id of "abc" then adds 13 for its key, 1 for the colon
  // and 5 for the value, which makes 21.
  std::uint64_t size = 2;
  bool first = true;
  for (const auto& [key, value] : members) {
    // A comma goes before each member but the first.
    const std::uint64_t parts[] = {first ? 0u : 1u, json_string_length(key), 1, json_string_length(value)};
    first = false;
    for (std::uint64_t part : parts) {
      // A sum that would overflow becomes an error here instead of wrapping to a small size that
      // passes the limit.
      auto sum = checked_add_counter(size, part, "result bytes");
      if (!sum) return std::unexpected(std::move(sum.error()));
      size = *sum;
    }
  }
  return size;
}

}  // namespace sarvel::svg
