/*
 * Turns failures from the core, the contracts, plain text and I/O into one NativeError record,
 * then writes that record as a JSON envelope. The kind chosen on conversion is carried unchanged
 * into the envelope, even when the message has to be replaced for being too long.
 */
#include "native/native_error.h"

#include "native/bounded_writer.h"

namespace sarvel {

std::string_view native_error_kind_name(NativeErrorKind kind) {
  switch (kind) {
    case NativeErrorKind::Request: return "request";
    case NativeErrorKind::Path: return "path";
    case NativeErrorKind::Io: return "io";
    case NativeErrorKind::ResourceLimit: return "resource_limit";
    case NativeErrorKind::Core: return "core";
  }
  // Reached only by a value outside the enumerators; the switch has no default, so a compiler can
  // warn when a new kind lacks a name.
  return "core";
}

NativeError native_error_from_core(CoreError error) {
  NativeErrorKind kind =
      error.kind == CoreErrorKind::ResourceLimit ? NativeErrorKind::ResourceLimit : NativeErrorKind::Core;
  return {error.display(), kind};
}

NativeError native_error_from_contract(const ContractError& error) {
  return {error.display(), NativeErrorKind::Core};
}

NativeError native_error_from_text(std::string text) { return {std::move(text), NativeErrorKind::Core}; }

NativeError native_error_from_io(std::string_view context, std::string_view description) {
  std::string message(context);
  message.append(": ").append(description);
  return {std::move(message), NativeErrorKind::Io};
}

NativeError source_byte_overflow_error() {
  return {"source byte limit overflowed", NativeErrorKind::ResourceLimit};
}

namespace {

std::string write_error_body(std::string_view kind, std::string_view message) {
  // An unbounded writer has no failure of its own.
  BoundedWriter w = unbounded_writer();
  ObjectState o = *w.begin_object();
  (void)w.write_string_member(o, "kind", kind);
  (void)w.write_string_member(o, "message", message);
  (void)w.write_string_member(o, "type", "sarvel.native.error");
  (void)w.write_string_member(o, "version", "a0");
  (void)w.end_object(o);
  return std::move(w).into_bytes();
}

}  // namespace

std::string build_error_response(const NativeError& error) {
  std::string_view kind = native_error_kind_name(error.kind);
  std::string text = write_error_body(kind, error.message);
  if (!text.empty() && text.size() <= kMaxEnvelopeBytes) return text;
  // The unbounded writer cannot fail, so the fixed last-resort text
  // {"type":"sarvel.native.error","version":"a0","kind":"core","message":"native error"}
  // is never needed here.
  return write_error_body(kind, "native error detail exceeded the fixed diagnostic limit");
}

}  // namespace sarvel
