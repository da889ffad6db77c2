// The data attributes of footprint children and pad blocks, each list written straight in
// ascending name order, and a child's drawing wrapped in its MetadataGroup.
#include "svg/families/board_attributes.h"

#include <string>

#include "svg/drawing/normalize.h"

namespace sarvel::svg {

namespace {

template <class E>
std::string word(E value) {
  return std::string(json::enum_word(value));
}

// Adds the pair unconditionally, so an empty value still yields an entry. Both strings are copied,
// and the list does not borrow from the operation.
void add(AttributeList& out, std::string_view name, std::string_view value) {
  out.emplace_back(std::string(name), std::string(value));
}

// An absent value adds no entry at all, which leaves the order of the others intact. The test is
// for presence, so a number that is present and 0 is still written, as "0".
template <class T, class ToText>
void add_present(AttributeList& out, std::string_view name, const T& value, ToText to_text) {
  if (value) out.emplace_back(std::string(name), to_text(*value));
}

std::string text_of(std::string_view v) { return std::string(v); }

AttributeList pad_block_attributes(const plot::BoardFootprintPadBlockAttrs& a) {
  // Already ascending by name; "primitive" is always there and last.
  AttributeList out;
  // Room for the 21 optional entries and "primitive", so the list is allocated once; raise it when
  // adding an attribute.
  out.reserve(22);
  // word is a template and cannot be passed on without naming its enum type; the generic lambda
  // lets each call deduce it.
  auto enum_text = [](auto v) { return word(v); };
  // Nothing sorts the list afterwards, so a new attribute has to be inserted at its place by name.
  // A name that is a prefix of another comes first, as "net-class" does before "net-classes".
  add_present(out, "component", a.component, text_of);
  add_present(out, "component-uid", a.component_uid, text_of);
  add_present(out, "component-uuid", a.component_uuid, text_of);
  add_present(out, "footprint", a.footprint, text_of);
  add_present(out, "hole-diameter-mm", a.hole_diameter_mm, text_of);
  add_present(out, "hole-height-mm", a.hole_height_mm, text_of);
  add_present(out, "hole-kind", a.hole_kind, enum_text);
  add_present(out, "hole-owner", a.hole_owner, text_of);
  add_present(out, "hole-plating", a.hole_plating, enum_text);
  add_present(out, "hole-render", a.hole_render, text_of);
  add_present(out, "hole-width-mm", a.hole_width_mm, text_of);
  add_present(out, "layer-names", a.layer_names, text_of);
  add_present(out, "net", a.net, text_of);
  add_present(out, "net-class", a.net_class, text_of);
  add_present(out, "net-classes", a.net_classes, text_of);
  add_present(out, "net-id", a.net_id, text_of);
  add_present(out, "net-index", a.net_index, text_of);
  add_present(out, "pad-designator", a.pad_designator, text_of);
  add_present(out, "pad-number", a.pad_number, text_of);
  add_present(out, "pad-shape", a.pad_shape, text_of);
  add_present(out, "pad-type", a.pad_type, text_of);
  add(out, "primitive", json::enum_word(a.primitive));
  return out;
}


}  // namespace

// A null pointer means the child has no extra attributes and gives an empty list. Otherwise the
// required fields are always written and the optional ones only when present.
AttributeList build_child_data_attributes(const plot::BoardFootprintChildAttrs* a) {
  AttributeList out;
  if (a == nullptr) return out;
  // Written straight in ascending byte order of the names, which is the
  // order sorting the pairs would give.
  auto enum_text = [](auto v) { return word(v); };
  auto decimal = [](std::uint32_t v) { return std::to_string(v); };
  out.reserve(14);
  add(out, "component", a->component);
  add(out, "component-uid", a->component_uid);
  add(out, "component-uuid", a->component_uuid);
  add(out, "footprint", a->footprint);
  add_present(out, "footprint-graphic-kind", a->footprint_graphic_kind, enum_text);
  // This index is required, so it appears even when it is 0, unlike the sub-operation index below,
  // which may be absent.
  out.emplace_back("footprint-object-index", decimal(a->footprint_object_index));
  add(out, "footprint-primitive", json::enum_word(a->footprint_primitive));
  add_present(out, "footprint-subop-index", a->footprint_subop_index, decimal);
  add_present(out, "footprint-text-role", a->footprint_text_role, enum_text);
  add_present(out, "fp-text-type", a->fp_text_type, text_of);
  add_present(out, "layer-name", a->layer_name, text_of);
  add_present(out, "layer-role", a->layer_role, enum_text);
  add(out, "primitive", json::enum_word(a->primitive));
  add_present(out, "property-name", a->property_name, text_of);
  return out;
}

// Converts one operation at a time and does not pair blocks: a start or end marker becomes its own
// operation, and whoever walks the resulting list has to match them.
RenderOperation build_board_data_attributes(const plot::BoardFootprintOperation& operation,
                                            std::pmr::memory_resource* memory) {
  return std::visit(
      [memory](const auto& op) -> RenderOperation {
        using T = std::decay_t<decltype(op)>;
        if constexpr (std::is_same_v<T, plot::BoardFootprintEndBlockOperation>) {
          return {render::EndBlock{}};
        } else if constexpr (std::is_same_v<T, plot::BoardFootprintStartBlockOperation>) {
          // A block start carries its metadata itself, so it needs no MetadataGroup around it.
          // Without extra attributes the block's list keeps its default.
          render::StartBlock block;
          block.data_ref = json::enum_word(op.data_ref);
          if (op.extra_attrs) block.extra_attrs = pad_block_attributes(*op.extra_attrs);
          block.label = op.label;
          block.data_uuid = op.data_uuid;
          block.object_id = op.object_id;
          return {std::move(block)};
        } else {
          RenderOperation drawn = PlotterNormalizer{memory}(base_operation(op));
          // A child with none of the five metadata fields stays a bare drawing. One is enough to
          // wrap it: a child with just a label gets a group with that label and an empty attribute
          // list.
          if (!op.data_ref && !op.data_uuid && !op.extra_attrs && !op.label && !op.object_id) return drawn;
          render::MetadataGroup group;
          // The pointer borrows from the operation for this call only, since the builder copies
          // the strings it keeps.
          group.attributes = build_child_data_attributes(op.extra_attrs ? &*op.extra_attrs : nullptr);
          if (op.data_ref) group.data_ref = std::string(json::enum_word(*op.data_ref));
          group.label = op.label;
          group.data_uuid = op.data_uuid;
          group.object_id = op.object_id;
          // The group is itself a kind of RenderOperation, so the operation inside it is held
          // through a pointer; a direct member would make the type contain itself. drawn is moved
          // from here and must not be used afterwards.
          group.inner = std::make_unique<RenderOperation>(std::move(drawn));
          return {std::move(group)};
        }
      },
      operation);
}

}  // namespace sarvel::svg
