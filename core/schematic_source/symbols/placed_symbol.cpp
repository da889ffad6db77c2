// Symbols placed on a sheet, with their properties, pins and per-project
// instance data.
#include "core/schematic_source/symbols/placed_symbol_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace sarvel {
namespace {

// The largest block an instance arena starts with.
constexpr std::uint64_t kLargestFirstBlock = std::uint64_t{1} << 20;

std::uint64_t saturating_mul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return std::numeric_limits<std::uint64_t>::max();
  return product;
}

// The integer rule of unit, convert and the instance unit: absent or without
// an atom (`scalar` null) gives 1.
std::expected<std::int64_t, CoreError> unit_integer_of(const std::string_view* scalar, std::string_view head,
                                                       std::string_view source_path) {
  if (scalar == nullptr) return 1;
  // One digit, as nearly every unit is written.
  if (scalar->size() == 1 && (*scalar)[0] >= '0' && (*scalar)[0] <= '9') return (*scalar)[0] - '0';
  if (auto value = parse_decimal_i64(*scalar)) return *value;
  return std::unexpected(schematic_error(source_path, "invalid " + std::string(head) + " integer"));
}

std::expected<std::int64_t, CoreError> read_unit_integer(const TokenText& text, SelectedForms forms,
                                                         std::string_view head, std::string_view source_path,
                                                         std::uint64_t max_string_bytes) {
  auto scalar = read_named_child_scalars(text, forms, head, source_path, max_string_bytes);
  if (!scalar) return std::unexpected(scalar.error());
  if (!scalar->has_value()) return unit_integer_of(nullptr, head, source_path);
  const std::string_view atom = **scalar;
  return unit_integer_of(&atom, head, source_path);
}

// Variant flags: unset unless an atom is given, then true only for "yes".
std::expected<std::optional<bool>, CoreError> read_variant_flag(const TokenText& text, SelectedForms forms,
                                                                std::string_view head, std::string_view source_path,
                                                                std::uint64_t max_string_bytes) {
  auto scalar = read_named_child_scalars(text, forms, head, source_path, max_string_bytes);
  if (!scalar) return std::unexpected(scalar.error());
  if (!scalar->has_value()) return std::optional<bool>{};
  return std::optional<bool>(**scalar == "yes");
}

std::expected<std::string, CoreError> read_text_child(const TokenText& text, SelectedForms forms,
                                                      std::string_view head, std::string_view source_path,
                                                      std::uint64_t max_string_bytes) {
  auto scalar = read_named_child_scalars(text, forms, head, source_path, max_string_bytes);
  if (!scalar) return std::unexpected(scalar.error());
  return scalar->value_or(std::string{});
}

std::expected<std::string, CoreError> read_first_atom(const TokenText& text, const TokenForm& form,
                                                      std::string_view source_path,
                                                      std::uint64_t max_string_bytes) {
  auto scalars = read_form_scalars(text, form, 1, source_path, max_string_bytes, FormFamily::SchematicObject);
  if (!scalars) return std::unexpected(scalars.error());
  return scalars->empty() ? std::string{} : std::move(scalars->front());
}

std::expected<VariantField, CoreError> read_variant_field(const TokenText& variant_text,
                                                          const TokenForm& form,
                                                          std::string_view source_path,
                                                          const SchematicSourceLimits& limits) {
  const TokenText field_text = cut_form_text(variant_text, form);
  auto forms = select_child_forms(field_text, {"field", "name", "value"}, source_path, limits.max_source_bytes,
                                  limits.max_depth, 3);
  if (!forms) return std::unexpected(forms.error());
  VariantField field;
  auto name = read_text_child(field_text, *forms, "name", source_path, limits.max_string_bytes);
  if (!name) return std::unexpected(name.error());
  field.name = std::move(*name);
  auto value = read_text_child(field_text, *forms, "value", source_path, limits.max_string_bytes);
  if (!value) return std::unexpected(value.error());
  field.value = std::move(*value);
  return field;
}

std::expected<SymbolVariant, CoreError> read_variant(const TokenText& path_text, const TokenForm& form,
                                                     std::string_view source_path,
                                                     const SchematicSourceLimits& limits) {
  const TokenText variant_text = cut_form_text(path_text, form);
  const std::uint64_t budget = saturating_add_u64(saturating_mul(3, limits.max_symbol_variant_fields), 8);
  auto forms = select_child_forms(
      variant_text, {"variant", "name", "dnp", "exclude_from_sim", "in_bom", "on_board", "in_pos_files", "field", "value"},
      source_path, limits.max_source_bytes, limits.max_depth, budget);
  if (!forms) return std::unexpected(forms.error());
  const TokenText& text = variant_text;
  const std::uint64_t max_string_bytes = limits.max_string_bytes;

  SymbolVariant variant;
  for (const TokenForm& child : *forms) {
    if (child.depth != 1 || !child.head || *child.head != "field") continue;
    if (variant.fields.size() >= limits.max_symbol_variant_fields) {
      return std::unexpected(resource_limit_error(source_path, "symbol variant field count exceeds its limit"));
    }
    auto field = read_variant_field(text, child, source_path, limits);
    if (!field) return std::unexpected(field.error());
    variant.fields.push_back(std::move(*field));
  }
  auto name = read_text_child(text, *forms, "name", source_path, max_string_bytes);
  if (!name) return std::unexpected(name.error());
  variant.name = std::move(*name);
  const std::pair<std::string_view, std::optional<bool>*> flags[] = {
      {"dnp", &variant.dnp},
      {"exclude_from_sim", &variant.exclude_from_sim},
      {"in_bom", &variant.in_bom},
      {"on_board", &variant.on_board},
      {"in_pos_files", &variant.in_pos_files},
  };
  for (const auto& [head, slot] : flags) {
    auto flag = read_variant_flag(text, *forms, head, source_path, max_string_bytes);
    if (!flag) return std::unexpected(flag.error());
    *slot = *flag;
  }
  return variant;
}

