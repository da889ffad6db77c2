// The design-facts request readers: every record is a table of its keys,
// read straight from the request text in one pass.
#include "contracts/json/enums.h"
#include "contracts/json/readers.h"
#include "contracts/json/record.h"
#include "contracts/native_transport_contract/native_transport_contract.h"

namespace sarvel {

// This specialisation has to stand before kSource, whose enum_reader<SourceKind> relies on it. The
// words are in code order, so position 2 is both "symbol_library" and SourceKind::SymbolLibrary; a
// new kind needs its enumerator and its name at the same position.
template <>
struct json::EnumWords<SourceKind> {
  static constexpr std::array<std::string_view, 6> words = kSourceKindNames;
};

namespace {

using json::required;

// The tables are built from the inside out, since each is a constant that a later one takes as the
// reader of a member.
constexpr auto kFileSlot = json::record<NativeFileSlot>(
    "NativeFileSlot", required("path", &NativeFileSlot::path, json::string_reader),
    required("slot", &NativeFileSlot::slot, json::u32_reader));

// The two u32 limits become numbers while reading, but the three byte limits stay text. A
// max_output_bytes of "007" therefore reads as a plain string and is refused only afterwards, by
// the contract check, as invalid_uint64.
constexpr auto kLimits = json::record<NativeDesignFactsLimits>(
    "NativeDesignFactsLimits",
    required("max_output_bytes", &NativeDesignFactsLimits::max_output_bytes, json::string_reader),
    required("max_path_bytes", &NativeDesignFactsLimits::max_path_bytes, json::u32_reader),
    required("max_source_bytes", &NativeDesignFactsLimits::max_source_bytes, json::string_reader),
    required("max_sources", &NativeDesignFactsLimits::max_sources, json::u32_reader),
    required("max_total_source_bytes", &NativeDesignFactsLimits::max_total_source_bytes, json::string_reader));

// No contract check looks at these three texts; they reach the caller as read.
constexpr auto kNetlist = json::record<NativeNetlistMetadata>(
    "NativeNetlistMetadata", required("date", &NativeNetlistMetadata::date, json::string_reader),
    required("source_path", &NativeNetlistMetadata::source_path, json::string_reader),
    required("tool", &NativeNetlistMetadata::tool, json::string_reader));

// The kind is turned into its enum while reading, whereas source_bytes stays text until the
// manifest check tests its form.
constexpr auto kSource = json::record<SourceBundleSource>(
    "SourceBundleSource", required("kind", &SourceBundleSource::kind, json::enum_reader<SourceKind>),
    required("path", &SourceBundleSource::path, json::string_reader),
    required("slot", &SourceBundleSource::slot, json::u32_reader),
    required("source_bytes", &SourceBundleSource::source_bytes, json::string_reader));

// project_path is the one key in these tables not marked required, and its member is a
// std::optional to match. The schema, type and version are read as any text here; their exact
// values are the manifest check's concern.
constexpr auto kManifest = json::record<SourceBundleManifestA0>(
    "SourceBundleManifestA0", json::optional("project_path", &SourceBundleManifestA0::project_path, json::string_reader),
    required("root_schematic_path", &SourceBundleManifestA0::root_schematic_path, json::string_reader),
    required("schema", &SourceBundleManifestA0::schema, json::string_reader),
    required("sources", &SourceBundleManifestA0::sources, json::list_of(kSource)),
    required("type", &SourceBundleManifestA0::type, json::string_reader),
    required("version", &SourceBundleManifestA0::version, json::string_reader));

// The nested records are read by the tables above, so a change to one of those reaches both
// request versions.
constexpr auto kRequestA0 = json::record<NativeDesignFactsRequestA0>(
    "NativeDesignFactsRequestA0", required("bundle_root", &NativeDesignFactsRequestA0::bundle_root, json::string_reader),
    required("file_slots", &NativeDesignFactsRequestA0::file_slots, json::list_of(kFileSlot)),
    required("limits", &NativeDesignFactsRequestA0::limits, kLimits),
    required("manifest", &NativeDesignFactsRequestA0::manifest, kManifest),
    required("netlist", &NativeDesignFactsRequestA0::netlist, kNetlist),
    required("type", &NativeDesignFactsRequestA0::type, json::string_reader),
    required("version", &NativeDesignFactsRequestA0::version, json::string_reader));

// The a0 keys plus resource_profile. The two request structs share no base and so each table names
// its own members; a key meant for both versions has to be added to both structs and both tables.
constexpr auto kRequestA1 = json::record<NativeDesignFactsRequestA1>(
    "NativeDesignFactsRequestA1", required("bundle_root", &NativeDesignFactsRequestA1::bundle_root, json::string_reader),
    required("file_slots", &NativeDesignFactsRequestA1::file_slots, json::list_of(kFileSlot)),
    required("limits", &NativeDesignFactsRequestA1::limits, kLimits),
    required("manifest", &NativeDesignFactsRequestA1::manifest, kManifest),
    required("netlist", &NativeDesignFactsRequestA1::netlist, kNetlist),
    required("resource_profile", &NativeDesignFactsRequestA1::resource_profile, json::string_reader),
    required("type", &NativeDesignFactsRequestA1::type, json::string_reader),
    required("version", &NativeDesignFactsRequestA1::version, json::string_reader));

// Reads, then checks; the record is dropped on a contract failure.
template <class Reader, class Validate>
std::expected<typename Reader::value_type, NativeTransportError> read_and_validate(std::string_view text,
                                                                                   const Reader& reader,
                                                                                   Validate validate) {
  // A reading error returns before the contract check runs, so the check sees only a record that
  // was read successfully.
  auto request = json::read_request_text(text, reader);
  if (!request) return std::unexpected(NativeTransportError{std::move(request.error())});
  // The check takes the record by const reference and yields no value, so it can refuse the record
  // but not alter it: the caller gets the limits as the texts that were sent.
  if (auto checked = validate(*request); !checked) {
    return std::unexpected(NativeTransportError{std::move(checked.error())});
  }
  // The dereferenced value is an lvalue, so without the move the whole record, with its strings
  // and source list, would be copied into the result.
  return std::move(*request);
}

}  // namespace

// The table and the check must belong to the same version; a mixed pair does not compile, as each
// check takes its own request type. A text with the a0 keys but version "a1" is read here and then
// refused at "$.version".
std::expected<NativeDesignFactsRequestA0, NativeTransportError> read_design_facts_request_a0(std::string_view text) {
  return read_and_validate(text, kRequestA0, validate_design_facts_request_a0);
}

// The caller picks the version by picking the function; nothing here looks at the text first to
// choose between the two.
std::expected<NativeDesignFactsRequestA1, NativeTransportError> read_design_facts_request_a1(std::string_view text) {
  return read_and_validate(text, kRequestA1, validate_design_facts_request_a1);
}

}  // namespace sarvel
