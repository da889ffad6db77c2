/*
 * Turns a definition's labels and sheet pins into one ordered list of net drivers and puts each
 * position into the wire graph. Each driver passes the count limit, then the string budget, then
 * gets its sequence number, and last its point is interned. The list order therefore fixes the
 * sequence numbers, and an error at any step discards the list being collected.
 */
#include "core/schematic_connectivity/label_drivers.h"

#include <algorithm>
#include <array>

#include "core/core_result.h"
#include "core/schematic_source/sheet_pin_key.h"

namespace sarvel {
namespace {

// Indexed by the numeric value of LabelShape, so the order here must follow the enumerators.
constexpr std::array<std::string_view, 9> kSheetPinShapeNames{
    "input", "output", "bidirectional", "tri_state", "passive", "dot", "round", "diamond", "rectangle"};

std::uint8_t label_driver_kind(LabelKind kind) {
  switch (kind) {
    case LabelKind::Local: return kLocalLabelDriver;
    case LabelKind::Global: return kGlobalLabelDriver;
    case LabelKind::Hierarchical: return kHierarchicalLabelDriver;
  }
  // Reached only by a value outside the three enumerators, which is treated as local.
  return kLocalLabelDriver;
}

std::expected<void, CoreError> add_and_intern(ConnectivityContext& context, WireGraph& graph,
                                              std::vector<NetDriver>& drivers, NetDriver driver) {
  // The position is copied out first because the driver is moved away before its point is
  // interned.
  const std::int64_t x = driver.x;
  const std::int64_t y = driver.y;
  SARVEL_TRY(add_label_driver(context, drivers, std::move(driver)));
  auto point = intern_wire_point(graph, x, y, context.limits.max_wire_graph_points, context.source.path);
  if (!point) return std::unexpected(std::move(point.error()));
  return {};
}

}  // namespace

std::string_view sheet_pin_shape_name(LabelShape shape) {
  return kSheetPinShapeNames[static_cast<std::size_t>(shape)];
}

std::expected<void, CoreError> add_label_driver(ConnectivityContext& context, std::vector<NetDriver>& drivers,
                                                NetDriver driver) {
  // Checked before the texts are summed, so a driver past the limit is refused without charging
  // any bytes.
  if (drivers.size() >= context.limits.max_label_drivers) {
    return std::unexpected(
        make_core_error(CoreErrorKind::ResourceLimit, context.source.path, kLabelDriverCountMessage));
  }
  // A label's uuid is also its source key and counts twice: the name "CLK", no shape and a 36-byte
  // uuid charge 3 + 0 + 36 + 36 = 75 bytes.
  auto bytes = sum_string_bytes(context, {driver.name, driver.shape, driver.uuid, driver.source_key});
  if (!bytes) return std::unexpected(std::move(bytes.error()));
  SARVEL_TRY(charge_connectivity_strings(context, *bytes));
  // The size before the append is the new position, so the first driver gets 0.
  driver.sequence = static_cast<std::uint32_t>(drivers.size());
  drivers.push_back(std::move(driver));
  return {};
}

std::expected<std::vector<NetDriver>, CoreError> collect_label_drivers(ConnectivityContext& context,
                                                                       WireGraph& graph) {
  std::vector<NetDriver> drivers;
  {
    // One driver per label and sheet pin, up to the limit that refuses more:
    // a grown list held half as much again beside it.
    std::uint64_t count = context.source.labels.size();
    for (const SchematicSheet& sheet : context.source.sheets) count += sheet.pins.size();
    drivers.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, context.limits.max_label_drivers)));
  }
  // One pass per kind groups the kinds while keeping source order inside each. Labels read as
  // global A, local B, global C are numbered B 0, A 1, C 2.
  for (LabelKind pass : {LabelKind::Local, LabelKind::Global, LabelKind::Hierarchical}) {
    for (const SchematicLabel& label : context.source.labels) {
      if (label.kind != pass) continue;
      const std::uint8_t kind = label_driver_kind(pass);
      // Only hierarchical labels carry their shape. For the others it stays empty and adds nothing
      // to the charge.
      NetDriver driver{
          .name = label.text,
          .shape = pass == LabelKind::Hierarchical ? std::string_view(label.shape) : std::string_view(),
          .uuid = label.uuid,
          .source_key = label.uuid,
          .x = label.at.x,
          .y = label.at.y,
          .kind = kind,
          .rank = driver_rank(kind),
      };
      SARVEL_TRY(add_and_intern(context, graph, drivers, std::move(driver)));
    }
  }
  for (const SchematicSheet& sheet : context.source.sheets) {
    for (const SheetPin& pin : sheet.pins) {
      // The sheet-pin key is made here and owned by no source record, so it goes into the
      // context's texts; the driver holds only a view of it.
      NetDriver driver{
          .name = pin.name,
          .shape = sheet_pin_shape_name(pin.shape),
          .uuid = pin.uuid,
          .source_key = context.texts->add_once(make_sheet_pin_key(sheet, pin)),
          .x = pin.at.x,
          .y = pin.at.y,
          .kind = kSheetPinDriver,
          .rank = driver_rank(kSheetPinDriver),
      };
      SARVEL_TRY(add_and_intern(context, graph, drivers, std::move(driver)));
    }
  }
  return drivers;
}

}  // namespace sarvel