// What the instance records of a symbol view: their texts, and the
// variants of those that have some.
struct InstanceStore {
  explicit InstanceStore(std::size_t first_block) : text(first_block) {}
  TextArena text;
  std::vector<std::unique_ptr<SymbolVariants>> variants;
};

std::expected<SymbolInstance, CoreError> read_instance_path(const TokenText& instances_text,
                                                            const TokenForm& form,
                                                            std::string_view source_path,
                                                            const SchematicSourceLimits& limits,
                                                            InstanceStore& store) {
  const TokenText path_text = cut_form_text(instances_text, form);
  auto forms = select_child_forms(path_text, {"path", "reference", "unit", "variant"}, source_path,
                                  limits.max_source_bytes, limits.max_depth,
                                  saturating_add_u64(limits.max_symbol_instance_variants, 4));
  if (!forms) return std::unexpected(forms.error());
  const TokenForm* root = find_root_form(*forms);
  if (root == nullptr) return std::unexpected(schematic_error(source_path, "symbol instance path root is missing"));
  const TokenText& text = path_text;

  auto path = read_first_atom(text, *root, source_path, limits.max_string_bytes);
  if (!path) return std::unexpected(path.error());

  std::vector<SymbolVariant> variants;
  for (const TokenForm& child : *forms) {
    if (child.depth != 1 || !child.head || *child.head != "variant") continue;
    if (variants.size() >= limits.max_symbol_instance_variants) {
      return std::unexpected(resource_limit_error(source_path, "symbol instance variant count exceeds its limit"));
    }
    auto variant = read_variant(text, child, source_path, limits);
    if (!variant) return std::unexpected(variant.error());
    variants.push_back(std::move(*variant));
  }
  std::unique_ptr<SymbolVariants> kept;
  if (!variants.empty()) {
    std::vector<std::pair<std::string, std::uint64_t>> names;
    for (std::uint64_t i = 0; i < variants.size(); ++i) names.emplace_back(variants[i].name, i);
    // Sorted by name, the first of each name kept.
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    names.erase(std::unique(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
                names.end());
    kept = std::make_unique<SymbolVariants>();
    kept->list = std::move(variants);
    kept->index.assign(std::move(names));
  }
  auto reference = read_text_child(text, *forms, "reference", source_path, limits.max_string_bytes);
  if (!reference) return std::unexpected(reference.error());
  auto unit = read_unit_integer(text, *forms, "unit", source_path, limits.max_string_bytes);
  if (!unit) return std::unexpected(unit.error());
  // A unit other than 1 was written as a form of at least 8 bytes, and
  // variants as forms of at least 9: each pays for its 8 bytes in the arena.
  const bool with_unit = *unit != 1;
  const bool with_variants = kept != nullptr;
  std::string texts;
  texts.reserve((with_variants ? SymbolInstance::kVariantsBytes : 0) + (with_unit ? SymbolInstance::kUnitBytes : 0) +
                path->size() + reference->size());
  if (with_variants) {
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(kept.get()));
    texts.append(reinterpret_cast<const char*>(&address), SymbolInstance::kVariantsBytes);
    store.variants.push_back(std::move(kept));
  }
  if (with_unit) texts.append(reinterpret_cast<const char*>(&*unit), SymbolInstance::kUnitBytes);
  texts += *path;
  texts += *reference;
  SymbolInstance instance;
  instance.set_texts(store.text.add(texts), path->size(), with_unit, with_variants);
  return instance;
}

// A path form of at most three tokens after its "(" has no child form: its
// record is its path alone, read as read_instance_path reads it.
bool is_bare_path(const TokenForm& form) { return form.end - form.open <= 4; }

std::expected<SymbolInstance, CoreError> read_bare_instance_path(const TokenText& instances_text,
                                                                 const TokenForm& form,
                                                                 std::string_view source_path,
                                                                 const SchematicSourceLimits& limits,
                                                                 TextArena& arena) {
  auto path = read_first_atom(instances_text, form, source_path, limits.max_string_bytes);
  if (!path) return std::unexpected(path.error());
  SymbolInstance instance;
  instance.set_texts(arena.add(*path), path->size());
  return instance;
}

// The instance records of a symbol and the arena their texts live in,
// which keeps their store.
struct ReadInstances {
  std::vector<SymbolInstance> instances;
  std::shared_ptr<TextArena> text;
};

// The store of `read`'s records. Every text stored comes from its own token
// of the form, and decoding never lengthens one: the form's size bounds the
// arena. Past 1 MiB it grows by blocks of that size, as most of a large
// form is parentheses and heads.
InstanceStore& make_store(ReadInstances& read, const TokenText& instances_text) {
  auto store = std::make_shared<InstanceStore>(
      static_cast<std::size_t>(std::min(instances_text.size, kLargestFirstBlock)));
  InstanceStore& kept = *store;
  read.text = std::shared_ptr<TextArena>(std::move(store), &kept.text);
  return kept;
}

// A head written as a bare atom. Heads are short: a byte loop beats a call
// to memcmp.
bool is_head(const sexpr::TokenArray& array, const sexpr::Token& token, std::string_view head) {
  if (token.tag() != sexpr::TokenTag::Atom || token.length() != head.size()) return false;
  const char* text = array.text.data() + token.offset;
  for (std::size_t i = 0; i < head.size(); ++i) {
    if (text[i] != head[i]) return false;
  }
  return true;
}

