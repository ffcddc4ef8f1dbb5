/*
 * Passes each box down a chain until something answers it: the hook, the caller's shower, the
 * installed backend, then standard error. Hook and backend are process-wide atomic pointers, so
 * they can be changed while other threads show boxes. The last step has no user to ask, so it
 * turns the request's default button into a result.
 */
#include "platform/message_box.h"

#include <atomic>
#include <cstdio>

namespace orv::platform {
namespace {

std::atomic<MessageBoxFunction> g_hook{nullptr};
std::atomic<MessageBoxFunction> g_backend{nullptr};

int ShowOnStandardError(const MessageBoxRequest &request) {
  std::fprintf(stderr, "%s: %s\n", request.caption ? request.caption : "", request.text ? request.text : "");
  return BoxButtonResult(request.buttons, request.default_button);
}

}  // namespace

void SetMessageBoxHook(MessageBoxFunction hook) { g_hook.store(hook); }
void SetMessageBoxBackend(MessageBoxFunction backend) { g_backend.store(backend); }

int BoxButtonCount(BoxButtons buttons) {
  switch (buttons) {
    case BoxButtons::kOk: return 1;
    case BoxButtons::kOkCancel:
    case BoxButtons::kYesNo: return 2;
    case BoxButtons::kYesNoCancel: return 3;
  }
  return 1;
}

int BoxButtonResult(BoxButtons buttons, int index) {
  // An index out of range counts as the first button: index 2 with kYesNo gives kBoxYes.
  if (index < 0 || index >= BoxButtonCount(buttons)) index = 0;
  switch (buttons) {
    case BoxButtons::kOk: return kBoxOk;
    case BoxButtons::kOkCancel: return index == 0 ? kBoxOk : kBoxCancel;
    case BoxButtons::kYesNo: return index == 0 ? kBoxYes : kBoxNo;
    case BoxButtons::kYesNoCancel: return index == 0 ? kBoxYes : index == 1 ? kBoxNo : kBoxCancel;
  }
  return kBoxOk;
}

int ShowMessageBox(const char *text, const char *caption, BoxIcon icon) {
  return ShowBox(MessageBoxRequest{text, caption, icon});
}

int ShowBox(const MessageBoxRequest &request, MessageBoxFunction shower) {
  // The pointer is loaded once, so the one tested is the one called even if another thread clears
  // the hook meanwhile.
  if (auto hook = g_hook.load()) return hook(request);
  if (shower) return shower(request);
  if (auto backend = g_backend.load()) return backend(request);
  return ShowOnStandardError(request);
}

}  // namespace orv::platform
