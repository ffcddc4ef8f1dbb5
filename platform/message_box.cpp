#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace orv::platform {
namespace {

std::atomic<MessageBoxFunction> g_hook{nullptr};
std::atomic<MessageBoxFunction> g_backend{nullptr};

int ShowOnStandardError(const MessageBoxRequest &request) {
  std::fprintf(stderr, "%s: %s\n", request.caption ? request.caption : "", request.text ? request.text : "");
  return 1;
}

}  // namespace

void SetMessageBoxHook(MessageBoxFunction hook) { g_hook.store(hook); }
void SetMessageBoxBackend(MessageBoxFunction backend) { g_backend.store(backend); }

int ShowMessageBox(const char *text, const char *caption, BoxIcon icon) {
  MessageBoxRequest request{text, caption, icon};
  if (auto hook = g_hook.load()) return hook(request);
  if (auto backend = g_backend.load()) return backend(request);
  return ShowOnStandardError(request);
}

}  // namespace orv::platform