// Walks an instances form that holds nothing but project forms, each of at
// most its name and then paths of at most their own: (project N (path P)
// ...). `on_project` gets the name token of each project (null for none),
// `on_path` the path token of each path (the same); either may stop the
// walk by returning false. False when stopped or when the form is of any
// other shape.
template <class OnProject, class OnPath>
bool walk_plain_instances(const TokenText& instances_text, OnProject on_project, OnPath on_path) {
  const sexpr::TokenArray& array = *instances_text.array;
  // Its last token is its own ")".
  const std::uint64_t last = instances_text.end - 1;
  if (instances_text.end - instances_text.first < 2) return false;
  sexpr::TokenReader reader(array, instances_text.first, instances_text.base);
  // Tokens are passed by reference, not in optionals: an optional built and
  // read back at once stalls on its bytes, twice a token.
  sexpr::Token token;
  const auto take = [&]() {
    if (reader.index() >= last) return false;
    token = reader.next();
    return true;
  };
  const auto is_atom = [](const sexpr::Token& t) { return !t.is_open() && !t.is_close(); };
  reader.next();  // its "("
  if (!take() || !is_head(array, token, "instances")) return false;
  // After a "(": its head, which must be `head`, then its one atom if it
  // has one; `token` is left at the token after them.
  sexpr::Token atom;
  bool has_atom = false;
  const auto enter = [&](std::string_view head) {
    if (!take() || !is_head(array, token, head)) return false;
    if (!take()) return false;
    has_atom = is_atom(token);
    if (has_atom) {
      atom = token;
      if (!take()) return false;
    }
    return true;
  };
  while (reader.index() < last) {
    take();
    if (!token.is_open() || !enter("project")) return false;
    if (!on_project(has_atom ? &atom : nullptr)) return false;
    while (token.is_open()) {
      if (!enter("path") || !token.is_close()) return false;
      if (!on_path(has_atom ? &atom : nullptr)) return false;
      if (!take()) return false;
    }
    if (!token.is_close()) return false;
  }
  return true;
}

// The instances of a form walk_plain_instances takes, read as the
// projection below reads them: the same records and the same first error.
// Absent for a form of another shape, or one whose forms exceed `budget`
// (the projection's error names a position). One walk reads and checks
// the shape together: its first error is given only once the whole form
// proved plain and within the budget.
std::optional<std::expected<ReadInstances, CoreError>> read_plain_instances(const TokenText& instances_text,
                                                                            std::string_view source_path,
                                                                            const SchematicSourceLimits& limits,
                                                                            std::uint64_t budget) {
  if (limits.max_depth < 2) return std::nullopt;
  ReadInstances read;
  TextArena& arena = make_store(read, instances_text).text;
  std::vector<SymbolInstance>& instances = read.instances;
  // "(instances" and its ")" around at least one "(project" and its ")",
  // and three tokens at least a path form: a bound on the paths that a
  // short form meets, and that the list is cut down to once read.
  const std::uint64_t tokens = instances_text.end - instances_text.first;
  instances.reserve(std::min(tokens < 6 ? 0 : (tokens - 6) / 3, limits.max_symbol_instance_paths));
  const sexpr::TokenArray& array = *instances_text.array;
  ScalarText scalar;
  std::optional<CoreError> failure;  // the first error, kept until the shape is known
  const auto text_of = [&](const sexpr::Token* token) -> std::optional<std::string_view> {
    if (token == nullptr) return std::string_view();
    if (auto done = read_scalar_token(array, *token, source_path, limits.max_string_bytes, scalar); !done) {
      failure = std::move(done.error());
      return std::nullopt;
    }
    return scalar.text;
  };
  std::uint64_t projects = 0;
  std::uint64_t paths = 0;
  const char* project = nullptr;
  const bool plain = walk_plain_instances(
      instances_text,
      [&](const sexpr::Token* name) {
        if (saturating_add_u64(saturating_add_u64(++projects, paths), 1) > budget) return false;
        if (failure) return true;
        if (projects > limits.max_symbol_instance_projects) {
          failure = resource_limit_error(source_path, "symbol instance project count exceeds its limit");
          return true;
        }
        if (auto text = text_of(name)) project = arena.add_counted(*text);
        return true;
      },
      [&](const sexpr::Token* path) {
        if (saturating_add_u64(saturating_add_u64(projects, ++paths), 1) > budget) return false;
        if (failure) return true;
        if (instances.size() >= limits.max_symbol_instance_paths) {
          failure = resource_limit_error(source_path, "symbol instance path count exceeds its limit");
          return true;
        }
        auto text = text_of(path);
        if (!text) return true;
        SymbolInstance& instance = instances.emplace_back();
        instance.set_texts(arena.add(*text), text->size());
        instance.set_project(project);
        return true;
      });
  if (!plain) return std::nullopt;
  if (failure) return std::unexpected(std::move(*failure));
  instances.shrink_to_fit();
  return read;
}

std::expected<ReadInstances, CoreError> read_instances(const TokenText& symbol_text, const TokenForm& form,
                                                       std::string_view source_path,
                                                       const SchematicSourceLimits& limits) {
  const TokenText instances_text = cut_form_text(symbol_text, form);
  const std::uint64_t budget =
      saturating_add_u64(saturating_add_u64(limits.max_symbol_instance_projects, limits.max_symbol_instance_paths), 1);
  // Most instance forms are plain: read from their tokens, without a
  // projection and a list of their forms.
  if (auto plain = read_plain_instances(instances_text, source_path, limits, budget)) return std::move(*plain);
  auto forms = select_child_forms(instances_text, {"instances", "project", "path"}, source_path,
                                  limits.max_source_bytes, limits.max_depth, budget);
  if (!forms) return std::unexpected(forms.error());

  ReadInstances read;
  InstanceStore& store = make_store(read, instances_text);
  TextArena& arena = store.text;
  std::vector<SymbolInstance>& instances = read.instances;
  std::uint64_t paths = 0;
  for (const TokenForm& child : *forms) paths += child.depth == 2 && child.head == "path";
  instances.reserve(std::min(paths, limits.max_symbol_instance_paths));
  std::uint64_t projects = 0;
  std::optional<const char*> project;  // as the arena counts it
  sexpr::SourceSpan project_span;
  for (const TokenForm& child : *forms) {
    if (!child.head) continue;
    if (child.depth == 1 && *child.head == "project") {
      if (projects >= limits.max_symbol_instance_projects) {
        return std::unexpected(resource_limit_error(source_path, "symbol instance project count exceeds its limit"));
      }
      ++projects;
      auto name = read_first_atom(instances_text, child, source_path, limits.max_string_bytes);
      if (!name) return std::unexpected(name.error());
      project = arena.add_counted(*name);
      project_span = child.span;
    } else if (child.depth == 2 && *child.head == "path") {
      if (instances.size() >= limits.max_symbol_instance_paths) {
        return std::unexpected(resource_limit_error(source_path, "symbol instance path count exceeds its limit"));
      }
      if (!project) {
        return std::unexpected(schematic_error(source_path, "symbol instance path has no owning project"));
      }
      if (!(project_span.start < child.span.start) || project_span.end < child.span.end) {
        return std::unexpected(schematic_error(source_path, "symbol instance path is outside its owning project"));
      }
      auto instance = is_bare_path(child) ? read_bare_instance_path(instances_text, child, source_path, limits, arena)
                                          : read_instance_path(instances_text, child, source_path, limits, store);
      if (!instance) return std::unexpected(instance.error());
      instance->set_project(*project);
      instances.push_back(std::move(*instance));
    }
  }
  return read;
}

