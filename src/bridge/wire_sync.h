// The server exchange's records on the wire.
#pragma once

#include "bridge/wire.h"
#include "sync/catalog_restore.h"
#include "sync/ean_lookup.h"
#include "sync/server_status.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"

namespace kesto {

// Describes, at compile time, how the records of a sync run, its state, the server check, a
// catalogue restore and an EAN lookup are named on the wire. Each plain record pairs key strings
// with pointers to the members that hold the values, so no data is copied or kept here. Renaming a
// member breaks the build, but changing a key string compiles and silently changes the wire. The
// lookup result has no field list: it names a tag key, and each of its five alternatives supplies
// its own tag value and fields.
template <>
struct Wire<SyncResult> {
  static constexpr std::string_view name = "SyncResult";
  // The order of the entries matters: results keep their keys in field order, so `ok` leads and
  // `message` closes the record.
  static constexpr auto fields = std::tuple{field("ok", &SyncResult::ok),
                                            field("products", &SyncResult::products),
                                            field("sales", &SyncResult::sales),
                                            field("cash_sessions", &SyncResult::cash_sessions),
                                            field("cash_movements", &SyncResult::cash_movements),
                                            field("message", &SyncResult::message)};
};

template <>
struct Wire<SyncState> {
  static constexpr std::string_view name = "SyncState";
  static constexpr auto fields =
      std::tuple{field("enabled", &SyncState::enabled),
                 field("last_run_at", &SyncState::last_run_at),
                 field("last_ok_at", &SyncState::last_ok_at),
                 field("last_error", &SyncState::last_error),
                 field("pending_sales", &SyncState::pending_sales),
                 field("pending_sessions", &SyncState::pending_sessions),
                 field("pending_movements", &SyncState::pending_movements),
                 field("pending_products", &SyncState::pending_products)};
};

template <>
struct Wire<ServerStatus> {
  static constexpr std::string_view name = "ServerStatus";
  // Two entries share each row here, and the order runs left to right: ok, host, url, latency_ms
  // and so on.
  static constexpr auto fields = std::tuple{
      field("ok", &ServerStatus::ok),         field("host", &ServerStatus::host),
      field("url", &ServerStatus::url),       field("latency_ms", &ServerStatus::latency_ms),
      field("detail", &ServerStatus::detail), field("technical", &ServerStatus::technical),
      field("dev", &ServerStatus::dev)};
};

template <>
struct Wire<RestoreResult> {
  static constexpr std::string_view name = "RestoreResult";
  static constexpr auto fields = std::tuple{field("restored", &RestoreResult::restored),
                                            field("from_terminal", &RestoreResult::from_terminal),
                                            field("last_sync_at", &RestoreResult::last_sync_at)};
};

template <>
struct Wire<RetailerRef> {
  static constexpr std::string_view name = "RetailerRef";
  static constexpr auto fields =
      std::tuple{field("nombre", &RetailerRef::nombre), field("key", &RetailerRef::key),
                 field("logo", &RetailerRef::logo)};
};

template <>
struct Wire<EanSuggestion> {
  static constexpr std::string_view name = "EanSuggestion";
  // The Spanish keys are part of the wire as they stand; translating one would rename it for
  // whoever reads the record.
  static constexpr auto fields = std::tuple{field("nombre", &EanSuggestion::nombre),
                                            field("precio_min", &EanSuggestion::precio_min),
                                            field("precio_max", &EanSuggestion::precio_max),
                                            field("imagen", &EanSuggestion::imagen),
                                            field("retailers", &EanSuggestion::retailers),
                                            field("origen", &EanSuggestion::origen),
                                            field("exacto", &EanSuggestion::exacto)};
};

// The lookup's result, told apart by `status`.
template <>
struct Wire<LookupEanResult> {
  static constexpr std::string_view name = "LookupEanResult";
  // The value under this key picks the alternative: a failed lookup carries `status` "failed"
  // together with its `reason`, a successful one "found" together with its `items`.
  static constexpr std::string_view tag = "status";
};

template <>
struct Wire<LookupIdle> {
  static constexpr std::string_view name = "LookupIdle";
  static constexpr std::string_view tag_value = "idle";
  // `std::tuple{}` deduces an empty tuple, so this alternative still has a field list, one with
  // nothing in it, and its tag value says everything.
  static constexpr auto fields = std::tuple{};
};

template <>
struct Wire<LookupFound> {
  static constexpr std::string_view name = "LookupFound";
  static constexpr std::string_view tag_value = "found";
  static constexpr auto fields = std::tuple{field("items", &LookupFound::items)};
};

template <>
struct Wire<LookupEmpty> {
  static constexpr std::string_view name = "LookupEmpty";
  // Neither this alternative nor the idle one has fields, so the tag value is all that separates
  // them and the two must stay different.
  static constexpr std::string_view tag_value = "empty";
  static constexpr auto fields = std::tuple{};
};

template <>
struct Wire<LookupNotGlobal> {
  static constexpr std::string_view name = "LookupNotGlobal";
  // Spelled out by hand with an underscore, not derived from `name`, so renaming the struct leaves
  // the wire value alone.
  static constexpr std::string_view tag_value = "not_global";
  static constexpr auto fields = std::tuple{field("nota", &LookupNotGlobal::nota)};
};

template <>
struct Wire<LookupFailed> {
  static constexpr std::string_view name = "LookupFailed";
  static constexpr std::string_view tag_value = "failed";
  static constexpr auto fields = std::tuple{field("reason", &LookupFailed::reason)};
};

}  // namespace kesto
