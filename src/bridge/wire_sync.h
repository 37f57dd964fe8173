// The server exchange's records on the wire.
#pragma once

#include "bridge/wire.h"
#include "sync/server_status.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"

namespace kesto {

template <>
struct Wire<SyncResult> {
  static constexpr std::string_view name = "SyncResult";
  static constexpr auto fields = std::tuple{
      field("ok", &SyncResult::ok),
      field("products", &SyncResult::products),
      field("sales", &SyncResult::sales),
      field("cash_sessions", &SyncResult::cash_sessions),
      field("cash_movements", &SyncResult::cash_movements),
      field("message", &SyncResult::message)};
};

template <>
struct Wire<SyncState> {
  static constexpr std::string_view name = "SyncState";
  static constexpr auto fields = std::tuple{
      field("enabled", &SyncState::enabled),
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
  static constexpr auto fields = std::tuple{
      field("ok", &ServerStatus::ok),
      field("host", &ServerStatus::host),
      field("url", &ServerStatus::url),
      field("latency_ms", &ServerStatus::latency_ms),
      field("detail", &ServerStatus::detail),
      field("technical", &ServerStatus::technical),
      field("dev", &ServerStatus::dev)};
};

}  // namespace kesto