// The order of `count` fields already in order, for up to this many.
constexpr std::size_t kInOrderFields = 64;
constexpr auto kInOrder = [] {
  std::array<std::uint32_t, kInOrderFields> order{};
  for (std::uint32_t k = 0; k < kInOrderFields; ++k) order[k] = k;
  return order;
}();

// The heads a placed symbol's projection selects. All but the last are
// children the reader takes.
enum class SymbolHead : std::uint8_t {
  LibId,
  LibName,
  At,
  Mirror,
  Unit,
  Convert,
  ExcludeFromSim,
  InBom,
  OnBoard,
  InPosFiles,
  Dnp,
  FieldsAutoplaced,
  Uuid,
  Property,
  Pin,
  Instances,
  Symbol,
  Other,  // not selected
};
constexpr std::size_t kReadHeads = static_cast<std::size_t>(SymbolHead::Symbol);

constexpr std::string_view kSymbolHeads[] = {
    "lib_id", "lib_name", "at",       "mirror",   "unit",      "convert",  "exclude_from_sim", "in_bom", "on_board",
    "in_pos_files", "dnp", "fields_autoplaced", "uuid", "property", "pin", "instances", "symbol",
};
static_assert(std::size(kSymbolHeads) == kReadHeads + 1);

// `head` is `name`, of the same length: a compare the compiler unrolls.
template <std::size_t N>
bool same_head(std::string_view head, const char (&name)[N]) {
  return std::memcmp(head.data(), name, N - 1) == 0;
}

[[gnu::always_inline]] inline SymbolHead symbol_head(std::string_view head) {
  using enum SymbolHead;
  switch (head.size()) {
    case 2: return same_head(head, "at") ? At : Other;
    case 3: return same_head(head, "pin") ? Pin : same_head(head, "dnp") ? Dnp : Other;
    case 4: return same_head(head, "unit") ? Unit : same_head(head, "uuid") ? Uuid : Other;
    case 6:
      return same_head(head, "lib_id")   ? LibId
             : same_head(head, "symbol") ? Symbol
             : same_head(head, "mirror") ? Mirror
             : same_head(head, "in_bom") ? InBom
                                         : Other;
    case 7: return same_head(head, "convert") ? Convert : Other;
    case 8:
      return same_head(head, "property")   ? Property
             : same_head(head, "lib_name") ? LibName
             : same_head(head, "on_board") ? OnBoard
                                           : Other;
    case 9: return same_head(head, "instances") ? Instances : Other;
    case 12: return same_head(head, "in_pos_files") ? InPosFiles : Other;
    case 16: return same_head(head, "exclude_from_sim") ? ExcludeFromSim : Other;
    case 17: return same_head(head, "fields_autoplaced") ? FieldsAutoplaced : Other;
    default: return Other;
  }
}

// The children of one symbol form that its reader takes: the first of each
// head, found at once rather than by a scan per head, and every property
// and pin in order. Kept across the symbols of a sheet for its room.
struct SymbolChildren {
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};
  // The most direct atoms a reader of a child takes.
  static constexpr std::size_t kKeptAtoms = 3;
  struct Child {
    TokenForm form;
    SymbolHead head = SymbolHead::Other;
    // With the walk: the child's direct atoms, the first few of them.
    std::uint32_t atom_count = 0;
    sexpr::Token atoms[kKeptAtoms];
  };
  // Depth-1 forms of a read head: the first of each single head, and every
  // property and every pin in order in lists of their own, which their
  // readers walk without telling the heads apart.
  std::vector<Child> list;
  std::vector<Child> property_list;
  std::vector<Child> pin_list;
  bool walked = false;  // the atoms are known
  std::array<std::uint32_t, kReadHeads> first{};
  std::uint64_t properties = 0;  // met, kept or not
  std::uint64_t pins = 0;
  std::uint64_t most_properties = 0;  // kept
  std::uint64_t most_pins = 0;
  // The properties' texts end to end, and the sizes of each name and value.
  std::string texts;
  std::vector<std::pair<std::size_t, std::size_t>> sizes;

  void clear(const SchematicSourceLimits& limits) {
    list.clear();
    property_list.clear();
    pin_list.clear();
    first.fill(kNone);
    properties = pins = 0;
    most_properties = saturating_add_u64(limits.max_symbol_properties, 1);
    most_pins = saturating_add_u64(limits.max_symbol_pins, 1);
  }
  // A child whose form the caller fills in place (a form built aside and
  // copied in was read back before its narrow fields were stored), or none
  // where no reader takes it. Only the first child of each head is read,
  // and the properties and pins up to one past their limits, whose counts
  // refuse the symbol there: a symbol of many children keeps no record of
  // each.
  [[gnu::always_inline]] Child* add(SymbolHead head) {
    const auto k = static_cast<std::size_t>(head);
    std::vector<Child>* into = &list;
    if (head == SymbolHead::Property) {
      if (properties++ >= most_properties) return nullptr;
      into = &property_list;
    } else if (head == SymbolHead::Pin) {
      if (pins++ >= most_pins) return nullptr;
      into = &pin_list;
    } else if (first[k] != kNone) {
      return nullptr;
    } else {
      first[k] = static_cast<std::uint32_t>(list.size());
    }
    Child& child = into->emplace_back();
    child.head = head;
    return &child;
  }
  const Child* find(SymbolHead head) const {
    const std::uint32_t at = first[static_cast<std::size_t>(head)];
    return at == kNone ? nullptr : &list[at];
  }
};

