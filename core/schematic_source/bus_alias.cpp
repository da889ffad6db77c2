// Bus aliases declared in a schematic file.
#include <utility>

#include "core/schematic_source/readers.h"

namespace sarvel {

// Reads each `bus_alias` form at depth 1 into a name and its members, in the order of `forms`. The
// member limit covers all aliases together, and the first error drops those already read.
std::expected<std::vector<SchematicBusAlias>, CoreError> parse_bus_alias(const TokenText& text,
                                                                         std::string_view source_path,
                                                                         SelectedForms forms,
                                                                         const SchematicSourceLimits& limits) {
  std::vector<SchematicBusAlias> aliases;
  std::uint64_t member_total = 0;
  for (const TokenForm& form : forms) {
    if (form.depth != 1 || !form.head || *form.head != "bus_alias") continue;
    // Checked before the form is read, so an alias beyond the limit costs no parsing.
    if (aliases.size() >= limits.max_bus_aliases) {
      return std::unexpected(resource_limit_error(source_path, "schematic bus alias count exceeds its limit"));
    }
    const TokenText alias_text = cut_form_text(text, form);
    auto children = select_child_forms(alias_text, {"bus_alias", "members"}, source_path, limits.max_source_bytes,
                                       limits.max_depth, 2);
    if (!children) return std::unexpected(children.error());
    // Depths now count from the cut-out text: the alias itself is at 0 and its `members` at 1.
    const TokenForm* root = find_first_form(*children, 0, "bus_alias");
    if (root == nullptr) return std::unexpected(schematic_error(source_path, "schematic bus alias root is missing"));

    SchematicBusAlias alias;
    auto name = read_form_scalars(alias_text, *root, 1, source_path, limits.max_string_bytes,
                                  FormFamily::SchematicObject);
    if (!name) return std::unexpected(name.error());
    // An alias without a name is kept, its name left at the default.
    if (!name->empty()) alias.name = std::move(name->front());

    if (const TokenForm* members = find_first_form(*children, 1, "members")) {
      // What earlier aliases left over: with a limit of 100 and 97 members read, 3 remain. The
      // comparison keeps the unsigned subtraction from wrapping.
      const std::uint64_t budget =
          member_total >= limits.max_bus_alias_members ? 0 : limits.max_bus_alias_members - member_total;
      auto scalars = read_form_scalars(alias_text, *members, budget, source_path, limits.max_string_bytes,
                                       FormFamily::SchematicObject);
      if (!scalars) return std::unexpected(scalars.error());
      alias.members = std::move(*scalars);
    }
    member_total += alias.members.size();
    aliases.push_back(std::move(alias));
  }
  return aliases;
}

}  // namespace sarvel
