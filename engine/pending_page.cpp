#include <atomic>
#include <csignal>
#include <cstring>

#include "engine/file.h"

namespace kestrova {
namespace {

// The path and its folder are stored while the flag is clear, so a signal
// handler never sees half of them. Longer paths are refused by the system
// anyway.
char g_pending_page[4096];
intptr_t g_pending_folder = -1;
volatile std::sig_atomic_t g_page_pending = 0;

}  // namespace

bool SetPendingPage(const std::string& path, intptr_t folder) {
  if (path.size() >= sizeof g_pending_page) return false;
  g_page_pending = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(g_pending_page, path.c_str(), path.size() + 1);
  g_pending_folder = folder;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_page_pending = 1;
  return true;
}

void ClearPendingPage() { g_page_pending = 0; }

const char* PendingPage() { return g_page_pending ? g_pending_page : nullptr; }

intptr_t PendingFolder() { return g_pending_folder; }

}  // namespace kestrova