// The children of a projection of a symbol form.
void take_symbol_children(SelectedForms forms, const SchematicSourceLimits& limits, SymbolChildren& children) {
  children.clear(limits);
  children.walked = false;
  for (const TokenForm& form : forms) {
    if (form.depth != 1 || !form.head) continue;
    const SymbolHead head = symbol_head(*form.head);
    if (static_cast<std::size_t>(head) >= kReadHeads) continue;
    if (SymbolChildren::Child* child = children.add(head)) child->form = form;
  }
}

// The children of a symbol form read in one walk of its linked tokens, the
// forms its projection would select: false, with nothing to go by, where
// that projection might select others or fail (a head written as a string,
// more forms than `budget`, a bare ")", limits other than the linking's).
// The walk counts the selected forms down to depth 2 as the projection
// does, and seeks past their contents.
bool walk_symbol_children(const TokenText& text, const SchematicSourceLimits& limits, std::uint64_t budget,
                          SymbolChildren& children) {
  const sexpr::TokenArray& array = *text.array;
  if (!array.links_hold(limits.max_depth, sexpr::kProjectionMaxHeadBytes) || array.bare_closes ||
      text.ends_unterminated() ||
      text.size > limits.max_source_bytes || text.end - text.first < 3) {
    return false;
  }
  children.clear(limits);
  children.walked = true;
  sexpr::TokenReader reader(array, text.first, text.base);
  std::uint64_t selected = 0;
  const auto selects = [&](const sexpr::Token& head, SymbolHead& read) __attribute__((always_inline)) {
    read = SymbolHead::Other;
    if (head.tag() != sexpr::TokenTag::Atom) return true;
    read = symbol_head(array.text_of(head));
    return read == SymbolHead::Other || ++selected <= budget;
  };
  reader.next();  // its "("
  const sexpr::Token root = reader.next();
  SymbolHead ignored = SymbolHead::Other;
  if (root.tag() != sexpr::TokenTag::Atom || !selects(root, ignored)) return false;
  const std::uint64_t last = text.end - 1;  // its ")"
  while (reader.index() < last) {
    const std::uint64_t open = reader.index();
    const sexpr::Token token = reader.next();
    if (!token.is_open()) continue;
    const std::uint64_t close = token.close_index();
    const sexpr::Token first = reader.peek();
    SymbolHead head = SymbolHead::Other;
    if (first.is_string() || !selects(first, head)) return false;
    SymbolChildren::Child* child = static_cast<std::size_t>(head) < kReadHeads ? children.add(head) : nullptr;
    if (child != nullptr) {
      TokenForm& form = child->form;
      form.head.emplace(array.text_of(first));
      form.depth = 1;
      form.span.start = token.offset - text.base;
      form.open = static_cast<std::uint32_t>(open);
      form.end = static_cast<std::uint32_t>(close + 1);
      reader.next();  // its head, which is no scalar
    }
    // Counted here and stored once: through the child, each count waited
    // on the store of the last.
    std::uint32_t atom_count = 0;
    sexpr::Token atoms[SymbolChildren::kKeptAtoms];
    while (reader.index() < close) {
      const sexpr::Token inner = reader.next();
      if (!inner.is_open()) {
        if (atom_count < SymbolChildren::kKeptAtoms) atoms[atom_count] = inner;
        ++atom_count;
        continue;
      }
      const sexpr::Token inner_head = reader.peek();
      if (inner_head.is_string() || !selects(inner_head, ignored)) return false;
      reader.seek(inner.close_index());
      reader.next();
    }
    const sexpr::Token end = reader.next();
    if (child != nullptr) {
      child->form.span.end = end.offset + 1 - text.base;
      child->atom_count = atom_count;
      // All of them, of a size known here: the readers look at the first
      // `atom_count` alone.
      std::copy_n(atoms, SymbolChildren::kKeptAtoms, child->atoms);
    }
  }
  return true;
}

// A child's direct scalars into `out`, at most its size, as
// read_form_scalar_texts reads them: from the atoms the walk kept, when
// it kept them.
std::expected<std::size_t, CoreError> read_child_texts(const TokenText& text, const SymbolChildren& children,
                                                       const SymbolChildren::Child& child, std::span<ScalarText> out,
                                                       std::string_view source_path, std::uint64_t max_string_bytes) {
  if (!children.walked) {
    return read_form_scalar_texts(text, child.form, out, source_path, max_string_bytes, FormFamily::SchematicObject);
  }
  const std::size_t count = std::min<std::size_t>(child.atom_count, out.size());
  for (std::size_t k = 0; k < count; ++k) {
    if (auto read = read_scalar_token(*text.array, child.atoms[k], source_path, max_string_bytes, out[k]); !read) {
      return std::unexpected(std::move(read.error()));
    }
  }
  if (child.atom_count > out.size()) {
    return std::unexpected(resource_limit_error(source_path, kDirectScalarLimitMessage));
  }
  return count;
}

// The single scalar of a child, when there is the child and it has one.
std::expected<bool, CoreError> read_child_scalar(const TokenText& text, const SymbolChildren& children,
                                                 const SymbolChildren::Child* child, std::string_view source_path,
                                                 std::uint64_t max_string_bytes, ScalarText& scalar) {
  if (child == nullptr) return false;
  auto count = read_child_texts(text, children, *child, std::span<ScalarText>(&scalar, 1), source_path,
                                max_string_bytes);
  if (!count) return std::unexpected(count.error());
  return *count != 0;
}

