// The status window as an SDL window on SDL's dummy video driver, its boxes captured.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "orvutil.h"
#include "platform/message_box.h"

namespace orv::status {
namespace {

// Owns copies of the strings, so a request can be checked after the call that made it has
// returned.
struct Box {
  std::string text, caption;
  platform::BoxIcon icon;
  platform::BoxButtons buttons;
  int default_button;
};
std::vector<Box> g_boxes;
int g_answer = platform::kBoxYes;

// Plays the user: it records the request and returns g_answer at once, so a test sets the answer
// before the call that asks.
int Capture(const platform::MessageBoxRequest &request) {
  g_boxes.push_back({request.text, request.caption, request.icon, request.buttons, request.default_button});
  return g_answer;
}

class SdlStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("ORV_STATUS", "sdl", 1);
    platform::SetMessageBoxHook(&Capture);
    g_boxes.clear();
    StatusInit(nullptr, nullptr, 1);
  }
  void TearDown() override {
    // Closes while the hook is still set, so a box raised by closing would be captured too.
    StatusClose(0);
    platform::SetMessageBoxHook(nullptr);
    ::unsetenv("ORV_STATUS");
  }
};

TEST_F(SdlStatus, QuestionsAndMessagesAreBoxesOverTheWindow) {
  ASSERT_EQ(StatusOpen("Convert", "ORV Video Tools", nullptr), 1);
  EXPECT_NE(StatusGetHWND(), nullptr);
  g_answer = platform::kBoxYes;
  EXPECT_EQ(StatusAsk("Replace movie.vxr?", 1), 1);
  // No makes StatusDoCancel return 0, and the message that follows adds the third box.
  g_answer = platform::kBoxNo;
  EXPECT_EQ(StatusDoCancel(), 0);
  StatusMessage("Disk full.", 1);
  ASSERT_EQ(g_boxes.size(), 3u);
  EXPECT_EQ(g_boxes[0].text, "Replace movie.vxr?");
  EXPECT_EQ(g_boxes[0].caption, "Convert");
  EXPECT_EQ(g_boxes[0].buttons, platform::BoxButtons::kYesNo);
  // Buttons count from 0, so 1 is No, the default that the second argument of StatusAsk chose.
  EXPECT_EQ(g_boxes[0].default_button, 1);
  EXPECT_EQ(g_boxes[1].text, "Do you want to cancel?");
  EXPECT_EQ(g_boxes[2].icon, platform::BoxIcon::kError);
  EXPECT_EQ(g_boxes[2].buttons, platform::BoxButtons::kOk);
}

TEST_F(SdlStatus, DialogMessageKinds) {
  g_answer = platform::kBoxOk;
  EXPECT_EQ(ORVDialogMessage("Finished.", 0), 0);
  g_answer = platform::kBoxCancel;
  // Kind 34 gives OK and Cancel with Cancel as the default, and Cancel comes back as 2; kind 0 has
  // OK alone and gives 0.
  EXPECT_EQ(ORVDialogMessage("Finished.", 34), 2);
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0].buttons, platform::BoxButtons::kOk);
  EXPECT_EQ(g_boxes[1].buttons, platform::BoxButtons::kOkCancel);
  EXPECT_EQ(g_boxes[1].default_button, 1);
}

}  // namespace
}  // namespace orv::status
