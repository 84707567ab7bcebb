#pragma once

// The page scripts as compiled-in texts (generated from page_scripts/*.js).
namespace vantrel::context::scripts {
extern const char* const k_page_api;
extern const char* const k_notification;
extern const char* const k_process;
extern const char* const k_updater;
// Replaced at start-up in k_page_api by the per-run IPC secret.
inline constexpr const char kIpcSecretPlaceholder[] = "%%IPC_SECRET%%";
inline constexpr const char kIpcHandlerName[] = "vantrelIpc";
}  // namespace vantrel::context::scripts