// The properties view one block of their texts, which `symbol` keeps: two
// strings a property took four times the text of an empty one.
std::expected<void, CoreError> parse_symbol_properties(const TokenText& text, SymbolChildren& children,
                                                       std::string_view source_path, std::uint64_t max_properties,
                                                       std::uint64_t max_string_bytes, SymbolProperties::Room* room,
                                                       std::string_view lib_id, std::string_view uuid,
                                                       PlacedSymbol& symbol) {
  std::string& texts = children.texts;
  std::vector<std::pair<std::size_t, std::size_t>>& sizes = children.sizes;
  texts.clear();
  sizes.clear();
  ScalarText scalars[2];
  for (const SymbolChildren::Child& child : children.property_list) {
    if (sizes.size() >= max_properties) {
      return std::unexpected(resource_limit_error(source_path, "symbol property count exceeds its limit"));
    }
    auto read = read_child_texts(text, children, child, scalars, source_path, max_string_bytes);
    if (!read) return std::unexpected(read.error());
    const std::size_t name = *read > 0 ? scalars[0].text.size() : 0;
    const std::size_t value = *read > 1 ? scalars[1].text.size() : 0;
    if (name != 0) texts += scalars[0].text;
    if (value != 0) texts += scalars[1].text;
    sizes.emplace_back(name, value);
  }
  const std::string_view own[] = {lib_id, uuid};
  symbol.properties = SymbolProperties(texts, sizes, room, own);
  symbol.find_designator();
  return {};
}

std::expected<std::vector<SymbolPin>, CoreError> parse_symbol_pins(const TokenText& text,
                                                                   const SymbolChildren& children,
                                                                   std::string_view source_path,
                                                                   const SchematicSourceLimits& limits) {
  std::vector<SymbolPin> pins;
  // Sized once: an entry can be as short as "(pin)", far smaller than its record.
  pins.reserve(std::min(children.pins, limits.max_symbol_pins));
  for (const SymbolChildren::Child& child : children.pin_list) {
    if (pins.size() >= limits.max_symbol_pins) {
      return std::unexpected(resource_limit_error(source_path, "symbol pin count exceeds its limit"));
    }
    const TokenText pin_text = cut_form_text(text, child.form);
    auto forms = select_child_forms(pin_text, {"pin", "uuid", "alternate"}, source_path, limits.max_source_bytes,
                                    limits.max_depth, 4);
    if (!forms) return std::unexpected(forms.error());
    const TokenForm* root = find_root_form(*forms);
    if (root == nullptr) return std::unexpected(schematic_error(source_path, "symbol pin root is missing"));
    SymbolPin pin;
    auto number = read_first_atom(pin_text, *root, source_path, limits.max_string_bytes);
    if (!number) return std::unexpected(number.error());
    pin.number = std::move(*number);
    auto uuid = read_text_child(pin_text, *forms, "uuid", source_path, limits.max_string_bytes);
    if (!uuid) return std::unexpected(uuid.error());
    pin.uuid = std::move(*uuid);
    auto alternate = read_named_child_scalars(pin_text, *forms, "alternate", source_path, limits.max_string_bytes);
    if (!alternate) return std::unexpected(alternate.error());
    pin.alternate = std::move(*alternate);
    pins.push_back(std::move(pin));
  }
  return pins;
}

// Into `symbol`, a new one: read in its place in the sheet's list, not
// moved there.
std::expected<void, CoreError> read_placed_symbol(const TokenText& symbol_text, std::string_view source_path,
                                                  const SchematicSourceLimits& limits, std::uint64_t& index_bytes,
                                                  SymbolProperties::Room* room, SymbolChildren& children,
                                                  PlacedSymbol& symbol) {
  const std::uint64_t budget = saturating_add_u64(
      saturating_add_u64(saturating_mul(3, limits.max_symbol_pins), saturating_mul(2, limits.max_symbol_properties)), 20);
  // Most symbols are read in one walk of their tokens; the projection
  // gives the same children, and the errors of any other.
  if (!walk_symbol_children(symbol_text, limits, budget, children)) {
    auto forms = select_child_forms(symbol_text, std::span<const std::string_view>(kSymbolHeads), source_path,
                                    limits.max_source_bytes, limits.max_depth, budget);
    if (!forms) return std::unexpected(forms.error());
    take_symbol_children(*forms, limits, children);
  }
  using enum SymbolHead;
  const TokenText& text = symbol_text;
  const std::uint64_t max_string_bytes = limits.max_string_bytes;

  if (const SymbolChildren::Child* at = children.find(At)) {
    ScalarText atoms[3];
    auto count = read_child_texts(text, children, *at, atoms, source_path, max_string_bytes);
    if (!count) return std::unexpected(count.error());
    auto point = schematic_point_from_texts(atoms, *count, source_path);
    if (!point) return std::unexpected(point.error());
    symbol.position = *point;
    if (*count > 2) {
      const auto angle = parse_decimal_double(atoms[2].text);
      if (!angle) return std::unexpected(schematic_error(source_path, "invalid symbol angle"));
      if (!std::isfinite(*angle)) return std::unexpected(schematic_error(source_path, "symbol angle must be finite"));
      symbol.angle = *angle;
    }
  }

  if (const SymbolChildren::Child* instances = children.find(Instances)) {
    auto read = read_instances(text, instances->form, source_path, limits);
    if (!read) return std::unexpected(read.error());
    symbol.instances = std::move(read->instances);
    symbol.set_instance_text(std::move(read->text));
  }
  auto charged = charge_symbol_instance_index(symbol.instances, source_path, index_bytes,
                                              limits.max_symbol_instance_index_bytes);
  if (!charged) return std::unexpected(charged.error());

  // The texts kept past the properties' block are read last of all, into
  // scalars of their own.
  ScalarText lib_id;
  ScalarText scalar;
  const auto read = [&](SymbolHead head, ScalarText& into) {
    return read_child_scalar(text, children, children.find(head), source_path, max_string_bytes, into);
  };
  const auto integer = [&](SymbolHead head) -> std::expected<std::int64_t, CoreError> {
    auto found = read(head, scalar);
    if (!found) return std::unexpected(found.error());
    return unit_integer_of(*found ? &scalar.text : nullptr, kSymbolHeads[static_cast<std::size_t>(head)], source_path);
  };
  if (auto found = read(LibId, lib_id); !found) return std::unexpected(found.error());
  if (auto found = read(LibName, scalar); !found) {
    return std::unexpected(found.error());
  } else if (*found && !scalar.text.empty()) {
    symbol.set_lib_name(scalar.take());
  }
  if (auto found = read(Mirror, scalar); !found) {
    return std::unexpected(found.error());
  } else if (*found) {
    symbol.set_mirror(scalar.take());
  }
  auto unit = integer(Unit);
  if (!unit) return std::unexpected(unit.error());
  symbol.unit = *unit;
  auto convert = integer(Convert);
  if (!convert) return std::unexpected(convert.error());
  symbol.convert = *convert;

  const struct {
    SymbolHead head;
    bool default_value;
    bool* slot;
  } flags[] = {
      {ExcludeFromSim, false, &symbol.exclude_from_sim},
      {InBom, true, &symbol.in_bom},
      {OnBoard, true, &symbol.on_board},
      {InPosFiles, true, &symbol.in_pos_files},
      {Dnp, false, &symbol.dnp},
  };
  for (const auto& flag : flags) {
    // Most symbols write few of them: an absent one reads nothing.
    const SymbolChildren::Child* child = children.find(flag.head);
    if (child == nullptr) {
      *flag.slot = flag.default_value;
      continue;
    }
    auto found = read_child_scalar(text, children, child, source_path, max_string_bytes, scalar);
    if (!found) return std::unexpected(found.error());
    *flag.slot = *found ? scalar.text == "yes" : flag.default_value;
  }
  if (const SymbolChildren::Child* autoplaced = children.find(FieldsAutoplaced)) {
    auto count =
        read_child_texts(text, children, *autoplaced, std::span<ScalarText>(&scalar, 1), source_path, max_string_bytes);
    if (!count) return std::unexpected(count.error());
    symbol.fields_autoplaced = *count == 0 || scalar.text == "yes";
  }
  ScalarText uuid;
  if (auto found = read(Uuid, uuid); !found) return std::unexpected(found.error());

  // The symbol's own texts are kept with its properties.
  auto properties = parse_symbol_properties(text, children, source_path, limits.max_symbol_properties,
                                            max_string_bytes, room, lib_id.text, uuid.text, symbol);
  if (!properties) return std::unexpected(properties.error());
  // Fields whose names ascend are in their order: nothing to sort or keep.
  const SymbolProperties& fields = symbol.properties;
  bool ascending = fields.size() <= kInOrderFields;
  for (std::size_t k = 1; ascending && k < fields.size(); ++k) ascending = fields[k - 1].name < fields[k].name;
  if (!ascending) symbol.set_field_order(order_symbol_fields(fields));
  auto pins = parse_symbol_pins(text, children, source_path, limits);
  if (!pins) return std::unexpected(pins.error());
  symbol.pins = std::move(*pins);
  symbol.pin_numbers = index_symbol_pins(symbol.pins);
  return {};
}

}  // namespace

