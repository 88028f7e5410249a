// Without a sound device the start-up box says only that there is none; the
// device's reason goes to standard error, on one line.
#include "ui_fakes.h"

namespace kivora::ui::testing {
namespace {

using StartUpFailure = WindowFixture;

TEST_F(StartUpFailure, WritesTheDevicesReasonOnOneLine) {
  form.reset();
  openDevice = []() -> std::unique_ptr<audio::SoundDevice> {
    throw audio::DeviceError("no sound output: SDL audio did not start: no driver");
  };
  MakeWindow();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(form->Load());
  const std::string written = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(written, "kivora: cannot create the primary sound device: no sound output: SDL audio did not start: "
                     "no driver\n");
  ASSERT_EQ(messages.shown.size(), 1u);  // the box as before
  EXPECT_EQ(messages.shown[0].text, "Cannot create the primary sound device.  Exiting this application.");
}

TEST_F(StartUpFailure, StaysQuietWhenTheDeviceOpens) {
  form.reset();
  MakeWindow();
  ::testing::internal::CaptureStderr();
  EXPECT_TRUE(form->Load());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace kivora::ui::testing