std::expected<PlacedSymbol, CoreError> parse_placed_symbol(const TokenText& symbol_text,
                                                           std::string_view source_path,
                                                           const SchematicSourceLimits& limits,
                                                           std::uint64_t& index_bytes, SymbolProperties::Room* room) {
  SymbolChildren children;
  PlacedSymbol symbol;
  auto read = read_placed_symbol(symbol_text, source_path, limits, index_bytes, room, children, symbol);
  if (!read) return std::unexpected(std::move(read.error()));
  return symbol;
}

namespace {

// Positions 0 .. n-1 by the text `text_of` gives each, then by position:
// the last of a run of one text is the one written last.
template <class TextOf>
std::vector<std::uint32_t> order_by_text(std::size_t n, TextOf text_of) {
  std::vector<std::uint32_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = static_cast<std::uint32_t>(k);
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    const int by_text = std::string_view(text_of(a)).compare(text_of(b));
    return by_text != 0 ? by_text < 0 : a < b;
  });
  return order;
}

}  // namespace

namespace {

}  // namespace

void PlacedSymbolTexts::keep_owner(std::shared_ptr<const void> owner) {
  if (owner == nullptr) return;
  const bool same_arena = !owners_.empty() && !owners_.back().owner_before(owner) && !owner.owner_before(owners_.back());
  if (!same_arena) owners_.push_back(std::move(owner));
}

void PlacedSymbolTexts::keep(PlacedSymbol&& symbol) {
  keep_owner(symbol.properties.owner());
  keep_owner(symbol.instance_text());
  if (!symbol.pins.empty()) pins_.push_back(std::move(symbol.pins));
  if (!symbol.instances.empty()) instances_.push_back(std::move(symbol.instances));
}

// Unaligned: the ends are read by copy.
std::shared_ptr<std::byte[]> SymbolProperties::Room::take(std::size_t bytes) {
  return std::shared_ptr<std::byte[]>(arena_, reinterpret_cast<std::byte*>(arena_->room_for(bytes)));
}

SymbolProperties::SymbolProperties(std::string_view texts, std::span<const std::pair<std::size_t, std::size_t>> sizes,
                                   Room* room, std::span<const std::string_view> extras)
    : size_(static_cast<std::uint32_t>(sizes.size())), extras_(static_cast<std::uint16_t>(extras.size())) {
  if (sizes.empty() && extras.empty()) return;
  std::size_t text_bytes = texts.size();
  for (const std::string_view extra : extras) text_bytes += extra.size();
  wide_ = text_bytes > std::numeric_limits<std::uint16_t>::max();
  const std::size_t bytes = end_bytes() * (2 * sizes.size() + extras.size()) + text_bytes;
  std::shared_ptr<std::byte[]> block =
      room != nullptr ? room->take(bytes) : std::make_shared_for_overwrite<std::byte[]>(bytes);
  std::byte* at = block.get();
  std::uint32_t end = 0;
  const auto put_end = [&](std::size_t size) {
    end += static_cast<std::uint32_t>(size);
    if (wide_) {
      std::memcpy(at, &end, sizeof end);
    } else {
      const auto narrow = static_cast<std::uint16_t>(end);
      std::memcpy(at, &narrow, sizeof narrow);
    }
    at += end_bytes();
  };
  for (const auto& [name, value] : sizes) {
    put_end(name);
    put_end(value);
  }
  for (const std::string_view extra : extras) put_end(extra.size());
  if (!texts.empty()) std::memcpy(at, texts.data(), texts.size());
  at += texts.size();
  for (const std::string_view extra : extras) {
    if (!extra.empty()) std::memcpy(at, extra.data(), extra.size());
    at += extra.size();
  }
  block_ = std::move(block);
}

void PlacedSymbol::set_ids(std::string_view lib_id, std::string_view uuid) {
  const std::vector<SymbolProperty> kept(properties.begin(), properties.end());
  const std::string_view own[] = {lib_id, uuid};
  properties = SymbolProperties(kept, own);
}

SymbolProperties::SymbolProperties(std::span<const SymbolProperty> properties,
                                   std::span<const std::string_view> extras) {
  std::string texts;
  std::vector<std::pair<std::size_t, std::size_t>> sizes;
  for (const SymbolProperty& p : properties) {
    texts.append(p.name).append(p.value);
    sizes.emplace_back(p.name.size(), p.value.size());
  }
  *this = SymbolProperties(texts, sizes, nullptr, extras);
}

void PlacedSymbol::find_designator() {
  designator_ = kNoDesignator;
  for (std::size_t k = 0; k < properties.size() && k < kFarDesignator; ++k) {
    if (properties[k].name == "Reference") {
      designator_ = static_cast<std::uint16_t>(k);
      return;
    }
  }
  for (std::size_t k = kFarDesignator; k < properties.size(); ++k) {
    if (properties[k].name == "Reference") {
      designator_ = kFarDesignator;
      rare_.edit().far_designator = properties[k].value;
      return;
    }
  }
}

std::string_view PlacedSymbol::designator() const {
  if (designator_ < kFarDesignator) return properties[designator_].value;
  if (designator_ == kFarDesignator) return rare_->far_designator;
  return {};
}

std::span<const std::uint32_t> PlacedSymbol::field_order() const {
  const CompactVector<std::uint32_t>& own = rare_->field_order;
  if (!own.empty() || properties.size() > kInOrderFields) return own;
  return std::span<const std::uint32_t>(kInOrder).first(properties.size());
}

void PlacedSymbol::set_field_order(std::vector<std::uint32_t> order) {
  const bool in_order = order.size() == properties.size() && order.size() <= kInOrderFields &&
                        std::equal(order.begin(), order.end(), kInOrder.begin());
  if (!in_order) {
    rare_.edit().field_order = std::move(order);
  } else if (!rare_->field_order.empty()) {
    rare_.edit().field_order = std::vector<std::uint32_t>();
  }
}

const SymbolInstanceIndex& PlacedSymbol::instance_index() const {
  // The index views the instances' own path texts and keeps their arena.
  std::unique_ptr<const SymbolInstanceIndex>& built = built_instance_index.built_;
  if (!built) built = std::make_unique<const SymbolInstanceIndex>(index_symbol_instances(instances, instance_text()));
  return *built;
}

std::vector<std::uint32_t> order_symbol_fields(const SymbolProperties& properties) {
  // The last of a run is the value that holds.
  std::vector<std::uint32_t> order =
      order_by_text(properties.size(), [&](std::uint32_t k) { return properties[k].name; });
  std::size_t kept = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (kept != 0 && properties[order[kept - 1]].name == properties[order[k]].name) {
      order[kept - 1] = order[k];
    } else {
      order[kept++] = order[k];
    }
  }
  order.resize(kept);
  order.shrink_to_fit();
  return order;
}

std::vector<SymbolPinNumber> index_symbol_pins(std::span<const SymbolPin> pins) {
  const std::vector<std::uint32_t> order =
      order_by_text(pins.size(), [&](std::uint32_t k) -> std::string_view { return pins[k].number; });
  std::vector<SymbolPinNumber> numbers;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const SymbolPin& pin = pins[order[k]];
    if (k == 0 || pin.number != pins[order[k - 1]].number) numbers.emplace_back();
    numbers.back().last = order[k];
    numbers.back().alternate = numbers.back().alternate || pin.alternate.has_value();
  }
  return numbers;
}

const SymbolPinNumber* find_symbol_pin_number(const PlacedSymbol& symbol, std::string_view number) {
  const auto found = std::lower_bound(
      symbol.pin_numbers.begin(), symbol.pin_numbers.end(), number,
      [&](const SymbolPinNumber& entry, std::string_view key) { return symbol.pins[entry.last].number < key; });
  if (found == symbol.pin_numbers.end() || symbol.pins[found->last].number != number) return nullptr;
  return &*found;
}

std::expected<std::vector<PlacedSymbol>, CoreError> parse_placed_symbols(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits) {
  // Sized once: a placed symbol is large to move.
  std::vector<PlacedSymbol> symbols;
  const auto is_symbol = [](const TokenForm& form) {
    return form.depth == 1 && form.head && symbol_head(*form.head) == SymbolHead::Symbol;
  };
  symbols.reserve(std::min<std::uint64_t>(std::count_if(forms.begin(), forms.end(), is_symbol),
                                          limits.max_placed_symbols));
  std::uint64_t index_bytes = 0;
  SymbolProperties::Room room;
  SymbolChildren children;
  for (std::size_t at = 0; at < forms.size(); ++at) {
    const TokenForm& form = forms[at];
    if (!is_symbol(form)) continue;
    prefetch_ahead(text, forms, at);
    if (symbols.size() >= limits.max_placed_symbols) {
      return std::unexpected(resource_limit_error(source_path, "placed symbol count exceeds its limit"));
    }
    const TokenText symbol_text = cut_form_text(text, form);
    auto read = read_placed_symbol(symbol_text, source_path, limits, index_bytes, &room, children,
                                   symbols.emplace_back());
    if (!read) return std::unexpected(std::move(read.error()));
  }
  return symbols;
}

}  // namespace sarvel
